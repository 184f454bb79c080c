/*
 * Turns the menu tree into the bytes of its file and back, and decides how much of that file a
 * save must write. menu_file_load pulls bytes one at a time from a source, and menu_file_bytes is
 * its counterpart, writing records in the current layout only. The checksum over the items' flags
 * feeds menu_save_kind, which compares it with the stored one. No file is opened here: callers
 * supply the bytes and keep the SaveState.
 */
#include "menu/menu_file.h"

#include <cstring>

namespace vxr::menu {

MenuFileHeader make_menu_header(uint16_t cursor_line, uint16_t window_row, uint16_t checksum, uint8_t options) {
  MenuFileHeader h;
  h.bytes[MH_VERSION] = MENU_VERSION;
  // Fifteen bytes leave out the closing NUL: the title fills offsets 1 to 15 and 1Ah follows at
  // 16.
  std::memcpy(&h.bytes[MH_TITLE], MENU_TITLE, 15);
  h.bytes[MH_EOF] = 0x1A;
  h.set_word(MH_CURSOR_LINE, cursor_line);
  h.set_word(MH_WINDOW_ROW, window_row);
  h.set_word(MH_CHECKSUM, checksum);
  h.bytes[MH_OPTIONS] = options;
  h.bytes[MH_VERSION2] = MENU_VERSION;
  return h;
}

uint16_t menu_file_checksum(const MenuTree& tree) {
  uint16_t sum = 0;
  for (uint16_t n : tree.items()) {
    // The rotation makes order count: flags 1 then 2 give 8, 2 then 1 give 10. Text and levels do
    // not enter the sum.
    sum = uint16_t(sum + tree.flags(n));
    sum = uint16_t((sum << 1) | (sum >> 15));
  }
  return sum;
}

std::string menu_file_path(const lib::ConfigurationRecord& config) {
  std::string dir(config.work_directory());
  if (dir.empty()) dir = std::string(config.program_directory());
  // An empty directory gets no backslash, so the bare file name remains.
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + MENU_FILE_NAME;
}

bool read_menu_string(const ByteSource& in, size_t keep, std::string& out) {
  out.clear();
  for (;;) {
    int c = in();
    if (c < 0) return false;
    if (c == 0) return true;
    // Past the limit the rest of the string is read over.
    if (out.size() < keep) out += char(c);
  }
}

LoadResult menu_file_load(MenuTree& tree, const ByteSource& in, uint16_t into, uint8_t level_offset,
                          bool require_current) {
  LoadResult r;
  for (size_t i = 0; i < MENU_HEADER_SIZE; ++i) {
    int c = in();
    if (c < 0) {
      r.end = LoadEnd::SHORT;
      return r;
    }
    r.header.bytes[i] = uint8_t(c);
  }
  r.version = r.header.version();
  if (r.version == 0 || (require_current && r.version != MENU_VERSION)) {
    r.end = LoadEnd::BAD_VERSION;
    return r;
  }
  uint16_t last = into;
  bool first = true;
  for (;;) {
    int marker = in();
    if (marker < 0) break;
    if (marker != RECORD_MARKER) {
      r.end = LoadEnd::BAD_MARKER;
      break;
    }
    int stored_level = in(), flags = in();
    if (stored_level < 0 || flags < 0) {
      r.end = LoadEnd::SHORT;
      break;
    }
    uint16_t item = into;
    if (first) {
      if (stored_level != 0) {
        r.end = LoadEnd::BAD_LEVEL;
        break;
      }
    } else {
      // Added as unsigned so that a sum past 255 is caught instead of wrapping; stored level 1
      // with offset 2 gives 3.
      unsigned lvl = unsigned(stored_level) + level_offset;
      if (stored_level == 0 || lvl > 0xFF) {
        r.end = LoadEnd::BAD_LEVEL;
        break;
      }
      // Asked first, so that a failed add below can be put down to the level and not to a full
      // pool.
      if (tree.free_blocks() == 0) {
        r.end = LoadEnd::POOL_FULL;
        break;
      }
      std::optional<uint16_t> n = tree.node_add_at_level(last, uint8_t(lvl));
      if (!n) {
        r.end = LoadEnd::BAD_LEVEL;
        break;
      }
      item = *n;
    }
    // Stored and restored unchanged, unknown bits too.
    tree.set_byte(item, MN_FLAGS, uint8_t(flags));
    ItemText text;
    bool whole = read_menu_string(in, DESCRIPTION_KEPT, text.description);
    for (std::string line; whole;) {
      whole = read_menu_string(in, SCRIPT_LINE_KEPT, line);
      if (!whole) break;
      // The old layout has no end string, so reading on would swallow the next record.
      if (r.version == MENU_OLD_VERSION) {
        if (!line.empty()) text.lines.push_back(line);
        break;
      }
      if (line.empty()) break;
      text.lines.push_back(line == std::string(1, char(STORED_EMPTY_LINE)) ? std::string() : line);
    }
    if (!tree.set_item_text(item, text)) {
      r.end = LoadEnd::POOL_FULL;
      // Takes back the node just added. The item `into` existed before the call and stays, with
      // its flags already replaced.
      if (!first) tree.node_delete(item);
      break;
    }
    ++r.items;
    last = item;
    first = false;
    if (!whole) {
      r.end = LoadEnd::SHORT;
      break;
    }
  }
  tree.tree_renumber();
  return r;
}

std::vector<uint8_t> menu_file_bytes(const MenuTree& tree, const MenuFileHeader& header) {
  std::vector<uint8_t> out(header.bytes.begin(), header.bytes.end());
  auto put = [&](const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  };
  for (uint16_t n : tree.items()) {
    out.push_back(RECORD_MARKER);
    out.push_back(tree.level(n));
    out.push_back(tree.flags(n));
    ItemText t = tree.item_text(n);
    put(t.description);
    // An empty string ends the record, so a blank script line is written as a lone FEh.
    for (const std::string& l : t.lines) put(l.empty() ? std::string(1, char(STORED_EMPTY_LINE)) : l);
    out.push_back(0);
  }
  return out;
}

SaveKind menu_save_kind(const SaveState& s, uint16_t checksum, uint16_t cursor_line) {
  // The cursor line is kept in the header alone, so moving it does not call for writing the
  // records.
  if (checksum == s.stored_checksum && !s.structure_changed && !s.read_old_format)
    return cursor_line == s.stored_cursor_line ? SaveKind::NOTHING : SaveKind::HEADER;
  return SaveKind::WHOLE;
}

}  // namespace vxr::menu
