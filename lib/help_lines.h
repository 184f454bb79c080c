// Menu help lines: the second line from the bottom describes the highlighted
// menu item, from the module's section of "vxr_help.pd0" in the program
// directory. The file is read as it stands but walked bounded: an index or a
// section that does not hold together is a load failure.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/configuration_record.h"
#include "lib/host_services.h"

namespace vxr::lib {

inline constexpr std::string_view HELP_LINE_FILE = "vxr_help.pd0";
inline constexpr std::string_view HELP_LINE_HINT =
    "Press F1 (or the right mouse button) for descriptions of the menu items.";
inline constexpr std::string_view HELP_LINE_LOAD_ERROR = "Cannot load help file.";
inline constexpr size_t HELP_LINE_INDEX_SIZE = 128;
inline constexpr uint16_t HELP_LINE_HINT_ID = 0xFFFF;

// The section of one menu id from a whole help-line file; empty when the
// index lacks it, or its bounds do not fit the file or the buffer size.
bool help_line_section(std::span<const uint8_t> file, uint16_t menu_id, size_t buffer_size,
                       std::vector<uint8_t>* section);
// The text of an item in a section; empty for an id not there.
std::string_view help_line_text(std::span<const uint8_t> section, uint16_t item_id);

class HelpLines {
 public:
  HelpLines(host::HostServices& host, const ConfigurationRecord& config, uint16_t menu_id, size_t buffer_size)
      : host_(host), config_(config), menu_id_(menu_id), buffer_size_(buffer_size) {}

  // 0: a blank line; FFFFh: the hint; else the item's description.
  void show_menu_help_line(uint16_t item_id);
  bool load_help_lines();
  bool active = true;
  bool loaded = false;

 private:
  void show(std::string_view text);

  host::HostServices& host_;
  const ConfigurationRecord& config_;
  uint16_t menu_id_;
  size_t buffer_size_;
  std::vector<uint8_t> section_;
};

}  // namespace vxr::lib
