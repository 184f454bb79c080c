// Plain types of the DOS layer: error codes, call results, critical-error
// records, dates. A DOS call's carry becomes a non-zero error code.
#pragma once
#include <cstdint>
#include <functional>

namespace vxr::dos {

// DOS error codes (AX after a call with carry set; also 59h's extended error).
enum DosError : uint16_t {
  ERR_NONE = 0x00,
  ERR_INVALID_FUNCTION = 0x01,
  ERR_FILE_NOT_FOUND = 0x02,
  ERR_PATH_NOT_FOUND = 0x03,
  ERR_TOO_MANY_OPEN = 0x04,
  ERR_ACCESS_DENIED = 0x05,
  ERR_INVALID_HANDLE = 0x06,
  ERR_MCB_DESTROYED = 0x07,
  ERR_NO_MEMORY = 0x08,
  ERR_INVALID_BLOCK = 0x09,
  ERR_BAD_ENVIRONMENT = 0x0A,
  ERR_BAD_FORMAT = 0x0B,
  ERR_INVALID_ACCESS = 0x0C,
  ERR_INVALID_DATA = 0x0D,
  ERR_INVALID_DRIVE = 0x0F,
  ERR_CURRENT_DIRECTORY = 0x10,
  ERR_NOT_SAME_DEVICE = 0x11,
  ERR_NO_MORE_FILES = 0x12,
  // Critical-error classes: 13h + the int 24h code.
  ERR_WRITE_PROTECT = 0x13,
  ERR_BAD_UNIT = 0x14,
  ERR_NOT_READY = 0x15,
  ERR_BAD_COMMAND = 0x16,
  ERR_CRC = 0x17,
  ERR_BAD_LENGTH = 0x18,
  ERR_SEEK = 0x19,
  ERR_NOT_DOS_DISK = 0x1A,
  ERR_SECTOR_NOT_FOUND = 0x1B,
  ERR_OUT_OF_PAPER = 0x1C,
  ERR_WRITE_FAULT = 0x1D,
  ERR_READ_FAULT = 0x1E,
  ERR_GEN_FAILURE = 0x1F,
  ERR_SHARING_VIOLATION = 0x20,
  ERR_LOCK_VIOLATION = 0x21,
  ERR_FILE_EXISTS = 0x50,
  ERR_FAIL_I24 = 0x53,
};

// The outcome of a call without a value.
struct Status {
  uint16_t error = ERR_NONE;
  bool ok() const { return error == ERR_NONE; }
  bool carry() const { return error != ERR_NONE; }
};

// The outcome of a call with a value. Some failures carry a value too (48h
// and 4Ah report the largest block with error 8, as DOS does in BX).
template <class T>
struct Result {
  uint16_t error = ERR_NONE;
  T value{};
  bool ok() const { return error == ERR_NONE; }
  bool carry() const { return error != ERR_NONE; }
};

// 59h: the last error with its class, suggested action and locus.
struct ExtendedError {
  uint16_t code = 0;
  uint8_t error_class = 0;
  uint8_t action = 0;
  uint8_t locus = 0;
};

// File attribute bits.
inline constexpr uint8_t ATTR_READ_ONLY = 0x01;
inline constexpr uint8_t ATTR_HIDDEN = 0x02;
inline constexpr uint8_t ATTR_SYSTEM = 0x04;
inline constexpr uint8_t ATTR_VOLUME = 0x08;
inline constexpr uint8_t ATTR_DIRECTORY = 0x10;
inline constexpr uint8_t ATTR_ARCHIVE = 0x20;

// 3Dh access modes (low three bits of AL); the sharing bits are accepted.
inline constexpr uint8_t OPEN_READ = 0;
inline constexpr uint8_t OPEN_WRITE = 1;
inline constexpr uint8_t OPEN_READ_WRITE = 2;

// 6Ch: action bits and the mode word's "no int 24h" bit.
inline constexpr uint16_t EXT_IF_EXISTS_FAIL = 0x00;
inline constexpr uint16_t EXT_IF_EXISTS_OPEN = 0x01;
inline constexpr uint16_t EXT_IF_EXISTS_REPLACE = 0x02;
inline constexpr uint16_t EXT_IF_MISSING_FAIL = 0x00;
inline constexpr uint16_t EXT_IF_MISSING_CREATE = 0x10;
inline constexpr uint16_t EXT_NO_CRITICAL = 0x2000;
// 6Ch's report of what it did (CX).
inline constexpr uint16_t EXT_OPENED = 1;
inline constexpr uint16_t EXT_CREATED = 2;
inline constexpr uint16_t EXT_REPLACED = 3;

// Linux permissions of a file the layer creates. An ordinary file gets 0666
// less the umask, as any program's would; a temporary file is its user's
// alone (0600), so a shared work folder shows no one else its contents.
enum class NewFile : uint8_t { ORDINARY, PRIVATE };

// 42h origins.
inline constexpr uint8_t SEEK_FROM_START = 0;
inline constexpr uint8_t SEEK_FROM_CURRENT = 1;
inline constexpr uint8_t SEEK_FROM_END = 2;

// The int 24h frame: what the handler is told.
// ah: bit 7 character device (or a bad FAT), bit 0 write, bits 1-2 area
// (0 DOS, 1 FAT, 2 directory, 3 data), bit 3 Fail, bit 4 Retry, bit 5 Ignore
// allowed. drive: 0 = A. code: 0-0Ch (the low byte of DI).
struct CritInfo {
  uint8_t ah = 0;
  uint8_t drive = 0;
  uint8_t code = 0;
  uint16_t ext_error = 0;  // 13h + code
  char device[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};
inline constexpr uint8_t CRIT_CHAR_DEVICE = 0x80;
inline constexpr uint8_t CRIT_WRITE = 0x01;
inline constexpr uint8_t CRIT_AREA_DOS = 0x00;
inline constexpr uint8_t CRIT_AREA_FAT = 0x02;
inline constexpr uint8_t CRIT_AREA_DIRECTORY = 0x04;
inline constexpr uint8_t CRIT_AREA_DATA = 0x06;
inline constexpr uint8_t CRIT_ALLOW_FAIL = 0x08;
inline constexpr uint8_t CRIT_ALLOW_RETRY = 0x10;
inline constexpr uint8_t CRIT_ALLOW_IGNORE = 0x20;
// Codes of the int 24h frame (DI).
inline constexpr uint8_t CRIT_WRITE_PROTECT = 0x00;
inline constexpr uint8_t CRIT_BAD_UNIT = 0x01;
inline constexpr uint8_t CRIT_NOT_READY = 0x02;
inline constexpr uint8_t CRIT_BAD_COMMAND = 0x03;
inline constexpr uint8_t CRIT_CRC = 0x04;
inline constexpr uint8_t CRIT_SEEK = 0x06;
inline constexpr uint8_t CRIT_UNKNOWN_MEDIA = 0x07;
inline constexpr uint8_t CRIT_SECTOR_NOT_FOUND = 0x08;
inline constexpr uint8_t CRIT_OUT_OF_PAPER = 0x09;
inline constexpr uint8_t CRIT_WRITE_FAULT = 0x0A;
inline constexpr uint8_t CRIT_READ_FAULT = 0x0B;
inline constexpr uint8_t CRIT_GEN_FAILURE = 0x0C;
enum class CritAnswer : uint8_t { IGNORE = 0, RETRY = 1, ABORT = 2, FAIL = 3 };

class Dos;
using CritHandler = std::function<CritAnswer(Dos&, const CritInfo&)>;

// An interrupt vector slot (25h/35h): the far value a program stored, and
// for int 24h the handler the layer calls.
struct IntVector {
  uint32_t far = 0;
  CritHandler handler;
};

// 2Ah-2Dh.
struct DosDate {
  uint16_t year = 1980;  // 1980-2099
  uint8_t month = 1, day = 1;
  uint8_t weekday = 0;  // 0 = Sunday (reported only)
};
struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct DosDateTime {
  DosDate date;
  DosTime time;
};

// 36h.
struct DiskFree {
  uint16_t sectors_per_cluster = 0;  // FFFFh: invalid drive
  uint16_t free_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
};

// 4Dh: exit code and how the child ended.
inline constexpr uint8_t TERM_NORMAL = 0;
inline constexpr uint8_t TERM_CTRL_C = 1;
inline constexpr uint8_t TERM_CRITICAL = 2;
inline constexpr uint8_t TERM_RESIDENT = 3;
struct ChildReturn {
  uint8_t code = 0;
  uint8_t type = TERM_NORMAL;
  uint16_t word() const { return uint16_t(code | (type << 8)); }
};

}  // namespace vxr::dos
