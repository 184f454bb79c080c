/*
 * Checks the text screen that ScreenLibrary opens on a simulated machine: its row count, its mode,
 * and where output lands. Library rows and columns count from 1, while the screen's char_at and
 * attr_at count from 0.
 */
#include <gtest/gtest.h>

#include "picture/shell/screen_library.h"
#include "platform/bios/tests/rig.h"

using namespace vxr::picture;
using vxr::bios::Rig;

TEST(ScreenLibrary, RowsFollowTheTallFlagAndBottomRowsCount) {
  // More than 25 rows are kept only with the tall flag, and 50 is the limit even if the BIOS
  // reports 60.
  struct Case { int bios_rows; bool tall; int rows; } cases[] = {
      {50, true, 50}, {43, false, 25}, {43, true, 43}, {25, true, 25}, {60, true, 50},
  };
  for (const auto& c : cases) {
    Rig r("", c.bios_rows);
    ScreenLibrary s(*r);
    s.swap_tall_screen_flag(c.tall);
    s.save_video_state();
    s.open_text_screen();
    EXPECT_EQ(s.rows(), c.rows) << c.bios_rows;
    s.goto_row_col(0xFF, 1);  // FFh: the last row
    s.set_write_attribute(0x1E);
    s.write_string("end");
    EXPECT_EQ(r->screen().char_at(c.rows - 1, 0), 'e') << c.bios_rows;
    EXPECT_EQ(r->screen().attr_at(c.rows - 1, 2), 0x1E);
  }
}

TEST(ScreenLibrary, GraphicsModeReturnsToTextAndOutputStopsAtTheEnd) {
  Rig r;
  ScreenLibrary s(*r);
  r->screen().set_mode(0x13);
  s.save_video_state();
  s.open_text_screen();
  EXPECT_EQ(r->screen().mode(), 3) << "a graphics mode opens as text mode 3";
  // This is cell (24, 78) counted from 0, so only two of the six characters fit.
  s.goto_row_col(25, 79);
  s.write_string("abcdef");  // characters beyond the screen end are dropped
  EXPECT_EQ(r->screen().char_at(24, 78), 'a');
  EXPECT_EQ(r->screen().char_at(24, 79), 'b');
  s.goto_row_col(24, 1);
  s.set_write_attribute(0x70);
  s.clear_to_screen_end();
  EXPECT_EQ(r->screen().char_at(24, 79), ' ');
  // Clearing from row 24 blanks the last two rows in the new attribute; the row above keeps 07h.
  EXPECT_EQ(r->screen().attr_at(23, 0), 0x70);
  EXPECT_EQ(r->screen().attr_at(22, 79), 0x07);
  Rig mono("", 25, true);
  ScreenLibrary m(*mono);
  m.save_video_state();
  m.open_text_screen();
  EXPECT_EQ(mono->screen().mode(), 7) << "mode 7 stays";
}
