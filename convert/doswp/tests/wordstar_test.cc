// The WordStar reader: its codes for the control characters, line ends and
// dot lines, and its words through the output pass against a text-only
// reading of the same document.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/doswp/tests/wordstar_builder.h"
#include "convert/doswp/tests/wordstar_run.h"
#include "convert/doswp/wordstar_internal.h"
#include "convert/doswp/wordstar_reader.h"
#include "convert/engine/idf_text.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using test_support::TempDir;
using test::body;
using test::convert;
using test::Converted;
using test::count;

// Six bytes and 24 zeros make the 30 parameters of the date code. They are built once here so that
// the table below can name them instead of spelling them out.
const std::string DATE_PARAMS = [] {
  std::string s = "DATE_TIME 33 20 31 2C 20 34";
  for (int i = 0; i < 24; ++i) s += " 00";
  return s;
}();

TEST(WordStar, ControlCharactersLineEndsAndMergeFields) {
  struct Case {
    const char* name;
    std::string document;
    std::string body;
  };
  // A literal is split after a hex escape where the next letter could be read as a hex digit:
  // without the split, 08h and the b after it would be one escape. In the last case the digits
  // after the second ^N belong to the command, so only the b is left as text, while a ^N without
  // digits writes the short form of the font change.
  const Case cases[] = {
      {"^H writes nothing", "a\x08" "b", "\"ab\"\n"},
      {"^D twice: the same code twice", "\x04x\x04", "DOUBLE_STRIKE\n\"x\"\nDOUBLE_STRIKE\n"},
      {"a 1Ah ends the text", "ab\x1a" "cd", "\"ab\"\n"},
      {"CR then another byte is a hard return", "a\rb", "\"a\"\nHNL\n\"b\"\n"},
      {"soft return", "a\x8d\nb", "\"a\"\nSNL\n\"b\"\n"},
      {"high-bit letter", "wor\xe4 x", "\"word x\"\n"},
      {"bold and a high-bit toggle", "\x02" "b\x82", "BOLD_ON\n\"b\"\nBOLD_OFF\n"},
      {"date", "&@&", DATE_PARAMS + "\n"},
      {"other ampersands stay text", "&x& &", "\"&x& &\"\n"},
      {"unknown control byte", "a\x1c", "\"a\"\nCONTROL_CHAR 1C;\n"},
      {"soft hyphen swallows its line end", "ab\x1e\x8d\ncd", "\"ab\"\nSOFT_HYPHEN\n\"cd\"\n"},
      {"a known dot line goes", ".XE 1\r\ntext", "\"text\"\n"},
      {"an unknown one stays text", ".ZZ 1\r\n", "\".ZZ 1\"\nHNL\n"},
      {"a full stop later in a line is text", "a. b", "\"a. b\"\n"},
      {"^N alone, and with a character width", "\x0e" "a\x0e" "12b",
       "FONT_CHANGE 10 5\n\"a\"\nFONT_CHANGE 10 5 10 5 240 \"Tms Rmn\"\n\"b\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(c.document);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), c.body);
  }
}

TEST(WordStar, TheOpeningOfAnOldVersionDocument) {
  const Converted r = convert("x", "/V2");
  EXPECT_EQ(r.code, 0);
  // The expected start stops at TAB_STOPS; the check below takes up again at the count of stops,
  // so the parameters between the two are not compared.
  const std::string want_start =
      "DOCUMENT_HEADER 4\nFONT_TABLE 1 3 00 0 Courier 00\nFONT_CHANGE 10 0 10 0 240 Courier\n"
      "HEADER_MARGIN 2\nFOOTER_MARGIN 2\nMARGINS 0 0 1 64 144 9216\nTAB_STOPS ";
  EXPECT_EQ(r.dump.substr(0, want_start.size()), want_start);
  // The measures hang together: a line is 240 units and a column 144. The page of 66 lines less 3
  // at the top and 8 at the bottom leaves 55, or 55 * 240 = 13200; the page offset is 8 * 144 =
  // 1152. The 11 stops are 720 apart, which is five columns.
  EXPECT_NE(r.dump.find(" 11 720 1440 2160 2880 3600 4320 5040 5760 6480 7200 7920\nPAGE_OFFSET 8 1152\n"
                        "PAGE_SIZE 0 0 66 55 15840 13200\nTOP_MARGIN 0 3 720 1\nBOTTOM_MARGIN 8 1920 1\n"
                        "UNDERLINE_MODE 0 0\nFOOTER 03 2 1 64 0 64\nCENTER 0 33 33\nPAGE_NUMBER\n"),
            std::string::npos);
}

TEST(WordStar, AVersionFiveHeaderSequenceIsPassedOver) {
  // The pieces with zero bytes are given their size, since a string made from the bare literal
  // would end at the first zero. The length 7Dh is 125: the 128 bytes of the sequence without the
  // 1Dh and the length word itself.
  std::string header = std::string("\x1d\x7d\x00\x00", 4) + "U" + std::string(120, '\0') + std::string("\x7d\x00\x1d", 3);
  ASSERT_EQ(header.size(), 128u);
  for (const char* v : {"/V0", "/V4", "/V2"}) {
    SCOPED_TRACE(v);
    const Converted r = convert(header + "Text\r\n", v);
    EXPECT_EQ(r.code, 0);
    // Margins 0 and 65 are expected even with /V2, which gives 1 and 64 to a document without this
    // sequence: the file's own header wins over the variant.
    EXPECT_NE(r.dump.find("MARGINS 0 0 0 65 0 9360\n"), std::string::npos);
    EXPECT_EQ(body(r.dump), "\"Text\"\nHNL\n");
  }
  // A sequence that says it is longer than the file: nothing of it is text.
  const Converted cut = convert("ab\x1d\xff\x7f" "binary");
  EXPECT_EQ(body(cut.dump), "\"ab\"\n");
}

TEST(WordStar, LineSpacingCountsTheStoredBlankLines) {
  // .LS 2 stores a blank line after each line: only every second converts.
  const Converted two = convert(".LS 2\r\na\r\n\r\nb\r\n\r\n");
  EXPECT_EQ(count(two.dump, "HNL\n") - 1, 2u);  // the foot's own
  EXPECT_NE(two.dump.find("LINE_SPACING 2 4\n"), std::string::npos);
  // With 1.5 the counter, growing by 2, passes the spacing of 3: the line
  // ends still convert, every second one as for 2.
  const Converted half = convert(".LS 1.5\r\na\r\n\r\nb\r\n\r\n");
  // The last parameter counts half lines, so 1.5 is written as 3 and the 2 above as 4.
  EXPECT_NE(half.dump.find("LINE_SPACING 2 3\n"), std::string::npos);
  EXPECT_EQ(count(half.dump, "HNL\n") - 1, 2u);
}

TEST(WordStar, PageMarginsAndLengthInEachUnit) {
  struct Case {
    const char* line;
    const char* codes;
  };
  // PAGE_SIZE gives the old page and text lengths, then the new ones. With .MT 6 the text has 66 -
  // 6 - 8 = 52 lines, and 52 * 240 = 12480. Units are brought to 1440 an inch: 1i and 2.54c are
  // both 1440, or six lines, and 12p is 12 * 20 = 240, or one. 99999 is held at 32000, which
  // counts as 133 lines, and the text length then stays at 1 instead of going negative.
  const Case cases[] = {
      {".MT 6", "TOP_MARGIN 0 6 1440\nPAGE_SIZE 66 55 66 52 15840 12480\n"},
      {".MB 4", "BOTTOM_MARGIN 4 960\nPAGE_SIZE 66 55 66 59 15840 14160\n"},
      {".PL 60", "PAGE_SIZE 66 55 60 49 14400 11760\n"},
      {".MT 1i", "TOP_MARGIN 0 6 1440\nPAGE_SIZE 66 55 66 52 15840 12480\n"},
      {".MT 1.5\"", "TOP_MARGIN 0 9 2160\nPAGE_SIZE 66 55 66 49 15840 11760\n"},
      {".MT 2.54c", "TOP_MARGIN 0 6 1440\nPAGE_SIZE 66 55 66 52 15840 12480\n"},
      {".MT 12p", "TOP_MARGIN 0 1 240\nPAGE_SIZE 66 55 66 57 15840 13680\n"},
      {".MT 2l", "TOP_MARGIN 0 2 480\nPAGE_SIZE 66 55 66 56 15840 13440\n"},
      {".MT 99999", "TOP_MARGIN 0 133 32000\nPAGE_SIZE 66 55 66 1 15840 240\n"},
      {".MT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Converted r = convert(std::string(c.line) + "\r\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), c.codes);
  }
}

TEST(WordStar, JustificationOnAndOff) {
  // The command is known in small letters too, and an argument such as X, which is no known
  // setting, writes no code.
  EXPECT_EQ(body(convert(".OJ ON\r\n.oj off\r\n.OJ X\r\n").dump), "JUSTIFY_FULL\nJUSTIFY_LEFT\n");
  // After an explicit off, a soft space turns it on again in front of its paragraph.
  EXPECT_EQ(body(convert(".OJ OFF\r\na \xa0" "b\r\n").dump), "JUSTIFY_LEFT\nJUSTIFY_FULL\n\"a b\"\nHNL\n");
  // Version 6 centres with C.
  EXPECT_EQ(body(convert(".OJ C\r\n", "/V6").dump), "CENTER\nEND_CENTER\n");  // closed at the end
  EXPECT_EQ(body(convert(".OJ C\r\n", "/V2").dump), "");
}

TEST(WordStar, ASoftSpacePutsTheJustifyStartBeforeItsParagraph) {
  const Converted r = convert("first\r\nsecond \xa0line\x8d\nend \xa0x\r\n");
  // The code stands before "second" although the soft space comes after that word, so its place
  // has to be remembered from the paragraph's start. The soft space of the continued line brings
  // no second code, and neither soft space adds a blank to the text.
  EXPECT_EQ(body(r.dump), "\"first\"\nHNL\nJUSTIFY_FULL\n\"second line\"\nSNL\n\"end x\"\nHNL\n");
  // With justification always on (second /V letter L) nothing is inserted.
  const Converted always = convert("second \xa0line\r\n", "/V0L");
  // The count is taken over the whole dump, not the body, because the one code expected here may
  // stand among the opening codes.
  EXPECT_EQ(count(always.dump, "JUSTIFY_FULL\n"), 1u);
}

TEST(WordStar, FontNamesAndWords) {
  EXPECT_STREQ(wordStarFontName(0), "Courier");
  EXPECT_STREQ(wordStarFontName(7), "Tms Rmn");
  EXPECT_STREQ(wordStarFontName(241), "Helvetica");
  // A number below the table must still give a name, and it is the same one as for number 7.
  EXPECT_STREQ(wordStarFontName(-1), "Tms Rmn");
  static_assert(makeWord(0x34, 0x12) == 0x1234);
}

TEST(WordStar, QuestionMarkPrintsTheBannerAndEndsWithSuccess) {
  const std::string program = std::string(VXR_BIN_DIR) + "/vxr_v_ws.vxp";
  for (const auto& [variant, banner] : std::vector<std::pair<std::string, std::string>>{
           {"/V2", "WordStar 4.0"}, {"/V5", "WordStar 6"}, {"", "WordStar 3.3x  "}}) {
    test_support::Spawn s;
    s.argv = {program, "?x"};
    // With no variant argument at all the program names its 3.3x banner; an empty string passed as
    // an argument would be a different call.
    if (!variant.empty()) s.argv.push_back(variant);
    const auto run = test_support::spawn_program(s);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "LEXAVON Module = " + banner);
  }
}

// The 128-byte sequence a version 5.0 file starts with.
const std::string HEADER_50 = std::string("\x1d\x7d\x00\x00", 4) + "P" + std::string(120, '\0') + "\x7d" +
                              std::string(1, '\0') + "\x1d";

// expectBodies compares `body` with the whole output. The tests that loop for themselves take it
// as the start of the output, so that a case can end at TAB_STOPS without spelling out its
// parameters.
struct DotCase {
  const char* name;
  std::string document;
  const char* body;
};

// The parameters of the tab-stop code a document's lines write.
std::string tabStopsOf(const std::string& lines) {
  // The expected text of a test can borrow the parameters from here and check only what follows
  // them. The 10 below is the length of "TAB_STOPS " with its blank; a document that writes no
  // such code gives an empty string.
  const std::string b = body(convert(lines, "/V2").dump);
  const size_t at = b.find("TAB_STOPS ");
  return at == std::string::npos ? "" : b.substr(at + 10, b.find('\n', at) - at - 10);
}

void expectBodies(const DotCase* cases, size_t n, const std::string& variant) {
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].name);
    const Converted r = convert(cases[i].document, variant);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), cases[i].body);
  }
}

TEST(WordStarDots, HeadsFeetAndTheirJoining) {
  // The end code's first number goes by the line reached: 4 after one line, 6 after .H2 and 8
  // after .H3, even where the second line is absent. A .H2 or .F2 with nothing to join starts a
  // kind of its own, 05 or 07, and ends with 4. The header margin given between two lines is
  // written after the head has ended, so that it does not split it.
  const DotCase cases[] = {
      {"a head, a page number and a joined second line",
       ".HE Head # page\r\n.H2 second\r\n",
       "HEADER 04 0 1 64 1 2\n\"Head \"\nPAGE_NUMBER\n\" page\"\nHNL\n\"second\"\nHNL\nEND_OF_HEADER_FOOTER 6 04\n"},
      {"a second foot line with no foot before it is a foot of its own",
       ".HE Head\r\n.F2 alone\r\n",
       "HEADER 04 0 1 64 1 2\n\"Head\"\nHNL\nEND_OF_HEADER_FOOTER 4 04\n"
       "FOOTER 07 0 1 64 1 62\n\"alone\"\nHNL\nEND_OF_HEADER_FOOTER 4 07\n"},
      {"H2 alone starts a head of kind 5", ".H2 x\r\n", "HEADER 05 0 1 64 1 2\n\"x\"\nHNL\nEND_OF_HEADER_FOOTER 4 05\n"},
      {"a header margin between the lines is passed over",
       ".HE a\r\n.HM 2\r\n.H3 c\r\n",
       "HEADER 04 0 1 64 1 2\n\"a\"\nHNL\n\"c\"\nHNL\nEND_OF_HEADER_FOOTER 8 04\nHEADER_MARGIN 2 480\n"},
      {"a literal #, attributes closed, no default foot after a foot",
       ".FO p\\#\x02" "b\r\nText\r\n",
       "FOOTER 06 0 1 64 1 62\n\"p#\"\nBOLD_ON\n\"b\"\nBOLD_OFF\nHNL\nEND_OF_HEADER_FOOTER 4 06\n\"Text\"\nHNL\n"},
  };
  expectBodies(cases, std::size(cases), "/V2");
}

TEST(WordStarDots, CommandsOfOneLine) {
  // Numbers that need two bytes are written high byte first: .PN 300 is 1 * 256 + 44, hence 1 44.
  // A bare .LH 8 and the 0.25 inch after it show two units, 240 and 360 of 1440 an inch.
  const DotCase old[] = {
      {"print definitions write nothing", ".XE 1\r\n.XL 2\r\n.XQ\r\n.XR\r\n.XW\r\n", ""},
      {"an unknown command stays text", ".ZZ 1\r\n", "\".ZZ 1\"\nHNL\n"},
      {"free-standing .CO ends columns", ".CO\r\n", "COLUMNS_OFF\nTAB_STOPS"},
      {"character width, and 0 keeping the pitch", ".CW 12\r\n.CW 0\r\n",
       "FONT_CHANGE 10 5 10 5 240 \"Tms Rmn\"\nFONT_CHANGE 10 5\n"},
      {"line heights", ".LH 8\r\n.LH 0.25\"\r\n.LH A\r\n.LH 0\r\n",
       "LINES_PER_INCH 6 6\nLINE_HEIGHT 240\nLINES_PER_INCH 6 6 360\nLINE_HEIGHT 360\nLINE_HEIGHT 240 0\n"},
      {"switches", ".UJ ON\r\n.BP OFF\r\n.UL on\r\n.LQ off\r\n.LQ\r\n",
       "MICROJUSTIFY 1\nBIDIRECTIONAL_PRINT 0\nUNDERLINE_MODE 0 2\nLETTER_QUALITY_OFF\n"},
      {"a new strike-out character", ".XX *\r\n\x18x\x18", "STRIKEOUT_ON \"*\";\n\"x\"\nSTRIKEOUT_OFF\n"},
      {"commands with a text", ".AV name\r\n.MA x=1\r\n.CV abc\r\n",
       "ASK_VARIABLE name\nUNTRANSLATED_COMMAND \"MA x=1\"\nWORDSTAR_DATA \"CV abc\"\n"},
      {"comments are hidden text", ".IG hide me\r\n.. and me\r\n", "HIDDEN_TEXT \" hide me\"\nHIDDEN_TEXT \" and me\"\n"},
      {"index and contents", ".IX entry\r\n.TC contents\r\n",
       "MARK_BEGIN 20 \"\"\n\"entry\"\nHNL\nMARK_END 20\nMARK_BEGIN 00 contents\nMARK_END 00\n"},
      {"page numbers", ".PN 300\r\n.PC 70\r\n", "PAGE_NUMBER_START 0 0 1 44 0\nPAGE_NUMBER_COLUMNS 0 0 0 70 70 70\n"},
      {"vertical measures", ".BN 2\r\n.CP 3\r\n.HM 2\r\n.FM 1\r\n.RP 1\r\n.SR 1\r\n",
       "PAPER_BIN 0 2 480\nKEEP_TOGETHER 3 720\nHEADER_MARGIN 2 480\nFOOTER_MARGIN 1 240\nREPEAT 1 240\n"
       "SUPERSCRIPT_ROLL 1 240\n"},
      {"a country field past 29 characters is cut", ".LA 12345678901234567890123456789044\r\n.LA 44\r\n",
       "LANGUAGE 1033\nLANGUAGE 2057\n"},
      {"centred lines", ".OC ON\r\ncentred\r\n.OC OFF\r\nnot\r\n",
       "CENTER 0 32 1\n\"centred\"\nEND_CENTER\nHNL\n\"not\"\nHNL\n"},
      {"clear screen and column break", ".CS\r\n.CB\r\n", "CLEAR_SCREEN\nHCB\n"},
  };
  for (const DotCase& c : old) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(c.document, "/V2");
    EXPECT_EQ(r.code, 0);
    // Cutting the output to the length of the expected text makes this a comparison of its
    // beginning, which is how COLUMNS_OFF can be followed by a tab-stop code given by name alone.
    EXPECT_EQ(body(r.dump).substr(0, std::string(c.body).size()), c.body);
  }
  // Here a column is counted from 1, so .LM 10 is written as 9 and 9 * 144 = 1296, where the old
  // version keeps 10. Two columns with a gap of 5 between 9 and 65 share 56 - 5 = 51: the first
  // runs from 9 to 35, the second from 40 to 65. Settings that repeat the one in force, like the
  // second .PR OR=L or .F# a, add no code.
  const DotCase v5[] = {
      {"an unknown command is hidden text", ".ZZ what\r\n", "HIDDEN_TEXT \".ZZ what\"\n"},
      {"columns after a margin, their breaks and their end",
       ".LM 10\r\n.CO 2,5\r\nText\x0cmore\r\n.PA\r\n.CO\r\n",
       "MARGINS 0 65 9 65 1296 9360\nCOLUMN_DEFINITION 02 2 9 35 0 40 65 0\nCOLUMNS_ON\nTAB_STOPS"},
      {"even and odd page offsets", ".PO E 4\r\n.PO O 6\r\n",
       "EVEN_PAGE_OFFSET 3 432\nPAGE_OFFSET 5 720\nEVEN_PAGE_OFFSET 3 432\n"},
      {"an odd-page head", ".HEO odd\r\n", "HEADER 08 0 0 65 1 2\n\"odd\"\nHNL\nEND_OF_HEADER_FOOTER 4 08\n"},
      {"orientation, written when it changes", ".PR OR=L\r\n.PR OR=L\r\n.PR OR=P\r\n", "ORIENTATION 1\nORIENTATION 0\n"},
      {"numbering", ".L# P,3\r\n.F# a\r\n.F# a\r\n.E# D1\r\n.P# 1.Z\r\n",
       "LINE_NUMBERING 00 00 A0 05\nNOTE_NUMBER_SET 00 1 2 \"\" \"\"\nNOTE_NUMBER_SET 02 0 0 \"\" \"\"\n"
       "PARAGRAPH_NUMBERING_DEFINITION \"\" 1.Z\n"},
      {"untranslated commands carry a 0 first", ".MA x=1\r\n", "UNTRANSLATED_COMMAND 0 \"MA x=1\"\n"},
  };
  for (const DotCase& c : v5) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(HEADER_50 + c.document, "/V0");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump).substr(0, std::string(c.body).size()), c.body);
  }
  // Inside columns a page break is a column break.
  const std::string columns = body(convert(HEADER_50 + ".LM 10\r\n.CO 2,5\r\nText\x0cmore\r\n.PA\r\n", "/V0").dump);
  // Both forms of page break are covered: the 0Ch inside the line and the .PA after it each become
  // HCB.
  EXPECT_NE(columns.find("\"Text\"\nHCB\n\"more\"\nHNL\nHCB\n"), std::string::npos);
}

TEST(WordStarDots, RulersMarginsTabsAndParagraphMargins) {
  // Positions count from 1 at the first character after .RR: in the first ruler L is at 3 and R at
  // 11, or 432 and 1584 at 144 a column. In the ruler that goes on over a line end, the first line
  // fills five positions, the blank takes none, and R is again at 11. MARGINS gives the old pair
  // before the new one.
  const DotCase cases[] = {
      {"left and right", ".RR..L...!...R\r\n", "MARGINS 1 64 3 11 432 1584\nTAB_STOPS 01 00"},
      {"0 ends with 0 and 65", ".RR..!..0\r\n", "MARGINS 1 64 0 65 0 9360\nTAB_STOPS 10 00"},
      {"1 ends with 5 and 60, the default stops kept", ".RR1\r\n", "MARGINS 1 64 5 60 720 8640\n"},
      {"a ruler goes on after a line end and a blank", ".RR..L..\r\n ..!..R\r\n", "MARGINS 1 64 3 11 432 1584\nTAB_STOPS 00 80"},
      {"margins", ".LM 10\r\n.RM 60\r\n.LM 10\r\n", "MARGINS 1 64 10 64 1440 9216\nMARGINS 10 64 10 60 1440 8640\n"},
      {"a decimal stop", ".TB 5,#10\r\n\x09" "a\x09" "b", "TAB_STOPS "},
  };
  for (const DotCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(c.document, "/V2");
    EXPECT_EQ(body(r.dump).substr(0, std::string(c.body).size()), c.body);
  }
  // .TB 5,#10 leaves 720 (now the first stop) normal and 1440 decimal.
  const std::string tabs = body(convert(".TB 5,#10\r\n\x09" "a\x09" "b", "/V2").dump);
  EXPECT_NE(tabs.find(" 11 720 1440 2160"), std::string::npos);
  // The kind of tab written follows from the stop it reaches, not from the 09h, which is the same
  // byte both times.
  EXPECT_NE(tabs.find("\nTAB\n\"a\"\nDECIMAL_TAB\n\"b\"\n"), std::string::npos);
  // A paragraph margin right of the left margin: a tab to it at the first
  // text of each paragraph; left of it: back tabs.
  EXPECT_EQ(body(convert(".PM 11\r\none\r\ntwo\r\n", "/V2").dump),
            "TAB_STOPS " + tabStopsOf(".PM 11\r\n") + "\nTAB 1\nTAB 1\nTAB 1\n\"one\"\nHNL\nTAB 1\nTAB 1\nTAB 1\n\"two\"\nHNL\n");
  // The way back from 12 to 3 is taken stop by stop: 2 to column 10, 5 to column 5, then 2 to
  // column 3. The case before it goes forward likewise from 1 by 5 and 10 to 11, hence three tabs.
  const std::string left = body(convert(".LM 12\r\n.PM 3\r\none\r\n", "/V2").dump);
  EXPECT_NE(left.find("MARGIN_RELEASE 2\nMARGIN_RELEASE 5\nMARGIN_RELEASE 2\n\"one\""), std::string::npos) << left;
}

// The words a reader of the bare file sees, page by page as the view lays
// them out: bit 7 dropped, up to the first 1Ah; dot lines gone but for
// the text of heads (at the top of every page, '#' its number) and index
// lines; tabs and page breaks part words, other control bytes are
// dropped, and a line end right after a soft hyphen joins its word.
// Sequences of versions 5 and 6 are passed over by their length, but for
// notes (footnotes under their page, endnotes after the text), numbering
// pictures and soft tabs (a word break); 1Bh gives its character. Each
// page ends with its number, as the default foot shows it.
class PlainReader {
 public:
  explicit PlainReader(const std::string& document)
      : doc_(document), five_(!document.empty() && document[0] == '\x1d') {}

  // Call it once for each object, as text() adds to what is already collected. The pages are put
  // together after the whole document is read, so the head as it stands at the end goes on each
  // page: "Head # page" is "Head 2 page" on the second. The order of endnotes and footnotes on the
  // last page matters, because the word lists are compared in order.
  std::vector<std::string> words() {
    text(0, doc_.size(), body_);
    pages_.push_back(body_ + " " + endnotes_ + " " + footnotes_);
    std::vector<std::string> out;
    for (size_t p = 0; p < pages_.size(); ++p) {
      std::string page = head_;
      for (size_t at; (at = page.find('#')) != std::string::npos;) page.replace(at, 1, std::to_string(p + 1));
      page += " " + pages_[p] + " " + std::to_string(p + 1);
      for (const std::string& w : test_support::words_of(page)) out.push_back(w);
    }
    return out;
  }

 private:
  // Low byte first; a word that would run past the end reads as 0 rather than touching bytes
  // outside the string.
  static uint16_t word(const std::string& s, size_t at) {
    return at + 1 < s.size() ? static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8)
                             : 0;
  }

  void newPage() {
    // Footnotes leave with their page, while the endnotes stay collected until words() adds them
    // after the last one.
    pages_.push_back(body_ + " " + footnotes_);
    body_.clear();
    footnotes_.clear();
  }

  // The bytes from..to as document text into out.
  void text(size_t from, size_t to, std::string& out) {
    // Both flags belong to this call, so a note's text, read through a nested call, starts as a
    // new line and leaves the state of the text around it alone.
    bool lineStart = true, afterHyphen = false;
    for (size_t i = from; i < to; ++i) {
      const auto b = static_cast<uint8_t>(doc_[i]);
      if (b == 0x1A) return;
      // This and the tests for 1Ah and 1Bh look at the whole byte, before bit 7 is dropped, so 9Dh
      // does not start a sequence.
      if (b == 0x1D && five_ && i + 3 < to) {
        // The length counts from the type byte to the closing 1Dh. With length 6 at position 0 the
        // data starts at 4 and the sequence ends before 9; i is set to 8 and the loop's step makes
        // it 9. Even a length of 0 moves on past the length word, so the loop cannot stand still.
        const size_t length = word(doc_, i + 1), type = static_cast<uint8_t>(doc_[i + 3]);
        const size_t data = i + 4, end = std::min(i + 3 + length, to);
        sequence(type, data, end, out);
        i = end - 1;
        continue;
      }
      if (b == 0x1B && i + 2 < to) {
        out += doc_[i + 1];
        i += 2;
        continue;
      }
      const uint8_t c = b & 0x7F;
      if (c == '\n') {
        lineStart = true;
        if (!afterHyphen) out += ' ';
        afterHyphen = false;
        continue;
      }
      // The line is cut before its 0Dh and i is left on that byte. The 0Ah after it then goes
      // through the branch above and marks the next line start, so several dot lines in a row are
      // each seen.
      if (lineStart && c == '.') {
        size_t e = doc_.find('\r', i);
        if (e == std::string::npos || e > to) e = to;
        dotLine(doc_.substr(i, e - i), out);
        i = e;
        continue;
      }
      // 0Dh or 8Dh before 8Ah is a page end, so it has to be caught here, before the 8Ah is taken
      // for a plain line end.
      if (c == '\r' && i + 1 < to && static_cast<uint8_t>(doc_[i + 1]) == 0x8A) {
        newPage();
        ++i;
        continue;
      }
      // A carriage return changes neither flag. That lets a hyphen still count at the line feed
      // two bytes later: "hy", 1Eh, 8Dh, 0Ah, "phen" gives "hyphen" with no blank between.
      if (c != '\r') lineStart = false;
      if (c == 0x1E || c == 0x1F) afterHyphen = true;
      else if (c != '\r') afterHyphen = false;
      if (c == '&' && i + 2 < to && doc_[i + 2] == '&' && (doc_[i + 1] == '@' || doc_[i + 1] == '!')) {
        i += 2;  // the date and time show nothing here
        continue;
      }
      if (c == 0x09) out += ' ';
      if (c == 0x0C) newPage();
      if (c < 0x20) continue;
      out += static_cast<char>(c);
    }
  }

  void dotLine(const std::string& line, std::string& out) {
    std::string name = line.substr(1, 2);
    // The names are compared without bit 7 and in capitals, so .he and .HE are the same command.
    for (char& ch : name) ch = static_cast<char>(std::toupper(ch & 0x7F));
    std::string rest = line.size() > 3 ? line.substr(3) : "";
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (name == "HE" || name == "H1") head_ = rest;
    else if (name == "H2" || name == "H3") head_ += " " + rest;
    else if (name == "PA") newPage();
    else if (name == "IX") out += " " + rest + " ";
    else if (!five_ && !vxr::conv::doswp::ws::Reader::findDot(name.substr(0, 1) == "." ? ". " : name))
      out += line + " ";
  }

  void sequence(size_t type, size_t data, size_t end, std::string& out) {
    if (type >= 3 && type <= 5) {
      // The number takes bytes 11 and 12 and the 1Dh byte 13, so the text starts at 14. The last
      // three bytes before `end` are the trailer and are left out; a note too short for text
      // leaves `note` empty.
      size_t start = data + 14;  // the note's text, after its 1Dh
      std::string note;
      text(start, end - 3, note);
      (type == 4 ? endnotes_ : footnotes_) += " " + note;
    } else if (type == 9) {
      out += ' ';
    } else if (type == 13) {
      // The values start at byte 3, two bytes each, and the picture at byte 19, so the sequence
      // must be long enough to hold both. Each 1 or Z takes the next value plus one: stored 1 and
      // 0 with the picture 1.Z give 2.A. A zero byte ends the picture before the trailer is
      // reached.
      const std::string picture = doc_.substr(data + 19, end - data - 19);
      size_t value = 0;
      for (char ch : picture) {
        if (ch == 0) break;
        if (ch == 'Z' || ch == '1') {
          const uint32_t v = word(doc_, data + 3 + 2 * value++) + 1u;
          out += ch == '1' ? std::to_string(v) : vxr::conv::doswp::ws::formatOrdinal(v, 3);
        } else {
          out += ch;
        }
      }
    }
  }

  // A reference, not a copy: the document has to outlive the reader, so one must not be made from
  // a temporary and kept.
  const std::string& doc_;
  const bool five_;
  std::string head_, body_, footnotes_, endnotes_;
  std::vector<std::string> pages_;
};

std::vector<std::string> plainWords(const std::string& document) { return PlainReader(document).words(); }

// The words of the view, each note's "(n)" taken off its words.
std::vector<std::string> viewerWords(const std::string& path) {
  const test_support::ViewerText t = test_support::viewer_text(
      {"vxr_v_ws.vxp", profile::CC59, &convertWordStar, {"/B", "/V0"}}, path);
  // The converter and the output pass are checked apart, so a failure shows which of the two steps
  // went wrong before the words are compared.
  EXPECT_EQ(t.converter, 0);
  EXPECT_EQ(t.output_pass, 0);
  std::vector<std::string> words;
  for (std::string w : test_support::words_of(t.text)) {
    // A bracket goes when it holds nothing but digits: "bold(1)" becomes "bold", while "(see)"
    // stays and ends the loop for that word. A word that was just a note number becomes empty and
    // is dropped below.
    for (size_t open; (open = w.find('(')) != std::string::npos;) {
      const size_t close = w.find(')', open);
      if (close == std::string::npos || w.find_first_not_of("0123456789", open + 1) != close) break;
      w.erase(open, close - open + 1);
    }
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

// Three pages by two kinds of break, .PA and 0Ch, so the expected page numbers run from 1 to 3.
// The hyphen before a soft return must join "hy" and "phen", and &x& must stay, as it is neither
// date nor time.
const std::string FIXTURE =
    ".MT 3\r\n.. a comment\r\nA letter with \x02" "bol\xe4\x02 and \x13underline\x93.\r\n"
    "Justified  \xa0text over two\x8d\nlines, a soft hy\x1e\x8d\nphen and &x& stays.\r\n"
    ".PA\r\nSecond page\x0c" "third.\r\n\x1a\x1a";

TEST(WordStar, TheViewersWordsAreTheDocumentsWords) {
  TempDir dir;
  EXPECT_EQ(viewerWords(dir.write("FIX.WS", FIXTURE)), plainWords(FIXTURE));
  for (const test::WordStarFixture& f : test::wordStarFixtures()) {
    SCOPED_TRACE(f.name);
    const std::string doc = f.make();
    EXPECT_EQ(viewerWords(dir.write(std::string(f.name) + ".WS", doc)), plainWords(doc));
  }
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "wordstar";
  // The skip comes after the built documents have been compared, so a machine without the corpus
  // still runs that part, and a failure there still counts.
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no WordStar corpus at " << corpus;
  for (const char* name : {"BOLD.WS", "NEST.WS", "UNDERLN.WS"}) {
    SCOPED_TRACE(name);
    const std::string path = (corpus / name).string();
    const std::vector<std::string> want = plainWords(test_support::read_file(path));
    // Two empty lists would agree, so an unreadable or empty corpus file must be caught before the
    // comparison.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(viewerWords(path), want);
  }
}

TEST(WordStar, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_v_ws.vxp", {"/B", "/V0"}, 10, 3};
  const auto runs = test_support::runOnPrefixes(h, FIXTURE, ".WS");
  // A document cut at an arbitrary byte may end with 0 or with 12, and other codes are faults. The
  // result is a text, empty when there is nothing to report, so a failed check prints what was
  // found.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 12}), "");
  const test_support::PrefixHarness kit{std::string(VXR_BIN_DIR) + "/vxr_v_ws.vxp", {"/B", "/V0"}, 10, 7};
  for (const test::WordStarFixture& f : test::wordStarFixtures()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(kit, f.make(), ".WS"), {0, 12}), "");
  }
}

}  // namespace
}  // namespace vxr::conv::doswp
