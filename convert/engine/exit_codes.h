// Converter exit codes and the engine's texts for them.
#pragma once

namespace vxr::conv {

inline constexpr int CONVERSION_OK = 0;
inline constexpr int ERR_OPEN_SOURCE = 1;
inline constexpr int ERR_READ = 2;
inline constexpr int ERR_OPEN_TARGET = 3;
inline constexpr int ERR_WRITE = 4;
inline constexpr int WARN_INTERNAL = 5;        // a warning: recorded, the conversion goes on
inline constexpr int ERR_OPEN_EXCEPTION = 6;
inline constexpr int ERR_WRITE_EXCEPTION = 7;
inline constexpr int ERR_NO_MEMORY = 8;
inline constexpr int ERR_INVALID_DOCUMENT = 9;
inline constexpr int ERR_DISK_FULL = 10;
inline constexpr int ERR_TOO_LARGE = 11;
inline constexpr int WARN_POSSIBLE_ERROR = 12; // a warning: recorded, the conversion goes on
inline constexpr int ERR_CANCELLED = 13;
inline constexpr int ERR_BAD_OPTION = 14;
inline constexpr int ERR_ENCRYPTED = 15;
inline constexpr int ERR_SEEK = 16;
// Reports of the diagnostic build only, never an exit code.
inline constexpr int DIAG_BAD_FREE = 20;
inline constexpr int DIAG_BLOCKS_LEFT = 21;
inline constexpr int DIAG_ZERO_WRITE = 22;
// What the older builds store for success in a link-mode caller's result word.
inline constexpr int LINK_SUCCESS = 99;

constexpr bool isWarning(int code) { return code == WARN_INTERNAL || code == WARN_POSSIBLE_ERROR; }

// The engine's text for a code, or nullptr when it has none (0 and unknown codes).
const char* exitCodeText(int code);

}  // namespace vxr::conv
