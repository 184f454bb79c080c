// A history image and a help-line file from outside: the load's repair, the
// walks over entries and the adds that follow, and the help-line index and
// section walks, must stay inside their bytes whatever they hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/help_lines.h"
#include "lib/history.h"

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
  return 0;
}
