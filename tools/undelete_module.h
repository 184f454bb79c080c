// The undelete module: lists the erased files of the host's current
// directory that can be brought back, and recovers the highlighted one
// under a name whose first letter the user gives.
#pragma once
#include <cstdint>
#include <vector>

#include "lib/module_link.h"
#include "tools/undelete_scan.h"

namespace vxr::tools {

enum class SortKey : uint8_t { NAME, EXTENSION, DATE_TIME, SIZE };

// The display order: key, then the other fields, last the order of discovery.
bool candidate_before(const UndeleteCandidate& a, const UndeleteCandidate& b, SortKey key, bool ascending);

// The name prompt's rules for a typed name: 0, or the message that refuses it (21, 66, 68).
uint16_t check_new_name(const std::string& name);

uint16_t run_undelete(lib::ModuleLink& link);

}  // namespace vxr::tools
