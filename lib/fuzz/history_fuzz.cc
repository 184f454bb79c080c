// A history image, a help-line file and a help file from outside: the load's repair, the
// walks over entries and the adds that follow, and the help-line index and
// section walks, must stay inside their bytes whatever they hold; wildcard
// names typed by a user give an 8.3 name at most.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/help_lines.h"
#include "lib/help_viewer.h"
#include "lib/history.h"
#include "lib/wildcard_name.h"

using namespace vxr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(lib::HISTORY_BLOCK_SIZE, 0);
  std::copy(data, data + std::min(size, lib::HISTORY_FILE_SIZE), block.begin());
  lib::History h(block);
  h.sanitize_loaded();
  for (const lib::HistoryEntry& e : h.entries()) (void)h.list(e.key);
  h.history_add("C:\\FUZZ\\OUT", "dp=");
  h.history_add(std::string(255, 'x'), "fs=");
  if (!h.entries().empty()) h.set_locked(h.entries().front().offset, true);
  (void)h.history_newest("fs=");

  std::span<const uint8_t> file(data, size);
  for (uint16_t id : {uint16_t(1), uint16_t(7), uint16_t(size ? data[0] : 0)}) {
    std::vector<uint8_t> section;
    if (lib::help_line_section(file, id, 4096, &section))
      for (uint16_t item : {uint16_t(1), uint16_t(0x4464), uint16_t(0xFFFF)}) (void)lib::help_line_text(section, item);
  }
  // A help file: its header, its pages found by name, their links' commands.
  std::vector<uint8_t> help(data, data + size);
  if (lib::check_help_header(help) == 0)
    if (auto page = lib::find_window_record(help, "D1"))
      for (int i = 1; i <= page->item_count(); ++i) (void)lib::help_link_commands(page->item_commands(i));

  // Typed names: a pattern and a source split at the first NUL.
  std::string_view text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
  size_t nul = text.find('\0');
  std::string_view pattern = text.substr(0, nul);
  std::string_view source = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
  (void)lib::check_wildcard_spec(pattern);
  if (lib::expand_wildcard_name(source, pattern).size() > 12) __builtin_trap();
  return 0;
}
