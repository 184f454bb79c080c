/*
 * Checks how an adapter attribute byte becomes curses colours and style flags, and how a colour
 * pair gets its number. Both style tests run a table through style_for, one with mono off and one
 * with it on. The pair test needs no curses screen, as the pair limit is passed in.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/terminal/attributes.h"

using namespace vxr::terminal;

TEST(Attributes, ColourCells) {
  // blink is the input mode, blinking the expected result. Curses swaps the red and blue bits: 4Eh
  // has foreground 14 (1110b), which becomes 11 (1011b), and background 4, which becomes 1.
  struct Case { uint8_t attr; bool blink; int colours; short fg, bg; bool bold, blinking; } cases[] = {
      {0x07, true, 256, 7, 0, false, false},   // light grey on black
      {0x1F, true, 256, 15, 4, false, false},  // white on blue
      {0x4E, true, 256, 11, 1, false, false},  // yellow on red
      {0x30, true, 256, 0, 6, false, false},   // black on cyan
      {0x9C, true, 256, 9, 4, false, true},    // blinking light red on blue
      {0x9C, false, 256, 9, 12, false, false}, // blink off: bright blue background
      {0x0E, true, 8, 3, 0, true, false},      // 8 colours: bright is bold
      {0xF0, false, 8, 0, 7, false, false},    // 8 colours: bright background shows dark
  };
  for (const auto& c : cases) {
    CellStyle s = style_for(c.attr, c.blink, false, c.colours);
    EXPECT_EQ(s.fg, c.fg) << int(c.attr);
    EXPECT_EQ(s.bg, c.bg) << int(c.attr);
    EXPECT_EQ(s.bold, c.bold) << int(c.attr);
    EXPECT_EQ(s.blink, c.blinking) << int(c.attr);
  }
}

TEST(Attributes, MonochromeCells) {
  struct Case { uint8_t attr; bool invisible, underline, bold, reverse; } cases[] = {
      {0x00, true, false, false, false},  {0x08, true, false, false, false}, {0x80, true, false, false, false},
      {0x88, true, false, false, false},  {0x07, false, false, false, false}, {0x01, false, true, false, false},
      {0x09, false, true, true, false},   {0x0F, false, false, true, false}, {0x70, false, false, false, true},
  };
  for (const auto& c : cases) {
    // Blink is on here, yet 80h and 88h must still come out invisible, like 00h.
    CellStyle s = style_for(c.attr, true, true, 256);
    EXPECT_EQ(s.invisible, c.invisible) << int(c.attr);
    EXPECT_EQ(s.underline, c.underline) << int(c.attr);
    EXPECT_EQ(s.bold, c.bold) << int(c.attr);
    EXPECT_EQ(s.reverse, c.reverse) << int(c.attr);
  }
}

TEST(Attributes, PairsAreDistinct) {
  std::set<int> big, small;
  for (short f = 0; f < 16; ++f)
    for (short b = 0; b < 16; ++b) big.insert(pair_for(f, b, 65536));
  EXPECT_EQ(big.size(), 256u);
  // Numbers 1 to 256 leave pair 0 alone and fit the renderer's 257 pair_ready_ entries.
  EXPECT_EQ(*big.begin(), 1);
  EXPECT_EQ(*big.rbegin(), 256);
  for (short f = 0; f < 8; ++f)
    for (short b = 0; b < 8; ++b) small.insert(pair_for(f, b, 64));
  EXPECT_EQ(small.size(), 64u);
  // Light grey on black must land on pair 0, which curses reserves for the default colours.
  EXPECT_EQ(pair_for(7, 0, 64), 0);
  EXPECT_LT(*small.rbegin(), 64);
}
