// The smart ASCII layout: lines, start columns, tabs, alignment, pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "convert/output/tests/pass_support.h"

namespace vxr::conv::test {
namespace {

// A page of three text lines and no blank lines around header and footer:
// top margin 4, bottom margin 2, page length 9.
const std::string SMALL_PAGE = "TOP_MARGIN 0 4 0\nBOTTOM_MARGIN 2 0\nPAGE_SIZE 0 0 9 3\n";

// TAB_STOPS in the text form: the 32 bitmap bytes and the 20 kind bytes.
std::string tabStops(const std::vector<std::pair<int, int>>& stops) {
  // Bit 7 of a bitmap byte is its lowest column, so column 20 sets 80h >> 4 = 08h in byte 2. The
  // kinds are packed two to a byte, the earlier stop in the high half: stops {20, 2}, {40, 0} give
  // a first kind byte of 20h. A column must be below 256 and a kind below 16, or it falls outside
  // its place.
  uint8_t bitmap[32] = {};
  uint8_t kinds[20] = {};
  // A kind is stored by its stop's place in the list, not by its column, so the order of the list
  // decides which half byte it gets.
  for (size_t i = 0; i < stops.size(); ++i) {
    const auto [column, kind] = stops[i];
    bitmap[column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
    // Twenty bytes hold forty kinds. A later stop still gets its bitmap bit, but no kind is
    // written for it.
    if (i < 40) kinds[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? kind << 4 : kind);
  }
  std::string text = "TAB_STOPS";
  // Room for the blank, two hex digits and the closing NUL, which is what each snprintf below
  // writes.
  char hex[4];
  // The comma joins formatting and appending into one loop body; with a semicolon there only the
  // last byte would be appended.
  for (uint8_t b : bitmap) std::snprintf(hex, sizeof hex, " %02X", b), text += hex;
  for (uint8_t b : kinds) std::snprintf(hex, sizeof hex, " %02X", b), text += hex;
  return text + "\n";
}

// The count must not be negative: the cast would turn it into a huge size, and the string
// constructor would throw.
std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }


TEST(Layout, DefaultPageOfAParagraph) {
  TempDir dir;
  const PassRun run = runPass(dir, "DOCUMENT_HEADER 7\n\"Hello, world\"\nSNL\n\"second line\"\nHNL");
  EXPECT_EQ(run.code, 0);
  std::string page = "\r\n\r\nHello, world\r\nsecond line\r\n";
  // Two of the 54 text lines are used, so 52 empty ones follow, and then the 2 blank lines above
  // the empty footer.
  for (int i = 0; i < 52 + 2; ++i) page += "\r\n";
  page += "\f\r\n";
  EXPECT_EQ(run.out, page);
}

// A default page takes 54 text lines, so of the 60 lines the last 6 open a second page, which is
// filled up like the first. The expected bodies are split at the same line as the input is built.
TEST(Layout, TextLongerThanAPageGoesOnTheNextPage) {
  std::string text;
  std::string body1, body2;
  for (int i = 1; i <= 60; ++i) {
    text += "\"line " + std::to_string(i) + "\"\nHNL\n";
    (i <= 54 ? body1 : body2) += "line " + std::to_string(i) + "\r\n";
  }
  TempDir dir;
  const PassRun run = runPass(dir, text);
  EXPECT_EQ(run.out, defaultPage(body1, 54) + defaultPage(body2, 6));
}

// A document without page codes: every page is laid out at its end, one
// after the other.
TEST(Layout, TenThousandPagesWithoutPageCodes) {
  std::string text = SMALL_PAGE;
  // Three lines fill a small page, so 30000 lines must give exactly 10000 pages with no partly
  // filled page at the end.
  for (int i = 0; i < 30000; ++i) text += "\"l\"\nHNL\n";
  TempDir dir;
  const PassRun run = runPass(dir, text);
  EXPECT_EQ(run.code, 0);
  // Each page ends with one form feed, so counting them counts the pages.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\f'), 10000);
  // Every page is 12 bytes, 120000 in all. The total size shows that no page gained or lost a line
  // without comparing, or printing on failure, the whole output.
  EXPECT_EQ(run.out.size(), 10000u * std::string("l\r\nl\r\nl\r\n\f\r\n").size());
  EXPECT_TRUE(run.out.ends_with("l\r\nl\r\nl\r\n\f\r\n"));
}

// Worked from the formula below: "abc" gives 72 div 2 + 1 - 1 = 36 blanks, and "abcd" gives 71 div
// 2 + 0 - 1 = 34. Between margins 10 and 70 the same formula holds with their sum, 80, in place of
// 75: 77 div 2 + 1 - 1 = 38. A left margin of 10 leaves 9 blanks, but 10 when its twips, such as
// 1440, are not a multiple of 140.
TEST(Layout, StartColumns) {
  const struct {
    const char* name;
    std::string codes;
    std::string line;
  } cases[] = {
      // ((75 - c) div 2) + (c mod 2) - 1 blanks
      {"centred odd", "CENTER 0 0 0\n\"abc\"\nEND_CENTER\nHNL", blanks(36) + "abc"},
      {"centred even", "CENTER 0 0 0\n\"abcd\"\nEND_CENTER\nHNL", blanks(34) + "abcd"},
      {"flush right", "FLUSH_RIGHT 10 75 0\n\"abcde\"\nEND_FLUSH_RIGHT\nHNL", blanks(70) + "abcde"},
      {"flush right after text", "\"ab\"\nFLUSH_RIGHT 10 0 20\n\"cd\"\nHNL", "ab" + blanks(18) + "cd"},
      {"end of centring at column 0", "CENTER 0 0 0\nEND_CENTER\n\"abc\"\nHNL", "abc"},
      {"left margin", "MARGINS 0 75 10 70\n\"x\"\nHNL", blanks(9) + "x"},
      {"left margin twips a multiple of 140", "MARGINS 0 75 10 70 1400 8400\n\"x\"\nHNL", blanks(9) + "x"},
      {"left margin twips not a multiple of 140", "MARGINS 0 75 10 70 1440 8400\n\"x\"\nHNL", blanks(10) + "x"},
      {"line offset", "PAGE_OFFSET 4\n\"x\"\nHNL", blanks(3) + "x"},
      {"centred inside margins", "MARGINS 0 75 10 70\nCENTER 0 0 0\n\"abc\"\nEND_CENTER\nHNL", blanks(38) + "abc"},
  };
  // Each case runs in a directory of its own, so no file of one case can be taken for the result
  // of the next.
  for (const auto& c : cases) {
    TempDir dir;
    const PassRun run = runPass(dir, c.codes);
    EXPECT_EQ(run.code, 0) << c.name;
    // Only the first text line is compared; the blank lines that fill the page are the business of
    // the page tests.
    EXPECT_EQ(firstLineOf(run), c.line) << c.name;
  }
}

// Output columns count from 0 here. Without a stop ahead, a tab goes to the next multiple of 5:
// from 12 to 15, and from 22, past the stop at 20, to 25.
TEST(Layout, Tabs) {
  const std::string stop20N = tabStops({{20, 0}});
  // For a stop at 20, "wxyz" starts at 20 under a left stop, at 20 - 4 / 2 = 18 under a centre
  // stop and at 20 + 1 - 4 = 17 under a right stop. A decimal stop puts the point itself in column
  // 20, so "12.50" starts at 18 and "123.5" at 17. An EXTENDED_CHAR code measures as one column
  // even when it prints two bytes: w, x and the code make three, and the start is 20 + 1 - 3 = 18.
  const struct {
    const char* name;
    std::string codes;
    std::string line;
  } cases[] = {
      {"no stops: every 5 columns", "\"abcdefghijkl\"\nTAB\n\"x\"\nHNL", "abcdefghijkl   x"},
      {"no stops at column 0", "TAB\n\"x\"\nHNL", "     x"},
      {"left stop", stop20N + "\"ab\"\nTAB\n\"wxyz\"\nHNL", "ab" + blanks(18) + "wxyz"},
      {"beyond the last stop", stop20N + "\"abcdefghijklmnopqrstuv\"\nTAB\n\"x\"\nHNL",
       "abcdefghijklmnopqrstuv   x"},
      {"centre stop", tabStops({{20, 1}}) + "\"ab\"\nTAB\n\"wxyz\"\nHNL", "ab" + blanks(16) + "wxyz"},
      {"right stop", tabStops({{20, 2}}) + "\"ab\"\nTAB\n\"wxyz\"\nHNL", "ab" + blanks(15) + "wxyz"},
      {"decimal stop", tabStops({{20, 3}}) + "\"ab\"\nTAB\n\"12.50\"\nHNL", "ab" + blanks(16) + "12.50"},
      {"decimal tab on a left stop", stop20N + "\"ab\"\nDECIMAL_TAB\n\"123.5\"\nHNL", "ab" + blanks(15) + "123.5"},
      {"right measure stops at the next tab", tabStops({{20, 2}, {40, 0}}) + "\"ab\"\nTAB\n\"wx\"\nTAB\n\"yz\"\nHNL",
       "ab" + blanks(17) + "wx" + blanks(19) + "yz"},
      {"codes do not count, characters do", tabStops({{20, 2}}) +
                                                "\"ab\"\nTAB\n\"w\"\nBOLD_ON\n\"x\"\nEXTENDED_CHAR 82 84\nHNL",
       "ab" + blanks(16) + "wx\x82\x84"},
      {"centring on a tab stop", tabStops({{20, 0}}) + "\"ab\"\nCENTER 1 20 0\n\"wxyz\"\nHNL", "ab" + blanks(16) + "wxyz"},
      {"aligned on a character", tabStops({{20, 0}}) + "\"ab\"\nFLUSH_RIGHT 46 20 0\n\"wxyz\"\nHNL",
       "ab" + blanks(15) + "wxyz"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const PassRun run = runPass(dir, c.codes);
    EXPECT_EQ(run.code, 0) << c.name;
    EXPECT_EQ(firstLineOf(run), c.line) << c.name;
  }
}

// The look-ahead reads up to 500 characters and gives everything back in
// its order, codes included.
TEST(Layout, LookAheadGivesBackWhatItRead) {
  std::string longText(700, 'x');
  // Every seventh character varies, so a piece that is lost, doubled or given back out of order
  // changes the line; a run of equal letters would hide a swap.
  for (size_t i = 0; i < longText.size(); i += 7) longText[i] = static_cast<char>('a' + i % 26);
  TempDir dir;
  // The codes stand after 300 characters, inside the stretch that is measured, and the limit of
  // 500 falls within the second piece of text. So both the codes and the text beyond the limit
  // have to come back in place, while the hidden text must leave no trace in the line.
  const PassRun run = runPass(dir, tabStops({{20, 2}}) + "TAB\n\"" + longText.substr(0, 300) +
                                       "\"\nUNDERLINE_ON\nHIDDEN_TEXT (\"hidden \" {HNL} \"text\")\n\"" +
                                       longText.substr(300) + "\"\nHNL");
  EXPECT_EQ(run.code, 0);
  // 500 characters measured: the fill is 20 + 1 - 500, held at 0.
  EXPECT_EQ(firstLineOf(run), longText);
}

// All 256 bits are set, but those from 249 up must not act as stops. If they did, the tab at
// column 250 would move by a single column; instead it goes to the default stop at 255, which
// makes 5 blanks.
TEST(Layout, TabStopBitmapKeeps249Stops) {
  std::string allSet = "TAB_STOPS";
  for (int i = 0; i < 32; ++i) allSet += " FF";
  TempDir dir;
  // Stops at 0-248: from column 250 the next stop is the default one.
  const PassRun run = runPass(dir, allSet + "\n\"" + std::string(250, 'a') + "\"\nTAB\n\"x\"\nHNL");
  EXPECT_EQ(firstLineOf(run), std::string(250, 'a') + blanks(5) + "x");
}

TEST(Layout, TabStopsShortAndKinds) {
  std::string shortForm = "TAB_STOPS_SHORT";
  for (int i = 0; i < 20; ++i) shortForm += " FF";
  // Byte 2 with 08h is column 20, the same bit order as in the long form. The FF bytes before it
  // must not count as stops, as the tab would then end short of column 20.
  for (int i = 0; i < 20; ++i) shortForm += i == 2 ? " 08" : " 00";  // column 20
  TempDir dir;
  // With its kind set, the stop aligns on the point: "12.5" starts at column 18, which is 2 + 16,
  // and its point stands in column 20.
  const PassRun run = runPass(dir, shortForm + "\nTAB_STOP_KINDS 1 10\n\"ab\"\nTAB\n\"12.5\"\nHNL");
  EXPECT_EQ(firstLineOf(run), "ab" + blanks(16) + "12.5");
}

// An indent to 5 at the line start gives 4 blanks, while one after "ab" fills the line up to 5
// columns, so that "cd" follows 3 blanks. Margin release goes back from the margin's 9 blanks to
// the stop at 5, which leaves 4.
TEST(Layout, IndentAndMarginRelease) {
  const std::string stops = tabStops({{5, 0}, {10, 0}});
  const struct {
    const char* name;
    std::string codes;
    std::string lines;
  } cases[] = {
      // Indent at the line start: both indents grow; the blanks come at flush.
      {"indent first", stops + "INDENT 5 5 0 0\n\"abc\"\nSNL\n\"def\"\nHNL", blanks(4) + "abc\r\n" + blanks(4) + "def"},
      {"indent after text", stops + "\"ab\"\nINDENT 5 5 0 0\n\"cd\"\nSNL\n\"ef\"\nHNL", "ab   cd\r\n" + blanks(4) + "ef"},
      {"indent on the third line does nothing", stops + "\"a\"\nSNL\n\"b\"\nSNL\nINDENT 5 5 0 0\n\"c\"\nHNL",
       "a\r\nb\r\nc"},
      {"indents end with the paragraph", stops + "INDENT 5 5 0 0\n\"a\"\nHNL\n\"b\"\nHNL", blanks(4) + "a\r\nb"},
      {"margin release", "MARGINS 0 75 10 75\n" + tabStops({{5, 0}}) + "MARGIN_RELEASE 0 0 0\n\"abc\"\nHNL",
       blanks(4) + "abc"},
      {"margin release only on the first line", "MARGINS 0 75 10 75\n" + tabStops({{5, 0}}) +
                                                    "\"a\"\nSNL\nMARGIN_RELEASE 0 0 0\n\"b\"\nHNL",
       blanks(9) + "a\r\n" + blanks(9) + "b"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const PassRun run = runPass(dir, c.codes);
    // The first 4 bytes are the two line ends at the top of the page. The 2 bytes past the
    // expected text take in the line end, so extra characters on the last line fail too.
    EXPECT_EQ(run.out.substr(4, c.lines.size() + 2), c.lines + "\r\n") << c.name;
  }
}

// In the first case the soft hyphen before HARD_HYPHEN_EOL prints nothing, so "c" gets one hyphen
// and not two, and the HNL after it ends an empty line. EXTENDED_CHAR stops at the 00 byte, so the
// 41 behind it is not printed.
TEST(Layout, LineEndsHyphensAndCharacters) {
  const struct {
    const char* name;
    std::string codes;
    std::string lines;
  } cases[] = {
      {"hyphens", "\"a\"\nHARD_HYPHEN\n\"b\"\nSOFT_HYPHEN_EOL\n\"c\"\nSOFT_HYPHEN\nHARD_HYPHEN_EOL\nHNL",
       "a-b-\r\nc-\r\n\r\n"},
      // A soft hyphen shows only where the stored line ends at it.
      {"soft hyphens", "\"hy\"\nSOFT_HYPHEN\n\"phen \"\n\"ends\"\nSOFT_HYPHEN\nSNL\n\"here\"\nSOFT_HYPHEN\nHNL",
       "hyphen ends-\r\nhere\r\n"},
      // A character written as a code takes its column: the tab after it
      // stops where it would after a plain letter.
      {"character codes take a column", "\"caf\"\nEXTENDED_CHAR 82\nTAB\n\"x\"\nHNL\n\"cafe\"\nTAB\n\"x\"\nHNL",
       "caf\x82 x\r\ncafe x\r\n"},
      {"hard spaces are blanks", "\"Mr.\"\nHARD_SPACE\n\"Smith paid\"\nREQUIRED_SPACE\n\"$5\"\nHNL",
       "Mr. Smith paid $5\r\n"},
      {"extended characters end at 0", "EXTENDED_CHAR 82 84 00 41\nCONTROL_CHAR 03\nHNL", "\x82\x84\x03\r\n"},
      {"a last parameter closed by RS", "\"\\x1b\\x1dCTL01\\x1e\\x1b\\x1dEXT8A\\x1e\"\nHNL", "\x01\x8a\r\n"},
      // Glyphs whose bytes are tabs, line and page ends or the page number's
      // place holder in the text show as near characters.
      {"glyphs of structure bytes", "\"a\"\nCONTROL_CHAR 0D\nCONTROL_CHAR 1B\nEXTENDED_CHAR 0A\nCONTROL_CHAR 09\nCONTROL_CHAR 0C\nCONTROL_CHAR 07\n\"b\"\nHNL",
       "a*<oo+\x07" "b\r\n"},
      {"double spacing", "LINE_SPACING 0 4 0\n\"a\"\nHNL\n\"b\"\nHNL", "a\r\n\r\nb\r\n\r\n"},
      {"page number in the text", "\"page \"\nPAGE_NUMBER\nHNL", "page 1\r\n"},
      {"hidden text is skipped whole", "\"a\"\nHIDDEN_TEXT (\"x\" {BOLD_ON} \"y\")\n\"b\"\nHNL", "ab\r\n"},
      {"a centred line of a wrapped paragraph is flushed at its end",
       "CENTER 0 0 0\n\"abc\"\nEND_CENTER\nSNL\n\"de\"\nHNL", blanks(36) + "abc\r\nde\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const PassRun run = runPass(dir, c.codes);
    EXPECT_EQ(run.code, 0) << c.name;
    // Only as many bytes as expected are compared, so each expected text carries its own last line
    // end to prove that its line stops there.
    EXPECT_EQ(run.out.substr(4, c.lines.size()), c.lines) << c.name;
  }
}

// Blank lines do not count as text lines of the page: a run of line ends is
// one line end.
TEST(Layout, DoubleSpacedPage) {
  TempDir dir;
  // Three text lines fill the page although six lines are printed, so "d" goes to the second page.
  // There its own blank line and two line ends for the missing text lines follow.
  const PassRun run = runPass(dir, SMALL_PAGE + "LINE_SPACING 0 4 0\n\"a\"\nHNL\n\"b\"\nHNL\n\"c\"\nHNL\n\"d\"\nHNL");
  EXPECT_EQ(run.out, "a\r\n\r\nb\r\n\r\nc\r\n\r\n\f\r\nd\r\n\r\n\r\n\r\n\f\r\n");
}

TEST(Layout, PagesWithHeaderAndFooter) {
  // Header and footer are given once, before any text, and PAGE_NUMBER in them must show the
  // number of the page being laid out. The three pages end in three ways: by a hard page end, a
  // soft one and the end of the input.
  const std::string codes = "HEADER 0 1 0 75 1 2\n\"Page \"\nPAGE_NUMBER\nHNL\nEND_OF_HEADER_FOOTER 1 0 0\n"
                            "FOOTER 0 1 0 75 1 64\n\"- \"\nPAGE_NUMBER\n\" -\"\nEND_OF_HEADER_FOOTER 1 1 0\n"
                            "\"one\"\nHNL\nHNP\n\"two\"\nHNL\nSOFT_NEW_PAGE\n\"three\"\nHNL";
  TempDir dir;
  const PassRun run = runPass(dir, codes);
  EXPECT_EQ(run.code, 0);
  // Header and footer of two lines each by the line count (the text and the
  // line after it): no blank line around the header, one above the footer.
  auto page = [](int n, const std::string& body) {
    // The body line and the 53 line ends make up the 54 text lines; the line end in front of the
    // footer text is the blank line above it.
    return "Page " + std::to_string(n) + "\r\n" + body + "\r\n" + times(53, "\r\n") + "\r\n- " + std::to_string(n) +
           " -\r\n\f\r\n";
  };
  EXPECT_EQ(run.out, page(1, "one") + page(2, "two") + page(3, "three"));
}

// A value out of bounds is reported with 12, but the text must still come out, laid out with a
// value that is held within bounds.
TEST(Layout, ValuesBeyondTheBoundsAreBadData) {
  const struct {
    const char* name;
    std::string codes;
    std::string line;
  } cases[] = {
      {"line spacing", "LINE_SPACING 0 30000 0\n\"a\"\nHNL", "a"},
      {"left margin", "MARGINS 0 0 30000 30000\n\"a\"\nHNL", blanks(MAX_COLUMN - 1) + "a"},
      {"page length", "PAGE_SIZE 0 0 30000 30000\n\"a\"\nHNL", "a"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const PassRun run = runPass(dir, c.codes);
    EXPECT_EQ(run.code, 12) << c.name;
    EXPECT_EQ(firstLineOf(run), c.line) << c.name;
    // The size shows that the value was not used as given: 30000 blank lines or blanks would alone
    // take more than 10000 bytes.
    EXPECT_LT(run.out.size(), 10000u) << c.name;
  }
}

}  // namespace
}  // namespace vxr::conv::test
