// What the compress front end leaves for the compressor and the archive
// manager: table 1 the archive's full path, a NUL, and when encrypting the
// password and its NUL; table 2 the next module; table 3 the compress
// options (ZipOptionsTable). The host keeps table 3 from run to run, so the
// last choices are the next run's defaults.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vxr::zip {

// ZipOptionsTable: byte offsets in table 3.
enum ZipOptionsByte : uint8_t {
  ZOPT_ENCRYPTION = 2,      // 0 off, FFh on
  ZOPT_VOLUME = 3,          // 1 spanned, 2 segmented (removable drives only)
  ZOPT_PATHS = 4,           // 1 full, 2 none, 3 relative
  ZOPT_SPEED = 5,           // 1 smallest, 2 normal, 3 fast, 4 faster
  ZOPT_KEPT_METHOD = 6,     // method kept for the next update of an existing archive
  ZOPT_NEW_ARCHIVE = 7,     // FFh new (or existing spanned), 0 adding to an existing archive
  ZOPT_RELATIVE = 12,       // set by the host: relative paths allowed / the prefix it cuts
  ZOPT_SELF_EXTRACTING = 13,
  ZOPT_METHOD = 14,         // 1 archive, 2 update, 3 freshen
  ZOPT_STATE = 15,
};

inline constexpr uint8_t ZOPT_ON = 0xFF;

// Table 3 byte 15: what the user asked (in) and what follows (out).
enum ZipState : uint8_t {
  ZSTATE_CANCELLED = 0,
  ZSTATE_COMPRESS = 1,
  ZSTATE_OPEN = 2,
  ZSTATE_OPEN_ARCHIVE = 16,
  ZSTATE_COMPRESS_NO_PATHS = 32,
  ZSTATE_COMPRESS_PATHS = 64,
  ZSTATE_OPEN_FOUND = 96,  // the open flow's own answer, handed over as 16
};

enum PathsChoice : uint8_t { PATHS_FULL = 1, PATHS_NONE = 2, PATHS_RELATIVE = 3 };
enum SpeedChoice : uint8_t { SPEED_SMALLEST = 1, SPEED_NORMAL = 2, SPEED_FAST = 3, SPEED_FASTER = 4 };
enum MethodChoice : uint8_t { METHOD_ARCHIVE = 1, METHOD_UPDATE = 2, METHOD_FRESHEN = 3 };
enum VolumeChoice : uint8_t { VOLUME_SPANNED = 1, VOLUME_SEGMENTED = 2 };

inline constexpr std::string_view COMPRESSOR_MODULE = "vxr_zip1.vxp";
inline constexpr std::string_view MANAGER_MODULE = "vxr_zip2.vxp";

inline constexpr size_t HANDOFF_TABLE1_SIZE = 256;
inline constexpr size_t PASSWORD_MAX = 32;

// Table 1 := path, NUL, password, NUL (no password: path and NUL only); the
// rest of the table is cleared. False, with table 1 untouched, when the
// whole does not fit.
bool write_handoff(std::span<uint8_t, HANDOFF_TABLE1_SIZE> table1, std::string_view path,
                   std::string_view password = {});

// What table 1 holds: the path up to its NUL, and the text behind it up to
// the next NUL (none when the path fills the table).
struct Handoff {
  std::string path;
  std::optional<std::string> password;
};
Handoff read_handoff(std::span<const uint8_t, HANDOFF_TABLE1_SIZE> table1);

// Clears the password bytes behind the path (and its NUL), so no copy of
// it stays in the tables the host keeps.
void wipe_handoff_password(std::span<uint8_t, HANDOFF_TABLE1_SIZE> table1);

// Clears a buffer that held a secret in a way the compiler keeps.
void wipe_secret(std::span<char> text);
void wipe_secret(std::string& text);

}  // namespace vxr::zip
