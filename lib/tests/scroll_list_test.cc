#include "lib/scroll_list.h"

#include <gtest/gtest.h>

using namespace vxr::lib;

namespace {
ScrollList make(uint16_t count, uint8_t columns, uint16_t rows, uint8_t flags = 0) {
  ScrollList l;
  l.item_count = count;
  l.columns = columns;
  l.rows = rows;
  l.left_column = 2;
  l.top_row = 3;
  l.column_width = 26;
  l.flags = flags;
  l.reserved = 0x1234;
  list_reset(l);
  return l;
}
}  // namespace

TEST(ScrollList, TenItemsInThreeColumnsOfFour) {
  ScrollList l = make(10, 3, 4);
  EXPECT_EQ(l.last_slot, 11);
  EXPECT_EQ(l.reserved, 0);
  l.cursor_slot = 9;
  EXPECT_FALSE(list_cursor_down(l));  // item 9 is the last
  EXPECT_EQ(l.cursor_slot, 9);
  l.cursor_slot = 5;
  EXPECT_TRUE(list_column_right(l));
  EXPECT_EQ(l.cursor_slot, 9);
  l.cursor_slot = 6;
  EXPECT_TRUE(list_column_right(l));  // slot 10 is past the items: back to 9
  EXPECT_EQ(l.cursor_slot, 9);
  EXPECT_FALSE(list_column_right(l));  // nothing beyond the visible slots
  EXPECT_TRUE(list_column_left(l));
  EXPECT_EQ(l.cursor_slot, 5);
  l.cursor_slot = 2;
  EXPECT_FALSE(list_column_left(l));
  EXPECT_EQ(list_item_position(l, 5), (ListPosition{4, 28, 5}));
  EXPECT_EQ(list_item_position(l, 11), (ListPosition{6, 54, 11}));
}

TEST(ScrollList, ScrollsByItemOrByColumn) {
  // 20 items, 2 columns of 3: the window holds slots 0-5.
  struct Case {
    uint8_t flags;
    uint16_t top_after_down, slot_after_down;
  } cases[] = {{0, 1, 5}, {LIST_PAGE_WISE, 3, 3}};
  for (const auto& c : cases) {
    ScrollList l = make(20, 2, 3, c.flags);
    l.cursor_slot = 5;
    EXPECT_TRUE(list_cursor_down(l));
    EXPECT_EQ(l.top_index, c.top_after_down) << int(c.flags);
    EXPECT_EQ(l.cursor_slot, c.slot_after_down);
    EXPECT_EQ(l.current_item(), 6);
    // Up goes back to item 5 either way.
    l.cursor_slot = 0;
    uint16_t item = l.current_item();
    EXPECT_TRUE(list_cursor_up(l));
    EXPECT_EQ(l.current_item(), item - 1) << int(c.flags);
  }
  ScrollList l = make(20, 2, 3);
  EXPECT_FALSE(list_cursor_up(l));  // the first item
  l.top_index = 17;
  l.cursor_slot = 2;
  EXPECT_FALSE(list_cursor_down(l));
  // Column moves past the window scroll by a column's worth of items.
  l = make(20, 2, 3);
  l.cursor_slot = 4;
  EXPECT_TRUE(list_column_right(l));
  EXPECT_EQ(l.top_index, 3);
  EXPECT_EQ(l.current_item(), 7);
  l.cursor_slot = 1;
  EXPECT_TRUE(list_column_left(l));
  EXPECT_EQ(l.top_index, 0);
  EXPECT_EQ(l.current_item(), 1);
  l.top_index = 16;  // the last column is short: clamped onto item 19
  l.cursor_slot = 2;
  EXPECT_TRUE(list_column_right(l));
  EXPECT_EQ(l.current_item(), 19);
}
