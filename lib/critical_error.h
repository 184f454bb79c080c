// DOS critical errors in a module: a box that names the drive or device and
// the error and asks for Retry or Cancel, routed to the module through the
// host's interrupt hook. Cancel fails the DOS call (carry, error 53h) and
// marks the module's current operation as cancelled. Also the quiet form
// that only records the error and answers Fail, for drive probes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/host_services.h"
#include "platform/dos/dos_types.h"

namespace vxr::lib {

struct KeyRing;

inline constexpr std::array<std::string_view, 21> CRITICAL_ERROR_TEXTS = {
    "Disk is write-protected", "Invalid device name", "Device not ready", "Invalid command received",
    "Data CRC error", "Invalid command received", "Seek to track failed", "Unknown media format",
    "Sector not found", "Printer out of paper", "Unable to write data", "Unable to read data",
    "Undetermined error", "Sharing violation", "File lock violation", "Invalid disk change",
    "Out of FCB's", "Sharing buffer overflow", "Code page mismatch", "Out of input",
    "Insufficient disk space"};
inline constexpr std::string_view BAD_FAT_TEXT = "Bad file allocation table";
inline constexpr size_t UNDETERMINED_ERROR = 12;

// The box's save area: 13 rows of 50 cells from row 6, column 16 (1-based).
inline constexpr uint8_t CRIT_AREA_ROW = 6, CRIT_AREA_COL = 16;
inline constexpr uint8_t CRIT_AREA_ROWS = 13, CRIT_AREA_COLS = 50;

// Answers of the preset word and the box.
inline constexpr uint16_t CRIT_PRESET_RETRY = 1;
inline constexpr uint16_t CRIT_PRESET_CANCEL = 3;

// "Disk drive A:", a character device's name, or the bad FAT text.
std::string critical_device_text(const dos::CritInfo& info);
// The error's text number from the extended error (13h-27h), else the
// frame's code; anything beyond the table is "Undetermined error".
size_t critical_error_number(const dos::CritInfo& info);

class CriticalErrorHandler {
 public:
  // ring: the module's key ring, emptied before the box waits (none: the
  // module reads its keys from the host).
  explicit CriticalErrorHandler(host::HostServices& host, KeyRing* ring = nullptr);
  ~CriticalErrorHandler();

  void install_critical_error_handler();
  void remove_critical_error_handler();
  bool installed() const { return installed_; }
  // The carry of a DOS call, inverted when the cancel flag is set.
  bool critical_error_occurred(bool carry) const { return cancel_flag ? !carry : carry; }

  uint16_t cancel_flag = 0;    // FFFFh after a Cancel, until the module clears it
  uint16_t preset_answer = 0;  // used once without a box, then cleared
  uint8_t nesting = 0;
  uint32_t reentries = 0;      // errors met while the box was up

  // What DOS calls with the int 24h frame.
  dos::CritAnswer handle(const dos::CritInfo& info);

 private:
  uint16_t ask(const dos::CritInfo& info);

  host::HostServices& host_;
  KeyRing* ring_;
  host::InterruptHookRecord record_;
  bool installed_ = false;
};

// The quiet handler of a drive probe: it records the frame's code and
// answers Fail, so the call returns its error without a box.
class CriticalErrorTrap {
 public:
  explicit CriticalErrorTrap(host::HostServices& host) : host_(host) {}
  ~CriticalErrorTrap() { remove_crit_error_trap(); }
  void install_crit_error_trap();
  void remove_crit_error_trap();
  // FFFFh when no critical error came since the install, else the code (0-0Ch).
  uint16_t code = 0xFFFF;

 private:
  host::HostServices& host_;
  host::InterruptHookRecord record_;
  bool installed_ = false;
};

}  // namespace vxr::lib
