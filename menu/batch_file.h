// VXR_MENU.BAT: the echo line for the DOS version, then the script's lines
// with "!!" ending a batch line, each ended by CR LF; empty lines left out.
// It is made afresh and private (never through a name planted there).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/configuration_record.h"
#include "platform/dos/dos.h"

namespace vxr::menu {

inline constexpr char BATCH_FILE_NAME[] = "VXR_MENU.BAT";

// "@echo off" from DOS 3.30 on, else "echo off".
std::string_view echo_line(uint8_t major, uint8_t minor);

// The batch file's bytes.
std::string batch_text(uint8_t major, uint8_t minor, const std::vector<std::string>& lines);

// The work directory (when the host has one), else the second directory,
// else the program directory, and the name.
std::string batch_file_path(const std::optional<std::string>& work_directory, const lib::ConfigurationRecord& config);

// Writes the file whole: an old file of the name is removed, the new one
// made private; a short write or a failed close removes it again. The DOS
// error (0: written).
uint16_t write_batch_file(dos::Dos& dos, const std::string& path, std::string_view text);

// A script line counts while some line after it is not empty.
size_t script_line_count(const std::vector<std::string>& lines);

}  // namespace vxr::menu
