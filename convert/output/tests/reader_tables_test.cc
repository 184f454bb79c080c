// Tables and parallel columns through a reader and the output pass, as the
// formatted view shows them: a row whose cells take different numbers of
// lines keeps its cells side by side, and the next row starts below its
// tallest cell. RTF and Word for Windows start each row and end each cell;
// WordPerfect 5 ends each row. Parallel columns end each column with a
// column break; the break after the last column begins the next group.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "convert/doswp/officewriter_reader.h"
#include "convert/doswp/tests/dosdocs_builder.h"
#include "convert/microsoft/rtf_reader.h"
#include "convert/microsoft/tests/winword_builder.h"
#include "convert/microsoft/winword_reader.h"
#include "convert/output/tests/pass_support.h"
#include "convert/wordperfect/tests/wp5_builder.h"
#include "convert/wordperfect/wp5_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::conv::test {
namespace {

using test_support::ConverterUnderTest;

const ConverterUnderTest RTF = {"vxr_vmsr.vxp", withConverterVersion(profile::CC58, "1"), &ms::convertRtf, {"/B", "/V0"}};
const ConverterUnderTest WINWORD = {"vxr_vwfw.vxp", profile::CC59, &ms::convertWordForWindows, {"/B", "/V0"}};
const ConverterUnderTest WP5 = {"vxr_vwp5.vxp", withConverterVersion(profile::CC57, "12"), &vxr::wp::convertWordPerfect5,
                                {"/B", "/V1"}};
const ConverterUnderTest OFFICE_WRITER = {"vxr_voff.vxp", profile::CC57, &doswp::convertOfficeWriter, {"/B", "/V1"}};

// The view's lines from the one that starts with `first` (after the margin)
// up to the one that starts with `last`, both included, the margin taken
// off every line.
std::vector<std::string> linesBetween(const std::string& text, const std::string& first, const std::string& last) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  size_t margin = std::string::npos;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t at = line.find_first_not_of(' ');
    if (margin == std::string::npos) {
      if (at == std::string::npos || line.compare(at, first.size(), first) != 0) continue;
      margin = at;
    }
    lines.push_back(line.size() > margin ? line.substr(margin) : "");
    if (at != std::string::npos && line.compare(at, last.size(), last) == 0) break;
  }
  return lines;
}

std::string blanks(size_t n) { return std::string(n, ' '); }

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// Word for Windows paragraph properties: in a table, and the row's end with
// two cells of 2880 twips from the margin.
std::string winWordPap(const std::string& modifiers) { return bytes({0, 0, 0, 0, 0, 0, 0}) + modifiers; }
std::string winWordRowEnd() {
  std::string d = bytes({2, 0, 0, 0x40, 0x0B, 0x80, 0x16});
  d += std::string(10, '\0');
  d += bytes({0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  return bytes({24, 1, 25, 1, 154, static_cast<int>(d.size()), 0}) + d;
}

std::string winWordTable() {
  // Row 1: a cell of three paragraphs, a cell of one; row 2: one line each.
  const std::string text = "one\rtwo\rthree\x07" "Single\x07" "\x07" "Second A\x07" "Second B\x07" "\x07" "After\r";
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> runs;
  const std::string inTable = winWordPap(bytes({24, 1}));
  uint32_t start = 0;
  for (uint32_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\x07') continue;
    // A cell mark alone in its paragraph ends the row.
    const bool rowEnd = text[i] == '\x07' && (i == 0 || text[i - 1] == '\x07');
    const bool after = i + 1 == text.size();
    runs.emplace_back(start, i + 1, after ? winWordPap("") : rowEnd ? winWordPap(winWordRowEnd()) : inTable);
    start = i + 1;
  }
  return ms::test::buildWinWord({.text = text, .paraRuns = runs});
}

std::string wp5Table() {
  using namespace vxr::wp::test;
  Wp5File f;
  f.body = text("Before") + hardReturn() + tableDefinition({2400, 2400}) + tableRow(2) + tableCell() + text("one") +
           hardReturn() + text("two") + hardReturn() + text("three") + tableCell() + text("Single") + tableRow(2) +
           tableCell() + text("Second A") + tableCell() + text("Second B") + tableEnd() + text("After") + hardReturn();
  const std::vector<uint8_t> b = f.build();
  return {b.begin(), b.end()};
}

TEST(ReaderTables, RowsOfCellsOfManyLinesStaySideBySide) {
  struct Case {
    const char* name;
    const ConverterUnderTest& reader;
    std::string document;
    std::vector<std::string> lines;  // from the first cell's line to the text after the table
  };
  const Case cases[] = {
      {"RTF, forced line breaks in a cell",
       RTF,
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier;}}Before\\par\n"
       "\\trowd\\cellx2000\\cellx5000\\intbl one\\line two\\line three\\cell Single\\cell\\row\n"
       "\\trowd\\cellx2000\\cellx5000\\intbl Second A\\cell Second B\\cell\\row\n"
       "\\pard After\\par}",
       {"one" + blanks(9) + "Single", "two" + blanks(9), "three" + blanks(7), "Second A" + blanks(4) + "Second B",
        "After"}},
      {"RTF, paragraphs in the second cell",
       RTF,
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier;}}Before\\par\n"
       "\\trowd\\cellx2000\\cellx5000\\intbl Single\\cell one\\par two\\par three\\cell\\row\n"
       "\\trowd\\cellx2000\\cellx5000\\intbl Second A\\cell Second B\\cell\\row\n"
       "\\pard After\\par}",
       {"Single" + blanks(6) + "one", blanks(12) + "two", blanks(12) + "three", "Second A" + blanks(4) + "Second B",
        "After"}},
      {"Word for Windows", WINWORD, winWordTable(),
       {"one" + blanks(16) + "Single", "two" + blanks(16), "three" + blanks(14), "Second A" + blanks(11) + "Second B",
        "After"}},
      {"WordPerfect 5", WP5, wp5Table(),
       {"one" + blanks(17) + "Single", "two" + blanks(17), "three" + blanks(15), "Second A" + blanks(12) + "Second B",
        "After"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("table.doc");
    writeAll(path, c.document);
    const test_support::ViewerText view = test_support::viewer_text(c.reader, path);
    ASSERT_EQ(view.converter, 0);
    ASSERT_EQ(view.output_pass, 0);
    EXPECT_EQ(linesBetween(view.text, c.lines.front().substr(0, 3), "After"), c.lines) << view.text;
  }
}

// Two groups of parallel columns: a name beside three lines, then a name
// with one line beside it, in the column kinds of the readers' own.
std::string wp5Parallel(uint8_t kind) {
  using namespace vxr::wp::test;
  Wp5File f;
  f.body = text("Before") + hardReturn() + columnDefinition({{1200, 4800}, {5400, 9000}}, kind) + columnsOn() +
           text("Name") + hardPage() + text("one") + hardReturn() + text("two") + hardReturn() + text("three") +
           hardPage() + text("Next") + hardPage() + text("Single") + hardReturn() + columnsOff() + text("After") +
           hardReturn();
  const std::vector<uint8_t> b = f.build();
  return {b.begin(), b.end()};
}

std::string officeWriterColumns(char kind) {
  doswp::test::OfficeWriterDoc d;
  d.body = "Before\x11" + doswp::test::officeWriterFormatLine('5', "[------------------]--[------------------]", 'Q', kind) +
           "Name\xDF" "one\x11two\x11three\xDF" "Next\xDF" "Single\x11" +
           doswp::test::officeWriterFormatLine('5', std::string(60, '-')) + "After\x11";
  return doswp::test::officeWriterDocument(d);
}

// Pages of 4 text lines: the reader counts 6 lines in the columns, one
// column after the other, but the columns take 3 lines side by side.
std::string officeWriterShortPages() {
  doswp::test::OfficeWriterDoc d;
  d.fields = {{277, "12"}, {284, " 2"}};
  d.body = doswp::test::officeWriterFormatLine('5', "[------------------]--[------------------]", 'Q', 'P') +
           "a1\x11" "a2\x11" "a3\xDF" "b1\x11" "b2\x11" "b3\x11\xDF" +
           doswp::test::officeWriterFormatLine('5', std::string(60, '-')) + "After\x11";
  return doswp::test::officeWriterDocument(d);
}

TEST(ReaderColumns, GroupsOfParallelColumnsStaySideBySide) {
  struct Case {
    const char* name;
    const ConverterUnderTest& reader;
    std::string document;
    std::vector<std::string> lines;  // from the first group's line to the text after the columns
  };
  // The second column starts 35 columns from the margin in the WordPerfect
  // document, 21 in the Office Writer one.
  const std::vector<std::string> wp5Lines = {"Name" + blanks(31) + "one", blanks(35) + "two", blanks(35) + "three",
                                             "Next" + blanks(31) + "Single", "After"};
  const std::vector<std::string> officeWriterLines = {"Name" + blanks(17) + "one", blanks(21) + "two",
                                                      blanks(21) + "three", "Next" + blanks(17) + "Single", "After"};
  const Case cases[] = {
      {"WordPerfect 5, parallel", WP5, wp5Parallel(1), wp5Lines},
      {"WordPerfect 5, newspaper", WP5, wp5Parallel(0), wp5Lines},
      {"Office Writer, parallel", OFFICE_WRITER, officeWriterColumns('P'), officeWriterLines},
      {"Office Writer, snaking", OFFICE_WRITER, officeWriterColumns('N'), officeWriterLines},
      {"Office Writer, more lines than a page", OFFICE_WRITER, officeWriterShortPages(),
       {"a1" + blanks(19) + "b1", "a2" + blanks(19) + "b2", "a3" + blanks(19) + "b3", "After"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("columns.doc");
    writeAll(path, c.document);
    const test_support::ViewerText view = test_support::viewer_text(c.reader, path);
    ASSERT_EQ(view.converter, 0);
    ASSERT_EQ(view.output_pass, 0);
    EXPECT_EQ(linesBetween(view.text, c.lines.front().substr(0, 2), "After"), c.lines) << view.text;
  }
}

}  // namespace
}  // namespace vxr::conv::test
