// VEXRUM.CFG: the configuration record as a file. Reading takes the first
// 271 bytes of a file of any length and refuses other versions; writing
// puts the record in front of whatever bytes the old file had past it, into
// a new file beside the old one that then takes its name, so a failed
// write leaves the old file as it was.
#pragma once
#include <string>
#include <string_view>

#include "lib/configuration_record.h"
#include "platform/dos/dos.h"

namespace vxr::config {

inline constexpr std::string_view CONFIG_FILE_NAME = "VEXRUM.CFG";
inline constexpr std::string_view CONFIG_TEMP_NAME = "VEXRUM.$$$";

enum ConfigReadResult : int { READ_OK = 0, READ_NO_FILE = 1, READ_FAILED = 2, READ_BAD_VERSION = 3 };
enum ConfigWriteResult : int { WRITE_OK = 0, WRITE_NO_FILE = 1, WRITE_FAILED = 2 };

// The directory, a "\" when it does not end in one (none for an empty
// directory), then the name.
std::string config_file_path(std::string_view directory, std::string_view name = CONFIG_FILE_NAME);

// Opens `name` read-only; when that fails and the name holds no ":" or "\",
// each ";"-separated directory of the search list in turn ("\" added when
// missing). 0 with the handle and the directory part of the path that
// opened (up to its last "\", or empty), else the DOS error.
uint16_t find_config_file(dos::Dos& d, std::string_view search_list, std::string_view name, std::string* found_dir,
                          uint16_t* handle);

// The record is changed only when the result is READ_OK.
int read_config_file(dos::Dos& d, std::string_view path, lib::ConfigurationRecord* record);
int write_config_file(dos::Dos& d, std::string_view directory, const lib::ConfigurationRecord& record);

}  // namespace vxr::config
