// The Works reader on built documents and on the corpus: the header and its
// tables, running texts with their commands, characters, runs, paragraphs,
// notes by character 6, placed texts, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/microsoft/tests/works_builder.h"
#include "convert/microsoft/tests/works_support.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::ms::test {
namespace {

uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// Leaves the run lists empty, so buildWorks puts one run without properties over the whole text.
WorksFixture plain(std::string text) {
  WorksFixture f;
  f.text = std::move(text);
  return f;
}

// Looks for each string on its own, anywhere in the dump. Where the order of records matters, they
// have to stand together in one string.
void expectAll(const Conversion& r, const std::vector<std::string>& present, const std::string& what = "") {
  for (const std::string& s : present) EXPECT_NE(r.dump.find(s), std::string::npos) << what << ": " << s << "\n" << r.dump;
}

TEST(Works, PageSetUpAndCharacters) {
  // The literal is broken after some escapes because a hex escape swallows every hex digit that
  // follows: without the break, the b after AEh would become part of the number.
  const Conversion r = convertWorksDocument(
      buildWorks(plain("a\xAE" "b\xAF c\xCA" "d\xC4" "e caf\x82\x1F" "x\x0F" "y\r\nnext line\r\n")));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // The numbers follow from the fixture's defaults: the text height 12960 is 15840 less two
  // margins of 1440, and the right edge 10440 is 12240 less 1800.
  expectAll(r, {"DOCUMENT_HEADER 39\nFONT_CHANGE 10 0 10 0 240 Courier\nPAGE_SIZE 66 54 66 54 15840 12960\n"
                "PAGE_WIDTH 85 12240\nTOP_MARGIN 6 6 1440\nBOTTOM_MARGIN 6 6 1440\nMARGINS 0 0 12 72 1800 10440",
                "\"a<b> c\"\nHARD_SPACE\n\"d\"\nHARD_HYPHEN\n\"e caf\"", "SOFT_HYPHEN\n\"x\"\nHARD_HYPHEN\n\"y\"\nHNL\n\"next line\""});
  // 174 and 175 are never accented characters.
  EXPECT_EQ(r.dump.find("AE"), std::string::npos) << r.dump;
}

TEST(Works, RunningTextsTakeTheirCommands) {
  WorksFixture f = plain("Body.\r\n");
  // The doubled & must come out as a single one and must not start a command with the c behind it.
  // The unknown command &x vanishes without a trace in the text, and &r moves what follows to the
  // right.
  f.headText = "Page &p of &&co&x&rright";
  f.footText = "&d &t &f";
  const Conversion r = convertWorksDocument(buildWorks(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  expectAll(r, {"HEADER 00 0 12 72 1 3\n\"Page \"\nPAGE_NUMBER\n\" of &co\"\nFLUSH_RIGHT 44 72 72\n\"right\"\n"
                "END_FLUSH_RIGHT\nHNL\nEND_OF_HEADER_FOOTER 1 04",
                "FOOTER 00 0 12 72 1 3\nDATE_TIME 32 2F 31 2F 35", "DATE_TIME 38 3A 39 20 30", "\" t.wps\"\nHNL\nEND_OF_HEADER_FOOTER 1 06"});
}

TEST(Works, CharacterRunsAndSpecialCharacters) {
  WorksFixture f = plain("bold it under up down big odd page \x02 date \x03 time \x04 file \x05.\r\n");
  // Ends are exclusive and count from the start of the text: "bold " ends at 5, "it " at 8, "under
  // " at 14. The special run stops three bytes before the end, just after character 5, which
  // leaves the full stop and the line end without properties.
  f.characters = {{5, worksChp({.bold = true})},
                  {8, worksChp({.italic = true, .font = 16})},
                  {14, worksChp({.underline = true})},
                  {17, worksChp({.position = 1})},
                  {22, worksChp({.position = 0x80})},
                  {26, worksChp({.halfPoints = 48})},
                  {30, worksChp({.font = 300})},
                  {size(f.text) - 3, worksChp({.special = true})},
                  {size(f.text), std::nullopt}};
  const Conversion r = convertWorksDocument(buildWorks(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // Sizes appear in twips, so 48 half points are 480 and the default is 240. Font 300 has no name
  // to show, and its number must survive being split over two bytes.
  expectAll(r, {"BOLD_ON\n\"bold \"", "ITALIC_ON", "FONT_CHANGE 10 0 10 16 240 \"Times Roman\"", "UNDERLINE_ON", "SUPERSCRIPT_ON",
                "SUBSCRIPT_ON", "FONT_CHANGE 10 0 5 0 480 Courier", "FONT_CHANGE 5 0 10 300 240 \"\"", "PAGE_NUMBER",
                "DATE_TIME 32 2F 31 2F 35", "DATE_TIME 38 3A 39 20 30", "\" file t.wps.\""});
  // Without the special mark, 2 is a control character.
  const Conversion plainTwo = convertWorksDocument(buildWorks(plain("page \x02.\r\n")));
  expectAll(plainTwo, {"CONTROL_CHAR 02"});
}

TEST(Works, ParagraphTags) {
  // One property per case, so that a failure points to its tag. The expected columns are 144 twips
  // wide: a right indent of 1440 moves column 72 to 62, a left indent of 720 moves 12 to 17, and a
  // stop at 2880 lands on column 32.
  struct Case {
    const char* what;
    WorksParagraph paragraph;
    std::vector<std::string> present;
  } cases[] = {
      {"centred", {.alignment = 1}, {"CENTER 0 42 ", "END_CENTER"}},
      {"flush right", {.alignment = 2}, {"FLUSH_RIGHT 10 72 ", "END_FLUSH_RIGHT"}},
      {"justified", {.alignment = 3}, {"JUSTIFY_FULL", "JUSTIFY_LEFT"}},
      {"keeps", {.keep = true, .keepWithNext = true}, {"KEEP_MARKER", "KEEP_WITH_NEXT"}},
      {"border", {.borderKind = 1}, {"PARAGRAPH_BORDER 0 2 5"}},
      {"right indent", {.rightIndent = 1440}, {"RIGHT_INDENT 10 1440", "MARGINS 12 72 12 62 "}},
      {"left indent", {.leftIndent = 720}, {"INDENT 12 17 1728 2448"}},
      {"tab stops with a leader", {.tabs = {{2880, 2, 4}}}, {"TAB_STOPS", "FLUSH_RIGHT 44 32 32\n\"of text.\"\nEND_FLUSH_RIGHT"}},
  };
  for (const Case& c : cases) {
    WorksFixture f = plain("A paragraph\tof text.\r\n");
    f.paragraphs = {{size(f.text), worksPap(c.paragraph)}};
    const Conversion r = convertWorksDocument(buildWorks(f));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    expectAll(r, c.present, c.what);
  }
}

TEST(Works, FootnotesByCharacterSix) {
  WorksFixture f = plain("Text with a note\x06 here.\r\n");
  // The mark "1" takes the place of character 6 both in the text and at the start of the note, so
  // the dump shows "note1" and "1 The note's text."
  f.notes = {{"1", "\x06 The note's text.\r\n"}};
  const Conversion r = convertWorksDocument(buildWorks(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  expectAll(r, {"\"Text with a note1\"\nNOTE 02 00 01 00 00 01 FF 8D\nPAGE_SIZE", "\"1 The note's text.\"\nHNL\nEND_OF_NOTE\n\" here.\""});
  // The note's text is not read again as main text.
  EXPECT_EQ(r.dump.find("The note", r.dump.find("here.")), std::string::npos) << r.dump;

  // A second 6 inside a note is a note inside a note: 9, and no file.
  conv::test::TempDir dir;
  f.notes = {{"1", "\x06 A note \x06 within.\r\n"}};
  // The test passes its own directory so that it can look there for the output afterwards.
  const Conversion nested = convertWorksDocument(buildWorks(f), {"/B", "/V0"}, &dir);
  EXPECT_EQ(nested.code, 9);
  EXPECT_FALSE(std::filesystem::exists(dir.file("t.int")));
  // A reference the tables do not hold: the text goes on, with 12.
  EXPECT_EQ(convertWorksDocument(buildWorks(plain("Mark\x06 without a note.\r\n"))).code, 12);
}

TEST(Works, PlacedAndCharacterOneTextsAreHidden) {
  WorksFixture f = plain("One \x01 two three.\r\n");
  f.characterOne = {"first entry"};
  // Offset 9 lies right behind " two", so the placed text must split the sentence there. The entry
  // for character 1 appears where that character stands.
  f.placed = {{9, "bookmark"}};
  const Conversion r = convertWorksDocument(buildWorks(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  expectAll(r, {"\"One \"\nHIDDEN_TEXT \"first entry\"", "\" two\"\nHIDDEN_TEXT bookmark\n\" three.\""});
}

TEST(Works, DamagedFilesGiveTheirCodes) {
  const std::string good = buildWorks(plain("Some text here.\r\n"));
  // Works on a fresh copy each time, so the damage of one case never reaches the next. The bytes
  // overwrite existing ones and the length stays the same.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string d = good;
    for (const uint8_t b : bytes) d[at++] = static_cast<char>(b);
    return d;
  };
  // Bytes 46 to 49 hold the first table's offset and 50 to 51 its length. An offset of FFFFFFh
  // lies outside the file and gives 9, while a valid offset with a length of 7FFFh runs off the
  // end and gives 2, as a header cut to 200 bytes does.
  struct Case {
    const char* what;
    std::string document;
    int code;
  } cases[] = {
      {"signature", patched(1, {0xFF}), 9},
      {"a short header", good.substr(0, 200), 2},
      {"a table past the file", patched(46, {0xFF, 0xFF, 0xFF, 0x00}), 9},
      {"a table running past the file", patched(50, {0xFF, 0x7F}), 2},
      {"the variant changes nothing", good, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(convertWorksDocument(c.document).code, c.code) << c.what;
  EXPECT_EQ(convertWorksDocument(good, {"/B", "/V1"}).dump, convertWorksDocument(good, {"/B", "/V0"}).dump);
}

TEST(Works, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  // Combines running text, a note, a character 1 entry and both kinds of runs, so that the cuts
  // fall into many different structures. The first runs end at 4, after "Head", and at 6, after
  // its line end.
  WorksFixture f = plain("Head\r\nText with a note\x06 and \x01 more.\r\n");
  f.headText = "&p";
  f.notes = {{"1", "\x06 note\r\n"}};
  f.characterOne = {"x"};
  f.characters = {{4, worksChp({.bold = true})}, {size(f.text), std::nullopt}};
  f.paragraphs = {{6, worksPap({.alignment = 1})}, {size(f.text), std::nullopt}};
  const std::string doc = buildWorks(f);
  // This test names the built program, where the others call the converter in process.
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_vwor.vxp", {"/B", "/V0"}, 10, 7};
  const auto runs = test_support::runOnPrefixes(h, doc, ".WPS");
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9, 12}), "");
}

TEST(Works, CorpusDocuments) {
  const std::filesystem::path corpus = std::string(VXR_CORPUS_DIR) + "/works-wps";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  // Works 2.00a: note references whose tables are empty; its text checked by hand.
  conv::test::TempDir dir;
  const Conversion dos = convertWorksDocument(conv::test::readAll((corpus / "lo_Works_2.00A_DOS.wps").string()));
  // Note references without table entries give 12 and the text still goes on, so both codes are
  // accepted.
  EXPECT_TRUE(dos.code == 0 || dos.code == 12) << dos.code;
  EXPECT_TRUE(dos.wellFormed);
  expectAll(dos, {"\"mbered footnote.\"\nHNL\n\"Here's a letter footnote.\"\nHNL\n\"Here's a bookmark name.\"\nHNL\n"
                  "\"The default page formt is top margin 1\\\", bottom 1\\\", le\""});
  // The Works 3.0 file is an OLE compound file: not this format.
  const Conversion ole = convertWorksDocument(conv::test::readAll((corpus / "tika_testWORKSWordProcessor3.0.wps").string()),
                                              {"/B", "/V0"}, &dir);
  EXPECT_EQ(ole.code, 9);
  EXPECT_FALSE(std::filesystem::exists(dir.file("t.int")));
}

}  // namespace
}  // namespace vxr::conv::ms::test
