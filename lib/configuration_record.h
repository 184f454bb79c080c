// The file manager's 271-byte settings record, as the host hands it to every
// module and as VEXRUM.CFG stores it. Modules keep a copy and read it through
// the accessors below; only the configuration program writes one back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxr::lib {

inline constexpr size_t CONFIG_RECORD_SIZE = 0x010F;  // 271

// Field offsets from the start of the record.
inline constexpr size_t CFG_MONO_ATTRIBUTES = 0x00;    // 32 attribute bytes
inline constexpr size_t CFG_COLOR_ATTRIBUTES = 0x20;   // 32 attribute bytes
inline constexpr size_t CFG_ATTRIBUTE_COUNT = 32;
inline constexpr size_t CFG_VERSION_MARK1 = 0x40;      // word ABCDh
inline constexpr size_t CFG_VERSION_MARK2 = 0x42;      // word 0201h
inline constexpr size_t CFG_PROGRAM_DIR = 0x44;        // text, 51 bytes
inline constexpr size_t CFG_PROGRAM_DIR_SIZE = 51;
inline constexpr size_t CFG_EDITOR = 0x77;             // text, 64 bytes
inline constexpr size_t CFG_EDITOR_SIZE = 64;
inline constexpr size_t CFG_WORK_DIR = 0xB7;           // text, 53 bytes
inline constexpr size_t CFG_WORK_DIR_SIZE = 53;
inline constexpr size_t CFG_DISK_LOGGING = 0xEC;
inline constexpr size_t CFG_MONITOR_TYPE = 0xED;       // 20h colour, 0 mono: offset of the set in use
inline constexpr size_t CFG_ERROR_BEEP = 0xEE;
inline constexpr size_t CFG_TREE_HIGHLIGHT = 0xEF;
inline constexpr size_t CFG_DISPLAY_COLUMNS = 0xF1;
inline constexpr size_t CFG_NAME_SEPARATOR = 0xF2;
inline constexpr size_t CFG_SMALL_WINDOW_BYPASS = 0xF3;
inline constexpr size_t CFG_INITIAL_SORT = 0xF4;
inline constexpr size_t CFG_SORT_ORDER = 0xF5;
inline constexpr size_t CFG_WINDOW_OPTIONS = 0xFA;
inline constexpr size_t CFG_PULLDOWN_OPTIONS = 0xFB;
inline constexpr size_t CFG_GENERAL_OPTIONS = 0xFD;
inline constexpr size_t CFG_VIEWING_OPTIONS = 0xFF;
inline constexpr size_t CFG_PERMISSIONS = 0x107;
inline constexpr size_t CFG_CURSOR_UNDERLINE = 0x108;  // word: start line high, end line low
inline constexpr size_t CFG_INTERNATIONAL = 0x10A;
inline constexpr size_t CFG_CHANGED_MARK = 0x10E;

inline constexpr uint16_t CFG_MARK1_VALUE = 0xABCD;
inline constexpr uint16_t CFG_MARK2_VALUE = 0x0201;
inline constexpr uint8_t CFG_MONITOR_COLOR = 0x20;
inline constexpr uint8_t CFG_MONITOR_MONO = 0x00;

// Option bits (masks) within their bytes.
inline constexpr uint8_t WINDOW_NO_PATH_SORT = 0x01;       // +FAh: extract with paths keeps tag order
inline constexpr uint8_t WINDOW_SHOWALL_PATH_ORDER = 0x10; // +FAh
inline constexpr uint8_t WINDOW_SCROLL_ARROWS = 0x80;      // +FAh
inline constexpr uint8_t PULLDOWN_HELP_AUTOMATIC = 0x02;   // +FBh
inline constexpr uint8_t PULLDOWN_FLASH = 0x04;            // +FBh
inline constexpr uint8_t GENERAL_QUIET_OVERLAY = 0x08;     // +FDh: beep instead of a message
inline constexpr uint8_t VIEWING_MANUAL_DETECTION = 0x01;  // +FFh
inline constexpr uint8_t PERMIT_HEX_EDIT = 0x04;           // +107h
inline constexpr uint8_t INTL_DAY_FIRST = 0x01;            // +10Ah
inline constexpr uint8_t INTL_24_HOUR = 0x02;
inline constexpr uint8_t INTL_EUROPEAN_NUMBERS = 0x04;

// The archive manager's initial sort (+F4h); every other value sorts by name.
enum class InitialSort : uint8_t { NAME = 0, EXTENSION = 1, DATE = 2, SIZE = 3 };

struct ConfigurationRecord {
  std::array<uint8_t, CONFIG_RECORD_SIZE> bytes{};

  uint8_t byte(size_t off) const { return bytes[off]; }
  uint16_t word(size_t off) const { return uint16_t(bytes[off] | (bytes[off + 1] << 8)); }
  void set_byte(size_t off, uint8_t v) { bytes[off] = v; }
  void set_word(size_t off, uint16_t v) {
    bytes[off] = uint8_t(v);
    bytes[off + 1] = uint8_t(v >> 8);
  }
  // A text field, bounded by its size even when the record holds no NUL.
  std::string_view text(size_t off, size_t size) const;
  // Stores a text cut to size - 1 bytes, NUL-padded. Returns false when cut.
  bool set_text(size_t off, size_t size, std::string_view s);

  bool versions_valid() const {
    return word(CFG_VERSION_MARK1) == CFG_MARK1_VALUE && word(CFG_VERSION_MARK2) == CFG_MARK2_VALUE;
  }

  std::string_view program_directory() const { return text(CFG_PROGRAM_DIR, CFG_PROGRAM_DIR_SIZE); }
  std::string_view editor_program() const { return text(CFG_EDITOR, CFG_EDITOR_SIZE); }
  std::string_view work_directory() const { return text(CFG_WORK_DIR, CFG_WORK_DIR_SIZE); }
  // The program directory as a prefix for file names: "\" added when missing.
  std::string program_directory_prefix() const;

  bool monochrome() const { return byte(CFG_MONITOR_TYPE) != CFG_MONITOR_COLOR; }
  // Colour index (0-31) to attribute through the set the monitor type picks.
  uint8_t attribute(uint8_t index) const {
    return bytes[(monochrome() ? CFG_MONO_ATTRIBUTES : CFG_COLOR_ATTRIBUTES) + (index & 31)];
  }

  bool error_beep() const { return byte(CFG_ERROR_BEEP) != 0; }
  bool tree_highlight_fixed() const { return byte(CFG_TREE_HIGHLIGHT) == 0xFF; }
  uint8_t name_separator() const { return byte(CFG_NAME_SEPARATOR); }
  bool small_window_bypassed() const { return byte(CFG_SMALL_WINDOW_BYPASS) != 0; }
  InitialSort initial_sort() const {
    uint8_t v = byte(CFG_INITIAL_SORT);
    return v >= 1 && v <= 3 ? InitialSort(v) : InitialSort::NAME;
  }
  bool sort_ascending() const { return byte(CFG_SORT_ORDER) != 0; }
  bool extract_keeps_tag_order() const { return byte(CFG_WINDOW_OPTIONS) & WINDOW_NO_PATH_SORT; }
  bool showall_in_path_order() const { return byte(CFG_WINDOW_OPTIONS) & WINDOW_SHOWALL_PATH_ORDER; }
  bool scroll_bar_arrows() const { return byte(CFG_WINDOW_OPTIONS) & WINDOW_SCROLL_ARROWS; }
  bool pulldown_help_automatic() const { return byte(CFG_PULLDOWN_OPTIONS) & PULLDOWN_HELP_AUTOMATIC; }
  bool pulldown_flash() const { return byte(CFG_PULLDOWN_OPTIONS) & PULLDOWN_FLASH; }
  bool quiet_missing_overlay() const { return byte(CFG_GENERAL_OPTIONS) & GENERAL_QUIET_OVERLAY; }
  bool manual_detection() const { return byte(CFG_VIEWING_OPTIONS) & VIEWING_MANUAL_DETECTION; }
  bool hex_edit_allowed() const { return byte(CFG_PERMISSIONS) & PERMIT_HEX_EDIT; }
  bool dates_day_first() const { return byte(CFG_INTERNATIONAL) & INTL_DAY_FIRST; }
  bool times_24_hour() const { return byte(CFG_INTERNATIONAL) & INTL_24_HOUR; }
  bool european_numbers() const { return byte(CFG_INTERNATIONAL) & INTL_EUROPEAN_NUMBERS; }
  uint16_t cursor_underline_shape() const { return word(CFG_CURSOR_UNDERLINE); }
};
static_assert(sizeof(ConfigurationRecord) == CONFIG_RECORD_SIZE);

// The record the configuration program starts from when no file is found.
const ConfigurationRecord& factory_configuration_record();

}  // namespace vxr::lib
