// The RTF reader on small hand-written documents, one rule each: the
// signature, control words and their parameters, groups, destinations, the
// characters and their code pages, the line and page model; every cut of a
// document ends with the reader's own code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/microsoft/rtf_reader.h"
#include "convert/microsoft/rtf_words.h"
#include "convert/microsoft/tests/converter_run.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/shell.h"

namespace vxr::conv::ms::test {
namespace {

// Runs the RTF converter on a document held in a string, under the name t.rtf and with the same
// two options as the other runs here. What comes back holds the exit code, the raw output, its
// dump as text and whether that output is well formed.
Conversion convertRtfText(const std::string& document) {
  return convertWith({"vxr_vmsr", withConverterVersion(profile::CC58, "1"), &convertRtf, "t.rtf"}, document,
                     {"/B", "/V0"});
}

// The dump after the initial codes (the default tab stops end them).
std::string body(const Conversion& c) {
  // The first TAB_STOPS is the cut, so later tab tables stay in the body and a test has to expect
  // or strip them. With no such line the whole dump comes back, and the failed comparison then
  // shows what was written instead.
  const size_t tabs = c.dump.find("TAB_STOPS");
  if (tabs == std::string::npos) return c.dump;
  // The rest of that line goes too: from a dump of TAB_STOPS, some numbers, a line end and "x",
  // only "x" and its line end are left.
  return c.dump.substr(c.dump.find('\n', tabs) + 1);
}

// A document must open with the brace and the rtf word with nothing between them, or the converter
// ends with code 9. The rtf word is taken in any case, but \mac only in small letters: \mac gives
// header 50, while \MAC leaves the 19 of a document that names no character set.
TEST(Rtf, Signature) {
  // The header is the start of the dump, not all of it, and is looked at only where the code is 0.
  struct Case {
    const char* document;
    int code;
    const char* header;
  };
  const Case cases[] = {
      {"{\\rtf1 x}", 0, "DOCUMENT_HEADER 19\n"},
      {"{\\RtF1 x}", 0, "DOCUMENT_HEADER 19\n"},
      {"{\\rtf1\\mac x}", 0, "DOCUMENT_HEADER 50\n"},
      {"{\\rtf1\\MAC x}", 0, "DOCUMENT_HEADER 19\n"},
      {"{ \\rtf1 x}", 9, ""},
      {"\\rtf1 x}", 9, ""},
      {"{\\rt", 9, ""},
      {"", 9, ""},
  };
  for (const Case& c : cases) {
    const Conversion r = convertRtfText(c.document);
    EXPECT_EQ(r.code, c.code) << c.document;
    // A refused document must leave no output at all, not even the header code. The else belongs
    // to the test of the code, because gtest's macros are built to stand in an unbraced if.
    if (c.code == 0) EXPECT_TRUE(r.dump.starts_with(c.header)) << r.dump;
    else EXPECT_TRUE(r.raw.empty()) << c.document;
  }
}

// One rule of the reader: the text goes into a small document, and the body must match the dump
// after the initial codes in full, so an extra or a missing code fails as well. The first field
// only names the case in a failure.
struct Case {
  const char* what;
  const char* text;  // inside {\rtf1 ...}
  const char* body;
};

// Takes the array by reference so that its length is deduced. Each case is a conversion of its
// own, so no attribute, font or table carries over from the case before.
template <size_t N>
void expectBodies(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // The blank ends the rtf word and is no text. These seven bytes also mean that the first three
    // of a case still fall within the first ten of the document, where line ends are dropped: a
    // case about line ends must put four or more characters before them.
    const Conversion r = convertRtfText(std::string("{\\rtf1 ") + c.text + "}");
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    // Only the first FONT_CHANGE line is taken out below; a second one stays and fails the
    // comparison.
    std::string b = body(r);
    // The font change the first text brings is not what these look at.
    if (const size_t f = b.find("FONT_CHANGE"); f != std::string::npos) b.erase(f, b.find('\n', f) + 1 - f);
    EXPECT_EQ(b, c.body) << c.what;
  }
}

TEST(Rtf, WordsAndTheirParameters) {
  // Vertical distances become lines of 240 twips. \paperh14400 gives 60 lines, and six lines of
  // margin at both ends leave 48 for text; \margt720 then cuts the top margin to 3 lines and
  // leaves 51, or 14400 - 720 - 1440 = 12240 twips. Parts of a line are dropped for the head
  // distance: 360 twips count as 1 line, 480 as 2.
  const Case cases[] = {
      {"unknown word with digits and a blank", "a\\foo123 b", "\"ab\"\n"},
      {"unknown word before a brace", "{a\\foo}b", "\"ab\"\n"},
      {"a word's delimiter is only a blank", "\\b,x\\b0;y", "BOLD_ON\n\",x\"\nBOLD_OFF\n\";y\"\n"},
      {"bold with -1 is on", "\\b-1 x", "BOLD_ON\n\"x\"\nBOLD_OFF\n"},
      {"bold before a brace", "{\\b}x", "\"x\"\n"},
      {"line ends are no text", "a\r\nb\\par\r\nc", "\"ab\"\nHNL\n\"c\"\n"},
      // (Past the first ten bytes, which are read without their line ends.)
      {"backslash and a line end end the paragraph", "abcd\\\ne", "\"abcd\"\nHNL\n\"e\"\n"},
      {"a literal tab is a tab", "a\tb", "\"a\"\nTAB\n\"b\"\n"},
      {"escaped braces and backslash", "\\{\\}\\\\", "\"{}\\\\\"\n"},
      {"hex character under ANSI", "\\'e9", "CODE_PAGE_CHAR 819 E9\nEXTENDED_CHAR 82\n"},
      {"quotes and dashes", "\\lquote\\emdash x", "CODE_PAGE_CHAR 819 91\n\"'\"\nCODE_PAGE_CHAR 819 97\n\"-x\"\n"},
      {"hard space and hyphens", "a\\~b\\-c\\_d", "\"a\"\nHARD_SPACE\n\"b\"\nSOFT_HYPHEN\n\"c\"\nHARD_HYPHEN\n\"d\"\n"},
      {"colon", "a\\: b", "\"a:b\"\n"},
      {"character set pc", "\\pc \\'82", "EXTENDED_CHAR 82\n"},
      {"an unknown starred destination is passed through",
       "{\\*\\generator Msftedit 5.41;}x", "RTF_DATA \"{\\\\generatorMsftedit 5.41;}\"\n\"x\"\n"},
      {"a word longer than the buffer is dropped", "a\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij b",
       "\"ab\"\n"},
      {"template", "\\template c:\\\\x\\\\y.dot z", "\"z\"\n"},
      {"underline and italic end in order", "{\\ul\\i x}y", "UNDERLINE_ON\nITALIC_ON\n\"x\"\nUNDERLINE_OFF\nITALIC_OFF\n\"y\"\n"},
      {"words-only underline switches the mode, and back", "{\\ulw x}{\\ul y}",
       "UNDERLINE_MODE 02 00\nUNDERLINE_ON\n\"x\"\nUNDERLINE_MODE 00 02\n\"y\"\nUNDERLINE_OFF\n"},
      {"page number and page", "\\chpgn\\page x", "PAGE_NUMBER\nHNP\n\"x\"\n"},
      {"a field's page number", "{\\field{\\*\\fldinst { PAGE }}{\\fldrslt 3}}", "PAGE_NUMBER\n"},
      {"another field keeps its result", "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}", "\"link\"\n"},
      {"a style sheet is definitions; info and objects show nothing",
       "{\\stylesheet{\\s1 Head;}}{\\info{\\title T}}{\\object{\\objdata 0102}}x",
       "STYLE_DEFINITION Head 1 ({STYLE_OFF_PART})\n\"x\"\n"},
      {"binary data is passed over", "{\\bin3 {}\\}x", "\"x\"\n"},
      {"page length and margins", "\\paperh14400\\margt720 x",
       "PAGE_SIZE 66 54 60 48 14400 11520\nTOP_MARGIN 6 3 720\nPAGE_SIZE 60 48 60 51 14400 12240\n\"x\"\n"},
      {"space before and after", "\\sb480 a\\sa240\\par b",
       "SPACE_BEFORE 480 2\nHNL 1\nHNL 1\n\"a\"\nHNL\nHNL 1\n\"b\"\n"},
      {"head and foot distances", "\\headery360\\footery480 x",
       "HEADER_MARGIN 1\nHEADER_POSITION 1 360\nFOOTER_MARGIN 2\nFOOTER_POSITION 2 480\n\"x\"\n"},
      {"sections and columns", "a\\sect b\\sbknone\\sect c\\column d", "\"a\"\nHNP\n\"bc\"\nHNP\n\"d\"\n"},
      {"page number start", "\\pgnstart5\\pgnstart5 x", "PAGE_NUMBER_START 00 01 00 05\n\"x\"\n"},
      {"colours", "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue10;}{\\cf1 r}{\\cf2 b}\\cf9 x",
       // Changes are written at the next text: red, then blue, then the restore.
       "COLOR 12 255 0 0\n\"r\"\nCOLOR 0 0 0 10\n\"b\"\nCOLOR_END\n\"x\"\n"},
      {"keep and language", "\\keep\\lang1033\\lang1033 x", "KEEP_TOGETHER 2\nLANGUAGE 1033\n\"x\"\n"},
  };
  expectBodies(cases);
}

// What \sectd resets is written again only where it differs from what is in force, and at the next
// text: the page number style goes from 4 back to 0, line numbering to zeros, the head distance to
// 3 lines.
TEST(Rtf, SectionsPagesAndLineNumbers) {
  // Columns are 144 twips wide. A page of 10080 has 70, and its right margin moves to 10080 - 1800
  // = 8280 twips, 57.5 columns, written as 57; the left one at 12.5 is written as 13. Two
  // newspaper columns share 8640 twips less a gap of 720, 3960 each: 1800 to 5760 and 6480 to
  // 10440. Line spacing counts in units of 120 twips, so 360 is 3 and single spacing 2.
  const Case cases[] = {
      {"page width", "\\paperw10080 x", "PAGE_WIDTH 70 10080\nMARGINS 13 72 13 57 1800 8280\n\"x\"\n"},
      {"landscape, gutter, vertical centring", "\\landscape\\gutter720\\vertalc x",
       "ORIENTATION 1\nPAGE_OFFSET 5\nCENTER_PAGE\n\"x\"\n"},
      {"page number style, its start and sectd",
       "\\pgnlcrm\\pgnstart3 x\\sectd y", "PAGE_NUMBER_STYLE 0 4\nPAGE_NUMBER_START 00 01 80 03\n\"x\"\n"
       "PAGE_NUMBER_STYLE 4 0\n\"y\"\n"},
      {"line numbering at the section flush, off at sectd", "\\linemod5\\linex360\\lineppage x\\sectd y",
       "LINE_NUMBERING 00 00 C5 02\n\"x\"\nLINE_NUMBERING 00 00 00 00\n\"y\"\n"},
      {"newspaper columns, a column break, a section back to one column",
       "\\cols2 a\\column b\\sect\\sectd c",
       "COLUMN_DEFINITION 05 2 13 40 0 45 72 0 1800 5760 0 6480 10440 0\nCOLUMNS_ON\n\"a\"\nHCB\n\"b\"\nHNP\n"
       "COLUMNS_OFF\n\"c\"\n"},
      {"line spacing, back to single at pard", "\\sl360 a\\par\\pard b",
       "LINE_SPACING 2 3 360\n\"a\"\nHNL\nLINE_SPACING 3 2 240\n\"b\"\n"},
      {"a spacing below the size is single", "\\sl12 a", "\"a\"\n"},
      {"head distance back to 3 lines at sectd", "\\headery360\\sectd x",
       "HEADER_MARGIN 1\nHEADER_POSITION 1 360\nHEADER_MARGIN 3\n\"x\"\n"},
      {"the date", "\\chdate x",
       "DATE_TIME 32 2F 31 2F 35 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n\"x\"\n"},
  };
  expectBodies(cases);
}

// A font table may give each font a group of its own or list them all in one, each name ended by a
// semicolon. Both forms must yield the same table, where the dump puts quotes only around the name
// with blanks.
TEST(Rtf, FontTablesInBothFormsAreTheSame) {
  const Conversion grouped = convertRtfText("{\\rtf1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\\f1 x}");
  const Conversion old = convertRtfText("{\\rtf1{\\fonttbl\\f0\\froman Times New Roman;\\f1\\fswiss Arial;}\\f1 x}");
  const std::string table = "FONT_TABLE 2 3 00 0 \"Times New Roman\" 00 1 Arial 00\n";
  EXPECT_NE(grouped.dump.find(table), std::string::npos) << grouped.dump;
  EXPECT_NE(old.dump.find(table), std::string::npos) << old.dump;
  // The 1 is the font's number from \f1, and 240 the size in twips, 12 points of 20, which holds
  // when the document names no size.
  EXPECT_NE(grouped.dump.find("FONT_CHANGE 10 0 10 1 240 Arial\n\"x\""), std::string::npos) << grouped.dump;
}

// Indents are written from column to column and again for each paragraph, since a line end returns
// to the margin. A test of its own loop is needed because the tab tables they bring would make the
// bodies long.
TEST(Rtf, IndentsGoToTabStops) {
  // With the margin at 1800 twips, \li720 leads to 2520, column 18. A first line of -360 starts at
  // 2160, column 15, so the indent is written in two steps, 13 to 15 and 15 to 18, and the margin
  // release takes back the 3 columns between them. A negative indent cannot be reached by tabs, so
  // the margin itself moves to 1080.
  const Case cases[] = {
      {"left indent: indents to its stop", "\\li720 a\\par b", "INDENT 13 18 1800 2520\n\"a\"\nHNL\nINDENT 13 18 1800 2520\n\"b\"\n"},
      {"hanging first line: stops at both, indents, a back tab",
       "\\fi-360\\li720 a", "INDENT 13 15 1800 2160\nINDENT 15 18 2160 2520\nMARGIN_RELEASE 3 360\n\"a\"\n"},
      {"indented first line", "\\fi720 a", "FIRST_LINE_INDENT 13 18 1800 2520\nTAB 1\n\"a\"\n"},
      {"a negative indent moves the margin", "\\li-720 a\\par\\pard b",
       "MARGINS 13 72 8 72 1080 10440\n\"a\"\nHNL\nMARGINS 8 72 13 72 1800 10440\n\"b\"\n"},
      {"right indent", "\\ri1440 a", "RIGHT_INDENT 10 1440\n\"a\"\n"},
      {"the same tab table twice is written once", "\\pard\\tx1000 a\\par\\pard\\tx1000 b", "\"a\"\nHNL\n\"b\"\n"},
  };
  for (const Case& c : cases) {
    std::string b = body(convertRtfText(std::string("{\\rtf1 ") + c.text + "}"));
    if (const size_t f = b.find("FONT_CHANGE"); f != std::string::npos) b.erase(f, b.find('\n', f) + 1 - f);
    // The stops are counted, not spelled out.
    int tables = 0;
    // The search begins again at the start after each erasure, because the text has become
    // shorter; the count goes up once for each line removed.
    for (size_t f; (f = b.find("TAB_STOPS")) != std::string::npos; ++tables) b.erase(f, b.find('\n', f) + 1 - f);
    EXPECT_EQ(b, c.body) << c.what;
    // The initial table is already cut off by body(), so this counts only tables the case itself
    // brought. Two paragraphs with the same \tx1000 must bring one, not two.
    EXPECT_LE(tables, 1) << c.what;
  }
  // 12-point text with a right indent of an inch: 50 characters a line.
  const Conversion r = convertRtfText("{\\rtf1\\ri1440 " + std::string(60, 'x') + "}");
  // The lines hold 8640 / 144 = 60 characters, and 1440 twips of indent take 10 of them. The text
  // has no blank to break at, so the soft line end falls inside the word.
  EXPECT_NE(r.dump.find("\"" + std::string(50, 'x') + "\"\nSNL"), std::string::npos) << r.dump;
}

// A field either becomes a code that stands for its result (page number, date, time, symbol) or
// keeps the result as text, with or without a code before it (include, references, hyperlink).
// Showing the result beside a code that replaces it would print it twice.
TEST(Rtf, FieldsBookmarksAndEntries) {
  // PAGEREF reads its result twice: once for the page, 12, found inside an inner group, and once
  // as text. Taking output back for a published bookmark removes the cross-reference, its text and
  // what followed, so "a", "Shown" and " more" leave "a", and "b" joins it. An annotation's
  // initials and text become one hidden text, without what \atnref holds.
  const Case cases[] = {
      {"a page number in roman", "{\\field{\\*\\fldinst PAGE \\\\* roman}{\\fldrslt i}}",
       "PAGE_NUMBER_START 00 00 80 01 04\nPAGE_NUMBER\n"},
      {"a date picture", "{\\field{\\*\\fldinst DATE \\\\@ \"dd MMMM yyyy\" \\\\* MERGEFORMAT}{\\fldrslt 1 May 1990}}",
       "DATE_TIME 25 31 20 33 20 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"a time picture", "{\\field{\\*\\fldinst TIME \\\\@ \"h:mm AM/PM\"}{\\fldrslt 1:05 PM}}",
       "DATE_TIME 38 3A 25 39 20 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"include keeps its result", "{\\field{\\*\\fldinst INCLUDE c:\\\\doc\\\\part.doc}{\\fldrslt text}}",
       "INCLUDE_FILE \"c:\\\\doc\\\\part.doc\"\n\"text\"\n"},
      {"a page reference carries the result's page", "{\\field{\\*\\fldinst PAGEREF intro}{\\fldrslt {\\lang1024 12}}}",
       "PAGE_REFERENCE 00 0 intro 12\nLANGUAGE 1024\n\"12\"\n"},
      {"a cross-reference", "{\\field{\\*\\fldinst REF intro}{\\fldrslt Intro}}",
       "CROSS_REFERENCE intro\n\"Intro\"\n"},
      {"symbols, their result not repeated",
       "{\\field{\\*\\fldinst SYMBOL 40}{\\fldrslt (}}{\\field{\\*\\fldinst SYMBOL 189}{\\fldrslt x}}"
       "{\\field{\\*\\fldinst SYMBOL 226 \\\\f Symbol}{\\fldrslt x}}{\\field{\\*\\fldinst SYMBOL 183}{\\fldrslt x}}",
       "\"(\"\nEXTENDED_CHAR B3\nCODE_PAGE_CHAR 819 AE\n\"(R)\"\nCODE_PAGE_CHAR 9998 B7\n\"_\"\n"},
      {"bookmarks", "{\\*\\bkmkstart intro}Intro{\\*\\bkmkend intro}",
       "PAGE_REFERENCE 01 0 intro 1\n\"Intro\"\nPAGE_REFERENCE 02 0 intro 1\n"},
      // A published bookmark takes the output back to the cross-reference
      // before it, that code included; once, and never past what is there.
      {"a published bookmark takes back to the cross-reference",
       "a{\\field{\\*\\fldinst REF x}{\\fldrslt Shown}} more{\\*\\bkmkpub}{\\*\\bkmkstart pub}b{\\*\\bkmkend pub}",
       "\"ab\"\nPAGE_REFERENCE 02 0 pub 1\n"},
      {"bkmkpub inside the bookmark's group", "a{\\field{\\*\\fldinst REF x}{\\fldrslt Shown}}{\\*\\bkmkstart\\bkmkpub pub}b",
       "\"ab\"\n"},
      {"a published bookmark with no cross-reference before it keeps the output",
       "a{\\*\\bkmkpub}{\\*\\bkmkstart pub}b{\\*\\bkmkpub}{\\*\\bkmkend pub}c", "\"abc\"\n"},
      {"bkmkpub inside a bookmark with no cross-reference before it", "a{\\*\\bkmkstart\\bkmkpub pub}b", "\"ab\"\n"},
      {"an import field holds a requested frame back to its end",
       "\\pard\\posx2880 {\\field{\\*\\fldinst IMPORT pic.wmf}{\\fldrslt x}}a",
       "FRAME 00 0 4 4 0 1 8640 0 2880 1440 0 0 0 0 0000 0 0\n\"a\"\nEND_OF_FRAME\n"},
      {"an index entry's hidden text in its code", "a{\\xe {\\v Entry}}b",
       "\"a\"\nMARK_BEGIN 20 Entry\nMARK_END 20\n\"b\"\n"},
      {"a contents entry's visible text is text", "{\\tc\\tcl2 {Head}}",
       "MARK_BEGIN 01 \"\"\n\"Head\"\nMARK_END 01\n"},
      {"an annotation is hidden text", "a{\\*\\atnid JS}{\\*\\annotation{\\*\\atnref 1}\\chatn Note.}b",
       "\"a\"\nHIDDEN_TEXT JSNote.\n\"b\"\n"},
      {"list text is passed over to the next word", "{\\pntxtb (}{\\pntxta )}x", "\"x\"\n"},
  };
  expectBodies(cases);
}

// The columns are defined once for rows that share them, while each row and each unmerged cell has
// a code of its own. The first text outside the table turns the columns off, as does the end of
// the document, even in a row that was never finished.
TEST(Rtf, TablesAndFrames) {
  // Cell edges count from the margin at 1800, and \trgaph108 is half the gap: the first cell runs
  // from 1908 to 3240 and the second starts 216 further on, at 3456. The centred row starts at
  // 1800 + 2106 + 108 = 4014. An empty cell has its HCB but no LINE_BREAK, and a merged one no
  // TABLE_CELL. A frame's \posy1440 is added to the top margin of 1440, which gives 2880; with no
  // \absw it is as wide as the text, 8640.
  const Case cases[] = {
      {"two rows of one definition: one columns code, a row code each, a cell code each cell",
       "\\trowd\\trgaph108\\cellx1440\\cellx2880\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\trgaph108\\cellx1440\\cellx2880\\pard\\intbl c\\cell\\cell\\row\\pard d",
       "COLUMN_DEFINITION 0E 2 13 22 0 24 32 0 1908 3240 0 3456 4680 0\nCOLUMNS_ON\n"
       "TABLE_ROW 2 0 0 0000 0000 0\nTABLE_CELL 1 1 1 0 0 2 0\n\"a\"\nLINE_BREAK\nHCB\nTABLE_CELL 2 1 1 0 0 2 0\n"
       "\"b\"\nLINE_BREAK\nHCB\n"
       "TABLE_ROW 2 0 0 0000 0000 0\nTABLE_CELL 1 1 1 0 0 2 0\n\"c\"\nLINE_BREAK\nHCB\nTABLE_CELL 2 1 1 0 0 2 0\nHCB\n"
       "COLUMNS_OFF\n\"d\"\n"},
      {"cell widths less the gap; borders; a centred row of one line's height",
       "\\trowd\\trgaph108\\trqc\\trrh300\\clbrdrb\\brdrs\\cellx1440\\box\\brdrdb\\cellx2880\\cellx4320\\intbl x\\cell",
       // 1332, 1224 and 1224 twips of cells and 648 of gaps leave 4212 twips: 2106 on the left.
       "COLUMN_DEFINITION 2E 3 28 37 0 39 47 0 49 57 0 4014 5346 0 5562 6786 0 7002 8226 0\nCOLUMNS_ON\n"
       "TABLE_ROW 3 1 300 0010 2222 0000 2\nTABLE_CELL 1 1 1 0 0 2 0\n\"x\"\nLINE_BREAK\nHCB\nTABLE_CELL 2 1 1 0 0 2 0\n"
       "COLUMNS_OFF\n"},
      {"merged cells", "\\trowd\\clmgf\\cellx1440\\clmrg\\cellx2880\\intbl x\\cell\\cell\\row",
       "COLUMN_DEFINITION 0E 2 13 17 0 23 32 0 1800 2520 0 3240 4680 0\nCOLUMNS_ON\n"
       "TABLE_ROW 2 0 0 0000 0000 0\nTABLE_CELL 1 2 1 0 0 2 0\n\"x\"\nLINE_BREAK\nHCB\nHCB\nCOLUMNS_OFF\n"},
      {"a cell outside a table is a tab", "a\\cell b", "\"a\"\nTAB\n\"b\"\n"},
      {"a frame at a position, kept for a paragraph that asks the same, ended by one that does not",
       "\\pard\\posx2880\\posy1440\\absw2000 a\\par\\pard\\posx2880\\posy1440\\absw2000 b\\par\\pard c",
       "FRAME 00 0 4 4 0 1 2000 0 2880 2880 0 0 0 0 0000 0 1440\n\"a\"\nHNL\n\"b\"\nHNL\nEND_OF_FRAME\n\"c\"\n"},
  };
  expectBodies(cases);
}

TEST(Rtf, SoftLineAndPageEnds) {
  // 12-point text between 1800-twip margins on a 12240-twip page: 60
  // characters a line.
  std::string words;
  // Ten characters a word, its blank included, so six words fill a line of 60 exactly and the four
  // left over force a break.
  for (int i = 0; i < 10; ++i) words += "abcdefghi ";
  const Conversion line = convertRtfText("{\\rtf1 " + words + "}");
  // The blank after the sixth word stays at the end of the full line, before the SNL, and does not
  // start the next.
  EXPECT_NE(line.dump.find("\"abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi \"\nSNL\n"),
            std::string::npos)
      << line.dump;

  std::string paragraphs;
  // One paragraph more than the page takes, so that there is text after the page end.
  for (int i = 0; i < 56; ++i) paragraphs += "p\\par ";
  const Conversion page = convertRtfText("{\\rtf1 " + paragraphs + "}");
  // The 55th line end makes the page full.
  size_t at = 0;
  // Each turn moves just past the next hard line end, four characters with its own line end, so
  // that after 55 turns the position is where the page end must stand.
  for (int i = 0; i < 55; ++i) at = page.dump.find("HNL\n", at) + 4;
  EXPECT_EQ(page.dump.compare(at, 14, "SOFT_NEW_PAGE\n"), 0) << page.dump.substr(at - 8, 40);
  // The first page end in the whole dump must be this one; an earlier one would pass the check
  // above unseen.
  EXPECT_EQ(page.dump.find("SOFT_NEW_PAGE"), at);
}

TEST(Rtf, HeadsNotesAndPictures) {
  const Conversion r = convertRtfText(
      "{\\rtf1{\\header Head \\chpgn}Body{\\footnote\\chftn Note}.\\par"
      "{\\pict\\macpict\\picw10\\pich5 0102ff}}");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // The head is written before the body text, and its own page number is a code inside it. It
  // spans columns 13 to 72, the page's margins.
  EXPECT_NE(r.dump.find("HEADER 04 2 13 72 1 3\n\"Head \"\nPAGE_NUMBER\nEND_OF_HEADER_FOOTER 02 04 240\n\"Body\"\n"),
            std::string::npos)
      << r.dump;
  // The note opens at its mark, in the middle of the paragraph: "Body" is closed before it, and
  // the full stop follows after END_OF_NOTE as a text of its own. The \chftn inside it writes no
  // text.
  EXPECT_NE(r.dump.find("\"Body\"\nNOTE 00 00 01 00 02 00 02 01 FF 13 72 8D\n"), std::string::npos) << r.dump;
  EXPECT_NE(r.dump.find("\"Note\"\nEND_OF_NOTE\n\".\"\nHNL\n"), std::string::npos) << r.dump;
  // The size is written height first, 5 and then 10, and the six hex digits become three bytes.
  EXPECT_NE(r.dump.find("PICTURE 0 0 0 5 10 0 01 02 FF\n"), std::string::npos) << r.dump;
}

TEST(Rtf, StylesAndDocumentInformation) {
  // Normal has no style number and counts as 0, which is what \sbasedon0 refers to. The Head
  // paragraph names only its style, so the centring, bold and font seen there can come from
  // nowhere else.
  const Conversion r = convertRtfText(
      "{\\rtf1{\\fonttbl{\\f1 Arial;}}{\\stylesheet{\\fs20 Normal;}{\\s1\\qc\\b\\f1\\fs28\\sbasedon0\\snext0 heading 1;}"
      "{\\s2\\li720\\tx1440 Quote;}{\\s3\\sbasedon2 Inner;}}"
      "{\\info{\\title The title}{\\author A. Writer}{\\creatim\\yr2000}}"
      "\\pard\\s1 Head\\par\\pard Body{\\v}.}");
  EXPECT_TRUE(r.wellFormed);
  // The summary goes right after the header code.
  EXPECT_TRUE(r.dump.starts_with("DOCUMENT_HEADER 19\nDOCUMENT_INFO \"\" \"A. Writer\" \"\" \"\" \"\" \"The title\" \"\" "))
      << r.dump;
  // A definition has two halves: what the use of the style turns on, and after STYLE_OFF_PART what
  // its end turns off. \fs28 is in half points, 14 points or 280 twips.
  EXPECT_NE(r.dump.find("STYLE_DEFINITION \"heading 1\" 1 ({BASED_ON Normal 0} {CENTER 0 72 13} "
                        "{FONT_CHANGE 10 0 8 1 280 Arial} {BOLD_ON} {STYLE_OFF_PART} {BOLD_OFF})\n"),
            std::string::npos)
      << r.dump;
  // A style takes its base's indents and tabs.
  EXPECT_NE(r.dump.find("STYLE_DEFINITION Inner 3 ({BASED_ON Quote 2} {TAB_STOPS"), std::string::npos) << r.dump;
  // Inner names no indent of its own. Its 2520 is the margin of 1800 and the 720 of Quote; start
  // and end are equal because the first line is not set off from the rest.
  EXPECT_NE(r.dump.find("{FIRST_LINE_INDENT 18 18 2520 2520} {STYLE_OFF_PART})\n"), std::string::npos) << r.dump;
  // Its use frames the text with its alignment and attributes, and ends
  // with the paragraph's text; an empty hidden text leaves nothing.
  EXPECT_NE(r.dump.find("STYLE_ON \"heading 1\" 1\nCENTER 0 42 40\nBOLD_ON\nFONT_CHANGE 10 0 8 1 280 Arial\n"
                        "STYLE_PROPERTIES_END\n"),
            std::string::npos)
      << r.dump;
  // The style ends before the line end, so the HNL lies outside it, and the centring is closed
  // while its line is still open.
  EXPECT_NE(r.dump.find("\"Head\"\nSTYLE_OFF \"heading 1\" 1\nBOLD_OFF\nEND_CENTER\nSTYLE_PROPERTIES_END\nHNL\n"),
            std::string::npos)
      << r.dump;
  // The empty \v group must not split the text either: "Body" and the full stop stay one run.
  EXPECT_NE(r.dump.find("\"Body.\""), std::string::npos) << r.dump;
  EXPECT_EQ(r.dump.find("HIDDEN_TEXT"), std::string::npos) << r.dump;
}

// RTF writers repeat a style's properties in each of its paragraphs: the
// style's use writes them, and the paragraph's own add only what differs.
TEST(Rtf, StyleUseWritesItsPropertiesOnce) {
  struct StyleCase {
    const char* what;
    const char* text;
    const char* part;     // a run of the dump
    const char* absent;   // nowhere in it, when given
  };
  // One sheet for all cases: a centred heading with spacing, a hanging list and a positioned
  // frame, so a case can also pass from one style to another.
  const char* sheet =
      "{\\fonttbl{\\f1 Arial;}}{\\stylesheet{\\s1\\qc\\li720\\sl360\\sa240\\b\\f1\\fs28 Head;}"
      "{\\s2\\li720\\fi-360\\tx1440 List;}{\\s3\\posx2880\\absw2000 Framed;}}";
  // What the style's use writes stands between STYLE_ON and STYLE_PROPERTIES_END; what the
  // paragraph adds follows after. So \li1440 in a List paragraph puts its indents behind that end,
  // at 1800 + 1440 - 360 = 2880 and then 3240, and the style's own step to column 18 must not
  // appear. The second HNL after the heading is its space after, 240 twips or one line.
  const StyleCase cases[] = {
      {"the paragraph's repeats write nothing more; the style's alignment ends with its use",
       "\\pard\\plain\\s1\\qc\\li720\\sl360\\sa240\\b\\f1\\fs28 A\\par",
       "STYLE_ON Head 1\nLINE_SPACING 2 3 360\nSPACE_AFTER 240 1\nINDENT 13 18 1800 2520\nCENTER 0 42 42\nBOLD_ON\n"
       "FONT_CHANGE 10 0 8 1 280 Arial\nSTYLE_PROPERTIES_END\n\"A\"\nSTYLE_OFF Head 1\nBOLD_OFF\nEND_CENTER\n"
       "STYLE_PROPERTIES_END\nHNL\nHNL 1\n",
       nullptr},
      {"the next paragraph: the line spacing in force is not written again",
       "\\pard\\plain\\s1\\qc\\li720\\sl360\\sa240\\b\\f1\\fs28 A\\par\\pard\\plain\\s1\\qc\\li720\\sl360\\sa240\\b\\f1\\fs28 B\\par",
       "HNL 1\nSTYLE_ON Head 1\nSPACE_AFTER 240 1\nINDENT 13 18 1800 2520\nCENTER 0 42 42\nBOLD_ON\n"
       "FONT_CHANGE 10 0 8 1 280 Arial\nSTYLE_PROPERTIES_END\n\"B\"\n",
       nullptr},
      {"a paragraph that names another alignment has its own", "\\pard\\plain\\s1\\ql\\li720\\b\\f1\\fs28 Left\\par",
       "INDENT 13 18 1800 2520\nBOLD_ON\n", "CENTER 0 42"},
      {"a hanging list style's stops and indents come with its use",
       "\\pard\\plain\\s2\\li720\\fi-360\\tx1440 1.\\tab Item\\par",
       " 12 2160 2520 3240 3960 4680 5400 6120 6840 7560 8280 9000 9720\nINDENT 13 15 1800 2160\nINDENT 15 18 2160 2520\n"
       "MARGIN_RELEASE 3 360\nSTYLE_PROPERTIES_END\n",
       nullptr},
      {"other indents than the style's are the paragraph's alone",
       "\\pard\\plain\\s2\\li1440\\fi-360\\tx1440 2.\\tab Deeper\\par",
       "STYLE_PROPERTIES_END\nINDENT 13 20 1800 2880\nINDENT 20 23 2880 3240\nMARGIN_RELEASE 3 360\n",
       "INDENT 13 18"},
      {"a positioned style's frame opens and closes with its use",
       "\\pard\\plain\\s3\\posx2880\\absw2000 Boxed\\par\\pard\\plain Body",
       "STYLE_ON Framed 3\nFRAME 00 0 4 4 0 1 2000 0 2880 1440 0 0 0 0 0000 0 0\nSTYLE_PROPERTIES_END\n", nullptr},
      {"", "\\pard\\plain\\s3\\posx2880\\absw2000 Boxed\\par\\pard\\plain Body",
       "\"Boxed\"\nSTYLE_OFF Framed 3\nEND_OF_FRAME\nSTYLE_PROPERTIES_END\nHNL\n\"Body\"\n", nullptr},
      {"a frame that ends in another style's use is marked as that style's",
       "\\pard\\posx2880 Free\\par\\pard\\plain\\s1 x",
       "STYLE_PROPERTIES_END\nSTYLE_OFF Head 1\nEND_OF_FRAME\nSTYLE_PROPERTIES_END\n", nullptr},
      {"no use is left open or begun empty at the end", "\\pard\\plain\\s1\\qc A\\par",
       "END_CENTER\nSTYLE_PROPERTIES_END\nHNL\n", "HNL\nSTYLE_ON"},
      {"", "\\pard\\plain\\s1\\qc A\\par", "END_CENTER\nSTYLE_PROPERTIES_END\nHNL\n", "HNL\nFONT_CHANGE"},
  };
  for (const StyleCase& c : cases) {
    const Conversion r = convertRtfText(std::string("{\\rtf1 ") + sheet + c.text + "}");
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_NE(r.dump.find(c.part), std::string::npos) << c.what << "\n" << body(r);
    if (c.absent != nullptr) {
      // The unwanted run is looked for only after the initial codes, the wanted one in the whole
      // dump.
      EXPECT_EQ(body(r).find(c.absent), std::string::npos) << c.what << "\n" << body(r);
    }
  }
}

TEST(Rtf, TitlePageHeadWaitsForThePageAfter) {
  // All three are given before "One", so the reader has to hold the ordinary head and the foot
  // until the page break; written at once they would apply to the title page.
  const Conversion r =
      convertRtfText("{\\rtf1\\titlepg{\\headerf First\\par}{\\header Other\\par}{\\footer Foot}One\\page Two}");
  EXPECT_TRUE(r.wellFormed);
  // The first page's head at once; the other pages' after the first page,
  // each without the line its last paragraph end would add.
  EXPECT_NE(r.dump.find("HEADER 04 2 13 72 1 3\n\"First\"\nEND_OF_HEADER_FOOTER 02 04 240 1\n\"One\"\nHNP\n"
                        "HEADER 04 2 13 72 1 3\n\"Other\"\nEND_OF_HEADER_FOOTER 02 04 240\n"
                        "FOOTER 06 2 13 72 1 3\n\"Foot\"\nEND_OF_HEADER_FOOTER 02 06 240\n\"Two\"\n"),
            std::string::npos)
      << r.dump;
}

TEST(Rtf, FontMapFile) {
  // The map is read in the current folder: the program runs in one.
  conv::test::TempDir dir;
  // The map mixes both kinds of line end and has a comment, an empty line and a line without a
  // semicolon, none of which may add a font. The order differs from the document's font table, and
  // the result must follow the map's.
  conv::test::writeAll(dir.file("rtf-xxx.dat"), "# fonts\r\narial;5\r\n\r\ntimes;B\nCourier;Letter Gothic\nnone\n");
  conv::test::writeAll(dir.file("fonts.rtf"), "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}{\\f2 Courier New;}}\\f1 x}");
  // The folder is changed in a shell of its own, so this test process keeps its current folder.
  // The built program runs here instead of the function the other tests call, and a failure stops
  // the test before it reads an output that may not exist.
  ASSERT_EQ(test_support::shell_status("cd " + test_support::shell_quote(dir.path().string()) + " && " +
                                       test_support::shell_quote(std::string(VXR_BIN_DIR) + "/vxr_vmsr.vxp") +
                                       " fonts.rtf /B /V0 /T=fonts.int >/dev/null"),
            0);
  // Only the dump is filled in, from the file the program wrote; the other fields say nothing
  // about this run.
  Conversion r;
  r.dump = dumpIntermediate(conv::test::bytesOf(conv::test::readAll(dir.file("fonts.int")))).text;
  // Each line takes the font whose name holds its own; a word renames it.
  EXPECT_NE(r.dump.find("FONT_TABLE 3 3 00 5 arial 00 2 times 00 65535 Letter 00\n"), std::string::npos) << r.dump;
  // \f1 now carries the map's number 5 where the plain table would give 1, and the name is empty.
  EXPECT_NE(r.dump.find("FONT_CHANGE 10 0 10 5 240 \"\"\n\"x\""), std::string::npos) << r.dump;
}

// Word numbers start at 1. Looking up a word's own name must lead back to its own number, which
// also catches a name entered twice, since the lookup can return only one of the two.
TEST(Rtf, WordTableFindsEveryWordInAnyCase) {
  for (int w = 1; w <= rtf::WORD_COUNT; ++w) {
    const auto word = static_cast<rtf::Word>(w);
    std::string upper(rtf::wordName(word));
    // toupper is undefined for negative values, so the character goes through unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(rtf::findWord(rtf::wordName(word)), word);
    EXPECT_EQ(rtf::findWord(upper), word) << upper;
  }
  EXPECT_EQ(rtf::findWord("nosuchword"), rtf::NO_WORD);
  EXPECT_EQ(rtf::findWord(""), rtf::NO_WORD);
}

// Once the signature has been read, damage is no reason to refuse: groups, fields, notes and
// pictures still open at the end are closed, and the code is 0 with well-formed output.
TEST(Rtf, BadInputEndsWithItsOwnCode) {
  // Deep nesting, a \bin count past the end, an open picture.
  const std::string deep = "{\\rtf1 " + std::string(10000, '{') + "x" + std::string(10000, '}') + "}";
  const std::string longWord = "{\\rtf1 x\\" + std::string(100, 'w') + "1 y}";
  // A second style sheet while a style of the first is in use.
  const std::string twoSheets =
      "{\\rtf1{\\stylesheet{\\s1 A;}{\\s2\\qc\\b A rather long name;}}\\s2 x{\\stylesheet{\\s3 B;}}y\\par}";
  // The picture ends in half a byte, three hex digits, and the last document opens a head inside a
  // note with both left open.
  for (const std::string& doc : {deep, longWord, twoSheets, std::string("{\\rtf1 a{\\bin999999999 xy"), std::string("{\\rtf1{\\pict\\wmetafile8 0a0"),
                                 std::string("{\\rtf1{\\field{\\*\\fldinst PAGE"), std::string("{\\rtf1{\\footnote a{\\header b")}) {
    const Conversion r = convertRtfText(doc);
    EXPECT_EQ(r.code, 0) << doc.substr(0, 40);
    EXPECT_TRUE(r.wellFormed) << doc.substr(0, 40);
  }
  // This one document has a font table, a starred group, a head, tab stops, a field, a note and a
  // picture, so that the cuts fall inside each of these.
  const std::string document =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Tms Rmn;}}{\\*\\generator x;}{\\header H}"
      "\\pard\\qc\\b Title\\b0\\par\\pard\\tx720\\tqr\\tx5000 a\\tab b\\tab c\\'e9{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
      "{\\footnote n}{\\pict\\wmetafile8\\picw10\\pich10 0102}\\par}";
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_vmsr.vxp", {"/B", "/V0"}, 10, 3};
  const auto runs = test_support::runOnPrefixes(h, document, ".RTF");
  // A cut may end only with 9, where the signature is not yet whole, or with 0; any other end of
  // the program is a fault.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 9}), "");
}

}  // namespace
}  // namespace vxr::conv::ms::test
