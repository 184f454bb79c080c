// The XyWrite reader's first cut: text, line ends, modes, alignment,
// margins, page settings, tabs, high characters, heads and notes, commands
// it keeps, its own line wrap and page count; the kit's documents against
// wps2text; input cut anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/doswp/tests/xywrite_builder.h"
#include "convert/doswp/xywrite_chars.h"
#include "convert/doswp/xywrite_reader.h"
#include "convert/microsoft/tests/converter_run.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/spawn.h"

#include <regex>
#include <set>

namespace vxr::conv::doswp {
namespace {

using ms::test::Conversion;
using test::xyCommand;
using test::xyDocument;
using namespace std::string_literals;

// Runs the reader on the bytes of one document and returns its exit code, a text dump of the codes
// it wrote, and a well-formedness flag. The tests pass /V0 for the early variants and /V2 or /V3
// for the late ones, whose defaults and units differ, so an expected dump holds only for its own
// variant.
Conversion convertXy(const std::string& doc, const char* variant = "/V0") {
  return ms::test::convertWith({"vxr_v_xy", profile::CC54, &convertXyWrite, "t.xy"}, doc, {"/B", variant});
}

// What follows the prologue (its justify-end code).
std::string body(const std::string& dump) {
  // Only the first JUSTIFY_LEFT ends the prologue; later ones, as when a style goes back to it,
  // stay in the result. The 13 is the length of the searched string with its line end. If the code
  // is missing, the whole dump comes back, so a failed comparison shows everything.
  const size_t at = dump.find("JUSTIFY_LEFT\n");
  return at == std::string::npos ? dump : dump.substr(at + 13);
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character further on, so overlapping matches would count too. It
  // matches plain substrings, so callers add a line end or a blank where one code's name is part
  // of another's.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Both groups use 144 twips a column, but column 78 in the early prologue is 11376, which is 79 x
// 144, while the margin codes later in an early document give 11232, 78 x 144. The late prologue
// has 75 as 10800, 75 x 144.
TEST(XyWrite, PrologueOfBothVariantGroups) {
  const Conversion early = convertXy("x");
  EXPECT_EQ(early.code, 0);
  // The comparison stops before the tab stops, so the long stop list is not pinned here. Without a
  // TAB_STOPS code the whole dump would be compared and the test would fail.
  EXPECT_EQ(early.dump.substr(0, early.dump.find("TAB_STOPS")), "DOCUMENT_HEADER 17\nMARGINS 1 65 1 78 144 11376\n");
  EXPECT_NE(early.dump.find("PAGE_SIZE 0 0 66 54\nTOP_MARGIN 6 6\nJUSTIFY_LEFT\n\"x\"\n"), std::string::npos);
  const Conversion late = convertXy("x", "/V3");
  EXPECT_EQ(late.dump.substr(0, late.dump.find("TAB_STOPS")), "DOCUMENT_HEADER 17\nMARGINS 1 65 10 75 1440 10800\n");
  // The late group writes a line spacing after the justification code, so body() on a late
  // document still starts with that line.
  EXPECT_NE(late.dump.find("JUSTIFY_LEFT\nLINE_SPACING 2 2 280\n\"x\"\n"), std::string::npos);
}

TEST(XyWrite, TextAndCommands) {
  struct Case {
    // Names the row in failure messages, since the assertions sit in one loop for the whole table.
    const char* what;
    std::string doc;
    // Everything expected after the prologue, compared exactly; null leaves only the exit code and
    // the well-formedness to the loop.
    const char* body;
  };
  // A kept command lists its bytes in decimal up to the closing AFh, 175, with nested openers as
  // 174. Centring takes the middle column less half the text: margins 1 and 78 give 39, so "mid"
  // starts at 39 - 1 = 38 and "Head" at 39 - 2 = 37. The leader fills what RM 20 leaves: 20 - 4
  // for "Name" - 6 for "page 7" = 10 dots. PL60 leaves 60 - 1 = 59 lines, and TP3 makes that 57.
  // String literals are split after a hex escape where the next character would otherwise be read
  // as part of it.
  const Case cases[] = {
      {"line ends, a tilde, a control byte", "a\r\nb~c\x01" "d", "\"a\"\nHNL\n\"b\"\nSOFT_HYPHEN\n\"c\"\nCONTROL_CHAR 01;\n\"d\"\n"},
      {"modes in any case", xyCommand("md bo") + "b" + xyCommand("MDNM") + xyCommand("MDBU") + "u" + xyCommand("mdnm"),
       "BOLD_ON\n\"b\"\nBOLD_OFF\nBOLD_ON\nUNDERLINE_ON\n\"u\"\nBOLD_OFF\nUNDERLINE_OFF\n"},
      {"a mode it does not know is kept", xyCommand("MDQQ"), "SOURCE_COMMAND 1 77 68 81 81 175\n"},
      {"insert modes mark a revision that NM ends; delete modes strike out",
       xyCommand("MDIU") + "i" + xyCommand("MDID") + xyCommand("MDNM") + xyCommand("MDDB") + "d" + xyCommand("MD-DB"),
       "REDLINE_ON 05 91\nUNDERLINE_ON\n\"i\"\nUNDERLINE_OFF\nREDLINE_ON 29 91\nSUBSCRIPT_ON\nSUBSCRIPT_OFF\n"
       "REDLINE_OFF 00 93\nSTRIKEOUT_ON\nBOLD_ON\n\"d\"\nBOLD_OFF\nSTRIKEOUT_OFF\n"},
      {"a mode by number is a colour", xyCommand("MD12"), "COLOR 12\n"},
      {"a command it does not know is kept with its nested commands",
       xyCommand("ZZ1" + xyCommand("MDBO") + "2"), "SOURCE_COMMAND 1 90 90 49 174 77 68 66 79 175 50 175\n"},
      {"FF hex pairs", "\xFF" "20\xFF" "2D\xFF" "41\xFF" "82", "HARD_SPACE\nHARD_HYPHEN\n\"A\"\nEXTENDED_CHAR 82\n"},
      {"a high byte", "\x82", "EXTENDED_CHAR 82\n"},
      {"page settings", xyCommand("PL60") + xyCommand("TP3") + xyCommand("BT2") + xyCommand("FD70"),
       "PAGE_SIZE 66 53 66 59\nTOP_MARGIN 1 3\nPAGE_SIZE 66 57 66 57\nBOTTOM_MARGIN 2\nPAGE_SIZE 66 57 70 57\n"},
      {"margins, absolute and relative", xyCommand("LM10") + xyCommand("RM+2"),
       "MARGINS 1 78 10 78 1440 11232\nMARGINS 10 78 10 80 1440 11520\n"},
      {"centring and flush right", xyCommand("FC") + "mid\r\n" + xyCommand("FL") + xyCommand("FR") + "r\r\n" + xyCommand("FL"),
       "CENTER 0 39 38\n\"mid\"\nEND_CENTER\nHNL\nFLUSH_RIGHT 10 78 78\n\"r\"\nEND_FLUSH_RIGHT\nHNL\n"},
      {"a footnote keeps the attributes apart", xyCommand("MDBO") + "a" + xyCommand("FN note") + "b",
       "BOLD_ON\n\"a\"\nBOLD_OFF\nSOURCE_COMMAND 19 78\nNOTE 00 00 01 00 02 00 02 01 FF 1 78 8D\n\" note\"\nEND_OF_NOTE\nBOLD_ON\n\"b\"\n"},
      {"a running head", xyCommand("RHA" + xyCommand("FC") + "Head\r\n") + "x",
       "HEADER 00 2 1 78 1 0\nCENTER 0 39 37\n\"Head\"\nEND_CENTER\nHNL\nEND_OF_HEADER_FOOTER 2 04\n\"x\"\n"},
      {"dates, times, page numbers", xyCommand("DAmm/dd/yyyy") + xyCommand("TM") + xyCommand("PN"),
       "SOURCE_COMMAND 3 109 109 47 100 100 47 121 121 121 121\nDATE_TIME 32 2F 31 2F 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
       "DATE_TIME 38 3A 39 20 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nPAGE_NUMBER\n"},
      {"a size below one point keeps pitch 10", xyCommand("SZ0.5pt"), "FONT_CHANGE 10 0 10 0\n"},
      {"the simple commands", xyCommand("UL2") + xyCommand("WD1") + xyCommand("BB") + xyCommand("DY12") +
                                  xyCommand("FG255,0,64") + xyCommand("X2entry") + xyCommand("FS1") + xyCommand("FM=2in") + xyCommand("PI27"),
       "SOURCE_COMMAND 2 50\nUNDERLINE_MODE 2 0\nSOURCE_COMMAND 7 1\nWIDOW_ORPHAN_ON\nBLOCK_PROTECT 01 04\n"
       "COLOR 0C 255 0 0\nCOLOR 0D 255 0 64\nMARK_BEGIN 20 entry\nMARK_END 20\nSOURCE_COMMAND 20 70 83 49\nSOURCE_COMMAND 20 70 77 61 50 48\nPRINTER_CODE 50 55\n"},
      {"fonts by number and by name", xyCommand("UF5451") + "b" + xyCommand("ufStandard"),
       "FONT_CHANGE 0 0 10 5451 0 Times\nBOLD_ON\n\"b\"\nFONT_CHANGE 0 0 10 0 0 Standard\nBOLD_OFF\n"},
      {"a hanging indent at each paragraph", xyCommand("IP0,720tw") + "one\r\ntwo",
       "FIRST_LINE_INDENT 6 1 864 144\nINDENT 1 6 144 864\nMARGIN_RELEASE 5 720\n\"one\"\nHNL\n"
       "FIRST_LINE_INDENT 6 1 864 144\nINDENT 1 6 144 864\nMARGIN_RELEASE 5 720\n\"two\"\n"},
      {"a leader up to the right margin less the rest of the line", xyCommand("RM20") + "Name" + xyCommand("LD.") + "page 7\r\n",
       "MARGINS 1 78 1 20 144 2880\n\"Name..........page 7\"\nHNL\n"},
      {"page numbers in Roman and in letters", xyCommand("SPxiv") + xyCommand("SPB") + xyCommand("SP*"),
       "SOURCE_COMMAND 4 120 105 118\nPAGE_NUMBER_STYLE 0 4\nPAGE_NUMBER_START 00 01 00 0E\n"
       "SOURCE_COMMAND 4 66\nPAGE_NUMBER_STYLE 4 3\nPAGE_NUMBER_START 00 0E 00 02\nSOURCE_COMMAND 4 42\n"},
      {"counters in letters run on past z", xyCommand("DC1=y") + xyCommand("C1") + xyCommand("C1") + xyCommand("C1") +
                                                xyCommand("DC2=7") + xyCommand("c2"),
       "\"yzaa7\"\n"},
      {"line spacing and extra lines", xyCommand("LL1") + xyCommand("LS1.5") + "a\r\n",
       "SPACE_AFTER 240 1\nLINE_SPACING 2 3 360\n\"a\"\nHNL\nHNL 1\n"},
      {"page offsets, odd then even", xyCommand("OF5,3") + xyCommand("OF2"), "PAGE_OFFSET 5\nEVEN_PAGE_OFFSET 3\nPAGE_OFFSET 2\nEVEN_PAGE_OFFSET 2\n"},
      {"an included file after its space", xyCommand("IN chap2.xy,2") + xyCommand("IN,1"),
       "VERTICAL_SPACE 2 480\nINCLUDE_FILE chap2.xy\nVERTICAL_SPACE 1 240\n"},
      {"line numbering with its options, then off", xyCommand("LN0") + xyCommand("LNB,O20,1") + xyCommand("LNC1") + xyCommand("ln0"),
       "LINE_NUMBERING 00 00 E1 02\nLINE_NUMBERING 00 00 C1 02\nLINE_NUMBERING 00 00 00 00\n"},
      {"the right margin from the page width, LW as LM", xyCommand("PW85") + xyCommand("RW10") + xyCommand("LW4"),
       "PAGE_WIDTH 85 12240\nMARGINS 1 78 1 75 144 10800\nMARGINS 1 75 4 75 576 10800\n"},
      {"page length, top and bottom kept", xyCommand("PL60,3,2"), "SOURCE_COMMAND 5 60 3 2\nPAGE_SIZE 66 53 66 59\n"},
      {"tab stops from the left margin after RT 1", xyCommand("LM10") + xyCommand("RT1") + xyCommand("TS5") + "a\tb",
       nullptr},
      {"a tab to the left indent", xyCommand("IP0,5") + "a\tb",
       "FIRST_LINE_INDENT 6 1 864 144\nINDENT 1 6 144 864\nMARGIN_RELEASE 5 720\n\"a\"\nINDENT 2 6 288 864\n\"b\"\n"},
  };
  for (const Case& c : cases) {
    // Each row gets its own document, so modes, margins and counters start from the prologue's
    // values and the rows can be reordered.
    const Conversion r = convertXy(c.doc);
    EXPECT_EQ(r.code, 0) << c.what;
    // Checked apart from the text, so a row with a null body still fails when the output is
    // malformed.
    EXPECT_TRUE(r.wellFormed) << c.what;
    // The tab stop row has no body here because its stop list is long; the check after the loop
    // looks for one stop instead: left margin 10 plus 5 is column 15, and 15 x 144 = 2160 twips.
    if (c.body != nullptr) {
      EXPECT_EQ(body(r.dump), c.body) << c.what;
    }
  }
  // RT 1 counts the stops from the left margin.
  EXPECT_NE(convertXy(xyCommand("LM10") + xyCommand("RT1") + xyCommand("TS5")).dump.find(" 1 2160\n"), std::string::npos);
}

TEST(XyWrite, HighCharactersThroughTheCharacterTable) {
  struct Case {
    const char* what;
    // A std::string rather than a char pointer, since FEh character 0 contains two zero bytes; the
    // s suffix on that literal keeps them, where a plain literal would end at the first.
    std::string doc;
    const char* body;
  };
  // FEh takes a two-byte number, low byte first: 0C 02 is 20Ch = 524, the last one in the table,
  // and 0D 02 is 525, past it. A number out of range and a sequence that is cut short both come
  // out as an underscore, so the reader neither indexes beyond the table nor reads beyond the
  // input.
  const Case cases[] = {
      {"a plain 437 byte", "\x80", "EXTENDED_CHAR 80\n"},
      {"the 850 sign at 9Eh", "\x9E", "CODE_PAGE_CHAR 850 9E\n\"x\"\n"},
      {"FEh character 0", "\xFE\x00\x00"s, "CODE_PAGE_CHAR 850 B8\n\"C\"\n"},
      {"FEh character 524, the last", "\xFE\x0C\x02", "\"A\"\n"},
      {"FEh character 525", "\xFE\x0D\x02", "\"_\"\n"},
      {"FEh cut off", "\xFE\x01", "\"_\"\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertXy(c.doc, "/V2");
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    // Late documents have the LINE_SPACING line after the prologue, so one more line is dropped
    // before comparing.
    EXPECT_EQ(body(r.dump).substr(body(r.dump).find('\n') + 1), c.body) << c.what;
  }
  // The early variants keep the byte; FEh is no notation there.
  EXPECT_EQ(body(convertXy("\x9E").dump), "EXTENDED_CHAR 9E\n");
  // Another active page reads its own column; the code-page code stays.
  struct Mapped {
    // Index into the character table: rows 0 to 127 stand for the bytes from 80h, so row 30 is 80h
    // + 1Eh = 9Eh, and row 128 is FEh character 0.
    size_t row;
    // The active page goes in; ownPage and own are the code page and byte the character is written
    // with, both 0 when it needs no code-page code; value is the byte shown in the active page.
    int page, ownPage, own, value;
  };
  const Mapped mapped[] = {
      {0, 437, 0, 0, 0x80},   {0, 855, 0, 0, 0xE4},   {0, 869, 0, 0, 0x43},     {0, 1252, 0, 0, 0x80},
      {30, 437, 850, 0x9E, 0x78}, {30, 850, 850, 0x9E, 0x9E}, {128, 437, 850, 0xB8, 0x43}, {128, 850, 850, 0xB8, 0xB8},
  };
  for (const Mapped& m : mapped) {
    const XyWriteCharOutput o = mapXyWriteChar(m.row, m.page);
    EXPECT_EQ(o.page, m.ownPage) << m.row << " " << m.page;
    EXPECT_EQ(o.own, m.own) << m.row << " " << m.page;
    EXPECT_EQ(o.value, m.value) << m.row << " " << m.page;
  }
}

TEST(XyWrite, MeasurementsWithUnits) {
  struct Case {
    const char* argument;
    int twips;
  };
  // The number is rounded to hundredths before it is scaled: 1.005in becomes 1.01 x 1440 = 1454,
  // and 1.004in becomes 1.00 and stays 1440. Lines count 240 twips each, dd is measured like pt,
  // and ci like pi, at 144 twips.
  const Case cases[] = {
      {"1in", 1440},  {"1\"", 1440},     {"2LI", 480},   {"2.54cm", 1440}, {"25.4MM", 1440}, {"72pt", 1440},
      {"72dd", 1440}, {"10ci", 1440},    {"10pi", 1440}, {"1440tw", 1440}, {"1.005in", 1454}, {"1.004in", 1440},
      {".5in", 720},
  };
  for (const Case& c : cases) {
    const Conversion r = convertXy(xyCommand("LM" + std::string(c.argument)));
    // The first pair is the old margins and the second the new ones. The column is the twips
    // divided by 144 and cut down, so 2LI gives 480 / 144 = column 3. The blank after the twips
    // keeps a longer number that starts with the same digits from matching.
    EXPECT_NE(r.dump.find("MARGINS 1 78 " + std::to_string(c.twips / 144) + " 78 " + std::to_string(c.twips) + " "),
              std::string::npos)
        << c.argument << "\n" << r.dump;
  }
  // A unit switches the early variants to the late ones: later plain numbers are inches.
  EXPECT_NE(convertXy(xyCommand("LM1in") + xyCommand("RM7")).dump.find("MARGINS 10 78 10 70 1440 10080\n"), std::string::npos);
  // Without a unit the early variants count columns, the late ones inches.
  EXPECT_NE(convertXy(xyCommand("LM2")).dump.find("MARGINS 1 78 2 78 288 "), std::string::npos);
  // The old left margin is 10 here because the late prologue starts there; 2 inches are 2 x 1440 =
  // 2880 twips, column 20.
  EXPECT_NE(convertXy(xyCommand("LM2"), "/V2").dump.find("MARGINS 10 75 20 75 2880 "), std::string::npos);
}

TEST(XyWrite, NotesAndHeadsNestOnlyAFewLevels) {
  std::string nested = "deep";
  // Each round wraps the previous string, so the last command added is the outermost and the text
  // "deep" lies twelve levels down.
  for (int i = 0; i < 12; ++i) nested = xyCommand("FN " + nested);
  Conversion r = convertXy(nested + "after");
  EXPECT_TRUE(r.wellFormed);
  // Five levels become notes and the deeper ones do not, which bounds the recursion on hostile
  // nesting. The line end in the search keeps the match to lines that start with NOTE.
  EXPECT_EQ(occurrences(r.dump, "\nNOTE "), 5u);
  // The text behind the nest must still arrive, so the reader has to find the end of the outermost
  // command even when it no longer opens the inner ones.
  EXPECT_NE(r.dump.find("\"after\""), std::string::npos);
  nested = "deep";
  for (int i = 0; i < 12; ++i) nested = xyCommand("RHA" + nested);
  r = convertXy(nested + "after");
  EXPECT_TRUE(r.wellFormed);
  // Without the leading line end the prologue's DOCUMENT_HEADER line would be counted as a sixth
  // head.
  EXPECT_EQ(occurrences(r.dump, "\nHEADER "), 5u);
}

TEST(XyWrite, IndexEntriesWithoutText) {
  struct Case {
    const char* what;
    std::string doc;
    const char* body;
  };
  // X1 comes after its word, yet MARK_BEGIN stands before the word and before the bold code in
  // front of it, so the mark has to be placed before that text is written. X2 and X3 copy their
  // text into the mark and leave it in the document as well; codes inside the copied stretch are
  // dropped from the copy only.
  const Case cases[] = {
      {"X1 marks the word before it, codes passed over",
       "see " + xyCommand("MDBO") + "apple" + xyCommand("X1") + " and",
       "\"see \"\nMARK_BEGIN 00\nBOLD_ON\n\"apple\"\nMARK_END 00\n\" and\"\n"},
      {"X1 with no word before it runs to the line end", xyCommand("X1") + "whole line\r\nnext",
       "MARK_BEGIN 00\n\"whole line\"\nMARK_END 00\nHNL\n\"next\"\n"},
      {"X2 takes the word before it as its text", "a pear" + xyCommand("X3"), "\"a pear\"\nMARK_BEGIN 20 pear\nMARK_END 20\n"},
      {"X2 with no word before it takes the rest of the line",
       "\t" + xyCommand("X2") + "rest " + xyCommand("MDBO") + "of" + xyCommand("MDNM") + " it\r\n",
       "TAB\nMARK_BEGIN 20 \"rest of it\"\nMARK_END 20\n\"rest \"\nBOLD_ON\n\"of\"\nBOLD_OFF\n\" it\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertXy(c.doc);
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(body(r.dump), c.body) << c.what;
  }
}

TEST(XyWrite, StylesAreDefinedOnceAndEachUseWritesWhatDiffers) {
  // HEAD sets bold and centring and BODY names neither, so going from HEAD to BODY must switch
  // both off. The lower-case usbody shows that style names are matched in any case.
  const std::string doc = xyCommand("SSHEAD," + xyCommand("LM5") + xyCommand("MDBO") + xyCommand("FC")) +
                          xyCommand("SSBODY," + xyCommand("LM10") + xyCommand("JU")) + "Text\r\n" + xyCommand("USHEAD") +
                          "Title\r\n" + xyCommand("usbody") + "More\r\n" + xyCommand("NS") + "x";
  const Conversion r = convertXy(doc);
  EXPECT_TRUE(r.wellFormed);
  // MARGINS again gives the old pair before the new one, so 5 78 10 78 is the step from HEAD to
  // BODY. HEAD centres between 5 and 78, middle column 41, and "Title" starts at 41 - 2 = 39. The
  // definitions come after both saved commands but before the first text, so they are held back
  // until text arrives.
  EXPECT_EQ(body(r.dump),
            "SOURCE_COMMAND 10 72 69 65 68 44 174 76 77 53 175 174 77 68 66 79 175 174 70 67 175\nSOURCE_COMMAND 11\n"
            "SOURCE_COMMAND 10 66 79 68 89 44 174 76 77 49 48 175 174 74 85 175\nSOURCE_COMMAND 11\n"
            // Each style once before the text, then what brings the document back.
            "STYLE_DEFINITION HEAD\nMARGINS 1 78 5 78 720 11232\nBOLD_ON\nCENTER 0 41 20\nSTYLE_OFF_PART\n"
            "MARGINS 5 78 1 78 144 11232\nBOLD_OFF\nEND_CENTER\n"
            "STYLE_DEFINITION BODY\nMARGINS 1 78 10 78 1440 11232\nJUSTIFY_FULL\nSTYLE_OFF_PART\n"
            "MARGINS 10 78 1 78 144 11232\nJUSTIFY_LEFT\n"
            "\"Text\"\nHNL\n"
            "SOURCE_COMMAND 12 72 69 65 68\nSTYLE_ON HEAD 1\nMARGINS 1 78 5 78 720 11232\nBOLD_ON\nCENTER 0 41 39\n"
            "SOURCE_COMMAND 11\nSTYLE_PROPERTIES_END\n\"Title\"\nEND_CENTER\nHNL\nCENTER 0 41 5\n"
            // Only what differs: the margin, justification, the mode, the alignment.
            "SOURCE_COMMAND 12 98 111 100 121\nSTYLE_OFF HEAD\nSTYLE_PROPERTIES_END\nSTYLE_ON BODY 2\n"
            "MARGINS 5 78 10 78 1440 11232\nJUSTIFY_FULL\nBOLD_OFF\nEND_CENTER\nSOURCE_COMMAND 11\nSTYLE_PROPERTIES_END\n"
            "\"More\"\nHNL\n"
            // NS wraps round to the first style.
            "SOURCE_COMMAND 13\nSTYLE_OFF BODY\nSTYLE_PROPERTIES_END\nSTYLE_ON HEAD 1\nMARGINS 10 78 5 78 720 11232\n"
            "JUSTIFY_LEFT\nBOLD_ON\nCENTER 0 41 20\nSOURCE_COMMAND 11\nSTYLE_PROPERTIES_END\n\"x\"\nEND_CENTER\n");
  // A style changes nothing where it is saved: the text after SS keeps the margins.
  EXPECT_EQ(occurrences(convertXy(xyCommand("SSA," + xyCommand("LM9")) + xyCommand("RM60")).dump, "MARGINS 1 78 1 60"), 1u);
  // Nor does what a style cannot hold (a note, a page break, an index mark, text) leave a trace.
  const Conversion odd = convertXy(xyCommand("SSA,words" + xyCommand("FN note") + xyCommand("PG") + xyCommand("X1") +
                                             xyCommand("LN1") + xyCommand("MDBO")) + "x\r\n" + xyCommand("USA") + "y");
  EXPECT_TRUE(odd.wellFormed);
  // Kept commands are dumped as decimal bytes, so a hit on "words" could only come from text that
  // had been let through.
  for (const char* absent : {"NOTE", "HNP", "MARK", "LINE_NUMBERING", "words"}) EXPECT_EQ(odd.dump.find(absent), std::string::npos) << absent;
  // BOLD_ON must follow STYLE_ON directly: the bold is all that remains of the style once the
  // parts it cannot hold are gone.
  EXPECT_NE(odd.dump.find("STYLE_ON A 1\nBOLD_ON\n"), std::string::npos) << odd.dump;
}

TEST(XyWrite, ATwentySixthStyleRunsButIsNotStored) {
  std::string doc;
  // Each style has its own left margin and is saved in the order of its number, so S25 is also the
  // twenty-fifth entry.
  for (int i = 1; i <= 26; ++i) doc += xyCommand("SSS" + std::to_string(i) + "," + xyCommand("LM" + std::to_string(i)));
  // The style beyond the limit is called first, then the last one that fits, which shows that a
  // failed lookup does not spoil the next one.
  doc += xyCommand("USS26") + xyCommand("USS25") + "x";
  const Conversion r = convertXy(doc);
  EXPECT_TRUE(r.wellFormed);
  EXPECT_EQ(occurrences(r.dump, "STYLE_DEFINITION"), 25u);
  // The call of S26 starts nothing, so the only start is that of S25.
  EXPECT_EQ(occurrences(r.dump, "STYLE_ON"), 1u);
  EXPECT_NE(r.dump.find("STYLE_ON S25 25\n"), std::string::npos);
}

TEST(XyWrite, ColumnsTakeTheirOwnMarginsAndBreaks) {
  // From the left margin of 5 the first column runs to 5 + 30 = 35, the gap of 4 puts the second
  // at 39, and it ends at 39 + 30 = 69. CO becomes the hard column break and EC ends the columns.
  const Conversion r = convertXy(xyCommand("LM5") + xyCommand("SN30,4,30") + "one" + xyCommand("CO") + "two" +
                                 xyCommand("EC") + "after");
  EXPECT_TRUE(r.wellFormed);
  // The LM just before SN is the columns' own; the margins before them return.
  EXPECT_EQ(body(r.dump), "MARGINS 1 78 5 78 720 11232\nCOLUMN_DEFINITION 00 2 5 35 4 39 69 0\nCOLUMNS_ON\n\"one\"\nHCB\n"
                          "\"two\"\nCOLUMNS_OFF\nMARGINS 5 78 1 78 144 11232\n\"after\"\n");
  // A column table wider than the margins widens the right one; a full
  // column ends with a soft column break; lines wrap at the column's edge.
  std::string lines;
  // Sixty lines are more than the 53 a page holds but fewer than two columns of it, so the text
  // must overflow into the second column and no further.
  for (int i = 0; i < 60; ++i) lines += "l\r\n";
  std::string words;
  for (int i = 0; i < 8; ++i) words += "word" + std::to_string(i) + " ";
  // Starting at 1, the columns run from 1 to 51 and from 56 to 96. Since 96 lies beyond the margin
  // of 78, the margin moves to 96, or 96 x 144 = 13824 twips, before the columns are defined.
  const Conversion t = convertXy(xyCommand("CT50,5,40") + words + "\r\n" + lines);
  EXPECT_NE(t.dump.find("MARGINS 1 78 1 96 144 13824\nCOLUMN_DEFINITION 02 2 1 51 5 56 96 0\n"), std::string::npos) << t.dump;
  EXPECT_EQ(occurrences(t.dump, "SOFT_COLUMN_BREAK"), 1u);
  EXPECT_EQ(occurrences(t.dump, "SOFT_NEW_PAGE"), 0u);
  // Two words and the blank between them take 11 columns, just what column 1 to its edge at 1 + 10
  // = 11 holds. Eight words thus fill four lines, with three soft breaks between them.
  EXPECT_EQ(occurrences(convertXy(xyCommand("SN10,2,10") + words).dump, "SNL"), 3u);
}

TEST(XyWrite, OwnLineWrapAndPageCount) {
  // Twenty words past a right margin of 30: soft new lines from the engine's line breaker.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "word" + std::to_string(i) + " ";
  Conversion r = convertXy(xyCommand("RM30") + text);
  // The words come to 130 characters, so lines of about 30 need more than three breaks; the lower
  // bound leaves the exact break points open.
  EXPECT_GE(occurrences(r.dump, "SNL"), 3u) << r.dump;
  // LM 10 after PT 2: the margin of 78 counts 93 columns at pitch 12, so the
  // line from column 10 holds ten words of eight and the eleventh wraps.
  std::string eights;
  for (int i = 0; i < 15; ++i) eights += "abcdefg ";
  r = convertXy(xyCommand("PT2") + xyCommand("LM10") + eights);
  // The tenth word ends before column 90; the eleventh's last letter would fall on column 10 + 80
  // + 6 = 96, past 93. The blank after the tenth word stays on its line, hence 80 characters
  // before the soft new line.
  EXPECT_NE(r.dump.find("MARGINS 1 78 10 78 1440 11232\n\"" + eights.substr(0, 80) + "\"\nSNL\n"), std::string::npos) << r.dump;
  // PL 54 and TP 1: the page is full after 53 lines.
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "l\r\n";
  r = convertXy(lines);
  const size_t pageBreak = r.dump.find("SOFT_NEW_PAGE");
  // Must stop the test here, since the next line cuts the dump at this position.
  ASSERT_NE(pageBreak, std::string::npos);
  EXPECT_EQ(occurrences(r.dump.substr(0, pageBreak), "HNL\n"), 53u);
  // A foot of three lines (its closing run of line ends counted once) takes one line from the page.
  r = convertXy(xyCommand("RFAone\r\ntwo\r\nthree\r\n\r\n\r\n") + lines);
  const size_t head = r.dump.find("END_OF_HEADER_FOOTER 6 06\n");
  ASSERT_NE(head, std::string::npos) << r.dump;
  // The foot is written before the body text, so the line ends ahead of its closing code are its
  // own: one each after "one" and "two", and one for the whole run after "three".
  EXPECT_EQ(occurrences(r.dump.substr(0, head), "HNL\n"), 3u);
  // Counts from the end of the foot to the first page break, which leaves the foot's own three
  // line ends out: 53 - 1 = 52.
  EXPECT_EQ(occurrences(r.dump.substr(head, r.dump.find("SOFT_NEW_PAGE") - head), "HNL\n"), 52u);
}

TEST(peer, XyWriteSamplesShowTheWordsOfWps2text) {
  // The peer is an optional system tool, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists("/usr/bin/wps2text")) GTEST_SKIP() << "wps2text not installed (Debian package libwps-tools)";
  const test_support::ConverterUnderTest XY = {"vxr_v_xy.vxp", profile::CC54, &convertXyWrite, {"/B", "/V0"}};
  for (const test::XySample& s : test::xySamples()) {
    conv::test::TempDir dir;
    conv::test::writeAll(dir.file(s.name), s.document);
    const test_support::PeerCheck c = test_support::check_against_peer(XY, dir.file(s.name), {"/usr/bin/wps2text"});
    // Both programs must succeed first; comparing words after a failed run would only blame the
    // text.
    ASSERT_EQ(c.ours.converter, 0) << s.name;
    ASSERT_EQ(c.peer_status, 0) << s.name;
    // Words are compared in order with a margin of five percent, as two readers need not show
    // every word alike.
    EXPECT_GE(c.in_order.coverage(), 0.95) << s.name << "\n" << c.in_order.first_difference;
  }
}

// The runs of text under one attribute, in order: ours between its start
// and end codes, wps2html's in the spans whose class carries the style.
std::vector<std::string> ourSpans(const std::string& dump, const std::string& on, const std::string& off) {
  std::vector<std::string> spans;
  bool in = false;
  for (size_t at = 0; at < dump.size();) {
    // A last line without a line end gives npos; the substr then takes the rest of the dump, and
    // the position moves to its end so that the loop stops.
    const size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at);
    at = end == std::string::npos ? dump.size() : end + 1;
    // The comma makes both actions part of the if. Each start code opens a new span, even one that
    // stays empty, and pieces split by other codes are joined: BOLD_ON, "a", HNL, "b", BOLD_OFF
    // gives the single span ab.
    if (line == on) in = true, spans.emplace_back();
    else if (line == off) in = false;
    else if (in && line.size() >= 2 && line.front() == '"') spans.back() += line.substr(1, line.size() - 2);
  }
  return spans;
}

std::vector<std::string> peerSpans(const std::string& html, const std::string& style) {
  // The HTML names a class on each span and puts the look into a style rule, so the classes with
  // the wanted style are gathered first and the spans picked by class afterwards.
  std::set<std::string> classes;
  const std::regex rule("\\.(span[0-9]+) \\{([^}]*)\\}");
  for (std::sregex_iterator i(html.begin(), html.end(), rule), e; i != e; ++i)
    if ((*i)[2].str().find(style) != std::string::npos) classes.insert((*i)[1].str());
  std::vector<std::string> spans;
  // The text part excludes "<", so only spans without inner tags match.
  const std::regex span("<span class=\"(span[0-9]+)\">([^<]*)</span>");
  for (std::sregex_iterator i(html.begin(), html.end(), span), e; i != e; ++i)
    if (classes.count((*i)[1].str()) != 0) spans.push_back((*i)[2].str());
  return spans;
}

TEST(peer, XyWriteBoldAndUnderlineSpansAgreeWithWps2html) {
  if (!std::filesystem::exists("/usr/bin/wps2html")) GTEST_SKIP() << "wps2html not installed (Debian package libwps-tools)";
  // Counts our bold spans over the samples; without it two empty lists would agree in every sample
  // and the test would prove nothing.
  size_t spans = 0;
  for (const test::XySample& s : test::xySamples()) {
    // libwps does not apply saved styles, so a style's bold is ours alone.
    if (s.name == "STYLES.XY") continue;
    conv::test::TempDir dir;
    conv::test::writeAll(dir.file(s.name), s.document);
    test_support::Spawn run;
    run.argv = {"/usr/bin/wps2html", dir.file(s.name)};
    run.err = test_support::Stream::DISCARD;
    // A peer that hangs is limited to 30 seconds rather than holding up the whole run.
    run.time_limit_s = 30;
    const test_support::SpawnRun peer = test_support::spawn_program(run);
    ASSERT_EQ(peer.status, 0) << s.name;
    const Conversion ours = convertXy(s.document);
    const auto bold = ourSpans(ours.dump, "BOLD_ON", "BOLD_OFF");
    spans += bold.size();
    // The lists must be equal in number, order and text, so a span split in two or a missing end
    // code shows up as well.
    EXPECT_EQ(bold, peerSpans(peer.out, "font-weight: bold")) << s.name;
    EXPECT_EQ(ourSpans(ours.dump, "UNDERLINE_ON", "UNDERLINE_OFF"), peerSpans(peer.out, "text-decoration: underline"))
        << s.name;
  }
  EXPECT_GT(spans, 0u);
}

// The document's text as a reader sees it: commands (nested ones too)
// dropped, PN as the first page's number, line ends and tabs as blanks, up
// to the 1Ah.
std::string sourceText(const std::string& doc) {
  std::string text;
  int depth = 0;
  for (size_t i = 0; i < doc.size(); ++i) {
    const char ch = doc[i];
    // Plain char may be signed, and then AEh and AFh would compare as negative numbers and never
    // match.
    const auto b = static_cast<uint8_t>(ch);
    // Tested before the depth goes up, so only a PN outside other commands puts a number into the
    // text. At the end of the document the comparison sees an empty string and simply fails.
    if (b == 0xAE && depth == 0 && doc.compare(i + 1, 2, "PN") == 0) text += '1';
    // The depth lets a nested command close without ending the outer one. An AFh with nothing open
    // is ordinary text, and a 1Ah ends the document only outside commands.
    if (b == 0xAE) ++depth;
    else if (b == 0xAF && depth > 0) --depth;
    else if (depth == 0 && b == 0x1A) break;
    else if (depth == 0) text += b == '\r' || b == '\n' || b == '\t' ? ' ' : ch;
  }
  return text;
}

TEST(XyWrite, BothPassesShowTheSourceTextWordForWord) {
  // Styles, modes, alignment, margins, tabs, indents, index marks and the
  // reader's own wraps and page breaks must neither lose nor add a character.
  std::string paragraph;
  // About 4,670 characters; between the BODY margins of 10 and 60 that is over ninety lines,
  // enough to pass the 53-line page and bring in the reader's page breaks along with its wraps.
  for (int i = 0; i < 90; ++i) paragraph += "Words of a paragraph number " + std::to_string(i) + " run past the margin. ";
  std::vector<test::XySample> docs = test::xySamples();
  docs.push_back({"STYLES.XY",
                  xyDocument({xyCommand("SSHEAD," + xyCommand("LM5") + xyCommand("MDBO") + xyCommand("FC")) +
                                  xyCommand("SSBODY," + xyCommand("LM10") + xyCommand("RM60") + xyCommand("IP+3,0") +
                                            xyCommand("JU") + xyCommand("TS20,R50")),
                              xyCommand("USHEAD") + "A heading", xyCommand("USBODY") + paragraph,
                              "left\tmiddle\tright", xyCommand("NS") + "Second" + xyCommand("X1") + " heading",
                              xyCommand("PS") + "see pear" + xyCommand("X2") + " and the end."})});
  const test_support::ConverterUnderTest XY = {"vxr_v_xy.vxp", profile::CC54, &convertXyWrite, {"/B", "/V0"}};
  for (const test::XySample& s : docs) {
    conv::test::TempDir dir;
    conv::test::writeAll(dir.file(s.name), s.document);
    const test_support::ViewerText t = test_support::viewer_text(XY, dir.file(s.name));
    // The converter and the output pass are checked separately, so a failure tells which of the
    // two broke before the text is compared.
    ASSERT_EQ(t.converter, 0) << s.name;
    ASSERT_EQ(t.output_pass, 0) << s.name;
    // Runs of blanks are folded on both sides, because a soft wrap, a tab or a CR LF pair changes
    // the white space but must not change the words.
    EXPECT_EQ(test_support::fold_spaces(t.text), test_support::fold_spaces(sourceText(s.document))) << s.name;
  }
}

TEST(XyWrite, CutAnywhereEndsWithItsOwnCode) {
  const std::string doc = test::xySamples().front().document;
  test_support::PrefixHarness h;
  // This runs the built converter program rather than the function in the test's own process, so a
  // crash on a cut document ends that process and not the test.
  h.program = VXR_BIN_DIR "/vxr_v_xy.vxp";
  h.options = {"/B", "/V0"};
  h.step = 3;
  // Exit codes 0 and 12 are the accepted endings; the harness returns a description of the other
  // outcomes, and an empty string means there were none.
  EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, doc, ".XY"), {0, 12}), "");
}

}  // namespace
}  // namespace vxr::conv::doswp
