// Cursor arithmetic of a list shown in one or more columns: slots run down
// the first column, then down the next; the list scrolls when the cursor
// would leave them, by one item or, page-wise, by a whole column. Drawing is
// the window's own. Moves report the carry (nothing moved) as false.
#pragma once
#include <cstdint>

namespace vxr::lib {

inline constexpr uint8_t LIST_PAGE_WISE = 0x01;

struct ScrollList {
  uint16_t item_count = 0;
  uint8_t columns = 1;
  uint16_t rows = 1;  // per column
  uint8_t left_column = 1, top_row = 1;
  uint8_t column_width = 0;
  uint8_t flags = 0;
  uint16_t top_index = 0;    // the item in slot 0
  uint16_t cursor_slot = 0;  // 0 to last_slot
  uint16_t reserved = 0;     // cleared at reset
  uint16_t last_slot = 0;    // rows x columns - 1

  uint16_t current_item() const { return uint16_t(top_index + cursor_slot); }
  bool page_wise() const { return flags & LIST_PAGE_WISE; }
};

struct ListPosition {
  uint8_t row = 0, column = 0;
  uint16_t index = 0;
  bool operator==(const ListPosition&) const = default;
};

void list_reset(ScrollList& list);
// The routines expect at least one item; callers never move an empty list.
bool list_cursor_up(ScrollList& list);
bool list_cursor_down(ScrollList& list);
bool list_column_left(ScrollList& list);
bool list_column_right(ScrollList& list);
// Keeps the cursor on an existing item (at most count - top - 1).
void list_clamp_cursor(ScrollList& list);
ListPosition list_item_position(const ScrollList& list, uint16_t slot);

}  // namespace vxr::lib
