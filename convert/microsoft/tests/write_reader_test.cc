// The Write reader seen through the intermediate stream it writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/microsoft/tests/write_builder.h"
#include "convert/microsoft/tests/write_support.h"

namespace vxr::conv::ms::test {
namespace {

uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// One default character run and one default paragraph over the text.
WriteFixture plain(const std::string& text) {
  WriteFixture f;
  f.text = text;
  f.characters = {{size(text), chp({})}};
  f.paragraphs = {{size(text), pap({})}};
  return f;
}

// The dump after the opening codes (header, fonts, page set-up, tabs).
std::string body(const Conversion& c) {
  const size_t tabs = c.dump.find("TAB_STOPS");
  const size_t next = c.dump.find('\n', tabs);
  return next == std::string::npos ? "" : c.dump.substr(next + 1);
}

TEST(WriteReader, ExitCodes) {
  const std::string good = buildWrite(plain("Text\r\n"));
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string d = good;
    for (uint8_t b : bytes) d[at++] = static_cast<char>(b);
    return d;
  };
  // Where Word for DOS keeps it.
  auto countAt106 = [](std::string d) {
    d.replace(106, 2, d.substr(96, 2));
    d[96] = d[97] = 0;
    return d;
  };
  WriteFixture pastEnd = plain("Text\r\n");
  pastEnd.pageCount = 40;  // the font area runs past the end of the file
  struct Case {
    const char* what;
    std::string document;
    int code;
  } cases[] = {
      {"a Write document", good, 0},
      {"identifier BE32h (with objects)", patched(0, {0x32, 0xBE}), 0},
      {"another identifier", patched(0, {0x33, 0xBE}), 9},
      {"another tool word", patched(4, {0x00, 0xAC}), 9},
      {"page count 0", patched(96, {0, 0}), 9},
      // Kept at 106 by other programs, when nothing of Word for DOS is in the header.
      {"page count 0, at 106 instead", countAt106(good), 0},
      {"page count at 106, a style sheet named", countAt106(patched(30, {'N'})), 9},
      {"word 98 not 0", patched(98, {1, 0}), 9},
      {"100 bytes", good.substr(0, 100), 2},
      {"an area past the end of the file", buildWrite(pastEnd), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(convertWrite(c.document).code, c.code) << c.what;
}

TEST(WriteReader, FrameEnds) {
  conv::test::TempDir dir;
  StringConsole console;
  auto run = [&](std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return runConverter(static_cast<int>(args.size()), argv.data(), profile::CC59, &convertWindowsWrite,
                        RunEnvironment{.console = &console});
  };
  EXPECT_EQ(run({"vxr_vwwr", "?", "/B"}), 0);
  EXPECT_EQ(console.text.find("LEXAVON Module = Microsoft Windows Write 3.0"), 0u) << console.text;
  EXPECT_EQ(run({"vxr_vwwr", dir.file("none.wri"), "/B", "/T=" + dir.file("t.int")}), 1);
  conv::test::writeAll(dir.file("t.wri"), buildWrite(plain("x\r\n")));
  EXPECT_EQ(run({"vxr_vwwr", dir.file("t.wri"), "/B", "/T=" + dir.file("no/such/dir/t.int")}), 3);
  // Refused documents leave no target and no spill file behind.
  conv::test::writeAll(dir.file("bad.wri"), std::string(200, 'x'));
  EXPECT_EQ(run({"vxr_vwwr", dir.file("bad.wri"), "/B", "/T=" + dir.file("bad.int")}), 9);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(e.path().extension() == ".wri" || e.path().filename() == "t.int") << e.path();
}

TEST(WriteReader, OpeningCodes) {
  WriteFixture f = plain("Hi\r\n");
  f.fonts = {"Arial", "Courier New", "Times New Roman"};
  f.section = SectionProperty{.pageHeight = 16838, .pageWidth = 11906, .topMargin = 1134, .textHeight = 14570,
                              .leftMargin = 1134, .textWidth = 9638};
  const Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed) << c.dump;
  EXPECT_EQ(c.dump.substr(0, c.dump.find("TAB_STOPS")),
            "DOCUMENT_HEADER 43\n"
            "FONT_TABLE 6 3 0 0 Arial 0 1 \"Courier New\" 0 2 \"Times New Roman\" 0\n"
            "PAGE_SIZE 70 60 70 60 16838 14570\n"
            "BOTTOM_MARGIN 4 1134\n"
            "TOP_MARGIN 4 4 1134\n"
            "MARGINS 0 0 7 74 1134 10772\n");
  // Default stops every 720 twips from the left margin while they fit, at
  // most 14 (12 with the variant "1").
  const std::string stops = between(c.dump, "TAB_STOPS", "\n");
  EXPECT_NE(stops.find(" 13 1854 2574 "), std::string::npos) << stops;
  EXPECT_NE(between(convertWrite(buildWrite(f), {"/B", "/V1"}).dump, "TAB_STOPS", "\n").find(" 12 1854 "),
            std::string::npos);
}

TEST(WriteReader, CharacterRunsOpenAndCloseOnce) {
  WriteFixture f;
  f.text = "bold more plain under sup sub\r\n";
  f.fonts = {"Arial", "Courier New"};
  f.characters = {{5, chp({.bold = true})},
                  {10, chp({.bold = true, .font = 1, .halfPoints = 20})},
                  {16, chp({})},
                  {22, chp({.underline = true})},
                  {26, chp({.position = 0x0C})},
                  {29, chp({.position = 0xF4})},
                  {size(f.text), std::nullopt}};
  f.paragraphs = {{size(f.text), pap({})}};
  const Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  EXPECT_EQ(body(c),
            "BOLD_ON\n\"bold \"\n"
            "FONT_CHANGE 10 0 12 1 200 \"Courier New\"\n\"more \"\n"
            "BOLD_OFF\nFONT_CHANGE 12 1 10 0 240 Arial\n\"plain \"\n"
            "UNDERLINE_ON\n\"under \"\n"
            "UNDERLINE_OFF\nSUPERSCRIPT_ON\n\"sup \"\n"
            "SUPERSCRIPT_OFF\nSUBSCRIPT_ON\n\"sub\"\n"
            "SUBSCRIPT_OFF\nHNL\n");
}

TEST(WriteReader, DocumentsWithoutPropertyPages) {
  WriteFixture f;
  f.text = "First\r\nSecond\r\n";
  const Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_EQ(body(c), "\"First\"\nHNL\n\"Second\"\nHNL\n");
  // Only paragraph pages: the text keeps its default character properties.
  f.paragraphs = {{7, pap({.justification = 1})}, {size(f.text), pap({})}};
  const Conversion p = convertWrite(buildWrite(f));
  EXPECT_EQ(p.dump.find("FONT_CHANGE"), std::string::npos);
  EXPECT_NE(p.dump.find("CENTER 0 42 "), std::string::npos) << p.dump;
}

TEST(WriteReader, SpecialCharacters) {
  struct Case {
    const char* text;
    const char* dump;
  } cases[] = {
      {"a\xFF" "b", "\"a\"\nHARD_SPACE\n\"b\"\n"},
      {"\xE9", "CODE_PAGE_CHAR 819 E9\nEXTENDED_CHAR 82\n"},
      {"\x01", "CONTROL_CHAR 01;\n"},
      {"\x07", "CONTROL_CHAR 07;\n"},
      {"\x0A", "CONTROL_CHAR 0A;\n"},
      {"a\x0B" "b", "\"a\"\nLINE_BREAK\nHNL\n\"b\"\n"},
      {"a\x0E" "b", "\"a\"\nHNP\n\"b\"\n"},
      {"a\x0C" "b", "\"a\"\nHNL\n\"b\"\n"},
      {"a\r\nb", "\"a\"\nHNL\n\"b\"\n"},
  };
  for (const Case& k : cases) {
    const Conversion c = convertWrite(buildWrite(plain(k.text)));
    EXPECT_EQ(body(c), std::string(k.dump) + "HNL\n") << k.text;
  }
  // Inside a run marked as the page number, 01h is the page number.
  WriteFixture f = plain("p\x01\r\n");
  f.characters = {{1, chp({})}, {2, chp({.pageNumber = true})}, {size(f.text), chp({})}};
  EXPECT_EQ(body(convertWrite(buildWrite(f))), "\"p\"\nPAGE_NUMBER\nHNL\n");
  // The control character has no US before its RS.
  const std::string raw = convertWrite(buildWrite(plain("\x07"))).raw;
  EXPECT_NE(raw.find(std::string("\x1b\x1d") + codeInfo(Code::CONTROL_CHAR).letters + "07\x1e"), std::string::npos);
}

TEST(WriteReader, LongCentredParagraphReopensCentringOnEachLine) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  text += "\r\n";
  WriteFixture f = plain(text);
  f.paragraphs = {{size(text), pap({.justification = 1})}};
  const Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  const std::string b = body(c);
  EXPECT_EQ(b.rfind("CENTER 0 42 ", 0), 0u) << b;
  EXPECT_NE(b.find("END_CENTER\nSNL\nCENTER 0 42 12\n"), std::string::npos) << b;
  EXPECT_NE(b.find("END_CENTER\nHNL\n"), std::string::npos);
}

// A centred word longer than a line ends the line where it is: moving it
// to the next line would move it again at every following character.
TEST(WriteReader, CentredWordLongerThanTheLine) {
  const std::string word(100000, 'x');
  WriteFixture f = plain(word + "\r\n");
  f.paragraphs = {{size(f.text), pap({.justification = 1})}};
  const Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  EXPECT_LT(c.raw.size(), 2 * word.size());
  const std::string b = body(c);
  EXPECT_NE(b.find("END_CENTER\nSNL\nCENTER 0 42 12\n\"xxxx"), std::string::npos);
  size_t letters = 0;
  for (char ch : c.raw) letters += ch == 'x';
  EXPECT_EQ(letters, word.size());
}

TEST(WriteReader, RunningHeads) {
  // CR LF ends the head before the bold run that starts at the CR.
  WriteFixture f;
  f.text = "Head\r\nBody\r\n";
  f.characters = {{4, chp({})}, {size(f.text), chp({.bold = true})}};
  f.paragraphs = {{6, pap({.runningHead = 0x02})}, {size(f.text), pap({})}};
  Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  std::string b = body(c);
  EXPECT_NE(b.find("HEADER 00 0 12 72 1 3\n"), std::string::npos) << b;
  EXPECT_NE(b.find("\"Head\"\nHNL\nEND_OF_HEADER_FOOTER 2 04\n"), std::string::npos) << b;
  EXPECT_LT(b.find("END_OF_HEADER_FOOTER"), b.find("BOLD_ON"));

  // Two footer paragraphs in a row are one footer: one start, one end.
  f.text = "One\r\nTwo\r\nBody\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{5, pap({.runningHead = 0x03})}, {10, pap({.runningHead = 0x03})}, {size(f.text), pap({})}};
  c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  b = body(c);
  EXPECT_EQ(b.find("FOOTER 00 0 12 72 1 126\n"), 0u) << b;
  EXPECT_EQ(b.find("\nFOOTER "), std::string::npos);
  EXPECT_EQ(b.find("END_OF_HEADER_FOOTER"), b.rfind("END_OF_HEADER_FOOTER")) << b;
  EXPECT_LT(b.find("\"Two\""), b.find("END_OF_HEADER_FOOTER 2 06"));
  EXPECT_LT(b.find("END_OF_HEADER_FOOTER"), b.find("\"Body\""));
}

TEST(WriteReader, TwoColumnSection) {
  WriteFixture f = plain("Left and right\r\n");
  f.sections = {{1000, 2, 720}};
  const Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // (8640 - 2 x 720) / 2 = 3600 twips a column.
  EXPECT_EQ(body(c).substr(0, body(c).find("\"Left")),
            "COLUMN_DEFINITION 05 2 12 37 0 42 10440 0 1800 5400 0 6120 9720 0\nCOLUMNS_ON\n");
}

TEST(WriteReader, FootnotesRewrittenOnlyWhenNotTwoLines) {
  struct Case {
    const char* note;  // after its mark
    const char* lines;
    const char* text;  // the dump of the note's text
  } cases[] = {
      {" one\r\n", "01", "\" one\"\nHNL\n"},
      {" one\r\ntwo\r\n", "02", "\" one\"\nHNL\n\"two\"\nHNL\n"},
      {" one\x0Btwo\r\nthree\r\n", "03", "\" one\"\nLINE_BREAK\nHNL\n\"two\"\nHNL\n\"three\"\nHNL\n"},
  };
  for (const Case& k : cases) {
    WriteFixture f;
    const std::string main = "See\x05 here\r\n";
    f.text = main + "\x05" + k.note;
    f.characters = {{size(f.text), chp({})}};
    f.paragraphs = {{size(f.text), pap({})}};
    f.footnotes = {{3, size(main)}};
    const Conversion c = convertWrite(buildWrite(f));
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed) << c.dump;
    EXPECT_EQ(body(c), std::string("\"See\"\nNOTE 00 00 01 00 ") + k.lines + " 00 " + k.lines +
                           " 01 FF 12 72 8D\nNOTE_NUMBER\n" + k.text + "END_OF_NOTE\n\" here\"\nHNL\n")
        << k.note;
  }
  // A number written in the text is the footnote's number, and its digits
  // in the main text are the mark that is passed over.
  WriteFixture f;
  const std::string main = "See12 here\r\n";
  f.text = main + "12 note\r\n";
  f.footnotes = {{3, size(main)}};
  const std::string b = body(convertWrite(buildWrite(f)));
  EXPECT_EQ(b, "\"See\"\nNOTE 00 00 0C 00 01 00 01 01 FF 12 72 8D\n\" note\"\nHNL\nEND_OF_NOTE\n\" here\"\nHNL\n");
}

TEST(WriteReader, Tabs) {
  // Stops are the paragraph's own, then defaults every 720 after them.
  WriteFixture f = plain("a\tb\t1.25\tend\r\n");
  f.paragraphs = {{size(f.text), pap({.tabs = {{1440, 2}, {2880, 3}}})}};
  Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  std::string b = body(c);
  // 3240 = 1800 + 1440 (right), 4680 (decimal), then 5040 = the next
  // multiple of 720 after 2880 + 144, on from the left margin.
  EXPECT_NE(b.find(" 10 3240 4680 5400 6120 6840 7560 8280 9000 9720 10440\n"), std::string::npos) << b;
  const std::string after = b.substr(b.find("\"a\""));
  EXPECT_EQ(after, "\"a\"\nFLUSH_RIGHT 44 22 22\n\"b\"\nEND_FLUSH_RIGHT\nDECIMAL_TAB\n\"1.25\"\nTAB\n\"end\"\nHNL\n");

  // No stop left on the line: the tab starts a new line at the first stop.
  std::string text = "x";
  for (int i = 0; i < 13; ++i) text += "\t";
  text += "y\r\n";
  c = convertWrite(buildWrite(plain(text)));
  ASSERT_EQ(c.code, 0);
  b = body(c);
  EXPECT_NE(b.find("\" \"\nSNL\nTAB\n\"y\""), std::string::npos) << b;
}

TEST(WriteReader, IndentsAndSpacing) {
  WriteFixture f;
  f.text = "Indented\r\nHanging\r\nPlain\r\n";
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{10, pap({.rightIndent = 720, .leftIndent = 1440, .spacing = 480})},
                  {19, pap({.leftIndent = 720, .firstIndent = -720})},
                  {size(f.text), pap({})}};
  const Conversion c = convertWrite(buildWrite(f));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  const std::string b = body(c);
  // A right indent is a margin; a left indent goes stop by stop (the
  // default stops are there already); a first line left of the left indent
  // backs out of it; a paragraph at the margins writes no indent.
  EXPECT_EQ(b,
            "LINE_SPACING 2 4 480\nMARGINS 12 72 12 67 1800 9720\n"
            "INDENT 12 17 1800 2520\nINDENT 17 22 2520 3240\n\"Indented\"\nHNL\n"
            "LINE_SPACING 4 2 240\nMARGINS 12 67 12 72 1800 10440\n"
            "INDENT 12 17 1800 2520\nMARGIN_RELEASE 5 720\n\"Hanging\"\nHNL\n"
            "\"Plain\"\nHNL\n");
}

// The real document was saved by another program with 0 in the page count
// at 96; its count sits at 106, and it converts as it is.
TEST(WriteReader, RealDocument) {
  const std::string path = std::string(VXR_CORPUS_DIR) + "/write/testWindowsWrite.wri";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
  const Conversion c = convertWrite(conv::test::readAll(path));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed) << c.dump;
  EXPECT_EQ(c.dump.rfind("DOCUMENT_HEADER 43\nFONT_TABLE 6 3 0\n", 0), 0u);
  EXPECT_NE(c.dump.find("BOLD_ON\nHNL\nCENTER 0 42 12\n\"Sluwe Sjaantje sloeg de slome slager.c.Sluwe"),
            std::string::npos)
      << c.dump;
}

}  // namespace
}  // namespace vxr::conv::ms::test
