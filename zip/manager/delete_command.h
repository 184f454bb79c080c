// Delete (d: the current member; Ctrl+D: the tagged ones). An archive
// cannot shrink in place: the members that stay are copied, bytes as they
// were (names, extra fields, a self-extractor in front), into a new archive
// beside the old one, which takes the old one's name in one step once it is
// whole. Only then do the deleted members leave the tree. A failure leaves
// the old archive and the tree as they were.
#pragma once
#include "zip/manager/command_context.h"

namespace vxr::zip {

inline constexpr uint16_t MSG_NO_TEMP_ZIP = 69, MSG_CANNOT_SWAP = 71;

enum class DeleteOutcome : uint8_t { DONE, ARCHIVE_EMPTY };

// ARCHIVE_EMPTY: no member was left, the archive file is gone and the
// module ends.
DeleteOutcome run_delete(CommandContext& c, bool tagged);

}  // namespace vxr::zip
