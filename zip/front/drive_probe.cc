#include "zip/front/drive_probe.h"

#include <array>

#include "lib/critical_error.h"
#include "platform/dos/dos.h"

namespace vxr::zip {

namespace {

// By critical-error code 0-0Ch: write protect, unknown unit, not ready,
// unknown command, CRC, bad request length, seek, unknown media, sector not
// found, out of paper, write fault, read fault, general failure.
constexpr std::array<uint8_t, 13> CRITICAL_BITS = {
    PROBE_INVALID,    PROBE_INVALID,    PROBE_NOT_READY,  PROBE_INVALID,   PROBE_UNREADABLE,
    PROBE_INVALID,    PROBE_UNREADABLE, PROBE_UNREADABLE, PROBE_UNFORMATTED, PROBE_INVALID,
    PROBE_INVALID,    PROBE_UNREADABLE, PROBE_UNFORMATTED,
};

}  // namespace

uint8_t probe_bits_of_critical(uint16_t code) {
  return code < CRITICAL_BITS.size() ? CRITICAL_BITS[code] : uint8_t(PROBE_INVALID);
}

bool drive_is_removable(dos::Dos& d, uint8_t drive) {
  auto r = d.is_fixed(drive);
  return r.ok() && r.value == 0;
}

uint8_t probe_drive(host::HostServices& h, dos::Dos& d, uint8_t drive, const ParameterQuery& query) {
  d.disk_reset();
  bool answered;
  uint16_t code;
  {
    lib::CriticalErrorTrap trap(h);
    trap.install_crit_error_trap();
    answered = query ? query(d, drive) : d.drive_parameters(drive).ok();
    code = trap.code;
  }
  uint8_t bits = 0;
  if (code != 0xFFFF)
    bits = probe_bits_of_critical(code);
  else if (!answered)
    bits = PROBE_INVALID;  // no FAT disk behind the letter (AL FFh)
  if (!(bits & PROBE_INVALID) && drive_is_removable(d, drive)) bits |= PROBE_REMOVABLE;
  return bits;
}

}  // namespace vxr::zip
