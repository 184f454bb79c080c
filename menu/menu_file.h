// VXR_MENU.DAT: a 32-byte header and one record an item in tree order
// (marker FFh, level, flags, description, script lines, an empty string),
// in the current format (2) or the old one (1: one script line, no end).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/configuration_record.h"
#include "menu/menu_tree.h"

namespace vxr::menu {

inline constexpr size_t MENU_HEADER_SIZE = 32;
inline constexpr size_t MENU_BUFFER_SIZE = 8191;
inline constexpr size_t DESCRIPTION_KEPT = 103;
inline constexpr size_t SCRIPT_LINE_KEPT = 126;
inline constexpr uint8_t MENU_VERSION = 2, MENU_OLD_VERSION = 1;
inline constexpr uint8_t RECORD_MARKER = 0xFF, STORED_EMPTY_LINE = 0xFE;
inline constexpr char MENU_TITLE[] = " VexarMenu (tm)";
inline constexpr char MENU_FILE_NAME[] = "VXR_MENU.DAT";
inline constexpr uint8_t OPTION_BLANK_LINES = 0x01;

// Header offsets.
inline constexpr size_t MH_VERSION = 0, MH_TITLE = 1, MH_EOF = 16, MH_CURSOR_LINE = 18, MH_WINDOW_ROW = 20,
                        MH_CHECKSUM = 22, MH_OPTIONS = 24, MH_VERSION2 = 31;

struct MenuFileHeader {
  std::array<uint8_t, MENU_HEADER_SIZE> bytes{};

  uint16_t word(size_t off) const { return uint16_t(bytes[off] | (bytes[off + 1] << 8)); }
  void set_word(size_t off, uint16_t v) {
    bytes[off] = uint8_t(v);
    bytes[off + 1] = uint8_t(v >> 8);
  }
  uint16_t cursor_line() const { return word(MH_CURSOR_LINE); }
  uint16_t window_row() const { return word(MH_WINDOW_ROW); }
  uint16_t checksum() const { return word(MH_CHECKSUM); }
  uint8_t options() const { return bytes[MH_OPTIONS]; }
  // 2 and 2, or 1 and 1; 0 for anything else.
  uint8_t version() const {
    return bytes[MH_VERSION] == bytes[MH_VERSION2] &&
                   (bytes[MH_VERSION] == MENU_VERSION || bytes[MH_VERSION] == MENU_OLD_VERSION)
               ? bytes[MH_VERSION]
               : 0;
  }
};

// A header in the current format with the title and 1Ah.
MenuFileHeader make_menu_header(uint16_t cursor_line, uint16_t window_row, uint16_t checksum, uint8_t options);

// Flags bytes summed in tree order, the sum rotated left after each.
uint16_t menu_file_checksum(const MenuTree& tree);

// "VXR_MENU.DAT" in the second directory, else the program directory.
std::string menu_file_path(const lib::ConfigurationRecord& config);

// Bytes of the file, as the reader takes them: -1 at the end.
using ByteSource = std::function<int()>;

enum class LoadEnd : uint8_t {
  COMPLETE,    // the file ended after a whole record
  BAD_VERSION, // the header's version bytes: nothing read
  SHORT,       // the file ended inside the header or a record
  BAD_MARKER,  // a byte other than FFh where a record starts
  BAD_LEVEL,   // a level with no parent before it (or a second root)
  POOL_FULL,   // the node pool ran out
};

struct LoadResult {
  LoadEnd end = LoadEnd::COMPLETE;
  MenuFileHeader header;
  uint8_t version = 0;
  size_t items = 0;  // records placed
  bool complete() const { return end == LoadEnd::COMPLETE; }
};

// Reads header and records into the tree: the first record into `into`
// (the root, or an imported item), every later one at its level plus
// `level_offset`. require_current refuses an old-format file (import).
// What was placed before a stop stays; the tree is renumbered.
LoadResult menu_file_load(MenuTree& tree, const ByteSource& in, uint16_t into, uint8_t level_offset,
                          bool require_current);

// The records of the whole tree, after a header.
std::vector<uint8_t> menu_file_bytes(const MenuTree& tree, const MenuFileHeader& header);

// How much the editor's save writes.
enum class SaveKind : uint8_t { NOTHING, HEADER, WHOLE };
struct SaveState {
  uint16_t stored_checksum = 0;  // header offset 22 as read or last written
  uint16_t stored_cursor_line = 0;
  bool structure_changed = false;
  bool read_old_format = false;
};
SaveKind menu_save_kind(const SaveState& s, uint16_t checksum, uint16_t cursor_line);

// One string of a record: up to NUL (or the end), at most keep bytes
// stored. False at the end of the file.
bool read_menu_string(const ByteSource& in, size_t keep, std::string& out);

}  // namespace vxr::menu
