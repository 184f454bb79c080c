/*
 * Moves a cursor through a list by changing two numbers, the item in the first slot and the
 * cursor's slot, whose sum is the current item. Each move first tries to stay within the visible
 * slots and scrolls only at their edge. The moves rely on last_slot, which list_reset derives from
 * rows and columns.
 */
#include "lib/scroll_list.h"

namespace vxr::lib {

void list_reset(ScrollList& l) {
  l.top_index = 0;
  l.cursor_slot = 0;
  l.reserved = 0;
  unsigned slots = unsigned(l.rows) * l.columns;
  // With zero rows or columns, slots - 1 would wrap, so last_slot stays 0.
  l.last_slot = uint16_t(slots ? slots - 1 : 0);
}

void list_clamp_cursor(ScrollList& l) {
  if (l.item_count == 0 || l.top_index >= l.item_count) {
    l.cursor_slot = 0;
    return;
  }
  // The return above keeps this from wrapping. Twelve items with item 10 on top leave slots 0 and
  // 1.
  uint16_t most = uint16_t(l.item_count - l.top_index - 1);
  if (l.cursor_slot > most) l.cursor_slot = most;
}

static uint16_t back_by(uint16_t v, uint16_t n) { return v > n ? uint16_t(v - n) : 0; }

bool list_cursor_up(ScrollList& l) {
  if (l.cursor_slot > 0) {
    --l.cursor_slot;
    return true;
  }
  if (l.top_index == 0) return false;
  if (!l.page_wise()) {
    --l.top_index;
    return true;
  }
  l.cursor_slot = uint16_t(l.rows - 1);
  l.top_index = back_by(l.top_index, l.rows);
  return true;
}

bool list_cursor_down(ScrollList& l) {
  if (uint32_t(l.top_index) + l.cursor_slot + 1 >= l.item_count) return false;
  if (l.cursor_slot < l.last_slot) {
    ++l.cursor_slot;
    return true;
  }
  if (!l.page_wise()) {
    ++l.top_index;
    return true;
  }
  // With 10 rows and 2 columns, slot 19 at top 0 becomes slot 10 at top 10: item 19 to item 20.
  l.cursor_slot = uint16_t(l.cursor_slot - l.rows + 1);
  l.top_index = uint16_t(l.top_index + l.rows);
  return true;
}

bool list_column_left(ScrollList& l) {
  if (l.cursor_slot >= l.rows) {
    l.cursor_slot = uint16_t(l.cursor_slot - l.rows);
    return true;
  }
  if (l.top_index == 0) return false;
  l.top_index = back_by(l.top_index, l.rows);
  return true;
}

bool list_column_right(ScrollList& l) {
  if (uint32_t(l.cursor_slot) + l.rows <= l.last_slot) {
    l.cursor_slot = uint16_t(l.cursor_slot + l.rows);
    list_clamp_cursor(l);
    return true;
  }
  if (uint32_t(l.top_index) + l.last_slot + 1 >= l.item_count) return false;
  l.top_index = uint16_t(l.top_index + l.rows);
  list_clamp_cursor(l);
  return true;
}

ListPosition list_item_position(const ScrollList& l, uint16_t slot) {
  uint16_t rows = l.rows ? l.rows : 1;
  return {uint8_t(l.top_row + slot % rows), uint8_t(l.left_column + (slot / rows) * l.column_width),
          uint16_t(slot + l.top_index)};
}

}  // namespace vxr::lib
