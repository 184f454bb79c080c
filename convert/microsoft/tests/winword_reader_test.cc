// The Word for Windows reader seen through the intermediate documents it
// writes, and against antiword.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "convert/engine/exit_codes.h"
#include "convert/microsoft/tests/converter_run.h"
#include "convert/microsoft/tests/winword_builder.h"
#include "convert/microsoft/winword_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::ms::test {
namespace {

// Runs whole documents, sound and damaged, through the Windows and Macintosh readers and checks
// the exit code, the dump and sometimes the output file. Documents come from the builders; the
// damage is done afterwards by writing into the built bytes at fixed places of the header. A
// document is often converted twice, plain and fast-saved, and both must give the same body. The
// last tests carry the conversion on to finished text and compare that with what antiword or
// mwaw2text print, and they are skipped where those programs are not installed.
const ConverterUnderTest WINWORD = {"vxr_vwfw", profile::CC59, &convertWordForWindows, "t.doc"};

// Takes the built bytes and not a spec, so that a test can damage them before the conversion.
Conversion run(const std::string& doc) { return convertWith(WINWORD, doc, {"/B", "/V0"}); }

// The codes after the opening ones.
std::string bodyOf(const Conversion& c) {
  // LANGUAGE is the last opening code, so the body starts on the line after it. A version 1
  // document has none, and its tests have to search the whole dump.
  const size_t at = c.dump.find("LANGUAGE ");
  if (at == std::string::npos) return "";
  return c.dump.substr(c.dump.find('\n', at) + 1);
}

TEST(WinWordReader, OpeningCodes) {
  const Conversion c = run(buildWinWord({.text = "x", .fonts = {"Times New Roman", "Arial"}}));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // Measures are in twips: 12240 less the right margin of 1800 is 10440, and 15840 less 1440 at
  // the top and at the bottom is 12960.
  EXPECT_EQ(c.dump.substr(0, c.dump.find("TAB_STOPS")),
            "DOCUMENT_HEADER 44\nFONT_TABLE 2 3 00 0 \"Times New Roman\" 00 1 Arial 00\n"
            "PAGE_SIZE 66 54 66 54 15840 12960\nTOP_MARGIN 6 6 1440\nBOTTOM_MARGIN 6 1440\nPAGE_WIDTH 85 12240\n"
            "ORIENTATION 0\nDOCUMENT_VALUE 0\nMARGINS 13 73 13 73 1800 10440\n");
  EXPECT_EQ(bodyOf(c), "\"x\"\n");
}

TEST(WinWordReader, VersionOneHasThreeFontsOfItsOwn) {
  const Conversion c = run(buildWinWord({.version = 1, .text = "x", .fonts = {"Courier"}}));
  ASSERT_EQ(c.code, 0);
  // The document's own font gets number 3, behind the three that version 1 takes for granted, so
  // the table has 4 entries for one font in the file.
  EXPECT_NE(c.dump.find("FONT_TABLE 4 3 00 0 \"Tms Rmn\" 00 1 Symbol 00 2 Helv 00 3 Courier 00\n"),
            std::string::npos)
      << c.dump;
  EXPECT_EQ(c.dump.find("LANGUAGE"), std::string::npos);
}

TEST(WinWordReader, Characters) {
  struct Case {
    const char* name;
    std::string text;
    // A character outside ASCII is written as its Windows code followed by what the PC shows for
    // it. That may be an extended character, as for \xE9, or plain text that joins the run after
    // it, as the apostrophe does in "'s".
    const char* body;
  } cases[] = {
      {"paragraphs", "one\r\ntwo\r", "\"one\"\nHNL\n\"two\"\nHNL\n"},
      {"tab, line and page", "a\tb\vc\fd", "\"a\"\nTAB\n\"b\"\nLINE_BREAK\nHNL\n\"c\"\nHNP\n\"d\"\n"},
      {"hyphens", "a\x1E" "b\x1F" "c", "\"a\"\nHARD_HYPHEN\n\"b\"\nSOFT_HYPHEN\n\"c\"\n"},
      {"apostrophe and hard space", "it\x92s\xA0x",
       "\"it\"\nCODE_PAGE_CHAR 819 92\n\"'s\"\nHARD_SPACE\n\"x\"\n"},
      {"accented letter", "\xE9t\xE9", "CODE_PAGE_CHAR 819 E9\nEXTENDED_CHAR 82\n\"t\"\nCODE_PAGE_CHAR 819 E9\nEXTENDED_CHAR 82\n"},
      {"a field of no code keeps its result, not its instruction", "p\x13 REF x \x14" "3\x15.", "\"p3.\"\n"},
      {"other control bytes", "a\x02\x07" "b", "\"ab\"\n"},
  };
  // The line feed after a paragraph end and the other control bytes give no code and do not split
  // the text.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Conversion c = run(buildWinWord({.text = k.text}));
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    EXPECT_EQ(bodyOf(c), k.body);
  }
}

TEST(WinWordReader, FastSavedTwinGivesTheSameText) {
  // The head's text is here to put a second stream behind the main one, which the pieces of the
  // fast-saved twin have to keep apart from the body.
  const WinWordSpec plain{.text = "The first piece and\r the second one\r", .headers = "Head\r"};
  WinWordSpec fast = plain;
  fast.fastSaved = true;
  const Conversion a = run(buildWinWord(plain)), b = run(buildWinWord(fast));
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  // The plain document is checked against fixed text first, since two empty bodies would be equal
  // too.
  EXPECT_EQ(bodyOf(a), "\"The first piece and\"\nHNL\n\" the second one\"\nHNL\n");
  EXPECT_EQ(bodyOf(b), bodyOf(a));
}

TEST(WinWordReader, FieldsWithCodesOfTheirOwn) {
  const std::string date = "DATE_TIME ";
  struct Case {
    const char* name;
    // \x13 opens a field, \x14 ends its instruction and starts the result saved last, and \x15
    // closes it. The result may be left out.
    std::string text;
    // A field with a code of its own drops the saved result, so the "3" after PAGE is not in the
    // body. One without such a code, like REF, keeps the result and loses the instruction.
    std::string body;
  } cases[] = {
      {"PAGE and NUMPAGES stand for their results", "\x13 page \x14" "3\x15/\x13NUMPAGES\x14" "9\x15",
       "PAGE_NUMBER\n\"/\"\nPAGE_COUNT\n"},
      {"a DATE picture as tokens: day, month name, four-digit year", "\x13 DATE \\@ \"d MMMM yyyy\" \x14x\x15",
       "DATE_TIME 31 20 33 20 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"TIME without a picture", "\x13TIME\x15", "DATE_TIME 38 3A 39 20 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"an index entry", "\x13XE \"Main:sub\"\x15", "MARK_BEGIN 20 Main sub\nMARK_END 20\n"},
      {"a table-of-contents entry", "\x13TC \"Intro\" \\l 2\x15", "MARK_BEGIN 02 Intro\nMARK_END 02\n"},
      {"a page reference", "\x13PAGEREF here\x14" "4\x15", "PAGE_REFERENCE 00 0 here \"\"\n"},
      {"symbols the PC has are themselves, the rest of the control range a blank",
       "\x13SYMBOL 40\x14(\x15\x13SYMBOL 150\x15\x13SYMBOL 164 \\f Symbol\x15\x13SYMBOL 255\x15", "\"( / \"\n"},
      {"box lines as code page 437 draws them", "\x13SYMBOL 189\x15\x13SYMBOL 190\x15", "EXTENDED_CHAR B3\nEXTENDED_CHAR C4\n"},
      {"four of code page 819", "\x13SYMBOL 226\x15\x13SYMBOL 96\x15",
       "CODE_PAGE_CHAR 819 AE\n\"r\"\nCODE_PAGE_CHAR 819 AF\n\"_\"\n"},
      {"a symbol the PC lacks keeps its number", "\x13SYMBOL 65\x14x\x15\x13SYMBOL 233\x15",
       "CODE_PAGE_CHAR 9998 41\n\"_\"\nCODE_PAGE_CHAR 9998 E9\n\"_\"\n"},
      {"a field inside an instruction is read over", "\x13PAGE \x13REF x\x14y\x15\x14" "1\x15z", "PAGE_NUMBER\n\"z\"\n"},
      {"a field inside a kept result is a field", "\x13REF a\x14r\x13PAGE\x14" "2\x15s\x15", "\"r\"\nPAGE_NUMBER\n\"s\"\n"},
      {"an instruction longer than its buffer is cut", "\x13REF " + std::string(2000, 'x') + "\x14ok\x15", "\"ok\"\n"},
      {"the creation date, plain and through a picture",
       "\x13" "CREATEDATE\x14old\x15;\x13 CREATEDATE \\@ \"dd/MM/yy h:mm am/pm\" \x14old\x15",
       "\"March 9, 1993;09/03/93 4:31 pm\"\n"},
      {"a date the document does not hold keeps its result", "\x13PRINTDATE\x14then\x15", "\"then\"\n"},
      {"legal numbering outside headings counts at level 1", "\x13" "AUTONUMLGL\x15\x13" "AUTONUMLGL\x15",
       "PARAGRAPH_NUMBER 1\n\"1\"\nEND_OF_PARAGRAPH_NUMBER\nPARAGRAPH_NUMBER 1\n\"2\"\nEND_OF_PARAGRAPH_NUMBER\n"},
  };
  // 9 March 1993, 16:31, packed.
  const uint32_t created = 31u | 16u << 6 | 9u << 11 | 3u << 16 | 93u << 20;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The date is packed into one number: the minute in bits 0 to 5, the hour from 6, the day from
    // 11, the month from 16 and the years since 1900 from 20, so 93 is 1993. Only the cases with
    // CREATEDATE use it.
    const Conversion c = run(buildWinWord({.text = k.text, .created = created}));
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    EXPECT_EQ(bodyOf(c), k.body);
  }
}

TEST(WinWordReader, BoldAndItalicFromThePropertyPages) {
  // Runs may leave gaps; a note starts plain and the text's attributes come back after it.
  WinWordSpec spec{.text = "plain bold both it\x02 end\r",
                   .footnotes = {{18, "n"}},
                   .runs = {{0, 6, 0}, {6, 10, 1}, {10, 15, 3}, {15, 20, 2}}};
  const Conversion c = run(buildWinWord(spec));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // Only what changes is written between runs: going from bold to both adds ITALIC_ON and leaves
  // bold open.
  EXPECT_EQ(bodyOf(c).substr(0, bodyOf(c).find("NOTE")),
            "\"plain \"\nBOLD_ON\n\"bold\"\nITALIC_ON\n\" both\"\nBOLD_OFF\n\" it\"\nITALIC_OFF\nSUPERSCRIPT_ON\n");
  // The blank after the mark is still in the italic run and "end" is not, which shows that the
  // attributes come back and then end where the run does.
  EXPECT_NE(bodyOf(c).find("END_OF_NOTE\nSUPERSCRIPT_OFF\nITALIC_ON\n\" \"\nITALIC_OFF\n\"end\"\nHNL\n"), std::string::npos)
      << bodyOf(c);
  // A property page outside the file: the text stays plain, with a warning.
  std::string doc = buildWinWord({.text = "x\r", .runs = {{0, 2, 1}}});
  // The header's tables start at 88 with 6 bytes each, an offset and a size, so 88 + 72 is the
  // entry with index 12. The low word of the offset is enough for so small a document.
  const size_t bins = static_cast<uint8_t>(doc[88 + 72]) | static_cast<uint8_t>(doc[89 + 72]) << 8;
  // The page number follows the two four-byte positions of the single run, hence 8.
  putWordAt(doc, bins + 8, 999);
  const Conversion b = run(doc);
  // 12 is a warning: the text is converted all the same and only its attributes are lost.
  EXPECT_EQ(b.code, 12);
  EXPECT_EQ(bodyOf(b), "\"x\"\nHNL\n");
}

// Runs are read a page at a time as the text reaches them: however many
// there are, the last ones count as the first do.
TEST(WinWordReader, EveryRunOfALongDocumentCounts) {
  // A run a character, bold and plain by turns, the last ten in italics.
  WinWordSpec spec{.text = std::string(70000, 'x') + "\r"};
  // Characters at odd positions are bold. The runs also go past 65535, so a position kept in 16
  // bits would start again from the front.
  for (uint32_t at = 0; at < 69990; ++at) spec.runs.emplace_back(at, at + 1, at % 2);
  spec.runs.emplace_back(69990, 70000, 2);
  spec.runs.emplace_back(70000, 70001, 0);
  const Conversion c = run(buildWinWord(spec));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  const std::string body = bodyOf(c);
  size_t bold = 0;
  // The step of 8 is the length of BOLD_ON with its line end, so no match is counted twice.
  for (size_t at = 0; (at = body.find("BOLD_ON\n", at)) != std::string::npos; at += 8) ++bold;
  // Half of the 69990 one-character runs.
  EXPECT_EQ(bold, 34995u);
  // The last one-character run, at 69989, is odd and so bold; the italic run follows it directly.
  EXPECT_NE(body.find("BOLD_ON\n\"x\"\nBOLD_OFF\nITALIC_ON\n\"xxxxxxxxxx\"\nITALIC_OFF\nHNL\n"), std::string::npos)
      << body.substr(body.size() - 300);
}

TEST(WinWordReader, TheSummaryFromTheAssociatedStrings) {
  // 9 March 1993, 16:31, packed.
  const uint32_t created = 31u | 16u << 6 | 9u << 11 | 3u << 16 | 93u << 20;
  // The strings are known by their place: index 1 is the template, 2 the title, 6 the author. The
  // empty ones have to be there to keep the others in place.
  const Conversion c = run(buildWinWord({.text = "x\x13TITLE\x14old\x15",
                                         .strings = {"", "TEMPLATE.DOT", "The title", "", "", "", "An author"},
                                         .created = created}));
  ASSERT_EQ(c.code, 0);
  // The author is written twice. FONT_TABLE is part of the search because the summary has to come
  // right before it.
  EXPECT_NE(c.dump.find("DOCUMENT_INFO \"The title\" \"\" \"An author\" \"\" \"\" \"An author\" "
                        "\"March 9, 1993  4:31 PM\" \"\" TEMPLATE.DOT\nFONT_TABLE"),
            std::string::npos)
      << c.dump;
  // The title takes the place of the field's saved result and joins the text before it in one run.
  EXPECT_EQ(bodyOf(c), "\"xThe title\"\n");
  // Without associated strings: no summary code, and TITLE keeps its result.
  const Conversion d = run(buildWinWord({.text = "x\x13TITLE\x14old\x15"}));
  EXPECT_EQ(d.dump.find("DOCUMENT_INFO"), std::string::npos);
  EXPECT_EQ(bodyOf(d), "\"xold\"\n");
}

TEST(WinWordReader, FootnotesAtTheirReferences) {
  WinWordSpec spec{.text = "See\x02 and\x02.\r", .footnotes = {{3, "First \xE9."}, {8, "Second."}}};
  // The marks are the \x02 characters at positions 3 and 8, and each note's position has to match
  // one of them.
  const Conversion c = run(buildWinWord(spec));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // The notes are numbered in the order of their marks, the first 01 and the second 02. The text
  // of a note is written in full between its codes before the body goes on.
  EXPECT_EQ(bodyOf(c),
            "\"See\"\nSUPERSCRIPT_ON\nNOTE 00 00 01 00 02 00 02 01 FF 13 73 8D\n\"First \"\nCODE_PAGE_CHAR 819 E9\n"
            "EXTENDED_CHAR 82\n\".\"\nHNL\nEND_OF_NOTE\nSUPERSCRIPT_OFF\n\" and\"\nSUPERSCRIPT_ON\n"
            "NOTE 00 00 02 00 02 00 02 01 FF 13 73 8D\n\"Second.\"\nHNL\nEND_OF_NOTE\nSUPERSCRIPT_OFF\n\".\"\nHNL\n");
  // The fast-saved twin, whose streams come through its pieces, says the same.
  spec.fastSaved = true;
  EXPECT_EQ(bodyOf(run(buildWinWord(spec))), bodyOf(c));
  // Through both passes the notes stand at the page's foot, numbered.
  conv::test::TempDir dir;
  const std::string path = dir.file("notes.doc");
  {
    const std::string bytes = buildWinWord(spec);
    // Opened in binary mode, since the document is full of zeros and control bytes that must reach
    // the file unchanged.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // From here on the converter's output also goes through the pass that makes the finished text,
  // which needs a file on disk and not bytes in memory.
  const test_support::ViewerText t = test_support::viewer_text(
      {"vxr_vwfw.vxp", withConverterVersion(profile::CC59, "16"), &convertWordForWindows, {"/B", "/V0"}}, path);
  ASSERT_EQ(t.converter, 0);
  const std::string& text = t.text;
  EXPECT_NE(text.find("See(1) and(2)."), std::string::npos) << text;
  // find returns npos when the text is not there, the largest value, so the first order check
  // fails if the note's text is lost only in combination with the second; together they fix the
  // order body, first note, second note.
  EXPECT_LT(text.find("See(1)"), text.find("(1)First"));
  EXPECT_LT(text.find("(1)First"), text.find("(2)Second."));
}

TEST(WinWordReader, AnnotationsAreTheirCodesParameter) {
  // The \x05 at position 4 is the annotation's mark, as \x02 is a footnote's.
  WinWordSpec spec{.text = "Text\x05 more\r", .annotations = {{4, "A remark\ton two\rlines."}}};
  const Conversion c = run(buildWinWord(spec));
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // The whole remark is one parameter, so its tab and its paragraph end become blanks instead of
  // codes.
  EXPECT_EQ(bodyOf(c), "\"Text\"\nANNOTATION \"A remark on two lines.\"\n\" more\"\nHNL\n");
  spec.fastSaved = true;
  EXPECT_EQ(bodyOf(run(buildWinWord(spec))), bodyOf(c));
}

TEST(WinWordReader, FootnoteTablesThatDoNotFit) {
  // References past the main text, positions that go back, texts past the
  // stream: the notes that cannot be placed are left out, never read past.
  std::string doc = buildWinWord({.text = "ab\x02\r", .footnotes = {{2, "n"}}});
  // Entry 2 of the tables at 88 is at 88 + 12. Its offset leads to the notes' reference positions.
  const uint32_t references = static_cast<uint8_t>(doc[88 + 12]) | static_cast<uint8_t>(doc[89 + 12]) << 8;
  // Replaces position 2 by 4000 in a text of 4 characters, so no character can bring up the note.
  putLongAt(doc, references, 4000);  // the reference after the text
  const Conversion c = run(doc);
  EXPECT_EQ(c.code, 0);
  EXPECT_EQ(c.dump.find("NOTE"), std::string::npos) << c.dump;
  // The second reference, 2, is before the first, 3. The note at 3 is kept and the one that goes
  // back is left out.
  std::string back = buildWinWord({.text = "ab\x02\x02\r", .footnotes = {{3, "n"}, {2, "m"}}});
  const Conversion b = run(back);
  EXPECT_EQ(b.code, 0);
  EXPECT_EQ(std::count(b.dump.begin(), b.dump.end(), '\n') > 0, true);
  EXPECT_NE(b.dump.find("NOTE 00 00 01"), std::string::npos) << b.dump;
  EXPECT_EQ(b.dump.find("NOTE 00 00 02"), std::string::npos) << b.dump;
}

TEST(WinWordReader, BadDocumentsEndWithTheirCodes) {
  std::string encrypted = buildWinWord({.text = "x"});
  // The byte at 14 tells that the document is encrypted, which ends the conversion before any text
  // is read.
  encrypted[14] = 1;
  std::string tableOutside = buildWinWord({.text = "x", .fonts = {"Arial"}});
  // Entry 15 is the font table's. Writing 0x70 as the second byte of its offset moves it to 0x7000
  // or more, 28672 bytes into a far smaller file.
  tableOutside[88 + 6 * 15 + 1] = 0x70;  // the font table far past the end
  std::string textOutside = buildWinWord({.text = "x"});
  // The character count is a four-byte number at 52, low byte first, so a 1 in its third byte adds
  // 65536 to the one character there is.
  textOutside[52 + 2] = 1;  // 65537 characters
  struct Case {
    const char* name;
    std::string doc;
    int code;
  } cases[] = {
      {"short block", std::string(100, '\0'), ERR_READ},
      {"other identifier", std::string(384, '\0'), ERR_INVALID_DOCUMENT},
      {"encrypted", encrypted, ERR_ENCRYPTED},
      {"table outside the file", tableOutside, ERR_INVALID_DOCUMENT},
      {"text outside the file", textOutside, ERR_INVALID_DOCUMENT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The test keeps the directory itself, so that it can look for the output file after the
    // conversion.
    conv::test::TempDir dir;
    const Conversion c = convertWith(WINWORD, k.doc, {"/B", "/V0"}, {}, &dir);
    EXPECT_EQ(c.code, k.code);
    // A refused document leaves no output behind, not even an unfinished file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.int")));
  }
}

// A piece table that names the same text again and again is cut at the
// file's size, and says so.
TEST(WinWordReader, RepeatingPiecesAreCut) {
  std::string doc = buildWinWord({.text = std::string(40, 'a')});
  constexpr uint32_t PIECES = 200;
  std::string complex(1, '\x02');
  // The size of the table: one position more than there are pieces, 4 bytes each, and 8 bytes a
  // piece. 4 * 201 + 8 * 200 = 2404, the same as 4 + 12 * 200.
  appendLong(complex, 4 + 12 * PIECES);
  // Each piece claims the next 40 characters, so together they claim 200 * 40 = 8000 out of the 40
  // that exist.
  for (uint32_t i = 0; i <= PIECES; ++i) appendLong(complex, 40 * i);
  for (uint32_t i = 0; i < PIECES; ++i) {
    appendWord(complex, 0);
    appendLong(complex, 384);  // the same 40 characters each time
    appendWord(complex, 0);
  }
  putWordAt(doc, 10, 4);  // fast-saved
  // The character count has to agree with the last position of the pieces.
  putLongAt(doc, 52, 40 * PIECES);
  // Has to run before the table is appended: the size at this moment is the offset at which the
  // table will start.
  putLongAt(doc, 268 + 18, static_cast<uint32_t>(doc.size()));
  putWordAt(doc, 268 + 22, static_cast<uint16_t>(complex.size()));
  doc += complex;
  // The file's size is noted in the header at 32, so it is written again after the table has made
  // the file longer.
  putLongAt(doc, 32, static_cast<uint32_t>(doc.size()));
  const Conversion c = run(doc);
  EXPECT_EQ(c.code, WARN_POSSIBLE_ERROR);
  // The bound keeps a small file from growing into a large output through repeated pieces.
  EXPECT_LT(c.raw.size(), 2 * doc.size());
}

// Every cut and byte flips: the reader's own code, nothing left behind.
TEST(WinWordReader, CutAndMutatedDocumentsEndCleanly) {
  WinWordSpec s{.text = "Some text\r\tand more\x92\r", .headers = "H\r", .fonts = {"Arial"}};
  for (bool fast : {false, true}) {
    s.fastSaved = fast;
    const std::string doc = buildWinWord(s);
    // Every seventh length, from an empty file on. Shorter than the header it ends with a read
    // error; a longer cut may still convert or be refused.
    for (size_t n = 0; n < doc.size(); n += 7) {
      const Conversion c = run(doc.substr(0, n));
      EXPECT_TRUE(c.code == 0 || c.code == ERR_READ || c.code == ERR_INVALID_DOCUMENT) << n << ": " << c.code;
    }
    for (size_t i = 0; i < doc.size(); ++i) {
      std::string d = doc;
      // An exclusive or with a value other than 0 changes the byte in every case, so no turn tests
      // the sound document.
      d[i] = static_cast<char>(d[i] ^ 0x5A);
      const Conversion c = run(d);
      // A changed byte may also turn on encryption, ask for too much memory or give a warning.
      // Anything else, a crash above all, is a failure.
      EXPECT_TRUE(c.code == 0 || c.code == ERR_INVALID_DOCUMENT || c.code == ERR_ENCRYPTED ||
                  c.code == ERR_NO_MEMORY || c.code == WARN_POSSIBLE_ERROR)
          << i << ": " << c.code;
      // A changed document may convert without complaint, but then its output has to be well
      // formed.
      if (c.code == 0) {
        EXPECT_TRUE(c.wellFormed) << i;
      }
    }
  }
}

const ConverterUnderTest MACWORD = {"vxr_vwm4", profile::CC43, &convertWordForMacintosh, "t.doc"};

TEST(MacWordReader, TextAndCharacters) {
  for (bool version5 : {false, true}) {
    SCOPED_TRACE(version5 ? "version 5" : "version 4");
    const Conversion c = convertWith(MACWORD, buildMacWord("one\rtwo\xCAthree\xA5", version5), {"/B", "/V0"});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    // rfind with position 0 tests only the beginning. PAGE_SIZE follows the header directly, so no
    // font table is written between them, unlike in the Windows opening codes.
    EXPECT_EQ(c.dump.rfind("DOCUMENT_HEADER 54\nPAGE_SIZE ", 0), 0u) << c.dump;
    const std::string body = c.dump.substr(c.dump.find("\"one\""));
    // \xCA is the Macintosh's hard space. \xA5 stays a numbered character of its set, 9999, where
    // Windows characters have 819.
    EXPECT_EQ(body.rfind("\"one\"\nHNL\n\"two\"\nHARD_SPACE\n\"three\"\nCODE_PAGE_CHAR 9999 A5\n", 0), 0u) << body;
  }
}

TEST(MacWordReader, BoldAndItalicFromThePropertyPages) {
  // The flag bits differ from the Windows builder's: 0x80 is bold and 0x40 italic. The last run
  // ends at 14, one past the 13 characters of the text.
  const Conversion c = convertWith(MACWORD, buildMacWord("plain bold it", false, {{0, 6, 0}, {6, 10, 0x80}, {10, 14, 0x40}}),
                                   {"/B", "/V0"});
  ASSERT_EQ(c.code, 0);
  EXPECT_NE(c.dump.find("\"plain \"\nBOLD_ON\n\"bold\"\nBOLD_OFF\nITALIC_ON\n\" it\"\nITALIC_OFF\n"), std::string::npos)
      << c.dump;
}

TEST(MacWordReader, VersionThreeWithItsSmallPagesAndOwnNumbers) {
  // The paragraph's modifier 30 is 60 (bold), the section's 56 is 119 (two columns).
  const std::string paragraph = std::string(7, '\0') + "\x1E\x01";
  // The section's modifier is given with its length of 3, because its middle byte is zero and the
  // string would otherwise end there.
  const Conversion c = convertWith(MACWORD, buildMacWord3("plain it", {{0, 6, 0}, {6, 9, 0x40}}, {{0, 9, paragraph}},
                                                          std::string("\x38\x00\x01", 3)),
                                   {"/B", "/V0"});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // Bold comes from the paragraph's modifier and holds for both runs, so the second run only adds
  // ITALIC_ON.
  EXPECT_NE(c.dump.find("COLUMNS_ON\nBOLD_ON\n\"plain \"\nITALIC_ON\n\"it\"\n"), std::string::npos) << c.dump;
}

TEST(MacWordReader, OtherHeadersAreNoDocument) {
  const std::filesystem::path one = std::filesystem::path(VXR_CORPUS_DIR) / "wordmac" / "lo_MicrosoftWord_1.0";
  // A bare header of 256 bytes with the identifier FE 32 stands in when the sample document is not
  // there, so the case runs either way.
  std::string v1 = std::string(256, '\0');
  v1[0] = '\xFE';
  v1[1] = '\x32';
  if (std::filesystem::exists(one)) v1 = conv::test::readAll(one.string());
  for (const std::string& doc : {v1, std::string(100, '\0')}) {
    conv::test::TempDir dir;
    const Conversion c = convertWith(MACWORD, doc, {"/B", "/V0"}, {}, &dir);
    // Too few bytes for a header is a read error. A full header with another identifier is a
    // document the reader refuses.
    EXPECT_EQ(c.code, doc.size() < 256 ? ERR_READ : ERR_INVALID_DOCUMENT);
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.int")));
  }
}

// Version 5 (a value at 188) has eleven further tables from 188 on; none
// is converted, but one outside the file is no document.
TEST(MacWordReader, VersionFivesFurtherTablesMustLieInTheFile) {
  // 1 << 20 is 1048576, far past the end of these small documents.
  const uint32_t outside = 1 << 20;
  struct Case {
    const char* name;
    bool version5;
    // An offset and a length for each table, in the order they have from 188 on. Two zeros are a
    // table that is not there, which is allowed.
    std::vector<std::pair<uint32_t, uint16_t>> tables;
    int code;
  } cases[] = {
      {"version 4: what follows 188 is not read", false, {{0, 0}, {outside, 10}, {outside, 10}}, 0},
      {"version 5, its tables inside the file", true, {{256, 8}, {258, 8}, {0, 0}, {260, 2}}, 0},
      {"version 5, the first table outside", true, {{outside, 8}}, ERR_INVALID_DOCUMENT},
      {"version 5, the last table running past the end", true,
       {{256, 8}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 60000}},
       ERR_INVALID_DOCUMENT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    conv::test::TempDir dir;
    const Conversion c = convertWith(
        MACWORD, buildMacWord({.text = "Some text", .version5 = k.version5, .furtherTables = k.tables}), {"/B", "/V0"},
        {}, &dir);
    EXPECT_EQ(c.code, k.code);
    // The output file must exist exactly when the conversion succeeded.
    EXPECT_EQ(std::filesystem::exists(dir.file("t.int")), k.code == 0);
    if (k.code == 0) {
      EXPECT_NE(c.dump.find("\"Some text\""), std::string::npos) << c.dump;
    }
  }
}

TEST(MacWordPeer, CorpusDocumentGivesMwaw2textsText) {
  // Skipped and not failed, because the program is not part of the build.
  if (access("/usr/bin/mwaw2text", X_OK) != 0) GTEST_SKIP() << "mwaw2text not installed (Debian package libmwaw-tools)";
  const std::filesystem::path doc = std::filesystem::path(VXR_CORPUS_DIR) / "wordmac" / "lo_MicrosoftWord_5.0";
  if (!std::filesystem::exists(doc)) GTEST_SKIP() << "no sample document " << doc;
  const test_support::ConverterUnderTest converter = {"vxr_vwm4.vxp", withConverterVersion(profile::CC43, "16"),
                                                      &convertWordForMacintosh, {"/B", "/V0"}};
  const test_support::PeerCheck c = test_support::check_against_peer(converter, doc.string(), {"/usr/bin/mwaw2text"});
  ASSERT_EQ(c.ours.converter, 0);
  ASSERT_EQ(c.ours.output_pass, 0);
  ASSERT_EQ(c.peer_status, 0);
  // Coverage says how much of the text the two have in common in the same order; this document is
  // held to 95 percent.
  EXPECT_GE(c.in_order.coverage(), 0.95) << c.in_order.first_difference << "\n" << c.ours.text << "\n----\n"
                                         << c.peer_text;
}

// The kit's documents that a peer reads: antiword reads version 2 saved in
// full, mwaw2text the Macintosh ones. What each side draws of notes and
// tables is not the document's text and is taken out first (reviewed by
// hand against both outputs): antiword's note marks and separator line and
// its table bars, our note marks. mwaw2text writes a foot ahead of the
// body, the page at its bottom: it is moved to the end of the peer's text.
TEST(WordPeers, KitDocumentsGiveThePeersText) {
  if (access("/usr/bin/antiword", X_OK) != 0) GTEST_SKIP() << "antiword not installed (Debian package antiword)";
  if (access("/usr/bin/mwaw2text", X_OK) != 0) GTEST_SKIP() << "mwaw2text not installed (Debian package libmwaw-tools)";
  struct Drawn {
    const char* document;
    // True takes the text out of the peer's output, false out of ours.
    bool peer;
    const char* text;
  } drawn[] = {{"WINWORD2.DOC", true, "-----------------------"}, {"WINWORD2.DOC", true, "[1]"},
               {"WINWORD2.DOC", false, "(1)"},                    {"STYLED.DOC", true, "|"}};
  const auto removeAll = [](std::string& from, const std::string& text) {
    // The search starts from the front each time, so a match that arises when two parts close up
    // is removed as well. The text must not be empty: it would be found at 0 for ever.
    for (size_t at; (at = from.find(text)) != std::string::npos;) from.erase(at, text.size());
  };
  const std::pair<const char*, const char*> feet[] = {{"MACHEADS", "Its foot, page one"}};
  test_support::TempDir dir;
  int compared = 0;
  for (const KitDocument& d : kitDocuments()) {
    if (d.name == "WINWORD1.DOC" || d.name == "FASTSAVE.DOC") continue;  // neither peer reads them
    SCOPED_TRACE(d.name);
    const test_support::ConverterUnderTest converter =
        d.mac ? test_support::ConverterUnderTest{"vxr_vwm4.vxp", withConverterVersion(profile::CC43, "16"),
                                                 &convertWordForMacintosh, {"/B", "/V0"}}
              : test_support::ConverterUnderTest{"vxr_vwfw.vxp", withConverterVersion(profile::CC59, "16"),
                                                 &convertWordForWindows, {"/B", "/V0"}};
    // The mapping file makes antiword write UTF-8.
    const std::vector<std::string> peer =
        d.mac ? std::vector<std::string>{"/usr/bin/mwaw2text"} : std::vector<std::string>{"/usr/bin/antiword", "-m", "UTF-8.txt"};
    const test_support::PeerCheck c = test_support::check_against_peer(converter, dir.write(d.name, d.bytes), peer);
    ASSERT_EQ(c.ours.converter, 0);
    ASSERT_EQ(c.ours.output_pass, 0);
    ASSERT_EQ(c.peer_status, 0);
    // Copies, as the two texts are changed below before they are compared.
    std::string ours = c.ours.text, theirs = c.peer_text;
    for (const Drawn& x : drawn)
      if (x.document == d.name) removeAll(x.peer ? theirs : ours, x.text);
    for (const auto& [document, foot] : feet)
      if (document == d.name) {
        // Makes sure that the peer did write the foot. Without this, adding it at the end would
        // hide that it was not there.
        ASSERT_NE(theirs.find(foot), std::string::npos) << theirs;
        removeAll(theirs, foot);
        theirs += std::string("\n") + foot + "\n";
      }
    // Compared anew, because the result check_against_peer gave is for the texts before the
    // changes.
    const test_support::InOrder in_order = test_support::compare_in_order(ours, theirs);
    // Nothing may differ in these documents, unlike the corpus ones with their 95 percent.
    EXPECT_EQ(in_order.coverage(), 1.0) << in_order.first_difference << "\n" << ours << "\n----\n" << theirs;
    ++compared;
  }
  // Guards against a loop that compares too little: a document added to the kit or dropped from it
  // has to be counted here.
  EXPECT_EQ(compared, 6);
}

TEST(WinWordPeer, CorpusDocumentGivesAntiwordsText) {
  if (access("/usr/bin/antiword", X_OK) != 0) GTEST_SKIP() << "antiword not installed (Debian package antiword)";
  const std::filesystem::path doc = std::filesystem::path(VXR_CORPUS_DIR) / "winword" / "NEWSSLID.DOC";
  if (!std::filesystem::exists(doc)) GTEST_SKIP() << "no sample document " << doc;
  const test_support::ConverterUnderTest converter = {"vxr_vwfw.vxp", withConverterVersion(profile::CC59, "16"),
                                                      &convertWordForWindows, {"/B", "/V0"}};
  const test_support::PeerCheck c =
      test_support::check_against_peer(converter, doc.string(), {"/usr/bin/antiword", "-m", "UTF-8.txt"});
  ASSERT_EQ(c.ours.converter, 0);
  ASSERT_EQ(c.ours.output_pass, 0);
  ASSERT_EQ(c.peer_status, 0);
  // The same bound as for the Macintosh sample. On a failure the message gives the first
  // difference and both texts.
  EXPECT_GE(c.in_order.coverage(), 0.95) << c.in_order.first_difference << "\n" << c.ours.text << "\n----\n"
                                         << c.peer_text;
}

}  // namespace
}  // namespace vxr::conv::ms::test
