// Probing a drive before it is used: whether its medium is removable, and
// what a look at its parameter block says, with the drive's critical errors
// caught quietly (Fail) and turned into bits. The compressor probes each
// new floppy of a spanned or segmented archive the same way.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/dos/dos_types.h"

namespace vxr::dos {
class Dos;
struct FarPointer;
}
namespace vxr::host {
class HostServices;
}

namespace vxr::zip {

enum ProbeBits : uint8_t {
  PROBE_INVALID = 0x01,      // invalid drive or medium
  PROBE_NOT_READY = 0x02,
  PROBE_REMOVABLE = 0x04,    // added only when PROBE_INVALID is not set
  PROBE_UNREADABLE = 0x08,
  PROBE_UNFORMATTED = 0x10,
};

// The bit a critical-error code (0-0Ch) stands for; any higher code: invalid.
uint8_t probe_bits_of_critical(uint16_t code);

// Drive 1 = A. True when DOS says the medium is removable (4408h gives 0).
bool drive_is_removable(dos::Dos& d, uint8_t drive);

// How the probe asks for the parameter block (DOS 32h); a test puts its
// own in to raise a critical error of its choice.
using ParameterQuery = std::function<bool(dos::Dos& d, uint8_t drive)>;

// Disk reset, then the parameter block with a quiet handler in place of the
// module's: the bits above (0 when the drive is fine and fixed).
uint8_t probe_drive(host::HostServices& h, dos::Dos& d, uint8_t drive, const ParameterQuery& query = {});

}  // namespace vxr::zip
