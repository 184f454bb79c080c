// vxr_zip1's run: the hand-off of the front end read from the tables, the
// two passes over the tagged files (selection, then compression), the
// progress box and its status line, cancelling with Esc, the messages, and
// the result word (1 when memory ran out opening, selecting or merging).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/module_link.h"

namespace vxr::zip {

inline constexpr size_t ARCHIVE_PATH_MAX = 71;
inline constexpr std::string_view WORK_FILE_NAME = "VEXAZIP$.$$$";
inline constexpr std::string_view SELF_EXTRACTOR_FILE = "VXR_ZIP3.VXP";
inline constexpr std::string_view NOTHING_TO_DO = "None of the tagged files require compression.";

// The name a tagged file (a DOS full path) is stored under: by path mode
// 1 full, 2 none (the file name alone), 3 relative (the first prefix + 1
// characters cut; a prefix of 0 is full); "\" becomes "/".
std::string stored_name(std::string_view full_path, uint8_t path_mode, uint8_t relative_prefix);

uint16_t run_compressor(lib::ModuleLink& link);

}  // namespace vxr::zip
