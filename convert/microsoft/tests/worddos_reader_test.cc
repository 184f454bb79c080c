// The Word for DOS reader on built documents: the header and its version
// rule, the control-character table, runs, notes, and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "convert/microsoft/tests/worddos_builder.h"
#include "convert/microsoft/tests/worddos_support.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::ms::test {
namespace {

uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// Everything but the text keeps its default: version 4, one default run over the text, no notes or
// sections, and the usual style sheet and printer names.
WordDosFixture plain(std::string text) {
  WordDosFixture f;
  f.text = std::move(text);
  return f;
}

TEST(WordDos, HeaderVersionAndBoundaryWithWrite) {
  struct Case {
    const char* what;
    int version;
    bool writeLike;  // names empty, a page count at 106
    const char* expect;
  } cases[] = {
      {"the opening setting, then the sheet", 3, false, "DOCUMENT_HEADER 5\nWORD_SETTING 0\nWORD_SETTING 5 NORMAL.STY"},
      {"version 4 writes the revision settings", 4, false, "WORD_SETTING 30 0"},
      {"version 5", 5, false, "WORD_SETTING 30 0"},
  };
  for (const Case& c : cases) {
    WordDosFixture f = plain("Text.\r\n");
    f.version = c.version;
    const Conversion r = convertWordDosDocument(buildWordDos(f));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_NE(r.dump.find(c.expect), std::string::npos) << c.what << "\n" << r.dump;
    if (c.version == 3) {
      // The space after 30 keeps the number whole, and leaving out the value rules the setting out
      // whatever it holds.
      EXPECT_EQ(r.dump.find("WORD_SETTING 30 "), std::string::npos) << c.what;
    }
  }
  // Bytes 30-105 empty and a page count at 106: the Write reader's file.
  WordDosFixture w = plain("Text.\r\n");
  // Version stays 4 here, so the builder still writes a page count; only the two names go.
  w.styleSheet.clear();
  w.printer.clear();
  EXPECT_EQ(convertWordDosDocument(buildWordDos(w)).code, 9);
  // ...but the same with a 0 word at 106 is version 3 of Word.
  w.version = 3;
  EXPECT_EQ(convertWordDosDocument(buildWordDos(w)).code, 0);
}

TEST(WordDos, ControlCharactersAndText) {
  // `present` must occur in the dump and `absent`, when given, must not. Some texts are split
  // after an escape because the next letter is a hex digit: "\x05b" would be the one character
  // 0x5B, not byte 5 and a "b".
  struct Case {
    const char* what;
    std::string text;
    const char* present;
    const char* absent;
  } cases[] = {
      {"CR LF ends one paragraph", "one\r\ntwo\r\n", "\"one\"\nHNL\n\"two\"\nHNL", "HNL\nHNL"},
      {"a lone LF ends a paragraph", "one\ntwo\r\n", "\"one\"\nHNL\n\"two\"", nullptr},
      {"byte 5 is dropped", "a\x05" "b\r\n", "\"ab\"", nullptr},
      {"byte 4 is a control character before version 5", "a\x04" "b\r\n", "CONTROL_CHAR 04", nullptr},
      {"an unmarked 1 is a control character", "p\x01\r\n", "CONTROL_CHAR 01", "PAGE_NUMBER"},
      {"tab, line break and page break", "a\tb\x0B" "c\x0C" "d\r\n", "TAB", nullptr},
      {"non-breaking and optional hyphens, hard space", "a\x0F" "b\x1F" "c\xC4" "d\xFF" "e\r\n", "HARD_SPACE", nullptr},
  };
  for (const Case& c : cases) {
    const Conversion r = convertWordDosDocument(buildWordDos(plain(c.text)));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_NE(r.dump.find(c.present), std::string::npos) << c.what << "\n" << r.dump;
    if (c.absent != nullptr) {
      EXPECT_EQ(r.dump.find(c.absent), std::string::npos) << c.what << "\n" << r.dump;
    }
  }
  // The same text as the version 4 case above, but here byte 4 leaves no trace and the two letters
  // join.
  WordDosFixture v5 = plain("a\x04" "b\r\n");
  v5.version = 5;
  EXPECT_NE(convertWordDosDocument(buildWordDos(v5)).dump.find("\"ab\""), std::string::npos);
}

TEST(WordDos, SpecialCharactersInAMarkedRun) {
  WordDosFixture f = plain("Page \x01 of \x08 on \x02 at \x03.\r\n");
  // The mark makes the difference: "Page " is unmarked, and all from offset 5 on is marked,
  // ordinary letters included. In the test above an unmarked byte 1 came out as a control
  // character.
  f.characters = {{5, std::nullopt}, {size(f.text), dosChp({.special = true})}};
  const Conversion r = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(r.code, 0);
  for (const char* code : {"PAGE_NUMBER", "PAGE_COUNT", "DATE_TIME"})
    EXPECT_NE(r.dump.find(code), std::string::npos) << code << "\n" << r.dump;
  // One DATE_TIME satisfies the search above although bytes 2 and 3 are both in the text, so this
  // check is what shows that none of the four fell through.
  EXPECT_EQ(r.dump.find("CONTROL_CHAR"), std::string::npos) << r.dump;
}

TEST(WordDos, CharacterRunsOpenAndCloseAttributes) {
  WordDosFixture f = plain("plain bold italic tiny hidden.\r\n");
  // Each styled word but the last takes its following space along: "plain " ends at 6, "bold " at
  // 11, "italic " at 18, "tiny " at 23. "hidden" ends at 29, and the default run after it makes
  // the reader close what is open.
  f.characters = {{6, std::nullopt},
                  {11, dosChp({.bold = true})},
                  {18, dosChp({.italic = true, .font = 24})},
                  {23, dosChp({.halfPoints = 16, .vertical = 3})},
                  {29, dosChp({.hidden = true})},
                  {size(f.text), std::nullopt}};
  const Conversion r = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  for (const char* s : {"BOLD_ON", "BOLD_OFF", "ITALIC_ON", "Times Roman", "SUPERSCRIPT_ON", "hidden"})
    EXPECT_NE(r.dump.find(s), std::string::npos) << s << "\n" << r.dump;
}

TEST(WordDos, AccentedCharactersKeepTheirText) {
  const Conversion r = convertWordDosDocument(buildWordDos(plain("caf\x82 na\x8Bve\r\n")));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // Only the plain letters around the accented ones are looked for, so the test does not fix how
  // the accents themselves are written.
  EXPECT_NE(r.dump.find("caf"), std::string::npos);
  EXPECT_NE(r.dump.find("ve"), std::string::npos);
}

TEST(WordDos, FootnotesComeAtTheirReferences) {
  WordDosFixture f;
  f.text = "Main text\x05 ends.\r\n\x05 The note.\r\n";
  // Both offsets point at a byte 5: the reference follows the 9 letters of "Main text", and the
  // note begins at 18, after " ends." and its CR LF.
  f.notes = {{9, 18}};
  const Conversion r = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // The note has to stand between its reference and the rest of the sentence, not merely somewhere
  // in the dump.
  const std::string note = between(r.dump, "NOTE ", "\" ends.\"");
  EXPECT_NE(note.find("The note."), std::string::npos) << r.dump;
  // The note's text is not read again as main text.
  EXPECT_EQ(r.dump.find("The note.", r.dump.find("ends.")), std::string::npos) << r.dump;
}

TEST(WordDos, ParagraphPropertiesGiveTheirCodes) {
  // Positions come in twips and in columns of 144 twips, rounded down. The default text runs from
  // 1800 to 1800 + 8640 = 10440, which gives margins 12 and 72. A right indent of 1440 moves the
  // right one to 9000 / 144 = 62, and a left indent of 1440 gives 3240 / 144 = 22. Spacing counts
  // lines of 240, so 480 before a paragraph is two HNL.
  struct Case {
    const char* what;
    DosParagraph paragraph;
    std::vector<const char*> present;
  } cases[] = {
      {"space before and after", {.spaceBefore = 480, .spaceAfter = 240}, {"SPACE_BEFORE 480 2\nHNL\nHNL\n", "SPACE_AFTER 240 1"}},
      {"keep together", {.keepTogether = true}, {"KEEP_TOGETHER 2\n"}},
      {"keep with next", {.keepWithNext = true}, {"KEEP_TOGETHER 6\n"}},
      {"side by side", {.sideBySide = true}, {"SIDE_BY_SIDE"}},
      {"right indent narrows the margins", {.rightIndent = 1440}, {"RIGHT_INDENT 10 1440", "MARGINS 12 72 12 62 "}},
      {"left indent goes to its stop", {.leftIndent = 1440}, {"FIRST_LINE_INDENT 22 22", "INDENT 12 17 ", "INDENT 17 22 "}},
      {"hanging indent backs out", {.leftIndent = 1440, .firstLine = -720}, {"FIRST_LINE_INDENT 22 17", "MARGIN_RELEASE 5 720"}},
      {"double spacing", {.lineSpacing = 480}, {"LINE_SPACING 2 4 480"}},
      {"justified", {.alignment = 3}, {"JUSTIFY_FULL", "JUSTIFY_LEFT"}},
      {"a boxed frame", {.box = true, .frameWidth = 2880}, {"FRAME 00 1 4 0 1 1 2880 0 0 0 72 72 72 72 11 11", "END_OF_FRAME"}},
  };
  for (const Case& c : cases) {
    WordDosFixture f = plain("A paragraph of text.\r\n");
    f.paragraphs = {{size(f.text), dosPap(c.paragraph)}};
    const Conversion r = convertWordDosDocument(buildWordDos(f));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    for (const char* s : c.present) EXPECT_NE(r.dump.find(s), std::string::npos) << c.what << ": " << s << "\n" << r.dump;
  }
}

TEST(WordDos, TabStopsMeasureTheTextAfterThem) {
  WordDosFixture f = plain("a\tright\tpoint 12.50\tleft\r\n");
  // A right stop, a decimal stop and a left stop with a dot leader, measured from the left margin:
  // 1800 + 1440 = 3240 twips is the column 22 expected below. The right-aligned text is closed
  // before the next tab, so the reader must know where it ends.
  f.paragraphs = {{size(f.text), dosPap({.tabs = {{1440, 2}, {2880, 3}, {4320, 0, 1}}})}};
  const Conversion r = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  for (const char* s : {"TAB_STOPS", "FLUSH_RIGHT 44 22 22\n\"right\"\nEND_FLUSH_RIGHT\nDECIMAL_TAB\n\"point 12.50\"\nTAB\n\"left\""})
    EXPECT_NE(r.dump.find(s), std::string::npos) << s << "\n" << r.dump;
  // The stops are written once while they stay the same.
  WordDosFixture twice = plain("one\ttab\r\ntwo\ttab\r\n");
  const DosBytes pap = dosPap({.tabs = {{1440}}});
  twice.paragraphs = {{9, pap}, {size(twice.text), pap}};
  const Conversion t = convertWordDosDocument(buildWordDos(twice));
  // The first and the last hit being the same place means there is no second table.
  EXPECT_EQ(t.dump.find("TAB_STOPS"), t.dump.rfind("TAB_STOPS")) << t.dump;
}

TEST(WordDos, RunningHeadsOfOnePlacementJoin) {
  WordDosFixture f = plain("Head one\r\nHead two\r\nBody.\r\n");
  const DosBytes head = dosPap({.runningHead = 0x02, .tabs = {}});  // one kind of page
  // Two neighbouring paragraphs of 10 bytes each with the same placement; the unmarked third one
  // ends the head.
  f.paragraphs = {{10, head}, {20, head}, {size(f.text), std::nullopt}};
  const Conversion r = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  const size_t start = r.dump.find("HEADER 08 1 12 72 1 3");
  // Has to stop the test here: with nothing found, `start` + 1 would wrap to 0 and the next search
  // would begin at the top.
  ASSERT_NE(start, std::string::npos) << r.dump;
  // The space after the word keeps END_OF_HEADER_FOOTER from counting as a second header.
  EXPECT_EQ(r.dump.find("HEADER ", start + 1), std::string::npos) << r.dump;
  EXPECT_NE(r.dump.find("\"Head one\"\nHNL\n\"Head two\"\nHNL\nEND_OF_HEADER_FOOTER 1 08"), std::string::npos) << r.dump;
}

TEST(WordDos, SectionsSetThePageAndColumns) {
  WordDosFixture f = plain("First section.\r\n\x0c" "Second, continuous.\r\n\x0c" "Third, two columns.\r\n");
  // Each section ends just behind its form feed, which is where the next section's first word
  // starts.
  const auto first = static_cast<uint32_t>(f.text.find("Second")), second = static_cast<uint32_t>(f.text.find("Third"));
  // The first section has its own margins: 1440 / 144 = 10 and (1440 + 9360) / 144 = 75. The
  // second is continuous, with number style 1 and first page 5. The third has two columns of 3960
  // with a gap of 720, so they run from 1800 to 5760 and from 6480 to 10440.
  f.sections = {{first, 1, 0, 15840, 12240, 0xFFFF, 1440, 12960, 1440, 9360},
                {second, 0, 1, 15840, 12240, 5},
                {size(f.text) + 1, 1, 0, 15840, 12240, 0xFFFF, 1440, 12960, 1800, 3960, 2, 720}};
  const Conversion r = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  for (const char* s : {"WORD_SETTING 23 1", "MARGINS 0 0 10 75 1440 10800", "WORD_SETTING 23 2\nWORD_SETTING 19 0",
                        "PAGE_NUMBER_START 00 01 00 05", "PAGE_NUMBER_STYLE 0 5", "WORD_SETTING 28 2",
                        "COLUMN_DEFINITION 05 2 12 40 0 45 72 0 1800 5760 0 6480 10440 0\nCOLUMNS_ON", "COLUMNS_OFF"})
    EXPECT_NE(r.dump.find(s), std::string::npos) << s << "\n" << r.dump;
  // The continuous section takes its mark's page break back; the third keeps it.
  const std::string middle = between(r.dump, "\"First section.\"", "\"Second");
  // `middle` is what was written between the two sections' texts.
  EXPECT_EQ(middle.find("HNP"), std::string::npos) << middle;
  EXPECT_NE(between(r.dump, "\"Second", "\"Third").find("HNP"), std::string::npos) << r.dump;
}

TEST(WordDos, IndexAndContentsEntriesInHiddenText) {
  // An entry opens with a dot, the letter in either case and a dot, and ends at a semicolon or
  // with the hidden text. Colons part the levels and leading ones vanish. Quotes keep colons and
  // semicolons as text, and a doubled quote inside them is one quote. Hidden text outside an entry
  // stays hidden text, and ".ix" opens none, lacking its second dot.
  struct Case {
    const char* hidden;
    const char* expect;
  } cases[] = {
      {".I.word;", "MARK_BEGIN 21 word\nMARK_END 21\n"},
      {".c.::Chapter", "MARK_BEGIN 03 Chapter\nMARK_END 03\n"},
      {".i.main:sub;", "MARK_BEGIN 21 main sub\nMARK_END 21\n"},
      {".I.\"a:b;\"\"c\";", "MARK_BEGIN 21 \"a:b;\\\"c\"\nMARK_END 21\n"},
      {"note .i.x; after", "HIDDEN_TEXT \"note \"\nMARK_BEGIN 21 x\nMARK_END 21\nHIDDEN_TEXT \" after\"\n"},
      {"a.b .ix", "HIDDEN_TEXT \"a.b .ix\"\n"},
  };
  for (const Case& c : cases) {
    WordDosFixture f = plain(std::string("See ") + c.hidden + " here.\r\n");
    // "See " is 4 bytes and " here." with CR LF is 8, so the middle run covers the hidden text
    // alone, whatever its length.
    f.characters = {{4, std::nullopt}, {size(f.text) - 8, dosChp({.hidden = true})}, {size(f.text), std::nullopt}};
    const Conversion r = convertWordDosDocument(buildWordDos(f));
    EXPECT_EQ(r.code, 0) << c.hidden;
    EXPECT_TRUE(r.wellFormed) << c.hidden;
    // The neighbours are part of the search, so anything extra written before or after the entry
    // fails it.
    EXPECT_NE(r.dump.find(std::string("\"See \"\n") + c.expect + "\" here.\""), std::string::npos) << c.hidden << "\n" << r.dump;
  }
}

TEST(WordDos, SummaryBlock) {
  // Nine offsets, then the texts and the two numbers they point at.
  std::string block(18, '\0');
  const char* texts[] = {"Title", "Author", "Operator", "Keys", "Comment", "Version", "12/01/1989", "12/24/89"};
  for (int k = 0; k < 8; ++k) {
    // Only the low byte of each two-byte offset is set, which is enough while the block stays
    // under 256 bytes. The first text starts at 18, the second at 18 + 6 = 24, and the numbers at
    // 81.
    block[2 * k] = static_cast<char>(block.size());
    block += texts[k];
    block += '\0';
  }
  block[16] = static_cast<char>(block.size());
  // The length is given because the bytes hold zeros, at which a plain literal would end. The two
  // numbers are 7 and 42, low byte first; the dump shows them the other way round, and the first
  // date cut to 8 characters.
  block += std::string("\x07\x00\x2A\x00", 4);
  WordDosFixture f = plain("Text.\r\n");
  f.summary = block;
  const Conversion r = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  EXPECT_NE(r.dump.find("DOCUMENT_INFO Title Author Operator Keys Comment Version 12/01/19 12/24/89 42 7\n"), std::string::npos)
      << r.dump;
  // Offsets past the block give empty texts, nothing read outside it.
  f.summary = std::string(18, '\xFF');
  const Conversion wild = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(wild.code, 0);
  EXPECT_TRUE(wild.wellFormed);
}

TEST(WordDos, DamagedTablesGiveTheirCodes) {
  // The header takes 128 bytes and the text 17 more, so the first property page starts at the next
  // multiple of 128, which is 256. Its entry count is its last byte, at 256 + 127.
  const std::string good = buildWordDos(plain("Some text here.\r\n"));
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    int expect;
  } cases[] = {
      {"wrong signature", 1, 0x00, 9},
      {"paragraph pages past the file", 20, 0xF0, 9},
      {"text end past the file", 17, 0x10, 12},
      {"entry count beyond a page", 256 + 127, 0x7F, 12},
      {"property offset into the count", 256 + 8, 0x7E, 12},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so only one byte is ever wrong.
    std::string doc = good;
    doc[c.at] = static_cast<char>(c.value);
    const Conversion r = convertWordDosDocument(doc);
    EXPECT_EQ(r.code, c.expect) << c.what;
    // Code 9 refuses the file with no output at all, while 12 still has to leave a complete stream
    // behind.
    if (c.expect == 9) {
      EXPECT_TRUE(r.raw.empty()) << c.what;
    } else {
      EXPECT_TRUE(r.wellFormed) << c.what;
    }
  }
}

TEST(WordDos, StyleSheetIsFoundBesideTheDocumentAndApplied) {
  // The second style has no name, so the dump is expected to call it by its key, HD.
  const std::string sheet = buildStyleSheet({{1, "EM", "Emphasis", dosChp({.bold = true, .font = 24})},
                                             {30, "HD", "", dosPap({.alignment = 1})}});
  WordDosFixture f = plain("Heading\r\nSome emphasis here.\r\n");
  // Styled runs of length 1: bit 0 and the code above it.
  f.characters = {{13, std::nullopt}, {21, DosBytes{static_cast<uint8_t>(1 | 1 << 1)}}, {size(f.text), std::nullopt}};
  // The heading's property is the byte 61, that is 30 shifted up by one with bit 0 set. Codes from
  // 30 on are paragraph styles, so this one belongs in a paragraph run and code 1 in a character
  // run.
  f.paragraphs = {{9, DosBytes{static_cast<uint8_t>(1 | 30 << 1)}}, {size(f.text), std::nullopt}};
  f.styleSheet = "C:\\NO\\SUCH\\DIR\\MINE.STY";
  const Conversion r = convertWordDosDocument(buildWordDos(f), {"/B", "/V0"}, {{"MINE.STY", sheet}});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed) << r.dump;
  for (const char* s : {"STYLE_DEFINITION Emphasis 1", "STYLE_DEFINITION HD 30", "STYLE_ON Emphasis 1", "STYLE_ON HD 30",
                        "BOLD_ON", "CENTER 0"})
    EXPECT_NE(r.dump.find(s), std::string::npos) << s << "\n" << r.dump;
  // The name is found in any case, as DOS finds it.
  const Conversion lower = convertWordDosDocument(buildWordDos(f), {"/B", "/V0"}, {{"mine.sty", sheet}});
  EXPECT_NE(lower.dump.find("STYLE_ON Emphasis 1"), std::string::npos) << lower.dump;
  // Without the sheet the runs keep their own (empty) properties, quietly.
  const Conversion none = convertWordDosDocument(buildWordDos(f));
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.dump.find("STYLE_"), std::string::npos) << none.dump;
}

TEST(WordDos, StyleSheetThatIsNoRegularFileIsMissing) {
  WordDosFixture f = plain("Text.\r\n");
  // Devices, a folder and a FIFO beside the document: a FIFO would wait for
  // a writer, CON for the keyboard.
  for (const char* name : {"CON", "AUX", "SUB.STY", "PIPE.STY"}) {
    f.styleSheet = name;
    // A new folder each time, because making the pipe again in the same one would fail.
    conv::test::TempDir dir;
    std::filesystem::create_directory(dir.file("SUB.STY"));
    // Without the pipe the last name would be just a file that does not exist, and the case would
    // prove nothing.
    ASSERT_EQ(mkfifo(dir.file("PIPE.STY").c_str(), 0600), 0);
    // The folder is handed over so that the document lands beside these entries.
    const Conversion r = convertWordDosDocument(buildWordDos(f), {"/B", "/V0"}, {}, &dir);
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_EQ(r.dump.find("STYLE_DEFINITION"), std::string::npos) << name;
  }
}

// Cut-off copies of a document with runs, a style sheet name and a note:
// the converter's own code every time, in time, and nothing left behind.
TEST(WordDos, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  WordDosFixture f;
  f.text = "Bold\x05 text.\r\n\x05 Note.\r\n";
  f.characters = {{4, dosChp({.bold = true})}, {size(f.text), std::nullopt}};
  // The reference follows "Bold" at 4, and the note starts at 13, after " text." and its CR LF.
  f.notes = {{4, 13}};
  // Runs the built program and not the function in process, as the other tests here do.
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_v_mw.vxp", {"/B", "/V0"}, 10, 7};
  const auto runs = test_support::runOnPrefixes(h, buildWordDos(f), ".DOC");
  // An empty answer means no faults. Any cut may end with one of these four codes, since where it
  // falls decides how much of the document is left to read.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9, 12}), "");
}

TEST(WordDos, QueryAndVersionOption) {
  // Only the exit code is checked for this option, not what is written.
  const Conversion r = convertWordDosDocument(buildWordDos(plain("x\r\n")), {"/B", "/V2"});
  EXPECT_EQ(r.code, 0);
}

}  // namespace
}  // namespace vxr::conv::ms::test
