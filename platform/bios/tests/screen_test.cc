/*
 * Checks the text screen through its public calls and, beside them, through the raw bytes in the
 * arena, so that a method and the video memory or BIOS data area behind it cannot drift apart.
 * Each test builds its own Rig, hence a fresh machine whose cells, cursor and mode owe nothing to
 * other tests. The last two tests cover the code page 437 table in both directions and the text
 * form of a snapshot, which is built from the same cells.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/bios/cp437.h"
#include "platform/bios/snapshot.h"
#include "platform/bios/tests/rig.h"

using namespace vxr::bios;
using namespace vxr::mem;

TEST(Screen, TeletypeWritesRowOne) {
  Rig r;
  TextScreen& s = r->screen();
  for (char c : std::string("Hi")) s.teletype(uint8_t(c));
  EXPECT_EQ(s.char_at(0, 0), 'H');
  EXPECT_EQ(s.char_at(0, 1), 'i');
  EXPECT_EQ(s.attr_at(0, 0), 0x07);
  EXPECT_EQ(r.arena.rd8(COLOR_TEXT), 'H');  // the cells are video memory
  EXPECT_EQ(s.cursor().row, 0);
  EXPECT_EQ(s.cursor().col, 2);
  // CR LF BS and BEL: the bell is a beep, not a glyph.
  for (char c : std::string("\r\nab\b\a")) s.teletype(uint8_t(c));
  EXPECT_EQ(s.char_at(1, 0), 'a');
  EXPECT_EQ(s.cursor().row, 1);
  // CR and LF lead to (1, 0), the two letters move the cursor to column 2, and BS steps back to 1
  // without erasing the b.
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_EQ(r->speaker().beeps(), 1u);
}

TEST(Screen, TeletypeScrollsAtTheBottomAndWrapsAtColumn80) {
  Rig r;
  TextScreen& s = r->screen();
  s.put(24, 79, 'x', 0x1E);
  s.set_cursor(24, 79);
  s.teletype('y');  // last cell: wraps to a new line, which scrolls the screen
  // The y replaces the x at (24, 79) before the scroll, so it ends up one row higher.
  EXPECT_EQ(s.char_at(23, 79), 'y');
  EXPECT_EQ(s.char_at(24, 0), ' ');
  EXPECT_EQ(s.cursor().row, 24);
  EXPECT_EQ(s.cursor().col, 0);
}

TEST(Screen, ModesPickTheBuffer) {
  struct Case { uint8_t mode; uint32_t base; uint16_t seg; uint16_t shape; uint16_t crtc; } cases[] = {
      {2, COLOR_TEXT, 0xB800, 0x0607, 0x3D4},
      {3, COLOR_TEXT, 0xB800, 0x0607, 0x3D4},
      {7, MONO_TEXT, 0xB000, 0x0B0C, 0x3B4},
  };
  for (const auto& c : cases) {
    Rig r;
    TextScreen& s = r->screen();
    s.set_mode(c.mode);
    EXPECT_EQ(s.base(), c.base);
    EXPECT_EQ(s.segment(), c.seg);
    EXPECT_EQ(s.cursor().shape, c.shape);
    EXPECT_EQ(r.arena.rd16(BDA_CRTC_PORT), c.crtc);
    EXPECT_EQ(s.mode_info().mode, c.mode);
    EXPECT_EQ(s.mode_info().columns, 80);
    s.put(0, 0, 'M', 0x70);
    EXPECT_EQ(r.arena.rd8(c.base), 'M');
    EXPECT_EQ(r.arena.rd8(c.base + 1), 0x70);
  }
  // No set_mode call here: the mono option alone must start the machine in mode 7.
  Rig mono("", 25, true);
  EXPECT_EQ(mono->screen().mode(), 7);
  EXPECT_EQ(mono->screen().segment(), 0xB000);
  EXPECT_EQ(mono->screen().ega_info().bh, 1);
}

TEST(Screen, SetModeClearsUnlessBit7) {
  Rig r;
  TextScreen& s = r->screen();
  s.put(3, 3, 'q', 0x4F);
  // 83h is mode 3 with bit 7 set, so the q must survive; the plain 3 below blanks it.
  s.set_mode(0x83);
  EXPECT_EQ(s.char_at(3, 3), 'q');
  s.set_mode(3);
  EXPECT_EQ(s.char_at(3, 3), ' ');
  EXPECT_EQ(s.attr_at(3, 3), 0x07);
}

TEST(Screen, RowsAndFonts) {
  // The last number is scan lines / font height: 25 and 50 rows have 400 lines (400 / 8 = 50, 400
  // / 16 = 25), 43 rows have 350 (350 / 14 = 25) and 60 rows have 480 (480 / 8 = 60).
  struct Case { int rows; uint8_t font; int after; } cases[] = {
      {25, 8, 50}, {50, 16, 25}, {43, 14, 25}, {60, 8, 60}, {25, 10, 40},
  };
  for (const auto& c : cases) {
    Rig r("", c.rows);
    TextScreen& s = r->screen();
    EXPECT_EQ(s.rows(), c.rows);
    EXPECT_EQ(s.rows_minus_1(), c.rows - 1);
    EXPECT_EQ(r.arena.rd8(BDA_ROWS_MINUS_1), c.rows - 1);
    s.load_font(c.font);
    EXPECT_EQ(s.rows(), c.after) << c.rows << " rows, font " << int(c.font);
    s.set_mode(3);  // a mode set returns to the run's rows
    EXPECT_EQ(s.rows(), c.rows);
  }
}

TEST(Screen, ScrollWindow) {
  Rig r;
  TextScreen& s = r->screen();
  for (int row = 0; row < 5; ++row) s.fill(row, 0, 80, uint8_t('0' + row), 0x07);
  // Window rows 1-3, columns 10-19, up by one: row 1 receives the 2s, row 2 the 3s, and row 3
  // turns blank in 1Fh.
  s.scroll(true, 1, 1, 10, 3, 19, 0x1F);
  EXPECT_EQ(s.char_at(1, 10), '2');
  EXPECT_EQ(s.char_at(2, 19), '3');
  EXPECT_EQ(s.char_at(3, 15), ' ');
  EXPECT_EQ(s.attr_at(3, 15), 0x1F);
  EXPECT_EQ(s.char_at(1, 9), '1');   // outside the window
  EXPECT_EQ(s.char_at(4, 15), '4');
  // Down by two over rows 0-4: row 2 receives row 0, and rows 0 and 1 turn blank in 2Fh.
  s.scroll(false, 2, 0, 0, 4, 79, 0x2F);
  EXPECT_EQ(s.char_at(2, 0), '0');
  EXPECT_EQ(s.attr_at(1, 0), 0x2F);
  s.scroll(true, 0, 0, 0, 99, 99, 0x07);  // 0 lines clears; corners clip
  EXPECT_EQ(s.char_at(4, 79), ' ');
}

TEST(Screen, CursorShapeVisibilityAndGeneration) {
  Rig r;
  TextScreen& s = r->screen();
  uint32_t g = s.generation();
  // 2000h sets bit 5 of the start line byte, which hides the cursor.
  s.set_cursor_shape(0x2000);
  EXPECT_FALSE(s.cursor().visible);
  s.set_cursor_shape(0x000D);
  EXPECT_TRUE(s.cursor().visible);
  s.set_cursor(4, 9);
  EXPECT_EQ(r.arena.rd16(BDA_CURSOR_POS), 0x0409);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.put_text(24, 75, "abcdefgh", 0x07);  // clipped at the screen end
  // The text starts at cell 24 * 80 + 75 = 1995 and the screen ends at 2000, so only a to e fit.
  EXPECT_EQ(s.char_at(24, 79), 'e');
  EXPECT_GT(s.generation(), g);
  s.put(25, 0, 'x', 0x07);  // off screen: ignored
  // Offset 25 * 160 is the first cell below the visible rows; a blank there proves that put did
  // not store the x.
  EXPECT_EQ(r.arena.rd8(COLOR_TEXT + 25 * 160), ' ');
}

TEST(Screen, AdapterQueries) {
  RunOptions o;
  Rig vga(o);
  EXPECT_TRUE(vga->screen().ega_info().present);
  EXPECT_NE(vga->screen().ega_info().bl, 0x10);
  EXPECT_TRUE(vga->screen().display_combination().supported);
  EXPECT_EQ(vga->screen().display_combination().active, 0x08);
  o.ega = false;
  Rig cga(o);
  EXPECT_FALSE(cga->screen().ega_info().present);
  EXPECT_EQ(cga->screen().ega_info().bl, 0x10);
  EXPECT_FALSE(cga->screen().display_combination().supported);
  vga->screen().set_blink(false);
  EXPECT_FALSE(vga->screen().blink());
  // Blink is held in the machine's state and in bit 5 of this byte, and both must change together.
  EXPECT_EQ(vga.arena.rd8(BDA_VIDEO_CTL) & 0x20, 0);
}

TEST(Cp437, TableHoldsEachGlyphOnce) {
  EXPECT_EQ(CP437_TO_UNICODE[0x00], U' ');
  EXPECT_EQ(CP437_TO_UNICODE[0xFF], U' ');
  struct Case { uint8_t b; char32_t u; } cases[] = {
      {0x01, U'☺'}, {0x10, U'►'}, {0x11, U'◄'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x7F, U'⌂'},
      {0xAE, U'«'}, {0xAF, U'»'}, {0xB1, U'▒'}, {0xB3, U'│'}, {0xB4, U'┤'}, {0xBA, U'║'},
      {0xC3, U'├'}, {0xC4, U'─'}, {0xCD, U'═'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xDC, U'▄'},
      {0xDF, U'▀'}, {0xFE, U'■'}, {0x82, U'é'}, {0xE1, U'ß'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CP437_TO_UNICODE[c.b], c.u) << int(c.b);
    EXPECT_EQ(unicode_to_cp437(c.u), c.b) << int(c.b);
  }
  // The end pointer is exclusive, so FFh is left out, as is 00h: both map to the space, which 20h
  // already holds.
  std::set<char32_t> seen(CP437_TO_UNICODE + 1, CP437_TO_UNICODE + 0xFF);
  EXPECT_EQ(seen.size(), 254u);  // 01h-FEh distinct, 20h shared with nothing
  std::string s;
  append_cp437(s, 0xC4);
  EXPECT_EQ(s, "\xE2\x94\x80");
}

TEST(Snapshot, HeaderTextAndAttributes) {
  Rig r;
  TextScreen& s = r->screen();
  s.put_text(0, 0, "\xDA\xC4 Hi", 0x1E);
  s.put(1, 79, 0x00, 0x70);
  s.set_cursor(2, 4);
  std::string t = snapshot_text(s);
  std::vector<std::string> lines;
  // The split counts on a newline after each line, the last one included.
  for (size_t i = 0, j; i < t.size(); i = j + 1) {
    j = t.find('\n', i);
    lines.push_back(t.substr(i, j - i));
  }
  // One header line, then 25 lines of characters and 25 of attributes.
  ASSERT_EQ(lines.size(), 1u + 25 + 25);
  EXPECT_EQ(lines[0], "vxr-screen rows=25 cols=80 mode=03 cursor=3,5 shape=0607 visible=1");
  // Nine bytes for five cells: each of the two box glyphs takes three bytes in UTF-8.
  EXPECT_EQ(lines[1].substr(0, 9), "┌─ Hi");
  EXPECT_EQ(lines[2], std::string(80, ' '));
  EXPECT_EQ(lines[26].substr(0, 12), "1E1E1E1E1E07");
  // Attributes take two hex digits a cell, so column 79 starts at 158.
  EXPECT_EQ(lines[27].substr(158), "70");
}
