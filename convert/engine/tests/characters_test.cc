// Characters, code pages, font widths, byte order; tab stops, tables and
// aligned lines, seen through the dump of what they write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"

namespace vxr::conv {
namespace {

// An engine whose output is kept in memory; the dump of what was written.
class Output : public ::testing::Test {
 protected:
  // With no handles on either side, sink takes the place of the output file. writeTo comes after
  // openBuffers because, called first, it would bring buffers of 4096 bytes instead of these 64.
  Output() {
    eng.options.targetName = "/tmp/vxr_layout_target.tmp";
    EXPECT_EQ(eng.io.openBuffers(-1, -1, 64), 0);
    eng.io.writeTo(&sink);
  }
  // Turns the dump notation into bytes and sends them through putByte, so the layout functions
  // find them in the streams as if a reader had just written them and can take them back.
  void put(const std::string& text) {
    const IdfBuild b = buildIntermediate(text);
    ASSERT_TRUE(b.ok()) << b.error;
    for (uint8_t c : b.bytes) eng.io.putByte(c);
  }
  // The half filled last stays in memory until closeBuffers, so sink is complete only after it.
  // That also lets the buffers go, so a test calls this once, as its last step.
  std::string dump() {
    eng.io.closeBuffers();
    const IdfDump d = dumpIntermediate(sink);
    EXPECT_TRUE(d.ok());
    return d.text;
  }

  Engine eng{profile::CC59};
  std::vector<uint8_t> sink;
};

using Characters = Output;

TEST_F(Characters, WriteChar) {
  struct Case {
    int character, page;
    const char* written;
  };
  // On page 437 the character is written alone. On other pages CODE_PAGE_CHAR keeps the original
  // and the nearest 437 character follows it: 0xE9 of 819 gives 819 E9, then 82. Where nothing
  // fits, and for 0 and -1, an underscore stands in.
  const Case cases[] = {
      {0x41, 437, "\"A\"\n"},
      {0x84, 437, "EXTENDED_CHAR 84\n"},
      {0x09, 437, "CONTROL_CHAR 09\n"},
      {0x00, 437, "\"_\"\n"},
      {-1, 437, "\"_\"\n"},
      {0x82, 9999, "CODE_PAGE_CHAR 9999 82\nEXTENDED_CHAR 80\n"},
      {0xE9, 819, "CODE_PAGE_CHAR 819 E9\nEXTENDED_CHAR 82\n"},
      {0x61, 9998, "CODE_PAGE_CHAR 9998 61\nEXTENDED_CHAR E0\n"},   // Symbol a is alpha
      {0xD8, 8592, "CODE_PAGE_CHAR 8592 D8\n\"R\"\n"},            // R caron: a plain R
      {0x78, 1234, "CODE_PAGE_CHAR 1234 78\n\"_\"\n"},            // an unknown page
      {0xF0, 9999, "CODE_PAGE_CHAR 9999 F0\n\"_\"\n"},            // the Apple logo: nothing in 437
  };
  for (const Case& c : cases) {
    // Each case needs its own engine and sink, since closeBuffers ends the output and the next
    // case must not see the bytes of this one.
    Engine e(profile::CC59);
    std::vector<uint8_t> out;
    ASSERT_EQ(e.io.openBuffers(-1, -1, 64), 0);
    e.io.writeTo(&out);
    writeChar(e, c.character, c.page);
    e.io.closeBuffers();
    EXPECT_EQ(dumpIntermediate(out).text, c.written) << c.character << " in " << c.page;
  }
  // The oldest builds keep a character of an unknown page.
  Engine old(profile::CC39);
  std::vector<uint8_t> out;
  ASSERT_EQ(old.io.openBuffers(-1, -1, 64), 0);
  old.io.writeTo(&out);
  writeChar(old, 0x78, 1234);
  old.io.closeBuffers();
  EXPECT_EQ(dumpIntermediate(out).text, "CODE_PAGE_CHAR 1234 78\n\"x\"\n");
}

TEST(CodePages, TheTable) {
  EXPECT_EQ(sizeof CODE_PAGE_TABLE / sizeof CODE_PAGE_TABLE[0], 268u);
  // Rows the table is known to hold, byte for byte.
  const CodePageRow given[] = {
      {{0x80, 0x82, 0x80, 0xC7, 0xC7, 0x00, 0xC7}, 0x5F},
      {{0x85, 0x88, 0x85, 0xE0, 0xE0, 0x00, 0x61}, 0x1F},
      {{0xE0, 0x61, 0x61, 0x00, 0x00, 0x61, 0x00}, 0x21},
      {{0x52, 0x52, 0x52, 0x52, 0x52, 0x00, 0xD8}, 0x40},
  };
  for (const CodePageRow& want : given) {
    bool found = false;
    // A row counts only if all seven codes and the flags agree, wherever it stands in the table,
    // so the order of the rows is not tested.
    for (const CodePageRow& row : CODE_PAGE_TABLE)
      found |= std::equal(row.code, row.code + 7, want.code) && row.flags == want.flags;
    EXPECT_TRUE(found) << std::hex << int(want.code[0]) << " " << int(want.code[6]);
  }
  // Every character a page really has maps back to itself through 437's row.
  for (int k = 0; k < 7; ++k)
    for (const CodePageRow& row : CODE_PAGE_TABLE)
      if (row.flags & (1 << k)) {
        // Bit k of flags belongs to column k. In the given row with flags 0x21, bits 0 and 5 are
        // set, so only 0xE0 and the 0x61 of column 5 are tried; the other codes are substitutes or
        // empty.
        EXPECT_EQ(mapCodePageChar(CODE_PAGES[k], CODE_PAGES[k], row.code[k]), row.code[k]);
      }

  // The arguments are source page, target page and character. The given row that starts with 0x85
  // answers this one: its last column holds 0x61, a plain a, and bit 6 is clear in its flags 0x1F
  // because the page lacks the accented letter.
  EXPECT_EQ(mapCodePageChar(437, 8592, 0x85), 0x61);
  EXPECT_EQ(mapCodePageChar(437, 9999, 0x82), 0x8E);
  EXPECT_EQ(mapCodePageChar(819, 850, 0xE9), 0x82);
  EXPECT_EQ(mapCodePageChar(819, 437, 0x93), 0x22);  // a curly quote becomes a plain one
  EXPECT_EQ(mapCodePageChar(437, 777, 0x85), -1);
  EXPECT_EQ(mapCodePageChar(819, 437, 0x41), -1);    // plain ASCII has no row
  // The V39 form tells the two misses apart: an unknown page hands the character back, a character
  // without a row gives 0. mapCodePageChar answers -1 to both.
  EXPECT_EQ(mapCodePageCharV39(437, 777, 0x85), 0x85);
  EXPECT_EQ(mapCodePageCharV39(819, 437, 0x41), 0);
  EXPECT_EQ(codePageColumn(8591), 4);
  EXPECT_EQ(getCodePage(), 437);
}

TEST(Fonts, RowsStylesAndSizes) {
  FontSelection f;
  f.selectFont("Courier", 10, 0);
  EXPECT_EQ(f.getCharWidth('i'), 112u);  // 135 x 10 / 12
  // The widths are added up before scaling: 3 x 135 = 405, and 405 x 10 / 12 = 337. Three single
  // widths of 112 would make only 336.
  EXPECT_EQ(f.getTextWidth("iii"), 337u);
  f.selectFont("courier new", 12, FONT_BOLD | FONT_ITALIC);
  EXPECT_EQ(f.getCharWidth('m'), 270u);

  FontSelection times;
  times.selectFont("Times New Roman", 12, 0);  // the first name found: the Times row
  // This compares addresses, not contents: widths points into the table, first index the font's
  // row, second the style.
  EXPECT_EQ(times.widths, FONT_WIDTH_ROWS[0].widths[0]);
  FontSelection gothic;
  gothic.selectFont("Letter Gothic", 12, 0);  // none: the first row
  EXPECT_EQ(gothic.widths, FONT_WIDTH_ROWS[0].widths[0]);
  FontSelection arial;
  arial.selectFont("ARIAL", 24, FONT_BOLD);
  EXPECT_EQ(arial.widths, FONT_WIDTH_ROWS[1].widths[1]);

  // Times at 12 points: a = 444/1000 em = 107 twips, plus the spacing of 12.
  EXPECT_EQ(times.getCharWidth('a'), 107u + 12u);
  EXPECT_EQ(times.getCharWidth(0x07), times.getCharWidth('W'));  // controls measure as W
  times.selectFont("Times", 10, 0);
  // Only the width is scaled from its 12 point value, the spacing is not: 107 x 10 / 12 = 89, plus
  // 12 gives 101.
  EXPECT_EQ(times.getCharWidth('a'), 107u * 10 / 12 + 12);
  EXPECT_EQ(times.getTextWidth("aa"), 214u * 10 / 12 + 24);  // scaled once, then the spacing
}

TEST(ByteOrder, LoadsStoresAndSwaps) {
  const uint8_t w[] = {0x12, 0x34, 0x56, 0x78};
  // The last argument is the byte order: 0 takes the low byte first, 1 the high byte first, so the
  // bytes 12 34 read as 0x3412 or 0x1234.
  EXPECT_EQ(loadWord(w, 0), 0x3412);
  EXPECT_EQ(loadWord(w, 1), 0x1234);
  EXPECT_EQ(loadWordAt(w + 2, 1), 0x5678);
  EXPECT_EQ(loadLong(w, 0), 0x78563412u);
  EXPECT_EQ(loadLong(w, 1), 0x12345678u);
  uint8_t out[4];
  storeLong(0x12345678u, out, 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(w, w + 4));
  storeWord(0x1234, out, 0);
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(swapWord(0xABCD, 2), 0xABCD);  // only 1 swaps
}

TEST(Case, FoldsOnlyAsciiLetters) {
  const char* text = "HELVETICA";
  // The result points into the searched text, so a match at the start is the text pointer itself.
  EXPECT_EQ(findTextNoCase(text, "Helv"), text);
  EXPECT_STREQ(findTextNoCase("Times New Roman", "roman"), "Roman");
  EXPECT_EQ(findTextNoCase("abc", "abcd"), nullptr);
  EXPECT_EQ(matchPrefixNoCase("Courier New", "COURIER"), 1);
  EXPECT_EQ(matchPrefixNoCase("Cour", "COURIER"), 0);
  EXPECT_EQ(toUpperAscii(0xE9), 0xE9);
  EXPECT_EQ(toUpperAscii('q'), 'Q');
}

using Layout = Output;

// The last number of CENTER is the start column, which fixAlignedLine fills in once the text is
// known. Half of width 3 is taken from the middle 40 and the result rounded down: 38.5 becomes 38.
TEST_F(Layout, CentredAndFlushRightStartColumns) {
  put("CENTER 0 40 10\n\"abc\"");
  fixAlignedLine(eng, 10, 70);
  EXPECT_EQ(dump(), "CENTER 0 40 38\n\"abc\"\n");
}

// The right margin column is itself used: five characters ending in column 70 start at 70 - 5 + 1
// = 66.
TEST_F(Layout, FlushRightStartColumn) {
  put("HNL\nFLUSH_RIGHT 10 70 10\n\"abcde\"");
  fixAlignedLine(eng, 10, 70);
  EXPECT_EQ(dump(), "HNL\nFLUSH_RIGHT 10 70 66\n\"abcde\"\n");
}

// 25 characters ending in column 30 would start at column 6, left of the margin, so the start is
// held at 10.
TEST_F(Layout, AWideFlushRightLineStartsAtTheLeftMargin) {
  put("FLUSH_RIGHT 10 30 10\n\"" + std::string(25, 'x') + "\"");
  fixAlignedLine(eng, 10, 30);
  EXPECT_EQ(dump(), "FLUSH_RIGHT 10 30 10\n\"" + std::string(25, 'x') + "\"\n");
}

TEST_F(Layout, TrailingBlanksDoNotCountATabCountsThree) {
  put("CENTER 0 40 10\n\"ab\"\nTAB\n\"c   \"");
  fixAlignedLine(eng, 10, 70);
  EXPECT_EQ(dump(), "CENTER 0 40 37\n\"ab\"\nTAB\n\"c   \"\n");  // width 6
}

// The search runs back from the end of the output and meets HNL before CENTER, so the start column
// stays 10: "cd" is no longer part of the centred line.
TEST_F(Layout, ALineEndStopsTheSearch) {
  put("CENTER 0 40 10\n\"ab\"\nHNL\n\"cd\"");
  fixAlignedLine(eng, 10, 70);
  EXPECT_EQ(dump(), "CENTER 0 40 10\n\"ab\"\nHNL\n\"cd\"\n");
}

// The result is the number of characters moved, here the 3 of "two". The line left behind is fixed
// with width 3, its trailing blank not counted, while the new CENTER starts at the left margin
// until it is fixed in turn.
TEST_F(Layout, BreakMovesTheLastWord) {
  put("CENTER 0 40 10\n\"one two\"");
  EXPECT_EQ(breakAlignedLine(eng, BREAK_NONE, ALIGN_CENTER, 10, 70), 3);
  EXPECT_EQ(dump(),
            "CENTER 0 40 38\n\"one \"\nEND_CENTER\nSNL\nCENTER 0 40 10\n\"two\"\n");
}

TEST_F(Layout, BreakAfterABlankMovesNothing) {
  put("FLUSH_RIGHT 10 70 10\n\"one \"");
  EXPECT_EQ(breakAlignedLine(eng, BREAK_PAGE, ALIGN_FLUSH_RIGHT, 10, 70), 0);
  EXPECT_EQ(dump(), "FLUSH_RIGHT 10 70 68\n\"one \"\nEND_FLUSH_RIGHT\nSNL\nSOFT_NEW_PAGE\nFLUSH_RIGHT 10 70 10\n");
}

// The blank inside the note does not end the word, and its text is not counted: only t, w and o
// make the 3. With ALIGN_NONE no alignment codes are written around the break.
TEST_F(Layout, ANoteInsideTheWordMovesButIsNotCounted) {
  put("\"one tw\"\nFOOTNOTE 00\n\"a note\"\nEND_OF_NOTE_ALT\n\"o\"");
  EXPECT_EQ(breakAlignedLineMarked(eng, BREAK_COLUMN, ALIGN_NONE, 10, 70), 3);
  EXPECT_EQ(dump(), "\"one \"\nSNL 1\nSOFT_COLUMN_BREAK\n\"tw\"\nFOOTNOTE 00\n\"a note\"\nEND_OF_NOTE_ALT\n\"o\"\n");
}

TEST_F(Layout, AHardLineEndMovesNothingAndMarksTheBreak) {
  put("\"ab\"\nHNL\n\"word\"");
  EXPECT_EQ(breakAlignedLine(eng, BREAK_NONE, ALIGN_FLUSH_RIGHT_ONLY_END, 10, 70), 0);
  EXPECT_EQ(dump(), "\"ab\"\nHNL\n\"word\"\nEND_FLUSH_RIGHT\nSNL 1\n");
}

TEST_F(Layout, TabStops) {
  TabStopTable& t = eng.tabs;
  t.count = 41;
  for (int i = 0; i < 41; ++i) {
    // There are 41 positions but only 40 kinds. The last turn wraps to entry 0 and stores the L
    // that is already there.
    t.positions[i] = static_cast<uint16_t>(5 * (i + 1));
    t.kinds[i % 40] = "LCRDV"[i % 5];
  }
  writeTabStops(eng, 0);
  std::string want = "TAB_STOPS";
  uint8_t bitmap[32] = {};
  // One bit for each column, the highest bit first: column 5 sets 0x04 in byte 0. All 41 stops
  // appear here, though only 40 have a kind.
  for (int i = 0; i < 41; ++i) bitmap[5 * (i + 1) / 8] |= 0x80 >> (5 * (i + 1) % 8);
  char hex[8];
  for (uint8_t b : bitmap) std::snprintf(hex, sizeof hex, " %02X", b), want += hex;
  const int kindNumber[] = {0, 1, 2, 3, 8};
  // Two kinds share a byte, the earlier in the high half: L and C give 01, R and D give 23, V and
  // L give 80.
  for (int i = 0; i < 40; i += 2)
    std::snprintf(hex, sizeof hex, " %X%X", kindNumber[i % 5], kindNumber[(i + 1) % 5]), want += hex;
  EXPECT_EQ(dump(), want + "\n");  // no leaders, not in twips: nothing more
}

TEST_F(Layout, TabStopsInTwipsWithLeaders) {
  TabStopTable& t = eng.tabs;
  t.count = 2;
  t.twips = 1;
  t.positions[0] = 1440;  // one inch: column 10
  t.positions[1] = 2000;  // (2000 + 72) / 144 = 14
  t.kinds[0] = 'D';
  t.leaders[1] = '.';
  writeTabStops(eng, 0);
  // Column 10 is bit 0x20 of byte 1 and column 14 is bit 0x02 of the same byte, which makes 22.
  std::string want = "TAB_STOPS 00 22";  // columns 10 and 14
  for (int i = 2; i < 32; ++i) want += " 00";
  want += " 30";  // decimal, left
  for (int i = 1; i < 20; ++i) want += " 00";
  want += " 00 2E";  // the leaders, all 40 of them
  for (int i = 2; i < 40; ++i) want += " 00";
  // After the leaders come the count and the exact twips, which the rounded columns of the bitmap
  // cannot hold.
  want += " 2 1440 2000\n";
  EXPECT_EQ(dump(), want);
}

TEST_F(Layout, ColumnDefinitions) {
  const uint16_t widths[] = {100, 200, 300};
  const uint8_t allLeft[] = {'L', 'L', 'L'};
  const uint8_t mixed[] = {'L', 0, 'R'};
  const uint8_t fills[] = {0, '.', 0xC4};
  // No columns: the result is 0 and nothing is written, so the dump below starts with definition
  // 05.
  EXPECT_EQ(writeColumnDefinition(eng, 5, 0, widths, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(writeColumnDefinition(eng, 5, 3, widths, allLeft, nullptr, nullptr), 3);
  EXPECT_EQ(writeColumnDefinition(eng, 6, 3, widths, mixed, nullptr, nullptr), 3);
  // Alignments are left out when all are L, as in 05, but fills bring them back, since they come
  // after them. An alignment of 0 counts as L, and a fill of 0 is written as an empty entry.
  EXPECT_EQ(writeColumnDefinition(eng, 7, 3, widths, allLeft, fills, nullptr), 3);
  EXPECT_EQ(dump(),
            "TABLE_DEFINITION 05 3 100 200 300\n"
            "TABLE_DEFINITION 06 3 100 200 300 L L R\n"
            "TABLE_DEFINITION 07 3 100 200 300 L L L \"\" . .\n");
}

}  // namespace
}  // namespace vxr::conv
