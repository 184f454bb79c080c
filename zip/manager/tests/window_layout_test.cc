/*
 * Pins the window arithmetic and the fixed-width texts to worked values. The layout, column mode,
 * thumb and clock functions are called with plain numbers; the file entries need records, so those
 * come from a TreeFixture.
 */
#include "zip/manager/window_layout.h"

#include <gtest/gtest.h>

#include "zip/manager/tagging.h"
#include "zip/manager/tests/tree_fixture.h"

using namespace vxr;
using namespace vxr::zip;
using vxr::zip::test::Member;
using vxr::zip::test::TreeFixture;

TEST(WindowLayout, RowsAtEveryHeightAndTheColumnModes) {
  // The numbers hang together: the large window is the screen less 6 rows, and also tree, small
  // window and one divider row. At 25 lines that is 14 + 4 + 1 = 19.
  struct {
    uint8_t lines, tree_height, small_top, small_height, large_height;
  } cases[] = {{25, 14, 18, 4, 19}, {43, 28, 32, 8, 37}, {50, 35, 39, 8, 44}, {36, 25, 29, 4, 30}};
  for (auto& c : cases) {
    WindowLayout w = compute_window_layout(c.lines);
    EXPECT_EQ(w.tree_height, c.tree_height) << int(c.lines);
    EXPECT_EQ(w.small_top, c.small_top);
    EXPECT_EQ(w.small_height, c.small_height);
    EXPECT_EQ(w.large_height, c.large_height);
  }
  struct {
    uint8_t mode, columns, width;
  } modes[] = {{0, 3, 19}, {3, 2, 29}, {15, 1, 58}};
  for (auto& m : modes) {
    ColumnGeometry g = column_geometry(m.mode);
    EXPECT_EQ(g.columns, m.columns) << int(m.mode);
    EXPECT_EQ(g.column_width, m.width) << int(m.mode);
  }
  EXPECT_EQ(next_column_mode(0), 3);
  EXPECT_EQ(next_column_mode(3), 15);
  EXPECT_EQ(next_column_mode(15), 0);
  // A mode outside the cycle 0, 3, 15 falls back to 0.
  EXPECT_EQ(next_column_mode(7), 0);
}

TEST(WindowLayout, FileEntriesInEveryColumn) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  // 1994-01-01 13:05:08
  f.file(Member{"readme.txt", 12345, 0x1C21, uint16_t((13 << 11) | (5 << 5) | 4), 0x21, 3000});
  f.file(Member{"secret.dat", 5, 0x1C21, 0, 0x02, 9});
  f.file(Member{"none", 0, 0x1C21, 0, 0x00, 0});
  uint16_t r = f.record("A:\\README.TXT");
  EXPECT_EQ(format_file_entry(*f.tree, r, 0, '.', 0), "README  .TXT  ");
  tag_file(*f.tree, r);
  // The tag mark takes the place of the first blank after the name, so tagging shifts nothing.
  // 3000 of 12345 bytes is about 24%, shown as 76% saved.
  EXPECT_EQ(format_file_entry(*f.tree, r, 15, '.', 0),
            "README  .TXT\x04  12,345  76% ra..  1-01-94  1:05:08 pm ");
  EXPECT_EQ(format_file_entry(*f.tree, r, 15, '.', 0).size(), 53u);
  // Hidden: lower case; no attributes: the separator four times.
  EXPECT_EQ(format_file_entry(*f.tree, f.record("A:\\SECRET.DAT"), 1, '.', 0), "secret  .dat  ...h ");
  EXPECT_EQ(format_file_entry(*f.tree, f.record("A:\\NONE"), 1, '.', 0), "NONE    .     .... ");
}

TEST(WindowLayout, ThumbsAndTheClock) {
  EXPECT_EQ(tree_thumb_row(1, 30, 1, 14), 0);    // on the root
  // Dividing would give 29 / (30 / 13) = 14, one row too far, so the last directory needs its own
  // case.
  EXPECT_EQ(tree_thumb_row(30, 30, 14, 14), 13); // on the last directory
  EXPECT_EQ(tree_thumb_row(5, 10, 5, 14), 4);    // all fit: the cursor's row less one
  EXPECT_EQ(tree_thumb_row(15, 40, 14, 14), 4);  // (15 - 1) / (40 / 13)
  EXPECT_EQ(file_thumb_row(0, 1, 0, 4), NO_THUMB_ROW);  // one entry: no thumb
  EXPECT_EQ(file_thumb_row(0, 50, 0, 4), 0);
  // Here too 49 / (50 / 4) would be 4, outside rows 0 to 3.
  EXPECT_EQ(file_thumb_row(49, 50, 1, 4), 1);           // the last: the cursor's row
  EXPECT_EQ(file_thumb_row(30, 50, 2, 4), 2);           // 30 / (50 / 4)
  EXPECT_EQ(file_thumb_row(3, 6, 3, 4), 3);
  // Setting 1 puts the day first; 2 shows 24 hours and drops am and pm. On the 12-hour clock
  // midnight and noon both read 12.
  struct {
    uint8_t hour, minute;
    uint8_t intl;
    const char* text;
  } clocks[] = {{0, 30, 0, " 1-02-05 12:30:09 am"}, {12, 0, 0, " 1-02-05 12:00:09 pm"},
                {13, 5, 0, " 1-02-05  1:05:09 pm"}, {13, 5, 2, " 1-02-05 13:05:09"},
                {9, 5, 1, " 2-01-05  9:05:09 am"}};
  for (auto& c : clocks) EXPECT_EQ(format_clock(2005, 1, 2, c.hour, c.minute, 9, c.intl), c.text);
}
