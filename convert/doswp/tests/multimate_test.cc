// The MultiMate reader: summary and page set-up, page tables and block
// chains of both layouts, control bytes, FFh pairs, format lines, its own
// wrap, heads and the footnote file, and its words through both passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/doswp/multimate_reader.h"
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

// Runs the reader on a document named DOC.DOC. The files in beside are name and content pairs put
// next to it, which is how a test supplies DOC.FNT. The variant is /V0 unless a test names
// another, even for a document built in a different layout.
Converted convert(const std::string& document, const std::vector<std::pair<std::string, std::string>>& beside = {},
                  const char* variant = "/V0") {
  return test::runDosConverter({"vxr_v_mm", profile::CC40, &mmConvert, "DOC.DOC"}, document, variant, beside);
}

// Spacing 1, then 70 ruler positions: 9 + 1 + 9 + 1 + 50, with the tab stops (AFh) at columns 10
// and 20. With B3h, the spacing digit and AEh the line takes 73 of a block's 510 text bytes.
const std::string FORMAT = "\xB3" "1" + std::string(9, '-') + "\xAF" + std::string(9, '-') + "\xAF" +
                           std::string(50, '-') + "\xAE";

// A one-page document behind the kit's format line.
std::string page(const std::string& text, int variant = 0) {
  test::MultiMateDoc d;
  d.variant = variant;
  d.pages = {FORMAT + text};
  return test::multiMateDocument(d);
}

// What follows the first format line's tab stops.
std::string body(const std::string& dump) {
  // The blank after TAB_STOPS is part of the search, so a longer code name that starts alike does
  // not match. A dump without tab stops comes back whole.
  const size_t at = dump.find("TAB_STOPS ");
  return at == std::string::npos ? dump : dump.substr(dump.find('\n', at) + 1);
}

TEST(MultiMate, SummaryAndPageSetUp) {
  test::MultiMateDoc d;
  d.pages = {"x"};
  // Zero at 428, 434 and 483 asks for the reader's defaults, while FFFEh at 422 shows that the
  // value is read as unsigned: 65534, not -2.
  d.summary = {{20, "Author"},        {422, test::le16(0xFFFE)}, {428, test::le16(0)}, {434, test::le16(0)},
               {436, "\x02"},         {450, "\x08"},            {451, "\x05"},         {465, test::le16(7)},
               {482, "\x08"},         {483, "\x00"},            {467, "Z"}};
  const Converted r = convert(test::multiMateDocument(d));
  EXPECT_EQ(r.code, 0);
  const std::string info = r.dump.substr(0, r.dump.find('\n', r.dump.find("DOCUMENT_INFO")));
  // The texts come first, the Author's second.
  EXPECT_NE(info.find("\"Kit doc             \" \"Author              \" "), std::string::npos) << info;
  EXPECT_NE(info.find(" 65534 0 0 0 0 0 0 "), std::string::npos) << info;
  EXPECT_NE(info.find(" 00 08 \"        \""), std::string::npos) << info;  // 481, 482, then 484
  // The values are not in file order here: Z comes from byte 467, 02 from 436, 7 from 465 and the
  // final 05 from 451. The 21 is the length of the expected tail.
  EXPECT_EQ(info.substr(info.size() - 21), " 0 01 00 Z 02 7 00 05") << info;
  // Defaults: first page 1, 66 lines, 55 text lines; 8 lines an inch; justified.
  EXPECT_EQ(r.dump.substr(r.dump.find('\n', r.dump.find("DOCUMENT_INFO")) + 1),
            "PAGE_NUMBER_START 0 0 0 1\nTOP_MARGIN 0 5\nBOTTOM_MARGIN 6\nPAGE_SIZE 0 0 66 55\nLINES_PER_INCH 0 8\n"
            "JUSTIFY_FULL\n\"x\"\nPAGE_END 1\n");
  // Replaces the whole summary, so the earlier bytes at 436, 450 and 482 are gone, and with them
  // the line pitch and the justification.
  d.summary = {{451, "\x14"}, {483, "\x32"}, {434, test::le16(60)}, {428, test::le16(300)}};
  const Converted s = convert(test::multiMateDocument(d));
  // 300 is written as its high and low byte, 1 and 44 (256 + 44). The 50 text lines of byte 483 do
  // not fit under a top margin of 20 on a 60-line page, so 40 are left and the bottom margin is 0.
  EXPECT_NE(s.dump.find("PAGE_NUMBER_START 0 0 1 44\nTOP_MARGIN 0 20\nBOTTOM_MARGIN 0\nPAGE_SIZE 0 0 60 40\n\"x\""),
            std::string::npos)
      << s.dump;
}

TEST(MultiMate, PageTablesBlockChainsAndBadDocuments) {
  // Two pages, the first of three blocks, in both layouts.
  for (int variant : {0, 3}) {
    SCOPED_TRACE(variant);
    test::MultiMateDoc d;
    d.variant = variant;
    // 510 + 510 + 2 bytes, so the a's fill the first block exactly, the b's the second, and the
    // third holds the line end.
    d.pages = {std::string(510, 'a') + std::string(510, 'b') + "c\xAE", "second\xAE"};
    const Converted r = convert(test::multiMateDocument(d), {}, variant == 3 ? "/V3" : "/V0");
    EXPECT_EQ(r.code, 0);
    const std::string& b = r.dump;
    EXPECT_NE(b.find("c\"\nHNL\nPAGE_END 1\nHNP\n\"second\"\nHNL\nPAGE_END 1\n"), std::string::npos) << b;
    // No other lower-case a occurs in the dump, so this count shows that no byte is lost or
    // doubled at the block edges.
    EXPECT_EQ(std::count(b.begin(), b.end(), 'a'), 510);
  }
  struct Case {
    const char* name;
    std::string document;
    int code;
  };
  test::MultiMateDoc full;
  // Exactly 37 full blocks, the most a page may have; one more byte in the next document opens a
  // 38th.
  full.pages = {std::string(37 * 510, 'x')};
  test::MultiMateDoc over;
  over.pages = {std::string(37 * 510 + 1, 'x')};
  std::string cycle = page("looping");
  // Record 1 starts at 512, with 256 bytes of page table and then one link byte per block. Block 2
  // is the page's first block, so its link at 512 + 256 + 2 now leads back to itself.
  cycle[512 + 256 + 2] = 2;  // block 2 follows block 2
  std::string indexLoop = page("x", 3);
  indexLoop[512 + 2] = 1, indexLoop[512 + 3] = 0;          // the second entry skipped, not the end
  // Fills all 254 two-byte entries with 1. Together with the link behind them, this table never
  // shows an end entry, and only a limit in the reader can stop the walk.
  for (size_t at = 512; at < 512 + 508; at += 2) indexLoop[at] = 1, indexLoop[at + 1] = 0;
  indexLoop[512 + 508] = 1, indexLoop[512 + 509] = 0;      // the next index record is record 1 again
  std::string wrongVariant = page("x");
  // The last byte of record 0. The document is otherwise a valid one for /V0, so this byte alone
  // causes the refusal.
  wrongVariant[511] = 3;
  std::string badSummary = page("x");
  badSummary[507] = 2;
  std::string pastEnd = page("x");
  // The first page table entry now names block 200, far behind the end of this short file. That is
  // a read error (2), not a wrong format (9).
  pastEnd[512] = static_cast<char>(200);
  const Case cases[] = {
      {"a page of 37 blocks converts", test::multiMateDocument(full), 0},
      {"38 blocks end with 9", test::multiMateDocument(over), 9},
      {"a block-link cycle ends at the 37-block limit", cycle, 9},
      {"a looping variant-3 index ends at its table limit", indexLoop, 11},
      {"Advantage II's byte 511 without its variant", wrongVariant, 9},
      {"byte 507 above 1", badSummary, 9},
      {"fewer than 1050 bytes", page("x").substr(0, 1049), 9},
      {"a page's block past the end of the file", pastEnd, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(c.document);
    EXPECT_EQ(r.code, c.code);
    // A conversion that fails must not leave its target file behind.
    EXPECT_EQ(r.targetLeft, c.code == 0);
  }
}

TEST(MultiMate, ControlBytesAndMergeNames) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* body;
  };
  const std::string date = "DATE_TIME 33 20 31 2C 20 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n";
  // Literals are split after a hex escape when the next character is a hex digit too: "\x81"
  // followed directly by a would be read as one longer escape.
  const Case cases[] = {
      {"FFh 03h right after FFh 81h writes nothing", "\xFF\x81" "a\xFF\x03" "b\xFF\x03",
       "MULTIMATE_FFH_81H\n\"ab\"\nUNDERLINE_OFF\n"},
      {"FFh 01h, FFh 83h, another FFh pair stands alone", "\xFF\x01" "a\xFF\x83\xFF\xB2" "b",
       "UNDERLINE_ON\n\"a\"\nMULTIMATE_FFH_83H\nBOLD_ON\n\"b\"\n"},
      {"&DATE& and &date&", "&DATE&&date&", nullptr},
      {"&TIME&, &PAGE&, &LPAGE&", "&TIME&&PAGE&&LPAGE&",
       "DATE_TIME 38 3A 39 20 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
       "PAGE_NUMBER\nPAGE_COUNT\n"},
      {"an unknown name stays text", "&NAME& &toolong x", "\"&NAME& &toolong x\"\n"},
      {"a control byte ends the name", "&DA\xB2TE&", "\"&DA\"\nBOLD_ON\n\"TE&\"\n"},
      {"toggles", "\xB2\xC5\xEF\x17\xC7" "a\xB2\xC5\xEF\x17\xC7",
       "BOLD_ON\nSTRIKEOUT_ON\nLETTER_QUALITY_ON\nDOUBLE_UNDERLINE_ON\nSHADOW_ON\n\"a\"\nBOLD_OFF\nSTRIKEOUT_OFF\n"
       "LETTER_QUALITY_OFF\nDOUBLE_UNDERLINE_OFF\nSHADOW_OFF\n"},
      {"18h then 19h ends the superscript", "\x18" "a\x19" "b\x19" "c\x18",
       "SUPERSCRIPT_ON\n\"a\"\nSUPERSCRIPT_OFF\n\"b\"\nSUBSCRIPT_ON\n\"c\"\nSUBSCRIPT_OFF\n"},
      {"codes with their parameters", "\x7F\xE6" "12x\xC3ref\xC3\x9E" "5\x9E" "B",
       "PRINTER_PAUSE \"\"\nSTYLE_END_MARKER 12\n\"x\"\nCROSS_REFERENCE ref\nFONT_CHANGE 10 0 12 0\nFONT_CHANGE 12 0 12 2\n"},
      {"hidden text and index entries", "\x13" "a note\x13\x13px Main;sub\x13",
       "HIDDEN_TEXT \"a note\"\nMARK_BEGIN 20 Main sub\nMARK_END\n"},
      {"line drawing", "\xFF\x21\x06\x04\x99\x0A\xFF\x01" "a\xFF\x23\x01\xFF" "b",
       "UNDERLINE_ON\nEXTENDED_CHAR DA C4\nCONTROL_CHAR 99;\nEXTENDED_CHAR BF\nUNDERLINE_OFF\n\"a\"\nEXTENDED_CHAR B3\n\"b\"\n"},
      {"bytes in no row", "\x05\x80", "CONTROL_CHAR 05;\nEXTENDED_CHAR 80\n"},
      {"1Bh, 11h and 04h outside columns", "a\x1B" "b\x11" "c\x04",
       "\"a\"\nSNL\n\"b\"\nHNL\n\"c\"\nHNL\n"},
      {"a hard page ends the page: its 00h bytes write nothing", "a\xC1" "b", "\"a\"\nHNP\n\"b\"\n"},
      {"a decimal tab passes the blanks after it", "\xFE   1.5", "DECIMAL_TAB\n\"1.5\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(page(c.bytes));
    EXPECT_EQ(r.code, 0);
    // A null body stands for the two date codes, which are put together at run time and so cannot
    // be a literal in the table. Both spellings give the same code, so the names are matched
    // without regard to case.
    std::string want = c.body == nullptr ? date + date : c.body;
    // The page's end writes PAGE_END, except in the case with C1h: the hard page has ended the
    // page already, and the padding behind it writes nothing.
    if (want.find("HNP") == std::string::npos) want += "PAGE_END 1\n";
    EXPECT_EQ(body(r.dump), want);
  }
}

TEST(MultiMate, TheFinalHardPageGoesAndOtherEndingsStay) {
  // A page's end: its page-end code stays, its hard page goes.
  EXPECT_EQ(body(convert(page("end")).dump), "\"end\"\nPAGE_END 1\n");
  // A hard page at the end of the text goes too.
  EXPECT_EQ(body(convert(page("end\xC1")).dump), "\"end\"\n");
  // A page that fills its block ends with its text.
  test::MultiMateDoc d;
  d.pages = {FORMAT + "a\xC1"};
  // Fills the block to its last byte, so no 00h padding follows the text.
  d.pages[0].resize(510, 'x');
  const std::string b = body(convert(test::multiMateDocument(d)).dump);
  // Only the two ends are compared, because the reader breaks the long run of x's into lines in
  // between.
  EXPECT_EQ(b.substr(0, 11), "\"a\"\nHNP\n\"xx");
  EXPECT_EQ(b.substr(b.size() - 3), "x\"\n");
}

TEST(MultiMate, TheReaderWrapsAtTheFormatLinesWidth) {
  // 19 ruler positions, so the words below have to wrap. Attribute bytes take no column: "aaaa
  // bbbb cc ddddd" counts 18, and " eeee" would make it 23.
  const std::string narrow = "\xB3" "1" + std::string(19, '-') + "\xAE";
  const Converted r = convert(page(narrow + "aaaa bbbb \xB2" "cc\xB2 ddddd eeee hhhhhhhhhhhhhhhhhhhhhhhhh ii\xF7jjjjjjjjjjjjjjj\xAE"));
  EXPECT_EQ(r.code, 0);
  // Applied twice: the first call passes the kit's format line, the second the narrow one.
  const std::string b = body(body(r.dump));
  // The blank at a wrap is dropped and SNL stands in its place, while a word longer than the line
  // is cut inside. F7h is a place to break: "hhhhh ii" has 8 characters and the 15 j's do not fit
  // behind it, so it becomes SOFT_HYPHEN_EOL.
  EXPECT_EQ(b,
            "\"aaaa bbbb \"\nBOLD_ON\n\"cc\"\nBOLD_OFF\n\" ddddd\"\nSNL\n\"eeee\"\nSNL\n\"hhhhhhhhhhhhhhhhhhhh\"\nSNL\n"
            "\"hhhhh ii\"\nSOFT_HYPHEN_EOL\n\"jjjjjjjjjjjjjjj\"\nHNL\nPAGE_END 1\n");
}

TEST(MultiMate, FormatLines) {
  struct Case {
    const char* name;
    std::string line;
    const char* codes;  // what the format line writes after the kit's
  };
  // In a column definition the second number is the count, followed by a start and a width for
  // each column. The brackets cover positions 1 to 6 and 9 to 14, giving 1 6 9 6. The digit 3
  // within a ruler of 9 positions gives three columns of 3, starting at 1, 4 and 7.
  const Case cases[] = {
      {"the same ruler writes nothing", FORMAT, ""},
      {"spacing 1.5 and a narrower line", "\xB3+" + std::string(40, '-') + "\xAE", "MARGINS 1 70 1 40\nTAB_LEADER"},
      {"two bracketed columns", "\xB3" "1[----]--[----]\xAE", "COLUMN_DEFINITION 2 2 1 6 9 6\nCOLUMNS_ON\n"},
      {"three evenly spaced columns", "\xB3" "1---3-----\xAE", "COLUMN_DEFINITION 1 3 1 3 4 3 7 3\nCOLUMNS_ON\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(page(c.line + "x"));
    EXPECT_EQ(r.code, 0);
    const std::string b = body(r.dump);
    EXPECT_EQ(b.find(c.codes) == std::string::npos, false) << b;
    // An empty string is found in any text, so the case that expects no codes needs this exact
    // comparison.
    if (c.codes[0] == 0) {
      EXPECT_EQ(b, "\"x\"\nPAGE_END 1\n");
    }
  }
  const Converted s = convert(page("\xB3+" + std::string(40, '-') + "\xAE"));
  EXPECT_NE(s.dump.find("LINE_SPACING 2 3 360\n"), std::string::npos) << s.dump;
  // In columns 1Bh breaks the column; the document's end closes them.
  const Converted c = convert(page("\xB3" "1[----]--[----]\xAE" "a\x1B" "b\x11" "c"));
  // Inside columns 11h gives HCB just as 1Bh does, while outside them the two give HNL and SNL.
  EXPECT_NE(c.dump.find("\"a\"\nHCB\n\"b\"\nHCB\n\"c\"\nSOFT_NEW_PAGE\nCOLUMNS_OFF\n"), std::string::npos) << c.dump;
}

TEST(MultiMate, HeadsAndFootnotes) {
  // FFh 11h, then the note's number with its low byte first. The s suffix keeps the closing 00h,
  // which would otherwise end the string.
  const std::string reference = "\xFF\x11\x01\x00"s;
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> beside;
    std::vector<std::pair<size_t, std::string>> summary;
    const char* want;
    int code;
  };
  // One attribute byte goes with each character: 01h at the N starts the underline and 03h at the
  // blank, the fifth character, ends it. They mean the same as behind FFh in the text.
  const std::string notes = test::multiMateNotes(0, {{"Note one.", "\x01\x00\x00\x00\x03"s}});
  const Case cases[] = {
      {"a note from DOC.FNT, attributes as codes", "See" + reference + "on.", {{"doc.fnt", notes}}, {},
       "\"See\"\nNOTE 00 00 00 00 01 00 02 01 FF 1 70 8D\nUNDERLINE_ON\n\"Note\"\nUNDERLINE_OFF\n\" one.\"\nEND_OF_NOTE\n\"on.\"\n", 0},
      {"endnotes, numbered from the summary's first", "See" + reference, {{"DOC.FNT", notes}},
       {{482, "\x08"}, {465, "\x05\x00"}}, "\"See\"\nNOTE 02 00 05 00 01 00 FF 1 70 8D\nUNDERLINE_ON\n", 0},
      {"without a footnote file the note ends at once", "See" + reference + "on.", {}, {},
       "\"See\"\nNOTE 00 00 00 00 01 00 02 01 FF 1 70 8D\nEND_OF_NOTE\n\"on.\"\n", 0},
      {"a note inside a note is dropped with a warning", "See" + reference,
       {{"DOC.FNT", test::multiMateNotes(0, {{"in\xFF\x11\x01\x00" "x"s, ""}})}}, {},
       "\"See\"\nNOTE 00 00 00 00 01 00 02 01 FF 1 70 8D\n\"inx\"\nEND_OF_NOTE\n", 12},
      {"a head, its page number and its end", "\xD7" "Head #\xD7" "text", {}, {},
       "HEADER 00 0 10 65 1 2\n\"Head \"\nPAGE_NUMBER\nEND_OF_HEADER_FOOTER 8 06\n\"text\"\n", 0},
      {"a foot on its line, attributes ended first", "\xB2" "b\x9F" "12Foot\x9F", {}, {},
       "BOLD_ON\n\"b\"\nBOLD_OFF\nFOOTER 02 0 10 65 1 12\n\"Foot\"\nEND_OF_HEADER_FOOTER 10 06\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MultiMateDoc d;
    d.pages = {FORMAT + c.text};
    d.summary = c.summary;
    const Converted r = convert(test::multiMateDocument(d), c.beside);
    EXPECT_EQ(r.code, c.code);
    // Compares only as much of the output as the case spells out, so an expected text may stop
    // early, as the endnote one does after UNDERLINE_ON.
    EXPECT_EQ(body(r.dump).substr(0, std::string(c.want).size()), c.want) << r.dump;
  }
}

// The words of the pages as the formatted view shows them, read without
// the reader: the block chain's text, format lines and heads dropped, line
// ends and tabs part words, attribute bytes do not.
std::vector<std::string> plainWords(const std::string& document) {
  std::string text;
  // The views point into the document, which has to outlive them.
  const auto record = [&](size_t n) { return std::string_view(document).substr(n * 512, 512); };
  const std::string_view table = record(1);
  // Each entry is the number of a page's first block, and 0 ends the table.
  for (size_t p = 0; p < 256 && table[p] != 0; ++p) {
    std::string pageText;
    // Follows the chain until link 1, which cannot be a text block because record 1 is the table
    // itself. There is no guard against a cycle, so this works only for well-formed documents of
    // the one-table layout.
    for (auto block = static_cast<uint8_t>(table[p]);;) {
      // Drops the two bytes ahead of a block's text. The page is joined before it is scanned,
      // since a word, a format line or an FFh pair may cross a block edge.
      pageText += record(block).substr(2);
      const auto link = static_cast<uint8_t>(table[256 + block]);
      if (link == 1) break;
      block = link;
    }
    for (size_t i = 0; i < pageText.size(); ++i) {
      const auto b = static_cast<uint8_t>(pageText[i]);
      if (b == 0xB3) {
        while (i < pageText.size() && pageText[i] != '\xAE') ++i;
      } else if (b == 0xFF) {
        // Skips the second byte of the pair too, which may be a printable character, such as 21h,
        // that must not be counted as text.
        ++i;
      } else if (b >= 0x20 && b < 0x7F) {
        text += static_cast<char>(b);
      } else if (b == 0xAE || b == 0xAF || b == 0x00) {
        // The 00h padding also parts the last word of one page from the first word of the next.
        // Bytes without a branch, such as B2h, add nothing, so a word they touch stays whole.
        text += ' ';
      }
    }
  }
  return test_support::words_of(text);
}

TEST(MultiMate, BothPassesKeepEveryWordInOrder) {
  TempDir dir;
  test::MultiMateDoc d;
  const std::string paragraph =
      "A paragraph long enough to wrap at the right margin a few times over, with \xB2" "bold\xB2 and "
      "\xFF\x01underlined\xFF\x03 words in it and a tab\xAFhere.\xAE";
  // The pages grow to at least 1500 and 700 bytes, more than one block each, so words also cross
  // block edges. The second page has no format line of its own.
  d.pages = {FORMAT, ""};
  while (d.pages[0].size() < 1500) d.pages[0] += paragraph;
  while (d.pages[1].size() < 700) d.pages[1] += paragraph;
  const std::string document = test::multiMateDocument(d);
  const std::string path = dir.write("WORDS.DOC", document);
  const test_support::ViewerText t =
      test_support::viewer_text({"vxr_v_mm.vxp", profile::CC40, &mmConvert, {"/B", "/V0"}}, path);
  EXPECT_EQ(t.converter, 0);
  EXPECT_EQ(t.output_pass, 0);
  // Wrapping may move words to other lines, but none may be lost, doubled, split or joined.
  EXPECT_EQ(test_support::words_of(t.text), plainWords(document));
}

TEST(MultiMate, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_v_mm.vxp", {"/B", "/V0"}, 10, 41};
  for (const auto& f : test::multiMateFixtures()) {
    SCOPED_TRACE(f.name);
    // A cut document may still convert (0), fail in reading (2), be refused as a wrong format (9)
    // or convert with a warning (12); no other code is accepted. The fixtures' companion files are
    // not written here, and /V0 is used for each fixture, whatever its layout.
    EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, f.make(), ".DOC"), {0, 2, 9, 12}), "");
  }
}

}  // namespace
}  // namespace vxr::conv::doswp
