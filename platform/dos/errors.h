// What 59h reports for each error code, and how Linux errno values become
// DOS codes.
#pragma once
#include <cstdint>

#include "platform/dos/dos_types.h"

namespace vxr::dos {

// Class, action and locus of a code (59h).
ExtendedError extended_error_of(uint16_t code);

// The DOS code for a failed Linux call on a file. ENOENT is 2; the
// resolver tells 3 (a missing directory) before a call is made.
uint16_t dos_error_from_errno(int err);

}  // namespace vxr::dos
