// The PostScript kind (/V2): the prolog, strings and their escapes, the line
// positions, the markers of the attribute codes, the font lookup and the
// character map; and, with Ghostscript, that the program runs and prints the
// document's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/output/postscript.h"
#include "convert/output/tests/ghostscript.h"
#include "convert/output/tests/pass_support.h"
#include "tests/support/peer_compare.h"

namespace vxr::conv::test {
namespace {

// Passed whole in place of runPass's default options, so /B has to be repeated here; /V2 takes the
// place of /V1.
const std::vector<std::string> PS = {"/B", "/V2"};

// Joins the pass's own PS_PROLOG table with CR LF line ends. Since the expected text comes from
// the same table as the output, a wrong prolog line would not show in a comparison with it; the
// literal excerpts in the first test are there for that.
std::string prologue() {
  std::string s;
  for (const std::string_view line : PS_PROLOG) s += std::string(line) + "\r\n";
  return s;
}

// The body of the first page: what follows the prolog and the two new
// lines around the empty header, up to the first line end.
std::string firstPsLine(const PassRun& run) {
  const std::string head = prologue() + " _nl\r\n _nl\r\n";
  if (!run.out.starts_with(head)) return "(no prolog)";
  // The search for the line end starts behind the head, because the prolog has many line ends of
  // its own. With no line end left, the count is so large that substr returns the rest.
  return run.out.substr(head.size(), run.out.find("\r\n", head.size()) - head.size());
}

TEST(PostScriptKind, PrologAndAnEmptyDocument) {
  EXPECT_EQ(PS_PROLOG.front(), "%!");
  // The last prolog line leaves UcsCourier at 240 as the current font. Text before a font change
  // therefore needs no font operator, and the superscript and symbol cases below return to exactly
  // this setting.
  EXPECT_EQ(PS_PROLOG.back(), "/UcsCourier _ff 240 _sf");
  for (const std::string_view line : PS_PROLOG) EXPECT_FALSE(line.empty());
  const std::string text = prologue();
  // Each excerpt includes the line ends on both sides, so it matches whole lines only, with the
  // double blank after /Sx and the trailing blank after the first def counted.
  for (const char* quoted : {"\r\n/Sx  0 def\r\n", "\r\n/_ff { findfont } def \r\n", "\r\n/_up { 0 +65 _r } def\r\n",
                             "\r\n8#364 /Ntilde\r\n8#367 /Ntilde\r\n] def\r\n/Courier /UcsCourier ucs ReEncode\r\n"})
    EXPECT_NE(text.find(quoted), std::string::npos) << quoted;

  TempDir dir;
  const PassRun run = runPass(dir, "", PS);
  EXPECT_EQ(run.code, 0);
  // One page: its 54 text lines and the lines around header and footer
  // move down with _nl; the page ends with _ep and no form feed.
  EXPECT_EQ(run.out, text + times(2 + 54 + 2, " _nl\r\n") + "_ep\r\n");
}

// Compares the complete first body line, blanks included. Operators such as _s and markers such as
// _U bring their own blanks, which is why two blanks stand where they meet, as in "(a) _s  _U
// (b)".
TEST(PostScriptKind, StringsPositionsAndMarkers) {
  struct Case {
    const char* name;
    const char* text;
    std::string line;
  };
  // Start columns 10 and 37, which the PCL test expects for the same margin and centring codes,
  // give 10 * 144 = 1440 and 37 * 144 = 5328, while text at column 0 starts at 360. Raised and
  // lowered text is set at 160, two thirds of 240, and ends with the opposite move, so the
  // baseline is restored. An underline still open at the line end is closed before _nl.
  const Case cases[] = {
      {"parentheses", "\"a(b)c\"\nHNL", " /xpos 360 def xpos ypos _m (a\\(b\\)c) _s _nl"},
      {"specials", "\"<[{/%}]>\\\\\"\nHNL", " /xpos 360 def xpos ypos _m (\\<\\[\\{\\/\\%\\}\\]\\>\\\\) _s _nl"},
      {"left margin", "MARGINS 0 75 10 70\n\"x\"\nHNL", " /xpos 1440 def xpos ypos _m (x) _s _nl"},
      {"centred", "CENTER 0 0 0\n\"abc\"\nEND_CENTER\nHNL", " /xpos 5328 def xpos ypos _m (abc) _s _nl"},
      {"underline", "\"a\"\nUNDERLINE_ON\n\"b\"\nUNDERLINE_OFF\n\"c\"\nHNL",
       " /xpos 360 def xpos ypos _m (a) _s  _U (b) _s _u (c) _s _nl"},
      {"underline to the line end", "UNDERLINE_ON\n\"b\"\nHNL", " /xpos 360 def xpos ypos _m  _U (b) _s _u  _nl"},
      {"style 1 underlines twice", "UNDERLINE_MODE 0 1\nUNDERLINE_ON\n\"b\"\nUNDERLINE_OFF\nHNL",
       " /xpos 360 def xpos ypos _m  _DU (b) _s _du  _nl"},
      {"double", "DOUBLE_UNDERLINE_ON\n\"d\"\nDOUBLE_UNDERLINE_OFF\nHNL",
       " /xpos 360 def xpos ypos _m  _DU (d) _s _du  _nl"},
      {"superscript", "\"x\"\nSUPERSCRIPT_ON\n\"2\"\nSUPERSCRIPT_OFF\nHNL",
       " /xpos 360 def xpos ypos _m (x) _s  _up () _s  /UcsCourier _ff 160 _sf (2) _s _dn  /UcsCourier _ff 240 _sf  _nl"},
      {"subscript", "SUBSCRIPT_ON\n\"i\"\nSUBSCRIPT_OFF\nHNL",
       " /xpos 360 def xpos ypos _m  _dn () _s  /UcsCourier _ff 160 _sf (i) _s _up  /UcsCourier _ff 240 _sf  _nl"},
      {"accent and octal", "EXTENDED_CHAR 82 DB\n\"x\"\nHNL", " /xpos 360 def xpos ypos _m (\\302 x) _s _nl"},
      {"symbol character", "EXTENDED_CHAR E0\nHNL",
       " /xpos 360 def xpos ypos _m  /Symbol _ff 240 _sf (a) _s  /UcsCourier _ff 240 _sf  _nl"},
  };
  for (const Case& c : cases) {
    // A new directory for each case: the pass uses fixed file names, and an output file left by an
    // earlier case could be read as this one's.
    TempDir dir;
    const PassRun run = runPass(dir, c.text, PS);
    EXPECT_EQ(run.code, 0) << c.name;
    EXPECT_EQ(firstPsLine(run), c.line) << c.name;
  }
}

TEST(PostScriptKind, TheSamePositionIsNotSentAgainUntilAPageEnds) {
  TempDir dir;
  const PassRun run = runPass(dir, "\"a\"\nHNL\n\"b\"\nHNL\nHNP\n\"c\"\nHNL", PS);
  EXPECT_EQ(run.code, 0);
  const std::string& out = run.out;
  // The excerpt runs across both lines, so a position sent again before (b) would break the match.
  EXPECT_NE(out.find(" /xpos 360 def xpos ypos _m (a) _s _nl\r\n(b) _s _nl\r\n"), std::string::npos);
  // The new page starts at the same 360, yet the position must come again after _ep and the two
  // header lines.
  EXPECT_NE(out.find("_ep\r\n _nl\r\n _nl\r\n /xpos 360 def xpos ypos _m (c) _s _nl\r\n"), std::string::npos);
}

// Checks the two steps of the lookup apart. The normaliser keeps the case, as "palatino-italic"
// shows, so it is findPsFont that bridges the difference to Palatino-Italic.
TEST(PostScriptKind, FontNamesNormaliseToTheTable) {
  struct Case {
    const char* given;
    const char* normalised;
    const char* font;  // nullptr: none
  };
  const Case cases[] = {
      {"Times New Roman", "TimesNew-", "Times-Roman"},
      {"ITC Avant Garde Gothic Book", "AvantGarde-Book", "AvantGarde-Book"},
      {"Helv", "Helv", "Helvetica"},
      {"Tms Rmn", "Tms-Rmn", "Times-Roman"},
      {"Swiss 721", "Swiss-721", "Helvetica"},
      {"Courier New", "Courier-New", "Courier"},
      {"New Century Schoolbook", "NewCenturySchlbk", "NewCenturySchlbk-Roman"},
      {"Zapf Chancery", "ZapfChancery", "ZapfChancery-MediumItalic"},
      {"Helvetica Narrow Bold", "Helvetica-Bold", "Helvetica-Bold"},
      {"palatino italic", "palatino-italic", "Palatino-Italic"},
      {"Arial", "Arial", nullptr},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    const std::string normalised = normalisePsFontName(c.given);
    EXPECT_EQ(normalised, c.normalised) << c.given;
    const int row = findPsFont(normalised);
    // The row becomes an index only when it is not negative; -1 cast to size_t would read far
    // outside the table.
    if (c.font == nullptr) EXPECT_EQ(row, -1) << c.given;
    else EXPECT_STREQ(row >= 0 ? PS_FONTS[static_cast<size_t>(row)].name : "(none)", c.font) << c.given;
  }
}

TEST(PostScriptKind, FirstUseOfAFontReEncodesIt) {
  TempDir dir;
  const PassRun run = runPass(dir,
                              "FONT_CHANGE 0 0 10 0 240 \"Times New Roman\"\n\"a\"\nHNL\n"
                              "FONT_CHANGE 0 0 10 0 200 \"Helv\"\n\"b\"\nHNL\n"
                              "FONT_CHANGE 0 0 10 0 240 \"Times Roman\"\n\"c\"\nHNL\n"
                              "FONT_CHANGE 0 0 10 0 240 \"Unknown\"\n\"d\"\nHNL",
                              PS);
  EXPECT_EQ(run.code, 0);
  const std::string& out = run.out;
  // The first use defines the Ucs name with ReEncode and then selects it. The 240 or 200 of the
  // FONT_CHANGE code is the size given to _sf.
  EXPECT_NE(out.find(" /Times-Roman /UcsTimes-Roman ucs ReEncode  /UcsTimes-Roman _ff 240 _sf (a)"), std::string::npos);
  EXPECT_NE(out.find(" /Helvetica /UcsHelvetica ucs ReEncode  /UcsHelvetica _ff 200 _sf (b)"), std::string::npos);
  // "Times Roman" is another spelling than "Times New Roman" but finds the same font, so what has
  // been re-encoded is remembered by the font found, not by the name in the document. A second
  // ReEncode would stand between the line end and the selection and break the match.
  EXPECT_NE(out.find("(b) _s _nl\r\n /UcsTimes-Roman _ff 240 _sf (c)"), std::string::npos);
  // A name the table cannot match changes nothing.
  EXPECT_NE(out.find("(c) _s _nl\r\n(d)"), std::string::npos);
}

// Bold and italic take the variant of the font's own family (the decided
// mend of "bold is always Courier-Bold"); a family without variants keeps
// its font.
TEST(PostScriptKind, BoldAndItalicKeepTheFamily) {
  struct Case {
    const char* font;
    const char* plain;
    const char* bold;
    const char* italic;
    const char* both;
  };
  const Case cases[] = {
      {"", "UcsCourier", "UcsCourier-Bold", "UcsCourier-Oblique", "UcsCourier-BoldOblique"},
      {"Times New Roman", "UcsTimes-Roman", "UcsTimes-Bold", "UcsTimes-Italic", "UcsTimes-BoldItalic"},
      {"Helvetica", "UcsHelvetica", "UcsHelvetica-Bold", "UcsHelvetica-Oblique", "UcsHelvetica-BoldOblique"},
      {"Bookman", "UcsBookman-Light", "UcsBookman-Demi", "UcsBookman-LightItalic", "UcsBookman-DemiItalic"},
      {"Zapf Chancery", "UcsZapfChancery-MediumItalic", "UcsZapfChancery-MediumItalic", "UcsZapfChancery-MediumItalic",
       "UcsZapfChancery-MediumItalic"},
  };
  for (const Case& c : cases) {
    // An empty name means no FONT_CHANGE at all, which tests the variants of the prolog's
    // UcsCourier.
    std::string text = *c.font ? "FONT_CHANGE 0 0 10 0 240 \"" + std::string(c.font) + "\"\n" : "";
    // Walks through bold, both, italic and plain in one line. Bold ends while italic is still on,
    // so the font must be worked out from the attributes left, not simply set back to plain.
    text += "BOLD_ON\n\"b\"\nITALIC_ON\n\"bi\"\nBOLD_OFF\n\"i\"\nITALIC_OFF\n\"r\"\nHNL";
    TempDir dir;
    const PassRun run = runPass(dir, text, PS);
    EXPECT_EQ(run.code, 0);
    for (const auto& [name, shown] :
         {std::pair{c.bold, "(b)"}, {c.both, "(bi)"}, {c.italic, "(i)"}, {c.plain, "(r)"}}) {
      // The selection must stand directly before its string. That holds for Zapf Chancery too,
      // where the four names are equal: a change of attribute sends the selection again even when
      // the font stays the same.
      const std::string op = std::string(" /") + name + " _ff 240 _sf " + shown;
      EXPECT_NE(run.out.find(op), std::string::npos) << c.font << ": " << op;
    }
  }
}

TEST(PostScriptKind, HeaderPageNumbersNotesAndCodesInText) {
  TempDir dir;
  const PassRun run = runPass(dir,
                              "HEADER 0 1 0 75 1 2\n\"Page \"\nPAGE_NUMBER\nHNL\nEND_OF_HEADER_FOOTER 1 0 0\n"
                              "\"one\"\nFOOTNOTE\n\"note\"\nHNL\nEND_OF_NOTE\nHNL\nHNP\n\"two\"\nLANGUAGE 1033\nHNL",
                              {"/B", "/V2", "/PC"});
  EXPECT_EQ(run.code, 0);
  const std::string& out = run.out;
  // Searches for a char on purpose: as a C string, "\0" would be empty and be found at offset 0.
  // ESC starts the escapes of the PCL kind and has no place in PostScript.
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  // Header lines are placed by themselves, so the body's position stays.
  EXPECT_NE(out.find(" 360 ypos _m (Page 1) _s _nl\r\n"), std::string::npos);
  EXPECT_NE(out.find(" 360 ypos _m (Page 2) _s _nl\r\n"), std::string::npos);
  // The note number joins the string of the word before it, and its parentheses are escaped like
  // those of document text. The note itself opens with the same number and is placed at 360 like a
  // header line.
  EXPECT_NE(out.find("(one\\(1\\)) _s _nl"), std::string::npos);
  EXPECT_NE(out.find(" 360 ypos _m (\\(1\\)note) _s _nl"), std::string::npos);
  // With /PC given, the LANGUAGE code is expected as the visible text <LNG>, its angle brackets
  // escaped.
  EXPECT_NE(out.find(" (\\<LNG\\> ) _s "), std::string::npos);
}

// A document that uses the additions of the kind, for Ghostscript.
const std::string EVERYTHING =
    "HEADER 0 1 0 75 1 2\nBOLD_ON\n\"Head (\"\nPAGE_NUMBER\n\")\"\nBOLD_OFF\nHNL\nEND_OF_HEADER_FOOTER 1 0 0\n"
    "FOOTER 0 1 0 75 1 2\nCENTER 0 0 0\n\"foot\"\nEND_CENTER\nHNL\nEND_OF_HEADER_FOOTER 1 0 0\n"
    "MARGINS 0 75 10 70\nFONT_CHANGE 0 0 10 0 240 \"Times New Roman\"\n\"Plain a(b)c \"\nBOLD_ON\n\"bold\"\n"
    "BOLD_OFF\n\" \"\nITALIC_ON\n\"italic\"\nITALIC_OFF\n\" \"\nUNDERLINE_ON\n\"under\"\nUNDERLINE_OFF\n\" \"\n"
    "DOUBLE_UNDERLINE_ON\n\"double\"\nDOUBLE_UNDERLINE_OFF\n\" E=mc\"\nSUPERSCRIPT_ON\n\"2\"\nSUPERSCRIPT_OFF\n"
    "HNL\n"
    "\"caf\"\nEXTENDED_CHAR 82\n\" na\"\nEXTENDED_CHAR 8B\n\"ve \"\nEXTENDED_CHAR E0 E1 E3\n\" 100\"\nEXTENDED_CHAR F8\n"
    "\" back\\\\slash\"\nFOOTNOTE\n\"A note.\"\nHNL\nEND_OF_NOTE\nHNL\n"
    "FONT_CHANGE 0 0 10 0 240 \"Helvetica\"\n\"Helvetica \"\nBOLD_ON\n\"bold\"\nBOLD_OFF\nHNL\n"
    "CENTER 0 0 0\n\"centred\"\nEND_CENTER\nHNL\n" +
    times(60, "\"line of text\"\nHNL\n") + "\"last\"\nHNL";

TEST(PostScriptKind, GhostscriptRunsItAndPrintsTheText) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed (Debian package ghostscript)";
  if (!havePdfToText()) GTEST_SKIP() << "pdftotext not installed (Debian package poppler-utils)";
  TempDir dir;
  const PassRun ps = runPass(dir, EVERYTHING, PS);
  ASSERT_EQ(ps.code, 0);
  // The nullpage device produces no pages, so this run only shows that the program executes. The
  // output is searched for "Error" as well as the exit status being checked.
  const GsRun null = runGhostscript(dir, ps.out, "nullpage");
  EXPECT_EQ(null.status, 0) << null.out << null.err;
  EXPECT_EQ(null.out.find("Error"), std::string::npos) << null.out;

  const GsRun text = printedText(dir, ps.out);
  ASSERT_EQ(text.status, 0) << text.err;
  // Runs in the same directory and overwrites the pass's files; the PostScript is already held in
  // ps.out.
  const PassRun ascii = runPass(dir, EVERYTHING, {"/B", "/V1"});
  ASSERT_EQ(ascii.code, 0);
  // The printed text is the smart ASCII text, character for character in
  // order (Ghostscript's Unicode folded to code page 437).
  const test_support::InOrder order = test_support::compare_in_order(withoutBoxDrawing(ascii.out), text.out);
  EXPECT_EQ(order.first_difference, "") << text.out;
  EXPECT_EQ(order.coverage(), 1.0);
  // Plain equality after folding, so text missing or added on either side fails here.
  EXPECT_EQ(test_support::fold_spaces(test_support::fold_peer_utf8(text.out)),
            test_support::fold_spaces(ascii.out));
}

}  // namespace
}  // namespace vxr::conv::test
