// p: the catalogue of the logged archive to the printer: every directory
// with its file count and bytes, every file with its size, attributes,
// date and time, in pages whose header names the archive, the date, the
// time and the page number.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zip/manager/command_context.h"

namespace vxr::zip {

inline constexpr std::string_view CATALOG_TITLE = "Catalog of zipped files";

struct CatalogSettings {
  uint16_t page_length = 66;  // 0 and 1: no page breaks
  bool has_paths = true;
  std::string date_time;      // "MM-DD-YY HH:MMam", 16 characters
  char separator = '.';
  uint8_t international = 0;
};

// The text byte by byte into put (false: the write failed); escape is asked
// every 64 bytes. False when the print stopped early.
bool write_catalog(const ArchiveTree& t, std::string_view archive_path, const CatalogSettings& s,
                   const std::function<bool(uint8_t)>& put, const std::function<bool()>& escape);

// The date and time as the page header shows them.
std::string catalog_date_time(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute);

void print_catalog(CommandContext& c, bool has_paths);

}  // namespace vxr::zip
