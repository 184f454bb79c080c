// The WordPerfect 5 reader seen through the intermediate documents it writes
// for builder fixtures and for real documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/tests/wp5_run.h"

namespace vxr::wp::test {
namespace {

// A packet 12 naming a 10-pitch font of 12 points.
Bytes initialFont() {
  // Parentheses matter here: they make 90 zero bytes, where braces would make a list of two bytes.
  Bytes p(90, 0);
  // 120 units a character, at 1200 units to the inch, is the 10 pitch.
  p[52] = 120;
  p[54] = 1;
  // Low byte first, 58h 02h is 0258h = 600, the height fontChange() also takes for 12 points; the
  // dump shows it as 240 twips.
  p[87] = 0x58;
  p[88] = 0x02;
  return p;
}

// The body's codes, after the opening.
std::string bodyOf(const Wp5Run& run) {
  const std::string& d = run.dump.text;
  // The opening ends with the font change that starts from 12, so what follows that line is the
  // body's. Size changes in styles and bodies here start with "FONT_CHANGE 10 " and do not match.
  // Without the line the result is empty, and a comparison with expected codes fails.
  const size_t font = d.find("FONT_CHANGE 12 ");
  if (font == std::string::npos) return "";
  const size_t from = d.find('\n', font) + 1;
  return d.substr(from);
}

// The default is WordPerfect 5.0, although Wp5File itself defaults to 5.1: in 5.1 a margin change
// also writes tab stops, which would lengthen the expected codes. The directory goes when the
// function returns, so callers can use just what the Wp5Run carries.
Wp5Run convertBody(const Bytes& body, int minor = 0) {
  TempDir dir;
  Wp5File f;
  f.minor = minor;
  f.body = body;
  return runWp5(dir, f.build());
}

TEST(Wp5Reader, OpeningCodesComeInTheirOrder) {
  TempDir dir;
  Wp5File f;
  // Fields count by position. DOCUMENT_INFO gives them in another order, subject first, the date
  // twice and the descriptive name last, so distinct words are needed to show a swap.
  f.summary({"date", "descriptive name", "subject", "author", "typist", "account", "keywords", "abstract"});
  f.fontNames({"Times New Roman  (TT)", "Courier 10 Pitch"});
  f.style(1, "Heading", 1, attributeOn(ATTR_BOLD), attributeOff(ATTR_BOLD));
  f.packet(12, initialFont());
  f.body = text("Hello") + hardReturn();
  const Wp5Run run = runWp5(dir, f.build());
  ASSERT_EQ(run.exitCode, 0);
  // GoogleTest evaluates what follows << only when the assertion fails, so problems[0] is not
  // touched after a good dump.
  ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
  const std::string& d = run.dump.text;
  // Four lines are compared as one string, so a code that slipped in between them fails as well as
  // a wrong one.
  EXPECT_EQ(dumpLines(d, "DOCUMENT_HEADER", 4),
            "DOCUMENT_HEADER 7\n"
            "DOCUMENT_INFO subject author typist abstract account keywords date date \"descriptive name\"\n"
            "FONT_TABLE 2 3 00 0 \"Times Roman\" 00 1 Courier 00\n"
            "STYLE_DEFINITION Heading 1 ({BOLD_ON} {STYLE_OFF_PART} {BOLD_OFF})\n");
  // With 120 units a column, the left margin of 1200 is column 10. The right margin of 1320 is
  // measured from the right edge: (10200 - 1320) / 120 = 74.
  EXPECT_EQ(dumpLines(d, "MARGINS", 1), "MARGINS 10 74 10 74\n");
  // Stops every half inch from the margin, in twips, kinds left.
  const std::string tabs = dumpLines(d, "TAB_STOPS", 1);
  // 31 is the length of the expected start of the line. In the check after it, 1440 twips is the
  // margin itself and each further stop lies 720 on.
  EXPECT_EQ(tabs.substr(0, 31), "TAB_STOPS 00 21 08 42 10 84 21 ");
  EXPECT_NE(tabs.find(" 40 1440 2160 2880 "), std::string::npos);
  // The margins of 1200 units are one inch: 1440 twips, or 6 lines of 240.
  EXPECT_EQ(dumpLines(d, "JUSTIFY_FULL", 6),
            "JUSTIFY_FULL\n"
            "TOP_MARGIN 6 6 1440\n"
            "BOTTOM_MARGIN 6 1440\n"
            "FONT_CHANGE 12 0 10 0 240 \"Times Roman\"\n"
            "\"Hello\"\n"
            "HNL\n");
  EXPECT_TRUE(run.leftOver.empty());
}

TEST(Wp5Reader, StylePartsAreDispatchedAndBounded) {
  TempDir dir;
  Wp5File f;
  // Very large print is one and a half times the normal size: 240 twips become 360, and 10 pitch
  // falls to 6. The on part comes out before STYLE_OFF_PART, the off part and the third part after
  // it.
  f.style(2, "Big", 2, attributeOn(ATTR_VERY_LARGE) + text("x"), attributeOff(ATTR_VERY_LARGE), hardReturn());
  // A part whose group claims more bytes than the record holds.
  f.style(3, "Cut", 1, Bytes{0xD0, 0x01, 0xFF, 0x7F, 0x00}, {});
  f.body = text("after");
  const Wp5Run run = runWp5(dir, f.build());
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.dump.ok());
  // The length bytes FFh 7Fh of the cut group claim 32767 bytes where one is left. The missing
  // margins count as 0, so the text runs from column 0 to the page's full width: 10200 units, 85
  // columns, 12240 twips.
  EXPECT_EQ(dumpLines(run.dump.text, "STYLE_DEFINITION", 2),
            "STYLE_DEFINITION Big 2 ({FONT_CHANGE 10 0 6 0 360 \"\"} \"x\" {STYLE_OFF_PART} {FONT_CHANGE 10 0 10 0 240 "
            "\"\"} {HNL})\n"
            // The cut group reads as far as the record goes: no margins at all.
            "STYLE_DEFINITION Cut 1 ({MARGINS 0 85 0 85 0 12240} {STYLE_OFF_PART})\n");
  // A damaged style must not spill into the text: the body is still converted.
  EXPECT_NE(bodyOf(run).find("after"), std::string::npos);
}

TEST(Wp5Reader, FramingBytesInNamesBecomeBlanks) {
  TempDir dir;
  Wp5File f;
  // The literal is split because a hex escape takes in every hex digit that follows: in one piece,
  // the "A" would become part of the escape before it. The same holds for the "b" in the style
  // name below.
  f.fontNames({std::string("Times\x1b\x1d" "A\x1e\x1f", 9)});
  f.style(1, "a\x1b\x1d" "b", 1, {}, {});
  const Wp5Run run = runWp5(dir, f.build());
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
  // Each framing byte between the letters becomes one blank, hence two blanks, and none is left at
  // the end of the name.
  EXPECT_NE(run.dump.text.find("FONT_TABLE 1 3 00 0 \"Times  A\" 00\n"), std::string::npos) << run.dump.text;
  EXPECT_NE(run.dump.text.find("STYLE_DEFINITION \"a  b\" 1"), std::string::npos);
}

TEST(Wp5Reader, RefusedDocumentsLeaveNothingBehind) {
  // The exit code tells the kinds of refusal apart: 9 for a file that is not a readable document
  // of this format, 15 for an encrypted one, 5 for bad font descriptors. A descriptor takes 86
  // bytes, so 87 do not divide into whole ones. Text offset 8 lies inside the 16-byte file header.
  // The lambdas capture nothing, which lets them convert to plain function pointers.
  const struct {
    const char* what;
    int exitCode;
    void (*change)(Wp5File&);
  } cases[] = {
      {"product type 2", 9, [](Wp5File& f) { f.product = 2; }},
      {"file type 2", 9, [](Wp5File& f) { f.fileType = 2; }},
      {"WordPerfect 6 (major version 2)", 9, [](Wp5File& f) { f.major = 2; }},
      {"encryption key", 15, [](Wp5File& f) { f.key = 0x1234; }},
      {"text beyond the file", 9, [](Wp5File& f) { f.textOffsetOverride = 100000; }},
      {"text inside the header", 9, [](Wp5File& f) { f.textOffsetOverride = 8; }},
      {"font descriptors of 87 bytes", 5, [](Wp5File& f) { f.packet(15, Bytes(87, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Wp5File f;
    f.fontNames({"Courier"});
    f.body = text("text");
    // Each case makes one change to the same small document, so the exit code can be put down to
    // that change.
    c.change(f);
    const Wp5Run run = runWp5(dir, f.build());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_FALSE(run.targetExists);
    EXPECT_TRUE(run.leftOver.empty());
  }
  TempDir dir;
  // Five bytes hold the signature but not the 16 bytes of a whole header.
  EXPECT_EQ(runWp5(dir, Bytes{0xFF, 'W', 'P', 'C', 0x10}).exitCode, 9);  // a short header
  EXPECT_EQ(runWp5(dir, Bytes{}).exitCode, 9);
}

// A packet entry whose offset or length does not fit the file is a bad
// packet, found before anything is taken for it.
TEST(Wp5Reader, PacketsAreCheckedAgainstTheFileSize) {
  // The last two cases are there for 32-bit sums: 66 + FFFFFFF0h wraps to 50 and FFFFFFFFh + 2
  // wraps to 1, both of which would look as if they fitted the file. Offset 66 is the first byte
  // after the file header and one index block, 16 + 50.
  const struct {
    const char* what;
    uint32_t offset, length;  // in the first entry
  } cases[] = {
      {"offset beyond the end", 0x7FFFFFF0, 4},
      {"length beyond the end", 66, 0xFFFFFFF0},
      {"both wrapping round", 0xFFFFFFFF, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Wp5File f;
    f.summary({"a"});
    f.body = text("text");
    Bytes b = f.build();
    for (int i = 0; i < 4; ++i) {
      // The index block follows the 16-byte file header. After its own 10 bytes comes the first
      // entry: type in 2 bytes, then length at 16 + 12 and offset at 16 + 16, low byte first.
      b[16 + 12 + i] = static_cast<uint8_t>(c.length >> (8 * i));
      b[16 + 16 + i] = static_cast<uint8_t>(c.offset >> (8 * i));
    }
    const Wp5Run run = runWp5(dir, b);
    EXPECT_EQ(run.exitCode, 9);
    EXPECT_FALSE(run.targetExists);
  }
  // Kept packets that name the same bytes again and again hold more than the file.
  TempDir dir;
  Wp5File f;
  // One long packet and seven short ones make eight entries, which fill two index blocks of four.
  f.summary({std::string(1500, 'a')});
  for (int i = 0; i < 7; ++i) f.summary({});
  f.body = text("text");
  Bytes b = f.build();
  for (int e = 1; e < 8; ++e) {
    // An index block is 50 bytes: 10 of its own and four entries of 10. Entry 5, the second of the
    // second block, starts at 16 + 50 + 10 + 10 = 86.
    const size_t entry = 16 + 50 * static_cast<size_t>(e / 4) + 10 + 10 * static_cast<size_t>(e % 4);
    // Copies length and offset but leaves the type, so that eight entries name the same 1500
    // bytes. Each fits the file alone; together they ask for 12000 bytes, far more than it holds,
    // so the sum has to be checked too.
    std::copy_n(b.begin() + 16 + 10 + 2, 8, b.begin() + static_cast<ptrdiff_t>(entry) + 2);
  }
  EXPECT_EQ(runWp5(dir, b).exitCode, 9);
}

TEST(Wp5Reader, TheDescriptorFileGoesOnEveryWayOut) {
  TempDir dir;
  Wp5File f;
  f.fontNames({"Times Roman", "Helvetica"});
  // The names must match those given to fontNames() above, or the offsets would point at the wrong
  // places.
  const std::vector<uint16_t> at = fontNameOffsets({"Times Roman", "Helvetica"});
  f.fontDescriptors({{at[0], description(1)}, {at[1], description(2)}});
  f.body = text("a") + fontChange(600, 100, description(2)) + text("b");
  Wp5Run run = runWp5(dir, f.build());
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.leftOver.empty());
  // The change goes from 10 pitch to 1200 / 100 = 12, and from font 0 to font 1, found by its
  // description. The height of 600 comes out as 240 twips.
  EXPECT_NE(bodyOf(run).find("FONT_CHANGE 10 1 12 1 240 Helvetica\n"), std::string::npos) << run.dump.text;
  // A second document header inside the text ends the run with 9.
  f.body += text("\xffWPC");
  // The second header stands after text that the first run converted, so the refusal comes well
  // inside the body and the target and the helper files must still go.
  run = runWp5(dir, f.build());
  EXPECT_EQ(run.exitCode, 9);
  EXPECT_FALSE(run.targetExists);
  EXPECT_TRUE(run.leftOver.empty());
}

TEST(Wp5Reader, ExtendedCharactersGiveTheirCodePageAndFallback) {
  const struct {
    uint8_t set, number;
    const char* codes;
  } cases[] = {
      {3, 8, "UNCONVERTED\nEXTENDED_CHAR C4\nWORDPERFECT50_DATA FF 3 8\n"},
      {1, 23, "UNCONVERTED\nCODE_PAGE_CHAR 819 DF\nEXTENDED_CHAR E1\nWORDPERFECT50_DATA FF 1 23\n"},
      {1, 69, "UNCONVERTED\nCODE_PAGE_CHAR 850 96\nEXTENDED_CHAR 96\nWORDPERFECT50_DATA FF 1 69\n"},
      {9, 0, "UNCONVERTED\nCODE_PAGE_CHAR 9998 C0\n\"_\"\nWORDPERFECT50_DATA FF 9 0\n"},
      {1, 3, "UNCONVERTED\n\"^\"\nWORDPERFECT50_DATA FF 1 3\n"},
      {5, 7, "UNCONVERTED\nCONTROL_CHAR 01\nWORDPERFECT50_DATA FF 5 7\n"},
  };
  for (const auto& c : cases) {
    // Without the casts the two bytes would be printed as characters instead of numbers.
    SCOPED_TRACE(testing::Message() << int(c.set) << "/" << int(c.number));
    const Wp5Run run = convertBody(extendedChar(c.set, c.number));
    ASSERT_TRUE(run.dump.ok());
    // The end of the document adds JUSTIFY_LEFT after the body's own codes.
    EXPECT_EQ(bodyOf(run), std::string(c.codes) + "JUSTIFY_LEFT\n");
  }
}

TEST(Wp5Reader, TextBytesAndOneByteFunctions) {
  // Positions turn into columns by dividing by 120 and into twips by multiplying by 1.2: an indent
  // of 720 to 1920 gives 6, 16, 864 and 2304. An indent of zeros goes from the margin, column 10,
  // to the next stop, column 15. Small print is four fifths of 240, 192. An alignment still open
  // at a page end is closed before it and opened again after it. Hard and soft pages turn into
  // column breaks while columns are on.
  const struct {
    const char* what;
    Bytes body;
    const char* codes;
  } cases[] = {
      {"typed hyphen", text("a-b"), "\"a\"\nHARD_HYPHEN\n\"b\"\n"},
      {"hyphen character A9h", Bytes{'a', 0xA9, 'b'}, "\"a-b\"\n"},
      {"unknown function 89h", Bytes{0x89}, "EXTENDED_CHAR 89\n"},
      {"control byte 09h", Bytes{0x09}, "CONTROL_CHAR 09\n"},
      {"unconverted 05h", Bytes{0x05}, "UNCONVERTED\n"},
      {"page number 02h", Bytes{0x02}, "PAGE_NUMBER\n"},
      {"raw byte 93h", Bytes{0x93}, "WORDPERFECT50_DATA 93\n"},
      {"soft return", text("a") + softReturn(), "\"a\"\nSNL\n"},
      {"hard page", hardPage(), "HNP\n"},
      {"hard page in columns", columnsOn() + hardPage() + columnsOff() + hardPage(),
       "COLUMNS_ON\nHCB\nCOLUMNS_OFF\nHNP\n"},
      {"soft page in columns", columnsOn() + softPage() + columnsOff() + softPage(),
       "COLUMNS_ON\nSOFT_COLUMN_BREAK\nCOLUMNS_OFF\nSOFT_NEW_PAGE\n"},
      {"hard return, soft page", Bytes{0x8C}, "HNL\nSOFT_NEW_PAGE\n"},
      {"centred line over a page end", centerLine(5100) + text("T") + hardPage() + text("U") + endAlignment(),
       "CENTER 0 42 42\n\"T\"\nEND_CENTER\nHNP\nCENTER 0 42 30\n\"U\"\nEND_CENTER\n"},
      {"flush right closed by a hard return", flushRight(8880) + text("R") + hardReturn(),
       "FLUSH_RIGHT 10 74 74\n\"R\"\nEND_FLUSH_RIGHT\nHNL\n"},
      {"end of alignment with none open", endAlignment(), "UNCONVERTED\n"},
      {"soft hyphen at a line end", Bytes{0xAD}, "SOFT_HYPHEN\nSNL\n"},
      {"hard hyphen at a line end", Bytes{0xAA}, "\"-\"\nSNL 1\n"},
      {"bold", attributeOn(ATTR_BOLD) + text("b") + attributeOff(ATTR_BOLD), "BOLD_ON\n\"b\"\nBOLD_OFF\n"},
      {"small print", attributeOn(ATTR_SMALL) + attributeOff(ATTR_SMALL),
       "FONT_CHANGE 10 0 12 0 192 \"\"\nFONT_CHANGE 10 0 10 0 240 \"\"\n"},
      {"tab", tab(), "TAB\n"},
      {"indent", indent(720, 1920), "INDENT 6 16 864 2304\n"},
      {"indent of nothing", indent(0, 0), "INDENT 10 15 1440 2160\n"},
      {"block protect", fixedFunction(0xC5, {1, 2, 3}), "BLOCK_PROTECT 01 02\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Wp5Run run = convertBody(c.body);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
    EXPECT_EQ(bodyOf(run), std::string(c.codes) + "JUSTIFY_LEFT\n");
  }
}

TEST(Wp5Reader, GroupsOfSettings) {
  // Groups that change a setting carry the old values before the new, and the new ones count: the
  // decimal character group ends in a comma and a point, 2Ch 2Eh. New margins of 1500 and 1800
  // give column 12 and (10200 - 1800) / 120 = 70, or 1800 and 10080 twips. A line height of F0h =
  // 240 units is 288 twips. A language that is not in the table becomes 1033.
  const struct {
    const char* what;
    Bytes body;
    const char* codes;
  } cases[] = {
      {"margins from both edges, 5.0", margins(1200, 1320, 1500, 1800), "MARGINS 10 74 12 70 1800 10080\n"},
      {"top and bottom margins", topBottomMargins(1800, 600), "TOP_MARGIN 9 9 2160\nBOTTOM_MARGIN 3 720\n"},
      {"justification", justification(1, 0), "UNCONVERTED D0 06\nJUSTIFY_LEFT\n"},
      {"language", language("NL"), "LANGUAGE 1043\n"},
      {"decimal character", group(0xD3, 0, Bytes{'.', 0, ',', 0, ',', 0, '.', 0}), "ALIGNMENT_CHARACTER 2C 2E\n"},
      {"hyphenation zone", group(0xD0, 3, Bytes{28, 0, 20, 0}), "HYPHENATION_ZONE 28 20\n"},
      {"language not in the table", language("XY"), "LANGUAGE 1033\n"},
      {"line height", group(0xD0, 0, Bytes{0, 0, 0xF0, 0}), "LINE_HEIGHT 288\n"},
      {"unknown subfunction", group(0xD0, 9, Bytes{1, 2}), "UNCONVERTED D0 09\n"},
      {"skipped group DEh", group(0xDE, 1, Bytes{'x', 'y'}) + text("z"), "\"z\"\n"},
      {"centred justification opens each line", justification(1, 2) + group(0xD4, 5, {}) + text("c") + hardReturn(),
       "UNCONVERTED D0 06\nJUSTIFY_CENTER\nUNCONVERTED D4 05\nCENTER 0 42 10\n\"c\"\nEND_CENTER\nHNL\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Wp5Run run = convertBody(c.body);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
    std::string body = bodyOf(run);
    // 13 is the length of "JUSTIFY_LEFT" with its line end. The closing one is cut off unless the
    // case expects it itself; the justification case thus also shows that the end adds no second
    // one when the text is already flush left.
    if (body.size() >= 13 && body.compare(body.size() - 13, 13, "JUSTIFY_LEFT\n") == 0 &&
        std::string(c.codes).find("JUSTIFY_LEFT") == std::string::npos)
      body.resize(body.size() - 13);
    EXPECT_EQ(body, c.codes);
  }
}

TEST(Wp5Reader, StopsRelativeToTheMarginMoveWithItIn51) {
  const Wp5Run run = convertBody(margins(1200, 1320, 1500, 1800), 1);
  ASSERT_TRUE(run.dump.ok());
  // Cutting off the opening matters here, since it has its own MARGINS and TAB_STOPS lines. The
  // new margin of 1500 units is 1800 twips, and the stops start there, 720 apart, instead of at
  // the opening's 1440.
  const std::string body = bodyOf(run);
  EXPECT_EQ(dumpLines(body, "MARGINS", 1), "MARGINS 10 74 12 70 1800 10080\n");
  EXPECT_EQ(dumpLines(body, "TABLE_DEFINITION", 1).substr(0, 36), "TABLE_DEFINITION 01 40 1800 2520 324");
  EXPECT_NE(dumpLines(body, "TAB_STOPS", 1).find(" 40 1800 2520 "), std::string::npos);
}

TEST(Wp5Reader, HeadersFootersAndNotesAreReadInLine) {
  // The texts of headers, footers and notes are nested in the body's, and the body has to go on
  // after each: " more" keeps its leading blank.
  const Bytes body = headerFooter(0, 1, text("Head") + hardReturn() + text("line 2")) + text("Body") +
                     footnote(1, text("Note")) + text(" more") + headerFooter(2, 1, text("Foot")) +
                     endnote(1, text("End"));
  const Wp5Run run = convertBody(body);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
  // HEADER gives the number of lines, 2, ahead of the text they hold. The margins grow by the
  // lines and one more: at the top 1440 + 480 + 240 = 2160 twips, at the bottom, with one line,
  // 1440 + 240 + 240 = 1920.
  EXPECT_EQ(bodyOf(run),
            "HEADER 01 2 10 74 1 2\n"
            "\"Head\"\nHNL\n\"line 2\"\n"
            "END_OF_HEADER_FOOTER 2 01 480\n"
            "HEADER_MARGIN 2 480\n"
            "TOP_MARGIN 9 9 2160\n"
            "\"Body\"\n"
            "NOTE 00 00 01 00 00 10 74\n"
            "\"Note\"\n"
            "END_OF_NOTE\n"
            "\" more\"\n"
            "FOOTER 01 1 10 74 1 64\n"
            "\"Foot\"\n"
            "END_OF_HEADER_FOOTER 1 01 240\n"
            "FOOTER_MARGIN 1 240\n"
            "BOTTOM_MARGIN 8 1920\n"
            "NOTE 02 00 01 00 00 10 74\n"
            "\"End\"\n"
            "END_OF_NOTE\n"
            "JUSTIFY_LEFT\n");
}

TEST(Wp5Reader, TablesBecomeColumnsWithCellAttributes) {
  // A cell with bit 12 set, 4096, opens bold itself, and bold has to be closed at the end of the
  // row although the text holds no attribute code. The second row has one cell spanning both
  // columns.
  const Bytes body = tableDefinition({2400, 2400}) + tableRow(2) + tableCell() + text("a") +
                     tableCell(1, 1u << 12) + text("b") + tableRow(2) + tableCell(2) + text("c") + tableEnd();
  const Wp5Run run = convertBody(body);
  ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
  // A width of 2400 units is 20 columns or 2880 twips, so the columns run from 10 to 30 and from
  // 30 to 50. HCB stands between the cells of a row, and a row is closed when the next row or the
  // table's end arrives.
  EXPECT_EQ(bodyOf(run),
            "UNCONVERTED D2 0B\n"
            "COLUMN_DEFINITION 01 2 10 30 0 30 50 0\n"
            "COLUMNS_ON\n"
            "UNCONVERTED DC 01\n"
            "TABLE_ROW 2 1 240 2880 2880\n"
            "UNCONVERTED DC 00\n"
            "TABLE_CELL 0 1 1 00 0\n"
            "\"a\"\n"
            "UNCONVERTED DC 00\n"
            "LINE_BREAK\n"
            "HCB\n"
            "TABLE_CELL 1 1 1 00 4096\n"
            "BOLD_ON\n"
            "\"b\"\n"
            "UNCONVERTED DC 01\n"
            "BOLD_OFF\n"
            "LINE_BREAK\n"
            "TABLE_ROW_END\n"
            "TABLE_ROW 2 1 240 2880 2880\n"
            "UNCONVERTED DC 00\n"
            "TABLE_CELL 0 2 1 00 0\n"
            "\"c\"\n"
            "UNCONVERTED DC 02\n"
            "LINE_BREAK\n"
            "TABLE_ROW_END\n"
            "COLUMNS_OFF\n"
            "JUSTIFY_LEFT\n");
}

TEST(Wp5Reader, BoxesCarryTheirPictureAndCaption) {
  TempDir dir;
  Wp5File f;
  // Pictures count from 0, so box number 1 must show the second one, AB CD EF, and 5 names none of
  // the two.
  f.pictures({Bytes{1, 2}, Bytes{0xAB, 0xCD, 0xEF}});
  f.body = box(0, text("Cap"), 1) + text("next") + box(2, {}, 5);
  const Wp5Run run = runWp5(dir, f.build());
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
  // The frame is measured in twips and the picture in points: 2880 and 2160 twips are 144 and 108
  // points.
  EXPECT_EQ(bodyOf(run),
            "UNCONVERTED DA 00\n"
            "FRAME 00 00 00 2880 2160\n"
            "GRAPHIC 0 0 2880 2160\n"
            "PICTURE 0 0 0 108 144 0 AB CD EF\n"
            "\"Cap\"\n"
            "HNL\n"
            "END_OF_FRAME\n"
            "\"next\"\n"
            // A picture the packet does not hold is left out; no caption, no line end.
            "UNCONVERTED DA 02\n"
            "FRAME 02 00 00 2880 2160\n"
            "GRAPHIC 0 0 2880 2160\n"
            "END_OF_FRAME\n"
            "JUSTIFY_LEFT\n");
}

// The whole text is there: the warning ends the run with 12, after which
// the viewer shows it (after 5 it would not).
TEST(Wp5Reader, AnEndMarkWithoutItsHeaderIsAWarning) {
  // FFh 03h vanishes from between the letters, giving "ab". An FFh that "WPC" does not follow
  // comes out as a character, and the bytes after it stay text, so nothing is swallowed.
  const Wp5Run run = convertBody(text("a") + Bytes{0xFF, 0x03} + text("b") + Bytes{0xFF, 'W', 'x'});
  EXPECT_EQ(run.exitCode, 12);
  ASSERT_TRUE(run.targetExists);
  EXPECT_EQ(bodyOf(run), "\"ab\"\nEXTENDED_CHAR FF\n\"Wx\"\nJUSTIFY_LEFT\n");
}

TEST(Wp5Reader, DumpsThePrefixWithVX) {
  TempDir dir;
  Wp5File f;
  f.minor = 0;
  f.body = text("t");
  const Bytes doc = f.build();
  // The switches given here replace the usual ones, and /VX asks for the dump.
  const Wp5Run run = runWp5(dir, doc, {"/B", "/VX"});
  ASSERT_EQ(run.exitCode, 0);
  std::string expected = "WORDPERFECT50_DATA 00";
  // The expected line holds the bytes of the document up to the one before the last. Writing i + 1
  // < size() avoids size() - 1, which would wrap round for an empty document.
  for (size_t i = 0; i + 1 < doc.size(); ++i) {
    char hex[4];
    snprintf(hex, sizeof hex, " %02X", doc[i]);
    expected += hex;
  }
  EXPECT_EQ(dumpLines(run.dump.text, "WORDPERFECT50_DATA", 1), expected + "\n");
  EXPECT_EQ(dumpLines(run.dump.text, "DOCUMENT_HEADER", 1), "DOCUMENT_HEADER 7\n");
}

TEST(Wp5Reader, ModuleQueryNamesTheVersion) {
  // "?" takes the place of the document: nothing is converted, and the title goes to the console,
  // which the test captures as text.
  for (const auto& [variant, title] : {std::pair{"/V0", "Word Perfect 5.0 "}, std::pair{"/V1", "Word Perfect 5.1 "}}) {
    std::string args[] = {"vxr_vwp5.vxp", "?", variant};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    conv::StringConsole console;
    conv::RunEnvironment env;
    env.console = &console;
    EXPECT_EQ(conv::runConverter(3, argv, conv::profile::CC57, &convertWordPerfect5, env), 0);
    EXPECT_NE(console.text.find(title), std::string::npos) << console.text;
  }
}

// The program itself, as the viewer starts it, and idfdump on what it wrote.
TEST(Wp5Reader, TheProgramAsTheViewerStartsIt) {
  TempDir dir;
  Wp5File f;
  f.fontNames({"Courier"});
  f.body = text("Hello") + hardReturn();
  const Bytes good = f.build();
  f.product = 2;
  // Built from the same Wp5File, the two documents differ in the product byte alone, so the second
  // exit code is due to that.
  const Bytes refused = f.build();
  const std::string doc = dir.file("doc.wp"), tmp = dir.file("x.tmp"), out = dir.file("out.txt");
  conv::test::writeAll(doc, std::string(good.begin(), good.end()));
  EXPECT_EQ(conv::test::runProgram({conv::test::binPath("vxr_vwp5.vxp"), doc, "/B", "/V1", "/T=" + tmp}, out).status, 0);
  const conv::test::ProgramRun dump = conv::test::runProgram({conv::test::binPath("idfdump"), tmp}, out);
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out.substr(0, 18), "DOCUMENT_HEADER 7\n");
  EXPECT_NE(dump.out.find("MARGINS 10 74 10 74\n"), std::string::npos);
  // The first run's output has to go, or the last check would find it and could not tell whether
  // the refused run left a file.
  std::filesystem::remove(tmp);
  conv::test::writeAll(doc, std::string(refused.begin(), refused.end()));
  EXPECT_EQ(conv::test::runProgram({conv::test::binPath("vxr_vwp5.vxp"), doc, "/B", "/V1", "/T=" + tmp}, out).status, 9);
  EXPECT_FALSE(std::filesystem::exists(tmp));
}

// Real documents: converted whole, and a damaged one refused.
TEST(Wp5Reader, RealDocuments) {
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR);
  if (!std::filesystem::exists(corpus / "wp5")) GTEST_SKIP() << "no sample documents in " << corpus;
  // A null text marks a document that must be refused; it is checked for leaving no target, and
  // the look at the dump is passed over.
  const struct {
    const char* file;
    int exitCode;
    const char* text;
  } cases[] = {
      {"wp5/tika_testWordPerfect_5_0.wp", 0, "Shuttle Landing Facility"},
      {"wp5/testWordPerfect_51_52.doc", 0, "Sluwe Sjaantje sloeg de slome slager"},
      {"wp-malformed/lo_CVE-2007-1735-1.wpd", 9, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The samples need not all be there: a missing one is skipped, and the others are still
    // checked.
    if (!std::filesystem::exists(corpus / c.file)) continue;
    TempDir dir;
    const std::string bytes = conv::test::readAll((corpus / c.file).string());
    const Wp5Run run = runWp5(dir, Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.leftOver.empty());
    if (c.text == nullptr) {
      EXPECT_FALSE(run.targetExists);
      continue;
    }
    ASSERT_TRUE(run.dump.ok()) << run.dump.problems[0].message;
    EXPECT_NE(run.dump.text.find(c.text), std::string::npos);
  }
}

}  // namespace
}  // namespace vxr::wp::test
