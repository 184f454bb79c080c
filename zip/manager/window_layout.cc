/*
 * Computes where the archive windows lie and what their file entries, scroll bars and clock show.
 * Everything is worked out from the arguments, with no state kept between calls. The column
 * geometry and the entry text both follow the same mode bits, so the widths counted in one have to
 * match the characters written by the other.
 */
#include "zip/manager/window_layout.h"

#include "lib/number_text.h"
#include "zip/manager/tree_text.h"

namespace vxr::zip {

WindowLayout compute_window_layout(uint8_t lines) {
  WindowLayout w;
  int tree = lines - 11;
  int small = 4;
  // The small window doubles once the tree would pass 25 rows: 36 lines give 25 and 4, 37 lines
  // give 22 and 8. The large window spans both heights plus the row between them.
  if (tree > 25) {
    tree = lines - 15;
    small = 8;
  }
  if (tree < 1) tree = 1;
  w.tree_height = uint8_t(tree);
  w.small_height = uint8_t(small);
  w.small_top = uint8_t(tree + 4);
  w.large_height = uint8_t(tree + small + 1);
  return w;
}

ColumnGeometry column_geometry(uint8_t mode) {
  ColumnGeometry g;
  g.entry_width = uint8_t(13 + (mode & COLUMN_ATTRIBUTES ? 5 : 0) + (mode & COLUMN_SIZE ? 8 : 0) +
                          (mode & COLUMN_DATE ? 21 : 0) + (mode & COLUMN_RATIO ? 5 : 0) + 1);
  // Each column needs one cell beyond its entry, and the cells left over are shared out. Mode 0
  // has entries of 14, so 58 / 15 = 3 columns, each 15 + 13 / 3 = 19 wide.
  g.columns = uint8_t(58 / (g.entry_width + 1));
  g.column_width = uint8_t(g.entry_width + 1 + (58 % (g.entry_width + 1)) / g.columns);
  return g;
}

uint8_t next_column_mode(uint8_t mode) { return mode == 0 ? 3 : mode == 3 ? 15 : 0; }

std::string format_file_entry(const ArchiveTree& t, uint16_t r, uint8_t mode, char separator, uint8_t international) {
  std::string s;
  uint8_t attribute = t.byte(r, AF_ATTRIBUTE);
  auto name_char = [&](uint16_t i) {
    char c = char(t.byte(r, uint16_t(AF_NAME + i)));
    if ((attribute & 0x02) && c >= 'A' && c <= 'Z') c = char(c + 32);  // hidden: lower case
    return c;
  };
  for (uint16_t i = 0; i < 8; ++i) s += name_char(i);
  s += separator;
  for (uint16_t i = 8; i < 11; ++i) s += name_char(i);
  s += (t.byte(r, AF_FLAGS) & AF_TAGGED) ? '\x04' : ' ';
  if (mode & COLUMN_SIZE) {
    char field[9];
    std::fill(field, field + 9, ' ');
    lib::format_size8(t.record_size(r), std::span<char>(field, 9), 1, international & 0x04 ? '.' : ',');
    // A nine-character size spills into the blank before the field.
    if (field[0] != ' ') s.back() = s.back() == ' ' ? field[0] : s.back();
    s.append(field + 1, 8);
  }
  // Writes 5 characters, as the attributes below do; column_geometry counts on both.
  if (mode & COLUMN_RATIO) {
    unsigned ratio = record_compression_ratio(t, r);
    s += "  ";
    if (ratio > 99) {
      s += "##";
    } else {
      if (ratio < 10) s += ' ';
      s += std::to_string(ratio);
    }
    s += '%';
  }
  if (mode & COLUMN_ATTRIBUTES) {
    s += ' ';
    s += attribute & 0x01 ? 'r' : separator;
    s += attribute & 0x20 ? 'a' : separator;
    s += attribute & 0x04 ? 's' : separator;
    s += attribute & 0x02 ? 'h' : separator;
  }
  if (mode & COLUMN_DATE) {
    s += lib::format_dos_date(t.word(r, AF_DATE), international);
    s += lib::format_dos_time(t.word(r, AF_TIME), international);
  }
  s += ' ';
  return s;
}

uint8_t tree_thumb_row(uint16_t position, uint16_t count, uint8_t cursor_row, uint8_t height) {
  if (position <= 1) return 0;
  if (position >= count) return uint8_t(height - 1);
  if (count <= height) return uint8_t(cursor_row - 1);
  // The step is rounded down, so the row can overshoot and is capped. With count 100 and height 14
  // the step is 7; position 50 gives row 7, position 99 gives 14, cut to 13.
  unsigned step = height > 1 ? count / (height - 1u) : 1;
  unsigned row = (position - 1u) / (step ? step : 1);
  return uint8_t(row > height - 1u ? height - 1u : row);
}

uint8_t file_thumb_row(uint16_t index, uint16_t count, uint8_t cursor_row, uint8_t rows) {
  if (count <= 1) return NO_THUMB_ROW;
  if (index == 0) return 0;
  // The last entry may stand in a partly filled column, so the thumb follows the cursor instead of
  // going to the bottom.
  if (index + 1 >= count) return uint8_t(cursor_row < rows ? cursor_row : rows - 1);
  // rows must not be 0 here; a list shorter than rows gives step 0, raised to 1.
  unsigned step = count / rows;
  if (step == 0) step = 1;
  unsigned row = index / step;
  return uint8_t(row > rows - 1u ? rows - 1u : row);
}

std::string format_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                         uint8_t international) {
  auto two = [](unsigned v, char fill) {
    std::string s = std::to_string(v % 100);
    if (s.size() < 2) s.insert(s.begin(), fill);
    return s;
  };
  // Two digits of the year: 1994 gives 94, 2005 gives 105 and then 5, shown as 05.
  unsigned y = year - 1900u;
  if (y >= 100) y -= 100;
  bool day_first = international & 0x01;
  std::string s = two(day_first ? day : month, ' ') + "-" + two(day_first ? month : day, '0') + "-" + two(y, '0');
  bool h24 = international & 0x02;
  unsigned h = hour;
  const char* suffix = "";
  if (!h24) {
    suffix = h >= 12 ? " pm" : " am";
    // Hour 0 reads 12 am and 13 reads 1 pm, while 12 stays 12 pm.
    if (h == 0) h = 12;
    else if (h > 12) h -= 12;
  }
  for (const std::string& part : {std::string(" "), two(h, ' '), std::string(":"), two(minute, '0'), std::string(":"),
                                   two(second, '0'), std::string(suffix)})
    s += part;
  return s;
}

}  // namespace vxr::zip
