// A help or dialog source of any bytes: the parser refuses or accepts it,
// and whatever it accepts builds into files the readers walk back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/help_lines.h"
#include "lib/help_viewer.h"
#include "lib/record_source.h"

using namespace vxr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lib::RecordSource src;
  std::string error;
  if (!lib::parse_record_source(std::string_view(reinterpret_cast<const char*>(data), size), "f", &src, &error))
    return 0;
  std::map<char, std::vector<uint8_t>> files;
  if (lib::build_help_files(src, &files, &error)) {
    for (auto& [letter, f] : files) {
      if (lib::check_help_header(f) != 0) __builtin_trap();
      for (const lib::SourceRecord& p : src.pages)
        if (p.spec.name[0] == letter && !lib::find_window_record(f, p.spec.name)) __builtin_trap();
    }
  }
  std::vector<uint8_t> lines;
  if (lib::build_help_line_file(src, &lines, &error)) {
    for (const lib::HelpLineMenu& m : src.menus) {
      std::vector<uint8_t> section;
      if (!lib::help_line_section(lines, m.id, 0xFFFF, &section)) __builtin_trap();
      for (const auto& [id, text] : m.entries)
        if (lib::help_line_text(section, id) != text) __builtin_trap();
    }
  }
  std::vector<uint8_t> dialogs;
  (void)lib::build_dialog_library(src, &dialogs, &error);
  return 0;
}
