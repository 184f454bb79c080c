// The Ami Pro reader: first bytes, sections, the body's characters, tags,
// paragraphs and styles, frames, pictures and tables, bounds, and input cut
// anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/amipro_reader.h"
#include "convert/other/tests/sam_builder.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::other {
namespace {

using ms::test::between;
using ms::test::Conversion;
using namespace test;
using namespace std::string_literals;

// Runs the Ami Pro converter on the given bytes under the name t.sam. Nearly all the checks below
// go through here and compare the dump of the codes it wrote.
Conversion convert(const std::string& document) {
  return ms::test::convertWith({"vxr_vami", profile::CC42, &convertAmiPro, "t.sam"}, document, {"/B", "/V0"});
}

// With no sections given, the reader has to fall back on its own default style and layout, which
// several tests rely on.
Conversion convertBody(const std::string& body, const std::string& sections = "") {
  return convert(SamDocument{sections, body, {}}.build());
}

// The dump from the first STYLE_PROPERTIES_END of the body on: the text.
std::string bodyOf(const Conversion& c) {
  const std::string mark = "STYLE_PROPERTIES_END\n";
  // The search starts at the first STYLE_ON, which passes over the codes written ahead of the
  // body. If either mark is absent the result is empty, and a comparison with expected text fails.
  const size_t at = c.dump.find(mark, c.dump.find("STYLE_ON"));
  return at == std::string::npos ? "" : c.dump.substr(at + mark.size());
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An encrypted file has its own exit code, 15, apart from the 9 given to files that are not a
// readable document. The version, the line ends and a missing body section are each tested alone.
TEST(AmiPro, FirstBytesDecide) {
  struct Case {
    const char* what;
    std::string document;
    int code;
  };
  const Case cases[] = {
      {"encrypted", "[encrypt]\r\n\tsecret\r\n[edoc]\r\nx>", 15},
      {"version 3", "[ver]\r\n\t3\r\n[edoc]\r\nx>", 9},
      {"CR CR LF lines", "[ver]\r\r\n\t4\r\r\n[edoc]\r\r\nx>", 9},
      {"no body section", "[ver]\r\n\t4\r\n[tag]\r\n\tBody Text\r\n", 9},
      {"empty", "", 9},
  };
  for (const Case& c : cases) {
    const Conversion r = convert(c.document);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.raw, "") << c.what;  // no output is left
  }
}

TEST(AmiPro, TheHeaderCodesComeBeforeTheBodyWithTheDefaults) {
  const Conversion r = convertBody("Hello world\r\n");
  ASSERT_EQ(r.code, 0);
  ASSERT_TRUE(r.wellFormed) << r.dump;
  // Cut at TAB_STOPS, so the comparison covers the codes before the tab bitmap and their order. No
  // style or layout was supplied, so these values are the reader's defaults. Columns and units
  // agree at 144 to a column: 1440 is column 10 and 10800 is column 75.
  EXPECT_EQ(r.dump.substr(0, r.dump.find("TAB_STOPS")),
            "DOCUMENT_HEADER 33\n"
            "FONT_TABLE 1 3 00 0 \"Tms Rmn\" 00\n"
            "STYLE_DEFINITION \"Body Text\" 0 ({FONT_CHANGE 10 0 10 0 220 \"Tms Rmn\"} {STYLE_OFF_PART})\n"
            "MARGINS 10 75 10 75 1440 10800\n"
            "TOP_MARGIN 0 6 1440\n"
            "BOTTOM_MARGIN 6 1440\n"
            "PAGE_SIZE 0 0 66 54 15840 12960\n"
            "ORIENTATION 0\n"
            "JUSTIFY_LEFT\n");
  EXPECT_EQ(bodyOf(r), "\"Hello world\"\n");
}

TEST(AmiPro, CharactersAndTags) {
  // Strong is bold by itself. It is defined for the whole table of cases but used only by the
  // check after the loop.
  SamStyle bold;
  bold.name = "Strong";
  bold.attributes = 1;
  const std::string styles = SamStyle{}.section() + bold.section();
  struct Case {
    const char* what;
    std::string body;
    std::string text;  // the body's dump
  };
  // In the character tags the sign before the letter moves its code. Here a is 61h: with * it
  // becomes 61h - 20h = 41h, with / it becomes 61h + 40h = A1h, and with a backslash 61h + 80h =
  // E1h. The same rule turns i, 69h, into the E9h seen in the nested case.
  const Case cases[] = {
      {"doubled brackets", "a<<b x>>y", "\"a<b x>y\"\n"},
      {"the tag ';' and '['", "a<;>b<[>", "\"a>b[\"\n"},
      {"a line end inside a paragraph", "one \r\ntwo", "\"one two\"\n"},
      {"character tags by page 819", "<*a></a><\\a>",
       "CODE_PAGE_CHAR 819 41\n\"A\"\nCODE_PAGE_CHAR 819 A1\nEXTENDED_CHAR AD\nCODE_PAGE_CHAR 819 E1\nEXTENDED_CHAR A0\n"},
      {"bold on and off", "a<+!>b<-!>c", "\"a\"\nBOLD_ON\n\"b\"\nBOLD_OFF\n\"c\"\n"},
      {"italic, underline, superscript", "<+\">i<-\"><+#>u<-#><+&>s<-&>",
       "ITALIC_ON\n\"i\"\nITALIC_OFF\nUNDERLINE_ON\n\"u\"\nUNDERLINE_OFF\nSUPERSCRIPT_ON\n\"s\"\nSUPERSCRIPT_OFF\n"},
      {"word underline switches the mode", "<+$>w<-$>",
       "UNDERLINE_MODE 02 00\nUNDERLINE_ON\n\"w\"\nUNDERLINE_MODE 00 02\nUNDERLINE_OFF\n"},
      {"an unknown date picture", "<:Dz>",
       "DATE_TIME 33 20 31 2C 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"date picture a", "<:Da>",
       "DATE_TIME 32 2F 31 2F 35 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"unknown tag starts are ignored", "a<Qxyz>b<:#1>c", "\"abc\"\n"},
      {"a nested character inside a tag", "<:X8\"caf<\\i>\">", "MARK_BEGIN 20 \"caf\\xE9\"\nMARK_END 0\n"},
      {"lower case and initial capitals", "<+,>ABC<-,> <+->big cat<-->", "\"abc Big Cat\"\n"},
      {"tabs by the stop at or after the column", "a\tbcdefghijkl\tc", "\"a\"\nTAB\n\"bcdefghijkl\"\nDECIMAL_TAB\n\"c\"\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertBody(c.body + "\r\n", styles + SamLayout{}.section());
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what << r.dump;
    const std::string body = bodyOf(r);
    // Only the start of the body is compared, as long as the expected text, so the codes that
    // close the document need not be repeated in each case.
    EXPECT_EQ(body.substr(0, c.text.size()), c.text) << c.what << "\n" << body;
  }
  // A bold tag in a bold style writes nothing.
  const Conversion r = convertBody("@Strong@a<+!>b<-!>c\r\n", styles);
  // The one BOLD_ON belongs to the style and stands before STYLE_PROPERTIES_END. The tags change
  // nothing after it, so abc stays one unbroken run.
  EXPECT_EQ(between(r.dump, "STYLE_ON Strong"), "STYLE_ON Strong 1\nFONT_CHANGE 10 0 10 0 240 \"Times New Roman\"\n"
                                                 "BOLD_ON\nSTYLE_PROPERTIES_END\n\"abc\"\n");
}

// A style name between @ signs opens the paragraph, an empty line ends it, and a paragraph without
// a name goes back to Body Text. The test follows one styled paragraph through its start,
// alignment, spacing and end.
TEST(AmiPro, ParagraphsAndStyles) {
  SamStyle head;
  head.name = "Heading";
  head.alignment = 4;
  head.after = 480;
  head.tabs = {{1, 720}, {3, 2880}};
  const Conversion r =
      convertBody("@Heading@Title\r\n\r\nBody one\r\n\r\nBody two\r\n", SamStyle{}.section() + head.section());
  ASSERT_EQ(r.code, 0);
  ASSERT_TRUE(r.wellFormed) << r.dump;
  // The style's stops replace the tab state; the centred line ends; its space after follows.
  const std::string heading = between(r.dump, "STYLE_ON Heading", "\"Body one\"");
  EXPECT_NE(heading.find("TAB_STOPS"), std::string::npos) << heading;
  // The space after is 480, which the code gives as 2 lines. Those two and the paragraph's own end
  // make up the three HNL counted below.
  EXPECT_NE(heading.find("CENTER 0 32 40\nSPACE_AFTER 480 2\n"), std::string::npos) << heading;
  EXPECT_NE(heading.find("\"Title\"\nEND_CENTER\nHNL\n"), std::string::npos) << heading;
  EXPECT_NE(heading.find("STYLE_OFF Heading 1"), std::string::npos) << heading;
  EXPECT_EQ(count(heading, "HNL"), 3u) << heading;  // the end and two lines of space after
  EXPECT_NE(r.dump.find("\"Body one\"\nHNL\n"), std::string::npos);
  EXPECT_NE(r.dump.find("\"Body two\"\n"), std::string::npos);
  // A first-line indent steps over the stops before it.
  SamStyle indented;
  indented.name = "Indented";
  indented.first = 3000;
  // The first-line indent is 3000 and the stop reached is 2880, so the indent is expected to name
  // the stop and not the exact distance.
  const Conversion i = convertBody("@Indented@Text\r\n", SamStyle{}.section() + indented.section() + SamLayout{}.section());
  const std::string in = between(i.dump, "STYLE_ON Indented", "\"Text\"");
  EXPECT_NE(in.find("INDENT 20 0 2880 0\n"), std::string::npos) << in;
  EXPECT_NE(in.find("INDENT 10 20\nFONT_CHANGE"), std::string::npos) << in;
}

TEST(AmiPro, LongLinesWrapAtTheLayoutWidth) {
  std::string words;
  // word0 to word9 take 6 columns each with their blank, and the later words take 7, which makes
  // 200 characters in all.
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  const Conversion r = convertBody(words + "\r\n");
  ASSERT_EQ(r.code, 0);
  ASSERT_TRUE(r.wellFormed);
  // The column of 1440 to 9360 holds 55 characters.
  const std::string body = bodyOf(r);
  // Nine words with their blanks fill 9 * 6 = 54 columns. word9 would end at column 59, past 55,
  // so it moves to the next line. The blank before it stays on the first.
  EXPECT_EQ(body.substr(0, body.find("SNL")), "\"word0 word1 word2 word3 word4 word5 word6 word7 word8 \"\n");
  // 200 characters need at least four lines of 55, so at least three soft line ends.
  EXPECT_GE(count(body, "SNL"), 3u);
}

// More than 255 notes are needed to see the number carry into the next byte. Notes count from 0,
// so the last of the 301 is number 300.
TEST(AmiPro, NotesCountInBase255) {
  std::string body;
  for (int i = 0; i < 301; ++i) body += "n<:Fnote " + std::to_string(i) + ">";
  const Conversion r = convertBody(body + "\r\n");
  ASSERT_EQ(r.code, 0);
  ASSERT_TRUE(r.wellFormed);
  EXPECT_EQ(count(r.dump, "END_OF_NOTE"), 301u);
  EXPECT_NE(r.dump.find("NOTE 00 00 00 00 00 00 85 10 75\n\"note 0\"\n"), std::string::npos);
  // 300 is 1 * 255 + 45, written 01 2D. Counting in base 256 would give 01 2C instead.
  EXPECT_NE(r.dump.find("NOTE 00 01 2D 00 00 00 85 10 75\n\"note 300\"\n"), std::string::npos);
}

TEST(AmiPro, SectionsAreReadOrSkipped) {
  SamLayout wide;
  wide.left = 720;
  wide.columns = {{720, 11520, {}}};
  // The revisions section holds a line that begins like the body's mark but has no closing
  // bracket, and it must not start the body. The layout stands after the skipped sections to show
  // that reading picks up again there.
  const std::string sections = "[revisions]\r\n\t[edoc\r\n[Embedded]\r\n\tx\r\n[unknown]\r\n\ty\r\n" + wide.section() +
                               "[toc]\r\n" + line("Heading") + line("") + line("");
  const Conversion r = convertBody("Text\r\n", sections);
  ASSERT_EQ(r.code, 0);
  // The left edge of 720 gives column 720 / 144 = 5 in place of the default 10, which shows that
  // the layout section was used.
  EXPECT_NE(r.dump.find("MARGINS 5 75 5 75 720 10800\n"), std::string::npos) << r.dump;
  EXPECT_NE(r.dump.find("\"Text\""), std::string::npos);
}

// The section gives a frame layout as a list of numbers and then the header's text, which ends at
// a lone >. One layout serves three different texts.
TEST(AmiPro, HeadersFromTheirSections) {
  const std::string head = "[hrght]\r\n[frmlay]\r\n" + line(0) + line(15840) + line(12240) + line(0) + line(1440) +
                           line(0) + line(0) + line(720) + line(1440) + line(0) + line(0) + line(0) + line(0) +
                           line(0) + line(1) + line(1440) + line(10800) + line(0) + "[txt]\r\n";
  // The text holds nothing but a blank between bold tags, and such a header is not written at all.
  const Conversion only = convertBody("Text\r\n", head + "<+!> <-!>>\r\n");
  EXPECT_EQ(only.code, 0);
  // The line break in the search text ties the match to the start of a row, since DOCUMENT_HEADER
  // also contains the word.
  EXPECT_EQ(only.dump.find("\nHEADER"), std::string::npos) << only.dump;
  const Conversion written = convertBody("Text\r\n", head + "Page head>\r\n");
  EXPECT_EQ(written.code, 0);
  EXPECT_TRUE(written.wellFormed) << written.dump;
  const std::string h = between(written.dump, "HEADER", "STYLE_ON \"Body Text\" 0\nFONT");
  EXPECT_NE(h.find("HEADER 00 00 10 75 0 1\n"), std::string::npos) << h;
  EXPECT_NE(h.find("\"Page head\"\n"), std::string::npos) << h;
  // One line of header text gives 2 here, and the three paragraphs further down give 3.
  EXPECT_NE(h.find("END_OF_HEADER_FOOTER 2 04\n"), std::string::npos) << h;
  // The running-head end counts the header's lines.
  const Conversion three = convertBody("Text\r\n", head + "One\r\n\r\nTwo\r\n\r\nThree>\r\n");
  EXPECT_NE(three.dump.find("\"Three\"\nEND_OF_HEADER_FOOTER 3 04\n"), std::string::npos) << three.dump;
}

TEST(AmiPro, FramesAndPictures) {
  // Four leading bytes and 18 more make the 22-byte placeable header. Only the three bytes after
  // it are metafile data, and they are what OBJECT_DATA must show.
  const std::string wmf = "\xD7\xCD\xC6\x9A"s + std::string(18, '\x01') + "\x11\x22\x33";
  SamDocument d;
  // The first frame is tied to page 1 and has no number. The others have no page, only a number
  // that a tag in the body calls up. The last argument of a picture frame picks its object,
  // counting from 1.
  d.sections = textFrame(1, -1, "On page one") + textFrame(0, 7, "Named frame") + pictureFrame(0, 9, 1) +
               pictureFrame(0, 10, 2);
  d.body = "Before<:A7>after<:A9><:A10>\r\n";
  d.objects = {{".wmf", wmf}, {".bmp", "BM123"}};
  const Conversion r = convert(d.build());
  ASSERT_EQ(r.code, 0);
  ASSERT_TRUE(r.wellFormed) << r.dump;
  const std::string body = bodyOf(r);
  // The frame anchored to page 1 comes first, the named one at its tag.
  EXPECT_EQ(body.substr(0, body.find("\"Before\"")),
            "FRAME 00 1 4 4 2 1 720 4320 1440 2880\n\"On page one\"\nEND_OF_FRAME\n");
  EXPECT_NE(body.find("\"Before\"\nFRAME 00 1 4 4 2 1 720 4320 1440 2880\n\"Named frame\"\nEND_OF_FRAME\n\"after\"\n"),
            std::string::npos)
      << body;
  // The placeable header is skipped; the other object has no data.
  EXPECT_NE(body.find("OBJECT_HEADER 1 1 100 200 300 400\nOBJECT_DATA 3 112233;\n"), std::string::npos) << body;
  // The bitmap still gets its header row, with an empty data row, so a picture kind that is not
  // carried over does not vanish from the document.
  EXPECT_NE(body.find("OBJECT_HEADER 33 1 100 200 300 400\nOBJECT_DATA 0 \"\"\n"), std::string::npos) << body;
}

// The file's last line is the offset of the picture index. Each damaged copy makes that offset
// lead back to itself, and the reader has to stop following it and still convert the text.
TEST(AmiPro, TheEmbeddedIndexChainIsBounded) {
  SamDocument d;
  d.sections = pictureFrame(0, 9, 1);
  d.body = "x<:A9>\r\n";
  d.objects = {{".wmf", "\x01\x02"}};
  const std::string good = d.build();
  // An offset 10 bytes before the end that names a place whose own offset
  // names it again, and one that names itself.
  const std::string loop = good.substr(0, good.size() - 10) + "00000000\r\n" + "00000010\r\n";
  std::string self = good.substr(0, good.size() - 10);
  char at[9];
  // The present size is the position where the new line will begin, so the offset written there
  // names its own place. Eight digits and the closing zero fill the 9 bytes.
  std::snprintf(at, sizeof at, "%08zu", self.size());
  self += std::string(at) + "\r\n";
  for (const std::string& doc : {loop, self}) {
    const Conversion r = convert(doc);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.dump.find("\"x\"\n"), std::string::npos);
    EXPECT_EQ(r.dump.find("OBJECT_HEADER"), std::string::npos);  // no index, no picture row
  }
  // The undamaged document does yield its picture, so the missing rows above come from the broken
  // offsets alone. These two bytes have no placeable header and are kept whole.
  EXPECT_NE(convert(good).dump.find("OBJECT_DATA 2 0102;\n"), std::string::npos);
}

// One table checks merged cells, borders, column widths and number formats together, because the
// dump shows them side by side in the same rows.
TEST(AmiPro, TablesWithSpansBordersAndNumbers) {
  SamStyle tableText;
  tableText.name = "Table Text";
  tableText.withFormat = true;
  // The format of this style shortens the number in the third cell, so 12.50 in the file is
  // expected as 12.
  tableText.format[1] = 1;
  // 2 rows of 3 columns; row 0 cells 0 and 1 merged across; borders by cell.
  const std::string cells = "[h]\r\n0 300 0\r\n[e]\r\n[w]\r\n1 2880 0\r\n[e]\r\n"
                            "0 0 256 1 2 0 4 1\r\nHead\r\n>\r\n"
                            "0 1 128 0 1 0 0 0\r\n"
                            "0 2 0 0 0 0 28672 1\r\n12.50\r\n>\r\n"
                            "1 0 0 0 0 0 0 1\r\nx<+!>y<-!>\r\n>\r\n"
                            "bad line\r\n9 9 0 0 0 0 0 0\r\n[e]\r\n";
  const std::string sections =
      SamStyle{}.section() + tableText.section() + tableFrame(0, 5, 2, "2 3 300 0 1440 144", cells);
  const Conversion r = convertBody("Table:<:A5>after\r\n", sections);
  ASSERT_EQ(r.code, 0);
  ASSERT_TRUE(r.wellFormed) << r.dump;
  const std::string t = between(r.dump, "COLUMN_DEFINITION 0B", "\"after\"");
  // Columns are 1440 wide with 144 between them, except the second at 2880. From 1440 the edges
  // are 1440 to 2880, 3024 to 5904 and 6048 to 7488. The merged cell spans two columns, so the
  // next is number 3, and the unlisted cells of the second row appear empty.
  EXPECT_EQ(t,
            "COLUMN_DEFINITION 0B 3 10 20 0 21 41 0 42 52 0 1440 2880 0 3024 5904 0 6048 7488 0\n"
            "COLUMNS_ON\n"
            "TABLE_ROW 3 0 0 1600 1000 1021\n"
            "TABLE_CELL 1 2 1 0 0 2 0\n\"Head\"\nHCB\n"
            "TABLE_CELL 3 1 1 0 0 2 0\n\"12\"\nHCB\n"
            "TABLE_ROW 3 0 0 0110 0010 0011\n"
            "TABLE_CELL 1 1 1 0 0 2 0\n\"x\"\nBOLD_ON\n\"y\"\nBOLD_OFF\nHCB\n"
            "TABLE_CELL 2 1 1 0 0 2 0\nHCB\n"
            "TABLE_CELL 3 1 1 0 0 2 0\nHCB\n"
            "COLUMNS_OFF\n");
  // A table of absurd size is left out, and the document goes on.
  const Conversion huge = convertBody(
      "a<:A5>b\r\n", SamStyle{}.section() + tableFrame(0, 5, 0, "100000 100000 300 0 1440 0", "0 0 0 0 0 0 0 1\r\nq\r\n>\r\n"));
  EXPECT_EQ(huge.code, 0);
  EXPECT_EQ(huge.dump.find("TABLE_ROW"), std::string::npos);
  EXPECT_NE(huge.dump.find("\"ab\""), std::string::npos);
}

// Styles, the length of a style name and the length of a tag are each pushed past what the reader
// keeps. The conversion must still end normally with well-formed output.
TEST(AmiPro, TablesAndNamesAreBounded) {
  std::string styles;
  for (int i = 0; i < 52; ++i) {
    SamStyle s;
    s.name = i == 0 ? "Body Text" : "Style" + std::to_string(i);
    styles += s.section();
  }
  SamStyle longName;
  longName.name = std::string(40, 'N');
  // The long style is the first of 53 sections, so it is among the 51 that are kept. Its name is
  // stored and written with 32 characters, yet the full 40 in the body still find it.
  const Conversion r = convertBody("@" + std::string(40, 'N') + "@x<+!" + std::string(5000, 'z') + ">y\r\n",
                                   longName.section() + styles);
  ASSERT_EQ(r.code, 0);
  ASSERT_TRUE(r.wellFormed);
  EXPECT_EQ(count(r.dump, "STYLE_DEFINITION"), 51u);
  EXPECT_NE(r.dump.find("STYLE_ON " + std::string(32, 'N') + " 0\n"), std::string::npos);
  // The bold tag carries 5000 characters of extra text. It still turns bold on, and none of that
  // text reaches the page.
  EXPECT_NE(r.dump.find("\"x\"\nBOLD_ON\n\"y\""), std::string::npos);
}

// Goes one stage further than the dumps: the converter's output is run through the output pass and
// the words are read as a viewer would show them.
TEST(AmiPro, TheWordsComeThroughTheOutputPass) {
  SamDocument d;
  d.sections = SamStyle{}.section() + SamLayout{}.section() + textFrame(1, -1, "Framed words");
  d.body = "Dear <+!>reader<-!>, this \r\nletter is <\\i>t\r\n\r\nYours,\tAnn<:Fnoted>\r\n";
  test_support::TempDir dir;
  const test_support::ViewerText t = test_support::viewer_text(
      {"vxr_vami.vxp", profile::CC42, &convertAmiPro, {"/B", "/V0"}}, dir.write("letter.sam", d.build()));
  ASSERT_EQ(t.converter, 0);
  ASSERT_EQ(t.output_pass, 0);
  const std::string text = test_support::fold_spaces(t.text);
  EXPECT_NE(text.find("Framed words"), std::string::npos) << text;
  // The accented letter, E9h in page 819, comes out as 82h. The wrapped input line, the paragraph
  // end and the tab all compare as single blanks once the spaces are folded.
  EXPECT_NE(text.find("Dear reader, this letter is \x82t Yours, Ann"), std::string::npos) << text;
}

// Frames and tables have codes of their own around their words, so this checks that the words
// inside survive the output pass and keep the order of their tags.
TEST(AmiPro, TableAndFrameWordsComeThroughTheOutputPass) {
  SamDocument d;
  d.sections = SamStyle{}.section() + textFrame(0, 3, "Boxed text") +
               tableFrame(0, 5, 1, "1 2 300 0 1440 0",
                          "0 0 0 0 0 0 0 1\r\nLeft cell\r\n>\r\n0 1 0 0 0 0 0 1\r\n42.5\r\n>\r\n");
  d.body = "Before <:A3> middle <:A5> after\r\n";
  test_support::TempDir dir;
  const test_support::ViewerText t = test_support::viewer_text(
      {"vxr_vami.vxp", profile::CC42, &convertAmiPro, {"/B", "/V0"}}, dir.write("table.sam", d.build()));
  ASSERT_EQ(t.converter, 0);
  ASSERT_EQ(t.output_pass, 0);
  const std::string text = test_support::fold_spaces(t.text);
  // No Table Text style is defined here, and 42.5 is expected in full, unlike the shortened number
  // in the table test above.
  for (const char* words : {"Before", "Boxed text", "middle", "Left cell", "42.5", "after"})
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  EXPECT_LT(text.find("Boxed text"), text.find("Left cell"));
  EXPECT_LT(text.find("Left cell"), text.find("42.5"));
}

// The document holds a style, a layout, both kinds of frame, a table and a note, so that cuts fall
// inside many different structures.
TEST(AmiPro, CutInputEndsWithItsOwnCodes) {
  SamDocument d;
  d.sections = SamStyle{}.section() + SamLayout{}.section() + textFrame(1, -1, "f") +
               tableFrame(0, 5, 1, "1 1 300 0 1440 0", "0 0 0 0 0 0 0 1\r\nc\r\n>\r\n") + pictureFrame(0, 9, 1);
  d.body = "@Body Text@a<+!>b<-!> <:A5><:A9><:Fn>\r\n\r\nc\r\n";
  d.objects = {{".wmf", "\x01\x02\x03"}};
  test_support::PrefixHarness h;
  h.program = VXR_BIN_DIR "/vxr_vami.vxp";
  h.options = {"/B", "/V0"};
  // The harness takes a prefix every 7 bytes instead of at each byte, which keeps the number of
  // program runs down while still cutting inside most constructs.
  h.step = 7;
  const auto runs = test_support::runOnPrefixes(h, d.build(), ".SAM");
  // A cut file may convert normally with 0 or be refused with 9. Any other outcome is listed in
  // the returned text, so an empty result means that no prefix failed.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 9}), "");
}

}  // namespace
}  // namespace vxr::conv::other
