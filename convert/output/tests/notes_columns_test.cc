// Nested texts (headers, footers, footnotes, endnotes) and text columns.
#include <gtest/gtest.h>

#include "convert/output/tests/pass_support.h"

namespace vxr::conv::test {
namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST(Notes, TwoFootnotesUnderTheBody) {
  TempDir dir;
  const PassRun run = runPass(dir, "\"a\"\nFOOTNOTE\n\"one\"\nEND_OF_NOTE\n\"b\"\nNOTE 1 0\n\"two\"\nEND_OF_NOTE_ALT\n"
                                   "\"c\"\nHNL");
  EXPECT_EQ(run.code, 0);
  // The notes take the last lines of the text area, separated by a line end;
  // the first line end above the footer ends the last one.
  EXPECT_EQ(run.out, "\r\n\r\na(1)b(2)c\r\n" + times(51, "\r\n") + "(1)one\r\n(2)two" + "\r\n\r\n" + "\f\r\n");
}

TEST(Notes, FootnotesGoOnThePageOfTheirReference) {
  TempDir dir;
  const PassRun run = runPass(dir, "TOP_MARGIN 0 4 0\nBOTTOM_MARGIN 2 0\nPAGE_SIZE 0 0 10 4\n"
                                   "\"p1\"\nFOOTNOTE\n\"n1\"\nEND_OF_NOTE\nHNL\nHNP\n"
                                   "\"p2\"\nFOOTNOTE\n\"n2\"\nEND_OF_NOTE\nHNL");
  EXPECT_EQ(run.out, "p1(1)\r\n\r\n\r\n(1)n1\f\r\np2(2)\r\n\r\n\r\n(2)n2\f\r\n");
}

TEST(Notes, EndnotesComeAtTheEnd) {
  TempDir dir;
  const PassRun run = runPass(dir, "\"body\"\nNOTE 2 0\n\"first\"\nEND_OF_NOTE\n\" more\"\nHNL\n"
                                   "\"last\"\nNOTE 2 0\n\"second\"\nEND_OF_NOTE\n\" line\"");
  EXPECT_EQ(run.code, 0);
  // The last line, without a line end of its own, still stands before them.
  EXPECT_EQ(run.out, defaultPage("body(1) more\r\nlast(2) line\r\n(1)first\r\n(2)second\r\n", 4));
}

// A note's own lines do not disturb the line it stands in: the centring of
// the body line waits for the body's line end.
TEST(Notes, ANoteLeavesTheBodyLineAlone) {
  TempDir dir;
  const PassRun run = runPass(dir, "CENTER 0 0 0\n\"ab\"\nFOOTNOTE\n\"x\"\nHNL\n\"y\"\nEND_OF_NOTE\n\"cd\"\nEND_CENTER\nHNL");
  EXPECT_EQ(run.out, "\r\n\r\n" + blanks(34) + "ab(1)cd\r\n" + times(51, "\r\n") + "(1)x\r\ny" + "\r\n\r\n\f\r\n");
}

// A header that never ends takes the rest of the input; the pass ends
// normally with it as the header of the last page.
TEST(Notes, UnterminatedHeaderTakesTheRest) {
  TempDir dir;
  const PassRun run = runPass(dir, "\"body\"\nHNL\nHEADER 0 1 0 75 1 2\n\"head\"");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "head\r\nbody\r\n" + times(53, "\r\n") + "\r\n\r\n\f\r\n");
}

TEST(Notes, NestingTooDeepIsBadData) {
  TempDir dir;
  const PassRun run = runPass(dir, times(40, "HEADER 0 1 0 75 1 2\nFOOTNOTE\n") + "\"deep\"");
  EXPECT_EQ(run.code, 12);
  EXPECT_NE(run.out.find("deep"), std::string::npos);
}

const std::string TWO_COLUMNS = "COLUMN_DEFINITION 00 2 0 30 5 40 70 0\n";

TEST(Columns, TwoColumnsOfThreeLinesSideBySide) {
  TempDir dir;
  const PassRun run = runPass(dir, TWO_COLUMNS +
                                       "COLUMNS_ON\n\"a1\"\nHNL\n\"a2\"\nSNL\n\"a3\"\nLINE_BREAK\nHCB\n"
                                       "\"b1\"\nHNL\n\"b2\"\nHARD_HYPHEN_EOL\n\"b3\"\nHNL\nCOLUMNS_OFF\n"
                                       "\"ab\"\nTAB\n\"after\"\nHNL");
  EXPECT_EQ(run.code, 0);
  // The column's tab stop is gone after the columns: the tab is the default.
  EXPECT_EQ(run.out, defaultPage("a1" + blanks(38) + "b1\r\na2" + blanks(38) + "b2\r\na3" + blanks(38) +
                                     "b3\r\nab   after\r\n",
                                 4));
}

// Characters written as codes stay in their column's text, in their place.
TEST(Columns, CharacterCodesStayInTheirColumn) {
  TempDir dir;
  const PassRun run = runPass(dir, TWO_COLUMNS +
                                       "COLUMNS_ON\n\"caf\"\nEXTENDED_CHAR 82\nHARD_SPACE\n\"1\"\nHNL\nHCB\n"
                                       "\"x\"\nHARD_HYPHEN\n\"y\"\nCONTROL_CHAR 07\nHNL\nCOLUMNS_OFF\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, defaultPage("caf\x82 1" + blanks(34) + "x-y\x07\r\n", 1));
}

TEST(Columns, ShorterColumnsAndPageCodes) {
  TempDir dir;
  // The second column has one line; a page code inside the columns goes
  // back to the first column.
  const PassRun run = runPass(dir, TWO_COLUMNS +
                                       "COLUMNS_ON\n\"a1\"\nHNL\nSOFT_COLUMN_BREAK\n\"b1\"\nHNL\nHNP\n\"a2\"\nHNL\n"
                                       "BOLD_ON\n\"a3\"\nHNL");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, defaultPage("a1" + blanks(38) + "b1\r\na2" + blanks(38) + "\r\na3" + blanks(38) + "\r\n", 3));
}

TEST(Columns, TextBeforeABreakInTheStreamIsKept) {
  TempDir dir;
  const PassRun run = runPass(dir, TWO_COLUMNS + "COLUMNS_ON\n\"a1\"\nHNL\n\"a2\\x1bXrest\"\nHNL");
  EXPECT_EQ(run.code, 12);
  EXPECT_EQ(run.out, defaultPage("a1" + blanks(38) + "\r\na2" + blanks(38) + "\r\nrest\r\n", 3));
}

// Table rows: the cells of a row stand side by side, and the next row starts
// below the tallest of them, however many lines each cell takes. Rows come
// as the readers write them: a row start before its cells, each cell ended
// by a column break (RTF, Word for Windows), or a row end after the last
// cell (WordPerfect).
TEST(Columns, TableRowsStaySideBySide) {
  const std::string gap = blanks(38);
  struct Case {
    const char* name;
    std::string section;  // between COLUMNS_ON and COLUMNS_OFF
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"first cell three lines",
       "TABLE_ROW\n\"a1\"\nHNL\n\"a2\"\nSNL\n\"a3\"\nHCB\n\"b1\"\nHCB\n"
       "TABLE_ROW\n\"c1\"\nHCB\n\"d1\"\nHCB\n",
       {"a1" + gap + "b1", "a2" + gap, "a3" + gap, "c1" + gap + "d1"}},
      {"second cell three lines",
       "TABLE_ROW\n\"a1\"\nHCB\n\"b1\"\nHNL\n\"b2\"\nHNL\n\"b3\"\nHCB\n"
       "TABLE_ROW\n\"c1\"\nHCB\n\"d1\"\nHCB\n",
       {"a1" + gap + "b1", blanks(40) + "b2", blanks(40) + "b3", "c1" + gap + "d1"}},
      {"row ends after the cells",
       "TABLE_ROW\n\"a1\"\nHNL\n\"a2\"\nLINE_BREAK\nHCB\n\"b1\"\nLINE_BREAK\nTABLE_ROW_END\n"
       "TABLE_ROW\n\"c1\"\nLINE_BREAK\nHCB\n\"d1\"\nLINE_BREAK\nTABLE_ROW_END\n",
       {"a1" + gap + "b1", "a2" + gap, "c1" + gap + "d1"}},
      // A cell's last line without a line end does not run into the next
      // row's cell.
      {"cell text without a line end", "TABLE_ROW\n\"a1\"\nHCB\n\"b1\"\nHCB\nTABLE_ROW\n\"c1\"\nHCB\n\"d1\"\nHCB\n",
       {"a1" + gap + "b1", "c1" + gap + "d1"}},
      {"row of fewer cells than columns",
       "TABLE_ROW\n\"a1\"\nHNL\n\"a2\"\nHCB\nTABLE_ROW\n\"c1\"\nHCB\n\"d1\"\nHCB\n",
       {"a1" + gap, "a2" + gap, "c1" + gap + "d1"}},
      {"empty rows take no line", "TABLE_ROW\nTABLE_ROW_END\nTABLE_ROW\n\"a1\"\nHCB\n\"b1\"\nTABLE_ROW_END\nTABLE_ROW\n",
       {"a1" + gap + "b1"}},
      {"characters in a taller row", "TABLE_ROW\n\"x\"\nEXTENDED_CHAR 82\nHNL\n\"y\"\nHCB\n\"b1\"\nHCB\nTABLE_ROW\n\"c1\"\nHCB\n",
       {"x\x82" + gap + "b1", "y" + blanks(39), "c1" + gap}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const PassRun run = runPass(dir, TWO_COLUMNS + "COLUMNS_ON\n" + c.section + "COLUMNS_OFF\n\"after\"\nHNL");
    EXPECT_EQ(run.code, 0);
    std::string body;
    for (const std::string& line : c.lines) body += line + "\r\n";
    EXPECT_EQ(run.out, defaultPage(body + "after\r\n", static_cast<int>(c.lines.size()) + 1));
  }
}

// Parallel columns (a group of columns side by side, then the next group)
// and newspaper columns (a page of columns, then the next page) go back to
// the first column with a column break after the last column, or with a
// page end: the next group starts below the tallest column of the one
// before. A page end in the first column stays there.
TEST(Columns, ABreakBackToTheFirstColumnStartsARow) {
  const std::string gap = blanks(38);
  const std::string three = "COLUMN_DEFINITION 00 3 0 20 5 25 45 5 50 70 0\n";
  struct Case {
    const char* name;
    std::string definition;
    std::string section;  // between COLUMNS_ON and COLUMNS_OFF
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"parallel, second column taller", TWO_COLUMNS,
       "\"a1\"\nHCB\n\"b1\"\nHNL\n\"b2\"\nHNL\n\"b3\"\nHCB\n\"c1\"\nHCB\n\"d1\"\n",
       {"a1" + gap + "b1", blanks(40) + "b2", blanks(40) + "b3", "c1" + gap + "d1"}},
      {"parallel, first column taller", TWO_COLUMNS,
       "\"a1\"\nHNL\n\"a2\"\nHNL\n\"a3\"\nHCB\n\"b1\"\nHCB\n\"c1\"\nHCB\n\"d1\"\n",
       {"a1" + gap + "b1", "a2" + gap, "a3" + gap, "c1" + gap + "d1"}},
      {"newspaper, soft column breaks", TWO_COLUMNS,
       "\"a1\"\nHNL\n\"a2\"\nHNL\nSOFT_COLUMN_BREAK\n\"b1\"\nHNL\nSOFT_COLUMN_BREAK\n\"c1\"\nHNL\n"
       "SOFT_COLUMN_BREAK\n\"d1\"\nHNL\n",
       {"a1" + gap + "b1", "a2" + gap, "c1" + gap + "d1"}},
      {"a page end after the last column", TWO_COLUMNS,
       "\"a1\"\nHNL\nSOFT_COLUMN_BREAK\n\"b1\"\nHNL\n\"b2\"\nHNL\nSOFT_NEW_PAGE\n\"c1\"\nHNL\nSOFT_COLUMN_BREAK\n"
       "\"d1\"\nHNL\n",
       {"a1" + gap + "b1", blanks(40) + "b2", "c1" + gap + "d1"}},
      {"a page end in a middle column", three,
       "\"a1\"\nHNL\nHCB\n\"b1\"\nHNL\n\"b2\"\nHNL\nHNP\n\"c1\"\nHNL\nHCB\n\"d1\"\nHNL\nHCB\n\"e1\"\nHNL\n",
       {"a1" + blanks(23) + "b1" + blanks(23), blanks(25) + "b2" + blanks(23),
        "c1" + blanks(23) + "d1" + blanks(23) + "e1"}},
      {"a page end in the first column", TWO_COLUMNS,
       "\"a1\"\nHNL\nSOFT_NEW_PAGE\n\"a2\"\nHNL\nHCB\n\"b1\"\nHNL\n", {"a1" + gap + "b1", "a2" + gap}},
      // A column's last line without a line end ends with its group.
      {"lines without line ends", TWO_COLUMNS, "\"a1\"\nHCB\n\"b1\"\nHCB\n\"c1\"\nHCB\n\"d1\"\n",
       {"a1" + gap + "b1", "c1" + gap + "d1"}},
      {"groups of one line each", TWO_COLUMNS,
       "\"a1\"\nHNL\nHCB\n\"b1\"\nHNL\nHCB\n\"c1\"\nHNL\nHCB\n\"d1\"\nHNL\n",
       {"a1" + gap + "b1", "c1" + gap + "d1"}},
      {"one column", "COLUMN_DEFINITION 00 1 0 70 0\n",
       "\"a1\"\nHNL\nHCB\n\"a2\"\nSNL\nSOFT_NEW_PAGE\n\"a3\"\nHCB\n\"a4\"\nHNL\n", {"a1", "a2", "a3", "a4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const PassRun run = runPass(dir, c.definition + "COLUMNS_ON\n" + c.section + "COLUMNS_OFF\n\"after\"\nHNL");
    EXPECT_EQ(run.code, 0);
    std::string body;
    for (const std::string& line : c.lines) body += line + "\r\n";
    EXPECT_EQ(run.out, defaultPage(body + "after\r\n", static_cast<int>(c.lines.size()) + 1));
  }
}

// Readers write a forced line break with the hard new line after it; in
// columns as outside them that is one line end, not an empty line between.
TEST(Columns, AForcedBreakAndItsNewLineEndOneLine) {
  const std::string gap = blanks(38);
  struct Case {
    const char* name;
    std::string section;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"break, new line", "\"a1\"\nLINE_BREAK\nHNL\n\"a2\"\nHCB\n\"b1\"\nHNL\n", {"a1" + gap + "b1", "a2" + gap}},
      {"a code between", "\"a1\"\nLINE_BREAK\nBOLD_OFF\nHNL\n\"a2\"\nHCB\n\"b1\"\nHNL\n",
       {"a1" + gap + "b1", "a2" + gap}},
      {"a second new line is an empty line", "\"a1\"\nLINE_BREAK\nHNL\nHNL\n\"a2\"\nHCB\n\"b1\"\nHNL\n",
       {"a1" + gap + "b1", blanks(40), "a2" + gap}},
      {"a break alone", "\"a1\"\nLINE_BREAK\n\"a2\"\nLINE_BREAK\nHCB\n\"b1\"\nHNL\n",
       {"a1" + gap + "b1", "a2" + gap}},
      {"text between", "\"a1\"\nLINE_BREAK\n\"a2\"\nHNL\nHCB\n\"b1\"\nHNL\n", {"a1" + gap + "b1", "a2" + gap}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const PassRun run = runPass(dir, TWO_COLUMNS + "COLUMNS_ON\n" + c.section + "COLUMNS_OFF\n");
    EXPECT_EQ(run.code, 0);
    std::string body;
    for (const std::string& line : c.lines) body += line + "\r\n";
    EXPECT_EQ(run.out, defaultPage(body, static_cast<int>(c.lines.size())));
  }
}

// A section holds no more than it did: two sections in a row, each followed
// by text, and a section that never ends.
TEST(Columns, SectionsOneAfterAnother) {
  TempDir dir;
  const std::string gap = blanks(38);
  const PassRun run = runPass(dir, TWO_COLUMNS + "COLUMNS_ON\n\"a\"\nHNL\nHCB\n\"b\"\nHNL\nCOLUMNS_OFF\n\"mid\"\nHNL\n" +
                                       "COLUMNS_ON\n\"c\"\nHNL\nHCB\n\"d\"\nHNL\nCOLUMNS_OFF\n\"end\"\nHNL\n" +
                                       "COLUMNS_ON\n\"e\"\nHNL\nHCB\n\"f\"");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, defaultPage("a" + blanks(39) + "b\r\nmid\r\nc" + blanks(39) + "d\r\nend\r\ne" + blanks(39) + "f\r\n", 5));
}

TEST(Columns, MoreThanFiftyColumnsAreHeldAtFifty) {
  std::string definition = "COLUMN_DEFINITION 00 60";
  for (int k = 0; k < 60; ++k)
    definition.append(" ").append(std::to_string(k * 4)).append(" ").append(std::to_string(k * 4 + 3)).append(" 1");
  std::string text = definition + "\nCOLUMNS_ON\n";
  for (int k = 1; k <= 51; ++k) text += "\"c" + std::to_string(k) + "\"\nHCB\n";
  TempDir dir;
  const PassRun run = runPass(dir, text + "COLUMNS_OFF\n");
  EXPECT_EQ(run.code, 0);
  // The 51st column is the first again, below the others: the break after
  // the last column goes back to the first column's next row.
  std::string first;
  for (int k = 1; k <= 50; ++k) {
    first.resize(static_cast<size_t>((k - 1) * 4), ' ');
    first.append("c").append(std::to_string(k));
  }
  EXPECT_EQ(run.out, defaultPage(first + "\r\nc51" + blanks(49 * 4 - 3) + "\r\n", 2));
}

}  // namespace
}  // namespace vxr::conv::test
