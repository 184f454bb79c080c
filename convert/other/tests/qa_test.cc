// The Q&A Write reader: the header and layout block, the page set-up, lines
// from the line table, FFh codes, embedded commands, running heads and feet
// taken back from the text, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/qa_reader.h"
#include "convert/other/tests/qa_builder.h"
#include "tests/support/prefix_harness.h"
#include "viewer/document_format.h"

namespace vxr::conv::other {
namespace {

using ms::test::Conversion;
using namespace test;
using namespace std::string_literals;

// Runs the converter function on a document in memory, with the same two options for each test
// that calls this.
Conversion convertQa(const std::string& document) {
  return ms::test::convertWith({"vxr_v_qa", profile::CC39, &qaConvert, "t.qa"}, document, {"/B", "/V0"});
}

// The dump after the page set-up.
std::string textOf(const std::string& dump) {
  // The number is part of the search because embedded commands write LAYOUT_SETTINGS records of
  // their own, such as 5, 6 and 7.
  const size_t at = dump.find("LAYOUT_SETTINGS 3");
  if (at == std::string::npos) return "(no set-up)";
  return dump.substr(dump.find('\n', at) + 1);
}

// The expected dump of a date or time picture: the record holds 30 bytes whatever the picture's
// length, so the rest is padded with 00. The cast to uint8_t keeps a byte of 80h or more from
// being sign-extended into more than two digits.
std::string hexPicture(const std::string& picture) {
  std::string s = "DATE_TIME";
  char hex[4];
  for (size_t i = 0; i < 30; ++i)
    std::snprintf(hex, sizeof hex, " %02X", i < picture.size() ? static_cast<uint8_t>(picture[i]) : 0), s += hex;
  return s + "\n";
}

// Code 9 stands for a header that does not fit the format or points outside the file, code 2 for a
// file that ends too soon. The empty raw output shows that these checks come before anything is
// written.
TEST(QaWrite, HeaderAndLayoutBlockChecks) {
  struct Case {
    const char* what;
    std::string document;
    int code;
  };
  const std::string good = qaLines({"text"});
  QaDocument far;
  far.lines = {{"x"}};
  // qa() then writes this offset and appends no layout block, so the header points far beyond the
  // few bytes there are.
  far.layoutAt = 100000;
  // The block is the last 355 bytes, so 255 of them remain: its offset is still inside the file,
  // but its end is not.
  std::string cutLayout = good.substr(0, good.size() - 100);
  const Case cases[] = {
      {"no TB", "XB" + good.substr(2), 9},
      {"neither WP nor TX", "TBWQ" + good.substr(4), 9},
      {"the layout block past the end", qa(far), 9},
      {"shorter than the header", good.substr(0, 30), 2},
      {"an empty file", "", 2},
      {"the layout block cut short", cutLayout, 2},
  };
  for (const Case& c : cases) {
    const Conversion r = convertQa(c.document);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.raw, "") << c.what;
  }
}

// Lengths in thousandths of an inch come out as columns of a tenth of an inch and lines of a
// sixth. The default left margin of 1000 gives column 10, the right edge is (8500 - 1000) / 100 =
// 75, and the page of 11000 has 66 lines, of which 6 at the top and 6 at the bottom leave 54.
TEST(QaWrite, PageSetUp) {
  QaDocument d;
  d.lines = {{"x"}};
  Conversion r = convertQa(qa(d));
  EXPECT_EQ(r.code, 0);
  // The stops are bits, the highest bit of a byte being its lowest column. Tabs count from the
  // left margin at 10, so the first, 5, is column 15: the last bit of byte 1, hence 01.
  EXPECT_EQ(ms::test::between(r.dump, "MARGINS", "LAYOUT_SETTINGS"),
            "MARGINS 1 65 10 75\nPAGE_SIZE 66 55 66 54\nTOP_MARGIN 6 6\nBOTTOM_MARGIN 6\n"
            "TAB_LEADER 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 08 42 10 80 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00\n"
            "TAB_STOPS 00 01 08 42 10 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nJUSTIFY_LEFT\n");
  // Small margins, a gutter, a decimal stop, double spacing, justified, columns.
  d.top = 40, d.bottom = 50, d.leftMargin = 500, d.rightMargin = 500, d.gutter = 3;
  d.tabs = {4, -12};
  d.spacing = 2, d.justify = 1, d.columns = 2, d.gap = 5;
  r = convertQa(qa(d));
  // Tabs 4 and 12 from margin 5 set columns 9 and 17, the minus sign only marking the decimal
  // kind. Columns 5 to 80 less a gap of 5 leave two of 35: 5 to 40 and 45 to 80. The small top and
  // bottom margins take no line, so all 66 are text.
  EXPECT_EQ(ms::test::between(r.dump, "MARGINS", "LAYOUT_SETTINGS"),
            "MARGINS 1 65 5 80\nPAGE_SIZE 66 55 66 66\nPAGE_OFFSET 3\n"
            "TAB_LEADER 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 40 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00\n"
            "TAB_STOP_KINDS 2 15 16\n"
            "TAB_STOPS 00 40 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
            "LINE_SPACING 2 4\nJUSTIFY_FULL\nCOLUMN_DEFINITION 01 2 5 40 0 45 80 0\nCOLUMNS_ON\n");
  // Margins that cross give a text five columns wide.
  d = QaDocument{};
  d.lines = {{"x"}};
  d.leftMargin = 6000, d.rightMargin = 6000;
  // The right edge would be column 25, left of the left margin at 60, so 65 is used instead.
  EXPECT_EQ(ms::test::between(convertQa(qa(d)).dump, "MARGINS", "PAGE_SIZE"), "MARGINS 1 65 60 65\n");
}

TEST(QaWrite, LinesFromTheLineTable) {
  struct Case {
    const char* what;
    std::vector<QaLine> lines;
    std::string dump;
  };
  // An indent of 12 from margin 10 reaches for column 22, so it takes the stops at 15 and 20 but
  // not the one at 25. A right indent instead moves the margin, 75 to 65, and the next line
  // without one moves it back. In the last case text has already been written when the indent is
  // due, so it appears only on the following line.
  const Case cases[] = {
      {"hard and soft line ends", {{"one", QA_SOFT}, {"two"}, {"three"}},
       "\"one\"\nSNL\n\"two\"\nHNL\n\"three\"\nHNL\n"},
      {"a paragraph end without its hard line end", {{"a", QA_PARAGRAPH}, {"b"}}, "\"ab\"\nHNL\n"},
      {"a right indent", {{"a", QA_HARD, 0, 10}, {"b"}},
       "RIGHT_INDENT 10\nMARGINS 10 75 10 65\n\"a\"\nHNL\nRIGHT_INDENT 0\nMARGINS 10 75 10 75\n\"b\"\nHNL\n"},
      {"a left indent goes stop by stop; the paragraph end resets it", {{"a", QA_SOFT, 12}, {"b", QA_HARD, 12}, {"c"}},
       "INDENT 10 15\nINDENT 15 20\n\"a\"\nSNL\n\"b\"\nHNL\nMARGINS 10 75 10 75\n\"c\"\nHNL\n"},
      {"an indent past the line's first part waits for the next line",
       {{"1." + qaCode(0x26) + "\x01\x01" "item", QA_SOFT, 10}, {"more", QA_HARD, 10}},
       "\"1.\"\nTAB\n\"item\"\nSNL\nINDENT 10 15\nINDENT 15 20\n\"more\"\nHNL\nMARGINS 10 75 10 75\n"},
  };
  for (const Case& c : cases) {
    QaDocument d;
    d.lines = c.lines;
    const Conversion r = convertQa(qa(d));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(textOf(r.dump), c.dump) << c.what;
  }
  // A plain text is one line: no line ends but its own bytes.
  QaDocument tx;
  tx.wp = false;
  tx.text = "one\rtwo";
  EXPECT_EQ(textOf(convertQa(qa(tx)).dump), "\"one\"\nCONTROL_CHAR 0D;\n\"two\"\n");
}

TEST(QaWrite, FfCodesAndCharacters) {
  struct Case {
    const char* what;
    std::string line;
    std::string dump;
  };
  // Some codes carry two bytes that must not show up as text: the "zz" after 22h and 26h, and the
  // value and "z" after 24h. Repeated attributes give one record, and a spacing of 1 gives none
  // because it is already in force. FLUSH_RIGHT starts at 70 because "Right" takes five of the
  // columns before 75. The literal that begins with 01h is split in two so that the letter a is
  // not read as another hex digit.
  const Case cases[] = {
      {"attributes, each once", qaCode(0x80) + qaCode(0x80) + "a" + qaCode(0x81) + qaCode(0x85) + "b" + qaCode(0x90) +
                                    qaCode(0x90) + qaCode(0x91) + qaCode(0x95),
       "BOLD_ON\n\"a\"\nUNDERLINE_ON\nITALIC_ON\n\"b\"\nBOLD_OFF\nUNDERLINE_OFF\nITALIC_OFF\nHNL\n"},
      {"super, sub, strike-out", qaCode(0x83) + qaCode(0x84) + qaCode(0x86) + "x" + qaCode(0x93) + qaCode(0x94) + qaCode(0x96),
       "SUPERSCRIPT_ON\nSUBSCRIPT_ON\nSTRIKEOUT_ON\n\"x\"\nSUPERSCRIPT_OFF\nSUBSCRIPT_OFF\nSTRIKEOUT_OFF\nHNL\n"},
      {"fonts 1 and 8", qaCode(0x88) + "a" + qaCode(0x8F), "FONT_CHANGE 0 0 10 1\n\"a\"\nFONT_CHANGE 0 0 10 8\nHNL\n"},
      {"an optional hyphen followed by text stays", "co" + qaCode(0x04) + "operate",
       "\"co\"\nSOFT_HYPHEN\n\"operate\"\nHNL\n"},
      {"skipped bytes, microjustify, a tab", qaCode(0x22) + "zz" + qaCode(0x23) + "a" + qaCode(0x26) + "zzb",
       "MICROJUSTIFY\n\"a\"\nTAB\n\"b\"\nHNL\n"},
      {"line spacing once it changes", qaCode(0x24) + "\x01z" + qaCode(0x24) + "\x03z" + "a",
       "LINE_SPACING 2 6\n\"a\"\nHNL\n"},
      {"an indent to a column", qaCode(0x21) + "z\x0B" + "a", "INDENT 10 15\nINDENT 15 20\n\"a\"\nHNL\nMARGINS 10 75 10 75\n"},
      {"a page break after text", "a" + qaCode(0x40) + "b", "\"a\"\nHNL\nHNP\n\"b\"\nHNL\n"},
      {"a page break at a line's start", qaCode(0x40) + "b", "HNP\n\"b\"\nHNL\n"},
      {"centred by the rest of the line", qaCode(0x41) + "  " + qaCode(0x80) + "Title" + qaCode(0x90),
       "CENTER 0 42 40\n\"  \"\nBOLD_ON\n\"Title\"\nBOLD_OFF\nEND_CENTER\nHNL\n"},
      {"flush right", qaCode(0x42) + "Right", "FLUSH_RIGHT 10 75 70\n\"Right\"\nEND_FLUSH_RIGHT\nHNL\n"},
      {"controls and a run of extended characters", "\x01" "a\x82\x83\x84" + qaCode(0x23) + "\x85",
       "CONTROL_CHAR 01;\n\"a\"\nEXTENDED_CHAR 82 83 84\nMICROJUSTIFY\nEXTENDED_CHAR 85\nHNL\n"},
      {"an unknown FFh code", qaCode(0x55) + "a", "\"a\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertQa(qaLines({c.line}));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(textOf(r.dump), c.dump) << c.what;
  }
  // An optional hyphen as a soft line's last code is where it wrapped.
  QaDocument d;
  // The same code inside a line gives SOFT_HYPHEN; here it replaces the soft line end as well, so
  // no SNL follows.
  d.lines = {{"co" + qaCode(0x04), QA_SOFT}, {"operate"}};
  EXPECT_EQ(textOf(convertQa(qa(d)).dump), "\"co\"\nWRAP_AFTER_HYPHEN\n\"operate\"\nHNL\n");
}

TEST(QaWrite, EmbeddedCommands) {
  struct Case {
    const char* what;
    std::string line;
    std::string dump;
  };
  // A recognised command takes the blanks and ')' after its closing '*' with it, but a
  // cross-reference leaves them, as " now" shows. A known word with an argument it cannot use
  // stays text and does not turn into a cross-reference. Printer codes are decimal in the document
  // and hexadecimal in the dump: 27, 15 gives 1B 0F. When a command is the last thing on the line,
  // no HNL follows.
  const Case cases[] = {
      {"JY N inside a line", "a *JY N* b", "\"a \"\nJUSTIFY_LEFT\n\"b\"\nHNL\n"},
      {"justify in lower case, in brackets", "*justify (y)*x", "JUSTIFY_FULL\n\"x\"\nHNL\n"},
      {"line spacing", "*LS 2*x*LINESPACING 1*", "LINE_SPACING 2 4\n\"x\"\nLINE_SPACING 2 2\n"},
      {"join and queue", "*J letter.doc*x*QUEUE next.doc*",
       "INCLUDE_FILE letter.doc\n\"x\"\nLAYOUT_SETTINGS 5\nINCLUDE_FILE next.doc \"\"\n"},
      {"printer codes and a stop", "*PRINTER 27, 15*x*STOP*", "PRINTER_CODE 1B 0F\n\"x\"\nPRINTER_PAUSE\n"},
      {"date and time pictures", "*@DATE 1**@TIME 2*",
       "LAYOUT_SETTINGS 7 1\n" + hexPicture("3 1, 4") + "LAYOUT_SETTINGS 6 2\n" + hexPicture("7:9")},
      {"files of other programs", "*SPREADSHEET q1.wks* *GRAPH chart.pic*",
       "SPREADSHEET_FILE q1.wks\nPICTURE_FILE chart.pic\n"},
      {"an unknown word closed within 80 bytes", "see *Chapter Two* now",
       "\"see \"\nCROSS_REFERENCE \"Chapter Two\"\n\" now\"\nHNL\n"},
      {"a bad argument is text", "*@DATE 21* *LS x*", "\"*@DATE 21* *LS x*\"\nHNL\n"},
      {"a lone asterisk", "5 * 3", "\"5 * 3\"\nHNL\n"},
      {"no close within 80 bytes", "*" + std::string(85, 'a') + "*", "\"*" + std::string(85, 'a') + "*\"\nHNL\n"},
      // What follows a command's closing '*' is read ahead only as far as
      // it can go with the command.
      {"blanks and ')' after the close", "*JY N* ) )b", "JUSTIFY_LEFT\n\"b\"\nHNL\n"},
      {"stars around a command", "**JY N**x", "\"*\"\nJUSTIFY_LEFT\n\"*x\"\nHNL\n"},
      {"a cross-reference, then a command", "*Two* *JY Y*  x", "CROSS_REFERENCE Two\n\" \"\nJUSTIFY_FULL\n\"x\"\nHNL\n"},
      {"a run of stars", std::string(200, '*'), "\"" + std::string(200, '*') + "\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertQa(qaLines({c.line}));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(textOf(r.dump), c.dump) << c.what;
  }
}

TEST(QaWrite, RunningHeadAndFootRepeatAfterPageBreaks) {
  QaDocument d;
  d.pageLength = 600, d.top = 0, d.bottom = 0;  // four lines a page
  // The first two lines leave the body and become head and foot. With footFirst at 2 the foot is
  // missing before the first page's text and appears after the page break.
  d.headLines = 1, d.footLines = 1, d.footFirst = 2;
  // The first line tries three things: "##" gives one page number, a backslash keeps the next '#'
  // as a plain character, and the bold left open must be closed before the head ends.
  d.lines = {{"Page ## of \\#" + qaCode(0x80) + "x"}, {"Foot"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
  const Conversion r = convertQa(qa(d));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  const std::string head =
      "HEADER 04 2 10 75 1 2\n\"Page \"\nPAGE_NUMBER\n\" of #\"\nBOLD_ON\n\"x\"\nHNL\nBOLD_OFF\nEND_OF_HEADER_FOOTER 2 04\n";
  const std::string foot = "FOOTER 06 2 10 75 1 63\n\"Foot\"\nHNL\nEND_OF_HEADER_FOOTER 2 06\n";
  // The fourth body line fills the page, so the break falls before "5" and the head is written out
  // again in full.
  EXPECT_EQ(r.dump.substr(r.dump.find("HEADER 04")),
            head + "\"1\"\nHNL\n\"2\"\nHNL\n\"3\"\nHNL\n\"4\"\nHNL\nSOFT_NEW_PAGE\n" + head + foot + "\"5\"\nHNL\n");
}

TEST(QaWrite, LineEndsThatDoNotIncreaseEndTheText) {
  QaDocument d;
  d.lines = {{"first"}, {"second"}, {"third"}};
  // The table takes 4 * 11 = 44 bytes, so the first two lines end at 49 and 55. An end of 38 lies
  // below both: the third line is dropped, the first two are kept and the code is 12.
  d.lines[2].end = 33 + 5;  // before the second line's end
  const Conversion r = convertQa(qa(d));
  EXPECT_EQ(r.code, 12);
  EXPECT_TRUE(r.wellFormed);
  EXPECT_EQ(textOf(r.dump), "\"first\"\nHNL\n\"second\"\nHNL\n");
  // A table longer than the file: the lines there are.
  d = QaDocument{};
  d.lines = {{"only"}};
  // The real table takes 22 bytes; 1100 is more than the whole file holds.
  d.tableLength = 1100;
  EXPECT_EQ(convertQa(qa(d)).code, 12);
}

// The stream of the kit's first document, reviewed by hand.
TEST(QaWrite, GoldenStream) {
  const Sample s = qaSamples().front();
  // Stops the test if another sample is moved to the front, since the stored dump belongs to this
  // one only.
  ASSERT_EQ(s.name, "LETTER.QA");
  const Conversion r = convertQa(s.document);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.dump, conv::test::readAll(VXR_SOURCE_DIR "/convert/other/tests/golden/LETTER.QA.dump"));
}

TEST(QaWrite, SamplesPassTheViewersDetector) {
  std::vector<Sample> samples = qaSamples();
  QaDocument four;
  four.lines = {{"x"}};
  // This byte alone separates the two versions the detector reports: 4 gives version 1, and the
  // other samples, with 0, give version 0.
  four.byte35 = 4;
  samples.push_back({"FOUR.QA", qa(four), "x"});
  for (const Sample& s : samples) {
    int version = -1;
    // The detector is handed no more than DETECT_BUFFER_MAX bytes of a longer sample, while the
    // conversion below gets the whole document.
    const int n = static_cast<int>(std::min<size_t>(s.document.size(), viewer::DETECT_BUFFER_MAX));
    EXPECT_EQ(viewer::detect_document_format(reinterpret_cast<const uint8_t*>(s.document.data()), n, &version), 23)
        << s.name;
    EXPECT_EQ(version, s.name == "FOUR.QA" ? 1 : 0);
    const Conversion r = convertQa(s.document);
    EXPECT_EQ(r.code, 0) << s.name;
    EXPECT_TRUE(r.wellFormed) << s.name;
  }
}

// This runs the built program on shortened copies of the sample. The layout block comes last, so a
// cut in the text leaves its offset past the end, code 9, and a cut inside the block leaves it
// short, code 2.
TEST(QaWrite, CutAnywhereEndsWithItsOwnCode) {
  test_support::PrefixHarness h;
  h.program = VXR_BIN_DIR "/vxr_v_qa.vxp";
  h.options = {"/B", "/V0"};
  h.step = 5;
  const auto runs = test_support::runOnPrefixes(h, qaSamples().front().document, ".QA");
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9, 12}), "");
}

}  // namespace
}  // namespace vxr::conv::other
