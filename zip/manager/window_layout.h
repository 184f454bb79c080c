// The archive windows' geometry and texts: the layout at any screen height,
// the file columns of each column mode, a file entry's text, the scroll
// bars' thumb rows and the clock.
#pragma once
#include <cstdint>
#include <string>

#include "zip/manager/archive_tree.h"

namespace vxr::zip {

struct WindowLayout {
  uint8_t tree_left = 2, tree_top = 3, tree_width = 58, tree_height = 0;
  uint8_t files_left = 2, files_width = 58;
  uint8_t small_top = 0, small_height = 0;  // the small file window below the tree
  uint8_t large_top = 3, large_height = 0;  // the large one in its place
};
WindowLayout compute_window_layout(uint8_t screen_lines);

inline constexpr uint8_t COLUMN_ATTRIBUTES = 1, COLUMN_SIZE = 2, COLUMN_DATE = 4, COLUMN_RATIO = 8;
struct ColumnGeometry {
  uint8_t entry_width = 0, columns = 0, column_width = 0;
};
ColumnGeometry column_geometry(uint8_t column_mode);
// Alt+F: 0, 3, 15, 0 (anything else: 0).
uint8_t next_column_mode(uint8_t column_mode);

// The entry text of a file record (without the drawn leading blank):
// name, separator, extension, tag mark, and the columns the mode shows.
std::string format_file_entry(const ArchiveTree& t, uint16_t record, uint8_t column_mode, char separator,
                              uint8_t international);

inline constexpr uint8_t NO_THUMB_ROW = 0xFF;
// 0-based thumb rows. Tree: the visible position (1-based) of the current
// directory among count visible ones, its window row (1-based).
uint8_t tree_thumb_row(uint16_t position, uint16_t count, uint8_t cursor_row, uint8_t height);
// File list: the current index, the list's count, the cursor's row in its column.
uint8_t file_thumb_row(uint16_t index, uint16_t count, uint8_t cursor_row, uint8_t rows);

// "MM-DD-YY HH:MM:SS pm" (day first, or 24-hour without the suffix, by the
// configuration's international byte).
std::string format_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                         uint8_t international);

}  // namespace vxr::zip
