/*
 * Drives ScreenLibrary on an emulated machine and reads the results back from the rig's own
 * screen, speaker and mouse. The library counts rows and columns from 1 while screen() counts from
 * 0, so a write at row 25 column 1 is checked at (24, 0). Each test builds its own rigs and saves
 * the video state before it opens the text screen, so no test depends on what another left behind.
 */
#include <gtest/gtest.h>

#include "config/screen_library.h"
#include "platform/bios/tests/rig.h"

#include <vector>

using namespace vxr::config;
using vxr::bios::Rig;

TEST(ScreenLibrary, RowsFollowTheTallFlagAndBottomRowsCount) {
  // Without the tall flag the screen has 25 rows here although the BIOS reports 43; with it the
  // BIOS count holds, but not above 50, so 60 gives 50.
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
  // Two cells are left from here, so "a" and "b" fit and the other four letters must neither wrap
  // nor scroll.
  s.goto_row_col(25, 79);
  s.write_string("abcdef");  // characters beyond the screen end are dropped
  EXPECT_EQ(r->screen().char_at(24, 78), 'a');
  EXPECT_EQ(r->screen().char_at(24, 79), 'b');
  // Row 24 column 1 is index (23, 0): the clear takes the last two rows, and the cell just before
  // it, (22, 79), keeps 07h.
  s.goto_row_col(24, 1);
  s.set_write_attribute(0x70);
  s.clear_to_screen_end();
  EXPECT_EQ(r->screen().char_at(24, 79), ' ');
  EXPECT_EQ(r->screen().attr_at(23, 0), 0x70);
  EXPECT_EQ(r->screen().attr_at(22, 79), 0x07);
  Rig mono("", 25, true);
  ScreenLibrary m(*mono);
  m.save_video_state();
  m.open_text_screen();
  EXPECT_EQ(mono->screen().mode(), 7) << "mode 7 stays";
}

TEST(ScreenLibrary, RunsBoxesAndCellsStayOnTheScreen) {
  Rig r;
  ScreenLibrary s(*r);
  s.save_video_state();
  s.open_text_screen();
  s.set_snow_check(false);
  s.goto_row_col(25, 1);
  s.write_char_repeat('x', 100);  // would pass the end: nothing at all
  EXPECT_EQ(r->screen().char_at(24, 0), ' ');
  // Exactly 80 cells are left, so a run that ends on the last cell still goes out whole.
  s.write_char_repeat('x', 80);
  EXPECT_EQ(r->screen().char_at(24, 79), 'x');
  EXPECT_EQ(s.output_col(), 1) << "a run leaves the position";

  s.colour_table()[32 + 2] = 0x4F;  // colour set, index 2
  s.colour_table()[32 + 5 + 2] = 0x2A;
  // The corners are row 3 column 10 and row 6 column 20, both part of the box, hence the checks at
  // (2, 9) and (5, 19).
  s.draw_box(2, 3, 10, 6, 20, 2, 2);
  EXPECT_EQ(r->screen().char_at(2, 9), 0xC9);
  EXPECT_EQ(r->screen().char_at(5, 19), 0xBC);
  EXPECT_EQ(r->screen().char_at(3, 9), 0xBA);
  EXPECT_EQ(r->screen().char_at(2, 10), 0xCD);
  EXPECT_EQ(r->screen().attr_at(3, 12), 0x4F);
  // Bank 5 makes index 2 read entry 32 + 5 + 2, the 2Ah stored above, instead of 4Fh.
  s.set_colour_bank(5);
  s.use_colour(2);
  EXPECT_EQ(s.get_write_attribute(), 0x2A) << "a bank moves the index";
  s.set_colour_bank(0);
  // The divider's ends replace the box sides on row 4, so the side check above has to come first.
  s.draw_divider(1, 4, 10, 20, DividerKind::TOP);
  EXPECT_EQ(r->screen().char_at(3, 9), 0xC3);
  EXPECT_EQ(r->screen().char_at(3, 19), 0xB4);

  // Cell copies are cut to the screen: an offset near the end, a huge count.
  std::vector<uint8_t> buf(8000, 0xEE);
  // The screen is 80 x 25 x 2 = 4000 bytes, so from offset 3990 only 10 are left and from 4000
  // none.
  EXPECT_EQ(s.save_cells(3990, buf, 5000), 10u);
  EXPECT_EQ(s.save_cells(4000, buf, 2), 0u);
  EXPECT_EQ(s.restore_cells(buf, 3998, 4000), 2u);
  EXPECT_EQ(s.restore_cells(std::span<const uint8_t>(buf.data(), 4), 0, 100), 4u) << "and to the buffer";

  s.goto_row_col(30, 1);
  s.new_line();
  EXPECT_EQ(s.output_row(), 30) << "row 25 and below stay";
  s.goto_row_col(3, 7);
  s.new_line();
  EXPECT_EQ(s.output_row(), 4);
  EXPECT_EQ(s.output_col(), 1);
  uint32_t beeps = r->speaker().beeps();
  s.beep();
  EXPECT_EQ(r->speaker().beeps(), beeps + 1);
}

TEST(ScreenLibrary, MonochromeStartAndSnow) {
  Rig mono("", 25, true);
  ScreenLibrary m(*mono);
  m.save_video_state();
  m.open_text_screen();
  EXPECT_EQ(m.get_video_segment(), 0xB000);
  EXPECT_EQ(m.colour_set_in_use(), 0);
  EXPECT_FALSE(m.snow_avoidance());
  m.set_snow_check(true);
  EXPECT_FALSE(m.snow_avoidance()) << "only a colour adapter waits for the retrace";
  Rig r;
  ScreenLibrary c(*r);
  c.save_video_state();
  c.open_text_screen();
  EXPECT_TRUE(c.snow_avoidance());
  c.goto_row_col(1, 1);
  c.write_string("snow");  // every access waits for a retrace: it still ends
  EXPECT_EQ(r->screen().char_at(0, 3), 'w');
  c.set_snow_check(false);
  EXPECT_FALSE(c.snow_avoidance());
}

// The pointer is drawn into the cells by colour index 3's value: 0 swaps
// the nibbles (B1h on a blank), 8 always shows B1h, else the value itself.
TEST(ScreenLibrary, MousePointerInTheCells) {
  for (const char* vec : {"iret", "none"}) {
    vxr::bios::RunOptions o;
    o.mouse = std::string(vec) == "iret" ? vxr::bios::MouseVector::IRET : vxr::bios::MouseVector::NONE;
    Rig r(o);
    ScreenLibrary s(*r);
    s.save_video_state();
    s.open_text_screen();
    EXPECT_FALSE(s.init_mouse(16, 8)) << vec;
  }
  // 1Eh with its nibbles swapped is E1h; only the blank cell and index value 8 change the
  // character as well.
  struct Case {
    uint8_t index, ch, attr, drawn_ch, drawn_attr;
  } cases[] = {
      {0, ' ', 0x1E, 0xB1, 0xE1}, {0, 'A', 0x1E, 'A', 0xE1}, {8, 'A', 0x1E, 0xB1, 0xE1}, {0x4F, 'A', 0x1E, 'A', 0x4F},
  };
  for (const Case& c : cases) {
    Rig r;
    ScreenLibrary s(*r);
    s.save_video_state();
    s.open_text_screen();
    s.colour_table()[32 + 3] = c.index;
    ASSERT_TRUE(s.init_mouse(16, 8));
    r->screen().put(4, 9, c.ch, c.attr);
    r->mouse().move_to_cell(4, 9);
    ASSERT_TRUE(s.poll_mouse() & MOUSE_MOVED);
    EXPECT_EQ(r->screen().char_at(4, 9), c.drawn_ch) << int(c.index);
    EXPECT_EQ(r->screen().attr_at(4, 9), c.drawn_attr) << int(c.index);
    // Hiding must give back both the character and the attribute, whichever way the pointer was
    // drawn.
    s.hide_mouse_pointer();
    EXPECT_EQ(r->screen().char_at(4, 9), c.ch);
    EXPECT_EQ(r->screen().attr_at(4, 9), c.attr);
  }
}
