// The Office Writer reader: its header, control table, format lines, own
// wrap, centring, merge fields and footnotes, and its words through both
// passes against a text-only reading of the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/doswp/officewriter_reader.h"
#include "convert/doswp/tests/dosdocs_builder.h"
#include "convert/doswp/tests/converter_run.h"
#include "convert/engine/idf_text.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using test_support::TempDir;
using namespace std::string_literals;

using test::Converted;

// Runs one document through the reader under the name DOC.OW. The tests look at three things in
// the result: the exit code, the dump and whether a target was left behind.
Converted convert(const std::string& document, const char* variant = "/V1") {
  return test::runDosConverter({"vxr_voff", profile::CC57, &convertOfficeWriter, "DOC.OW"}, document, variant);
}

// What the reader writes after the body's first format line.
std::string body(const std::string& dump) {
  // The search starts at the page set-up's own MARGINS line. Four line ends are counted from
  // there, so that line goes together with the three that the first format line yields, beginning
  // with MARGINS 0 0 1 60. The cases then start at their own bytes.
  size_t at = dump.find("MARGINS 0 60 1 60\n");
  // Without that line the whole dump comes back, so a failed comparison shows everything the
  // reader wrote.
  if (at == std::string::npos) return dump;
  for (int lines = 0; lines < 4 && at != std::string::npos; ++lines) at = dump.find('\n', at) + 1;
  return dump.substr(at);
}

// Wraps the bytes in a document that otherwise keeps the builder's defaults, for cases that do not
// depend on header fields.
std::string doc(const std::string& bodyBytes, char version = '5') {
  test::OfficeWriterDoc d;
  d.version = version;
  d.body = bodyBytes;
  return test::officeWriterDocument(d);
}

TEST(OfficeWriter, TheHeaderInformationAndPageSetUp) {
  test::OfficeWriterDoc d;
  // Here 277 sets the 70 lines of the page, 284 the top margin of 3 and 273 the page offset of 5.
  // No field is given for the bottom margin, which comes out as 6, so the text lines in PAGE_SIZE
  // are 70 - 3 - 6 = 61. The 01h after MEMO must come out as a blank.
  d.fields = {{3, "MEMO\x01"}, {200, "\x1E"}, {164, "ABC"}, {277, "70"}, {284, " 3"}, {273, "05"}};
  const Converted r = convert(test::officeWriterDocument(d));
  EXPECT_EQ(r.code, 0);
  // Header texts that no field fills are still written at their full width, as blanks.
  const std::string blanks35(35, ' '), blanks20(20, ' '), blanks8(8, ' ');
  // The cut falls before the first format line's MARGINS, so this compares everything the header
  // alone gives rise to, byte for byte.
  EXPECT_EQ(r.dump.substr(0, r.dump.find("MARGINS 0 0 1 60")),
            "DOCUMENT_HEADER 16\nDOCUMENT_INFO 5.0 \"MEMO    \" \"" + blanks35 + "\" \"" + blanks20 + "\" \"" +
                blanks20 + "\" \"" + blanks35 + "\" \"" + blanks35 + "\" \"" + blanks8 +
                "\" ABC \" \" ABC\nLINES_PER_INCH 0 6\nPAGE_SIZE 0 0 70 61\nTOP_MARGIN 0 3\nBOTTOM_MARGIN 6\n"
                "PAGE_OFFSET 5\nMARGINS 0 60 1 60\n");

  struct Case {
    const char* name;
    char version;
    std::vector<std::pair<size_t, std::string>> fields;
    const char* setUp;
  };
  // The last number of PAGE_SIZE is the page length less both margins: 66 - 6 - 6 = 54 and 88 - 8
  // - 8 = 72. In version 6 the lengths are thousandths of an inch times the lines per inch,
  // rounded: "11   " reads as 11000 and gives 66 lines, 996 gives 5.976 and so 6, 664 gives 3.984
  // and so 4, leaving 56. At 8 lines an inch, 2000 gives a bottom margin of 16 and 88 - 8 - 16 =
  // 64 text lines.
  const Case cases[] = {
      {"version 4: blank fields take the defaults", '4', {}, "PAGE_SIZE 0 0 66 54\nTOP_MARGIN 0 6\nBOTTOM_MARGIN 6\n"},
      {"8 lines an inch", '5', {{413, "8"}}, "PAGE_SIZE 0 0 88 72\nTOP_MARGIN 0 8\nBOTTOM_MARGIN 8\n"},
      {"version 6: thousandths, leading blanks passed over, later ones 0", '6',
       {{370, "11   "}, {375, "  996"}, {380, "  664"}, {248, "  500"}},
       "PAGE_SIZE 0 0 66 56\nTOP_MARGIN 0 6\nBOTTOM_MARGIN 4\n"},
      {"version 6 at 8 lines an inch", '6', {{413, "8"}, {370, "11000"}, {375, " 1000"}, {380, " 2000"}},
       "PAGE_SIZE 0 0 88 64\nTOP_MARGIN 0 8\nBOTTOM_MARGIN 16\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::OfficeWriterDoc e;
    e.version = c.version;
    e.fields = c.fields;
    const Converted s = convert(test::officeWriterDocument(e));
    EXPECT_EQ(s.code, 0);
    EXPECT_NE(s.dump.find(c.setUp), std::string::npos) << s.dump;
  }
  // Version 6's binding offset is in thousandths of an inch: 0.5 inch at 10 a inch.
  test::OfficeWriterDoc six;
  six.version = '6';
  six.fields = {{248, "  500"}};
  EXPECT_NE(convert(test::officeWriterDocument(six)).dump.find("PAGE_OFFSET 5\n"), std::string::npos);
}

TEST(OfficeWriter, HeadAndFootTexts) {
  test::OfficeWriterDoc d;
  // In the body 04h centres its line. In a head it must only end the line, so the text expected
  // below has HNL and no CENTER.
  d.head = "Title\x04";
  // The # must turn into a page number and 11h must split the foot in two lines.
  d.foot = "Page #\x11" "second line";
  const Converted r = convert(test::officeWriterDocument(d));
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.dump.find("HEADER 00 0 10 65 0 2\n\"Title\"\nHNL\nEND_OF_HEADER_FOOTER 2 04\n"
                        "FOOTER 02 0 10 65 1 64\n\"Page \"\nPAGE_NUMBER\nHNL\n\"second line\"\nEND_OF_HEADER_FOOTER 4 06\n"),
            std::string::npos)
      << r.dump;
  d.head = "x";  // one byte: no head
  d.foot = "";
  const Converted s = convert(test::officeWriterDocument(d));
  // The newline in front keeps the search from matching DOCUMENT_HEADER or END_OF_HEADER_FOOTER,
  // which hold the same word after an underscore.
  EXPECT_EQ(s.dump.find("\nHEADER"), std::string::npos) << s.dump;
}

TEST(OfficeWriter, VersionTextsAndBadDocuments) {
  struct Case {
    const char* name;
    std::string document;
    int code;
  };
  // The version text opens the document, with the digit at byte 0 and the point at byte 1. Each
  // copy spoils just one of them in a document that is otherwise good.
  std::string three = doc("x");
  three[0] = '3';
  std::string noPoint = doc("x");
  noPoint[1] = ',';
  // Code 9 stands for a version text the reader does not take, code 2 for a document that ends
  // inside its header. The cut at 1000 bytes falls short of the 1536 that come before the text.
  const Case cases[] = {
      {"3.0 is not a version of the reader", three, 9},
      {"the version text needs its point", noPoint, 9},
      {"a header cut short", doc("x").substr(0, 1000), 2},
      {"nothing at all", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(c.document);
    EXPECT_EQ(r.code, c.code);
    // A refused document must not leave a half-made target behind.
    EXPECT_FALSE(r.targetLeft);
  }
  // The counter-check: the same body converts under each of the three versions, so the failures
  // above come from the changed bytes alone.
  for (char v : {'4', '5', '6'}) EXPECT_EQ(convert(doc("x", v)).code, 0) << v;
}

TEST(OfficeWriter, ControlBytes) {
  struct Case {
    const char* name;
    char version;
    std::string bytes;
    const char* body;
  };
  // Literals are split after a hex escape wherever the next letter would be read as another hex
  // digit, and the s suffix keeps a NUL inside the bytes. In the superscript case the first 19h
  // only closes what 18h opened, the second opens a subscript, and the line end closes that before
  // HNL. In the last case 12h swallows the DEh that ends the text, which is why no END_OF_TEXT
  // follows.
  const Case cases[] = {
      {"two 13h bytes bracket bold, NUL is passed over", '5', "a\x13" "b\0c\x13" "d"s,
       "\"a\"\nBOLD_ON\n\"bc\"\nBOLD_OFF\n\"d\"\nEND_OF_TEXT\n"},
      {"underline and double underline toggle", '5', "\xFE" "a\xFE\xCD" "b\xCD",
       "UNDERLINE_ON\n\"a\"\nUNDERLINE_OFF\nDOUBLE_UNDERLINE_ON\n\"b\"\nDOUBLE_UNDERLINE_OFF\nEND_OF_TEXT\n"},
      {"version 4: 15h is an extended character", '4', "\x15" "a", "EXTENDED_CHAR 15\n\"a\"\nEND_OF_TEXT\n"},
      {"versions 5 and 6: 15h carries a font number", '5', "\x15\x03" "a", "FONT_NUMBER 3\n\"a\"\nEND_OF_TEXT\n"},
      {"version 4 against 5: 1Fh, 9Dh, DFh", '4', "\x1F\x9D\xDF", "EXTENDED_CHAR 1F\nEXTENDED_CHAR 9D\nEXTENDED_CHAR DF\nEND_OF_TEXT\n"},
      {"version 5: 1Fh, 9Dh and the column break", '5', "\x1F\x9D\xDF", "OFFICEWRITER_1FH\nOFFICEWRITER_9DH\nHCB\nEND_OF_TEXT\n"},
      {"01h pairs while 01h follows", '5', "\x01\x82\x01\x83x", "EXTENDED_CHAR 82 83\n\"x\"\nEND_OF_TEXT\n"},
      {"bytes in no row", '5', "\x16\xFA\xFF", "CONTROL_CHAR 16;\nCONTROL_CHAR FA;\nCONTROL_CHAR FF;\nEND_OF_TEXT\n"},
      {"the font change takes the digit", '5', "\x9F" "3a", "FONT_CHANGE 10 0 10 3\n\"a\"\nEND_OF_TEXT\n"},
      {"18h then 19h ends the superscript; a line end ends the rest", '5', "\x18" "a\x19" "b\x19" "c\x11",
       "SUPERSCRIPT_ON\n\"a\"\nSUPERSCRIPT_OFF\n\"b\"\nSUBSCRIPT_ON\n\"c\"\nSUBSCRIPT_OFF\nHNL\nEND_OF_TEXT\n"},
      {"blanks after a line end are passed over", '5', "a\x0D   b\x11  c", "\"a\"\nSNL\n\"b\"\nHNL\n\"c\"\nEND_OF_TEXT\n"},
      {"&DATE and &date are the date field", '5', "&DATE &date",
       "DATE_TIME 33 20 31 2C 20 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
       "\" \"\nDATE_TIME 33 20 31 2C 20 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
       "END_OF_TEXT\n"},
      {"&abcd stays text, a control byte in it keeps its meaning", '5', "&abcd &d\x13" "ate",
       "\"&abcd &d\"\nBOLD_ON\n\"ate\"\nEND_OF_TEXT\n"},
      {"an overstrike run", '5', "\x1B" "==x",
       "OVERSTRIKE =;\n\"=\"\nOVERSTRIKE =;\n\"=x\"\nEND_OF_TEXT\n"},
      {"hard page, optional hyphen, fixed space", '5', "a\x7F" "b\xA9\xF0" "c\xC1",
       "\"a\"\nHNP\n\"b\"\nSOFT_HYPHEN\nFIXED_SPACE\n\"c\"\nHNP\nEND_OF_TEXT\n"},
      {"indent to the next tab stop", '5', "ab\x1A" "c", "\"ab\"\nINDENT 2 3\n\"c\"\nEND_OF_TEXT\n"},
      {"the text ends at D0h even without notes", '5', "a\xD0" "b", "\"a\"\nEND_OF_TEXT\n"},
      {"12h takes the next byte, whatever it is", '5', "\x12", "OFFICEWRITER_12H DE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(doc(c.bytes, c.version));
    EXPECT_EQ(r.code, 0);
    // The whole rest of the dump is compared, so a stray extra record fails a case just as a
    // missing one does.
    EXPECT_EQ(body(r.dump), c.body);
  }
}
TEST(OfficeWriter, TheReaderWrapsAtTheFormatLinesMargin) {
  test::OfficeWriterDoc d;
  // Twenty dashes put the right margin at column 20.
  d.ruler = std::string(20, '-');
  // The first four words take 19 columns, so the blank after them falls on column 20 and turns
  // into SNL. "eeee ffffgg" takes 11, and the 25 h's after the next blank would run to 37, so they
  // move down. They are wider than a line and split into 20 and 5, and "hhhhh iiii" then fits in
  // 10 columns.
  d.body = "aaaa bbbb cccc dddd eeee ffff\x13gg\x13 hhhhhhhhhhhhhhhhhhhhhhhhh iiii\x11";
  const Converted r = convert(test::officeWriterDocument(d));
  EXPECT_EQ(r.code, 0);
  // A blank at the margin becomes the line end; a word that passes it moves
  // down with its codes; a word wider than the line breaks at the margin.
  EXPECT_EQ(body(r.dump),
            "\"aaaa bbbb cccc dddd\"\nSNL\n\"eeee ffff\"\nBOLD_ON\n\"gg\"\nBOLD_OFF\nSNL\n"
            "\"hhhhhhhhhhhhhhhhhhhh\"\nSNL\n\"hhhhh iiii\"\nHNL\nEND_OF_TEXT\n");
}

// The reader's own page ends (every page's count of lines) stay out of text
// columns: the count there runs through one column after the other, and a
// page end in a column's text would move the rest of it to the first column.
// Column breaks stand; outside the columns the pages go on as counted.
TEST(OfficeWriter, NoPageEndOfItsOwnInsideColumns) {
  test::OfficeWriterDoc d;
  d.fields = {{277, "10"}, {284, " 2"}};  // a page of 10 lines, 2 and 6 of them margins: 2 text lines
  // Three lines come before the columns, more lines than a page holds stand inside them, and two
  // follow. Page ends are therefore due before, within and after the columns, and those within
  // must not be written.
  d.body = "a\x11" "b\x11" "c\x11" + test::officeWriterFormatLine('5', "[---]-[---]", 'Q', 'P') +
           "x\x11" "y\x11" "z\xDF" "w\x11" "v\x11\xDF" + test::officeWriterFormatLine('5', "----") + "p\x11" "q\x11";
  const Converted r = convert(test::officeWriterDocument(d));
  EXPECT_EQ(r.code, 0);
  const size_t on = r.dump.find("COLUMNS_ON\n"), off = r.dump.find("COLUMNS_OFF\n");
  ASSERT_NE(on, std::string::npos) << r.dump;
  ASSERT_NE(off, std::string::npos) << r.dump;
  // Everything between the two column records is compared as one piece, so a SOFT_NEW_PAGE at any
  // place in there fails the test.
  EXPECT_EQ(r.dump.substr(on, off - on),
            "COLUMNS_ON\n\"x\"\nHNL\n\"y\"\nHNL\n\"z\"\nHCB\n\"w\"\nHNL\n\"v\"\nHNL\nHCB\n");
  // With two text lines to a page, "b" fills the first page and "c" must open the second.
  EXPECT_NE(r.dump.find("\"b\"\nHNL\nSOFT_NEW_PAGE\n\"c\"\n"), std::string::npos) << r.dump;
  EXPECT_NE(r.dump.find("\"p\"\nHNL\nSOFT_NEW_PAGE\n\"q\"\n"), std::string::npos) << r.dump;
}

TEST(OfficeWriter, FormatLinesCentringAndColumns) {
  struct Case {
    const char* name;
    char version;
    std::string bytes;
    std::string body;
  };
  // The expected tables are put together from runs of zero bytes: 20 bytes for TAB_LEADER and 52
  // for TAB_STOPS.
  const std::string zeros12 = " 00 00 00 00 00 00 00 00 00 00 00 00";
  const std::string zeros20 = zeros12 + " 00 00 00 00 00 00 00 00";
  // The first ruler is ten columns wide, which gives the right margin 10. Its 10h and 1Eh stand at
  // columns 3 and 7 counted from 0, the two bits set in the 11 that opens TAB_STOPS when the top
  // bit is column 0. In the centring case 04h comes after the text, yet CENTER must stand before
  // it, so the line and its bold codes have to be held back until the line's end is known.
  const Case cases[] = {
      {"tab stops, a decimal stop and the spacing", '5', test::officeWriterFormatLine('5', "---\x10---\x1E--", 'W'),
       ("MARGINS 0 0 1 10\nTAB_LEADER" + zeros20 + "\nTAB_STOPS 11" + zeros12 + " 00 00 00 00 00 00 00" + zeros12 + " 00 03" + zeros12 + " 00 00 00 00 00 00" + "\nLINE_SPACING 2 3\nEND_OF_TEXT\n")},
      {"version 6: the pitch byte changes the font", '6', test::officeWriterFormatLine('6', "--", 'Q', ' ', 0x82),
       ("FONT_CHANGE 10 0 12 0\nMARGINS 0 0 1 2\nTAB_LEADER" + zeros20 + "\nTAB_STOPS" + zeros20 + zeros12 + zeros20 +
        "\nEND_OF_TEXT\n")},
      {"04h centres the line so far", '5', "ab\x13" "c\x13\x04" "d",
       "CENTER 0 30 10\n\"ab\"\nBOLD_ON\n\"c\"\nBOLD_OFF\nHNL\nEND_CENTER\n\"d\"\nEND_OF_TEXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(doc(c.bytes, c.version));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), c.body);
  }

  // Parallel columns, a centred line in them, then a format line without.
  const Converted r = convert(doc(test::officeWriterFormatLine('5', "[---]-[---]", 'Q', 'P') + "ab\x04" "c" +
                                  test::officeWriterFormatLine('5', "----")));
  // The record gives 2 for the P, then the number of columns, then three numbers for each column.
  // The brackets stand at 0 and 4 and at 6 and 10, which gives 0 4 0 and 6 10 0.
  EXPECT_NE(r.dump.find("COLUMN_DEFINITION 2 2 0 4 0 6 10 0\nCOLUMNS_ON\nCENTER 1 5 4\n\"ab\"\nHNL\nEND_CENTER\n"),
            std::string::npos)
      << r.dump;
  // The columns must be closed before the margins of the new format line are written.
  EXPECT_NE(r.dump.find("\"c\"\nCOLUMNS_OFF\nMARGINS 0 0 1 4\n"), std::string::npos) << r.dump;

  // More column pairs and tab stops than the tables hold are dropped.
  std::string many;
  // Sixty bracket pairs against the 50 the record may hold, followed by 300 tab stops from column
  // 180 on.
  for (int i = 0; i < 60; ++i) many += "[-]";
  for (int i = 0; i < 300; ++i) many += "\x10";
  const Converted m = convert(doc(test::officeWriterFormatLine('5', many, 'Q', 'N') + "x"));
  EXPECT_EQ(m.code, 0);
  const size_t at = m.dump.find("COLUMN_DEFINITION 0 50 ");
  ASSERT_NE(at, std::string::npos) << m.dump;
  // One blank stands before each number on the line: two for the kind and the count, then three
  // for each of the 50 columns, 152 in all.
  EXPECT_EQ(std::count(m.dump.begin() + static_cast<long>(at), m.dump.begin() + static_cast<long>(m.dump.find('\n', at)), ' '),
            2 + 150);
}

TEST(OfficeWriter, FootnotesAfterTheText) {
  test::OfficeWriterDoc d;
  // The number after B8h picks the note, so 2 must bring the second text and the first note, never
  // referred to, must not show. No note 7 exists: that reference gives an empty NOTE, and the
  // conversion still ends with code 0.
  d.body = "See\xB8" "2 and\xB8" "7.\x11";
  d.notes = {"First note.", "Second \x13note\x13.\x11"};
  const Converted r = convert(test::officeWriterDocument(d));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(body(r.dump),
            "\"See\"\nNOTE 02 00 02 00 04 00 36 01 FF 1 60 8D\n\"Second \"\nBOLD_ON\n\"note\"\nBOLD_OFF\n\".\"\nHNL\n"
            "END_OF_NOTE\n\" and\"\nNOTE 02 00 07 00 0E 00 36 01 FF 1 60 8D\nEND_OF_NOTE\n\".\"\nHNL\nEND_OF_TEXT\n");
  // Notes at the bottom of the page (versions 5 and 6 only).
  d.fields = {{487, "b"}};
  EXPECT_NE(convert(test::officeWriterDocument(d)).dump.find("NOTE 00 00 02"), std::string::npos);
  // The field stays set, so the 02 expected here shows that version 4 takes no notice of it.
  d.version = '4';
  EXPECT_NE(convert(test::officeWriterDocument(d)).dump.find("NOTE 02 00 02"), std::string::npos);
  // A reference inside a head is dropped with a warning.
  test::OfficeWriterDoc h;
  h.head = "Head\xB8" "1";
  h.notes = {"n"};
  const Converted w = convert(test::officeWriterDocument(h));
  // Code 12 is the warning: the document is still converted, only without the note.
  EXPECT_EQ(w.code, 12);
  EXPECT_EQ(w.dump.find("NOTE "), std::string::npos) << w.dump;
}

// The words of the document's text as the formatted view shows them, read
// without the reader: format lines dropped, line ends and tabs part words,
// other control bytes do not.
std::vector<std::string> plainWords(const std::string& document) {
  std::string text;
  // The text begins after the 1536 bytes of the header.
  for (size_t i = 1536; i < document.size(); ++i) {
    const auto b = static_cast<uint8_t>(document[i]);
    // DEh ends the text, and D0h ends it ahead of the notes, so words of notes are not collected.
    if (b == 0xDE || b == 0xD0) break;
    // A format line runs up to its 11h. The inner loop stops on that byte and the outer step
    // passes it, so nothing of the ruler gets into the words.
    if (b == 0xB3) {
      while (i < document.size() && document[i] != '\x11') ++i;
    } else if (b == 0x9F || b == 0x15) {
      // These two carry a byte that must not be taken for text, as the 3 in a font change would
      // be. In version 4 a 15h stands alone, so this reading suits such a document only if it has
      // none.
      ++i;
    } else if (b >= 0x20 && b < 0x7F) {
      text += static_cast<char>(b);
    } else if (b == 0x0D || b == 0x11 || b == 0x10 || b == 0x04 || b == 0x7F || b == 0x1A || b == 0xDF) {
      text += ' ';
    }
  }
  return test_support::words_of(text);
}

TEST(OfficeWriter, BothPassesKeepEveryWordInOrder) {
  TempDir dir;
  // The documents used here must show no head, foot or notes: the viewer would print those words
  // too, while plainWords reads the text alone.
  const std::string documents[] = {test::largeOfficeWriterDocument(3000), test::officeWriterFixtures()[2].make()};
  for (const std::string& document : documents) {
    const std::string path = dir.write("WORDS.OW", document);
    const test_support::ViewerText t =
        test_support::viewer_text({"vxr_voff.vxp", profile::CC57, &convertOfficeWriter, {"/B", "/V1"}}, path);
    EXPECT_EQ(t.converter, 0);
    EXPECT_EQ(t.output_pass, 0);
    // Both sides are split into words first, so the reader's own line ends do not count, but a
    // word lost, doubled or out of order does.
    EXPECT_EQ(test_support::words_of(t.text), plainWords(document));
  }
}

TEST(OfficeWriter, TheLetterShowsHeadNoteAndFootOnItsPage) {
  TempDir dir;
  const std::string path = dir.write("LETTER50.OW", test::officeWriterFixtures()[0].make());
  const test_support::ViewerText t =
      test_support::viewer_text({"vxr_voff.vxp", profile::CC57, &convertOfficeWriter, {"/B", "/V1"}}, path);
  // If the converter failed there is no text worth searching, so the test stops here.
  ASSERT_EQ(t.converter, 0);
  const std::string& v = t.text;
  // A text not found gives npos, the largest value, and so fails the comparison where it should be
  // the smaller one. The line end inside "reader itself" shows that the reader's own wrap reaches
  // the page.
  const size_t head = v.find("Quarterly report"), wrapped = v.find("reader\r\nitself at the right margin"),
               note = v.find("(1)A note with bold text."), foot = v.find("Page 1"), page = v.find('\f');
  EXPECT_EQ(head, 0u) << v;
  EXPECT_LT(head, wrapped);
  EXPECT_LT(wrapped, note);
  EXPECT_LT(note, foot);
  EXPECT_LT(foot, page);
  // The reference in the text must carry the same mark that opens the note at the foot of the
  // page.
  EXPECT_NE(v.find("ends.(1)"), std::string::npos);
  EXPECT_NE(v.find("\r\n                        Centred title\r\n"), std::string::npos);
  // The form feed must come before the closing words, which puts them on a later page.
  EXPECT_LT(page, v.find("Last words."));
}

TEST(OfficeWriter, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  // This runs the built program from the binary directory, not the function linked into the test,
  // so vxr_voff.vxp has to be built first.
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_voff.vxp", {"/B", "/V1"}, 10, 37};
  for (const auto& f : test::officeWriterFixtures()) {
    SCOPED_TRACE(f.name);
    // Wherever a fixture is cut, the run may end only with success or with one of the codes seen
    // above: 2 for a short document, 9 for the version text, 12 for the warning. An empty string
    // means no prefix broke the rule.
    EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, f.make(), ".OW"), {0, 2, 9, 12}), "");
  }
}

}  // namespace
}  // namespace vxr::conv::doswp
