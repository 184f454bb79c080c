// The Samna Word reader: block maps and the record stream, set-up records
// and rulers, paragraph headers, attribute and command runs, columns, heads,
// feet and notes, and its words through both passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/doswp/samna_reader.h"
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
using test::SamnaRow;
using namespace std::string_literals;

using test::Converted;

// Runs the Samna Word converter over documents put together record by record and compares codes,
// exit codes and words. text() makes a paragraph, document() puts it between a set-up record with
// RULER and the end record, convert() runs the result with optional files beside it, and body()
// drops the set-up codes from the dump. Tests that need other records call samnaDocument directly.
// The last tests check the words through both passes against plainWords(), a second, much smaller
// decoder of the same format, and run the converter on prefixes of the fixtures.
Converted convert(const std::string& document, const std::vector<std::pair<std::string, std::string>>& beside = {},
                  const char* variant = "/V0") {
  return test::runDosConverter({"vxr_vsam", profile::CC54, &convertSamnaWord, "DOC.SAM"}, document, variant, beside);
}

using test::SamnaParagraph;
using test::SamnaRecord;

// Counted from 1, L is column 1, T 11, N 21 and R 62. The expected INDENT and MARGINS codes below
// rest on these numbers, so a change in the blanks changes them.
const std::string RULER = test::samnaRuler("L" + std::string(9, ' ') + "T" + std::string(9, ' ') + "N" +
                                           std::string(40, ' ') + "R");

// A run is a pair of attribute bits and the number of characters it covers, counted on from the
// end of the run before.
SamnaParagraph text(const std::string& t, std::vector<std::pair<uint16_t, uint16_t>> runs = {}) {
  SamnaParagraph p;
  p.text = t;
  p.runs = std::move(runs);
  return p;
}

// A document of set-up (one ruler), the body start, the paragraphs and the end.
std::string document(const std::vector<SamnaParagraph>& paragraphs, uint16_t version = 3,
                     std::vector<SamnaRecord> after = {}) {
  // The order is part of the format: set-up first, 254 before the body, 255 behind it. Records in
  // after come behind the end record, where the body no longer reaches.
  std::vector<SamnaRecord> records = {{3, test::samnaSetUp({RULER}), {}}, {254, "", {}}};
  for (const SamnaParagraph& p : paragraphs) records.push_back({1, test::samnaParagraph(p), {}});
  records.push_back({255, "", {}});
  for (SamnaRecord& r : after) records.push_back(std::move(r));
  return test::samnaDocument(version, records);
}

// What follows the set-up record's codes.
std::string body(const std::string& dump) {
  // Without the set-up record's SOURCE_DATA code the whole dump is returned, so documents with no
  // set-up record can be compared as well.
  const size_t at = dump.find("SOURCE_DATA 18 ");
  return at == std::string::npos ? dump : dump.substr(dump.find('\n', at) + 1);
}

TEST(Samna, BlockMapsVersionsAndBadDocuments) {
  const std::string plain = document({text("x")});
  EXPECT_EQ(body(convert(plain).dump), "\"x\"\nSNL\n");
  EXPECT_EQ(body(convert(document({text("x")}, 16)).dump), "\"x\"\nSNL\n");
  // A stream without its end record ends with the file.
  std::string open = test::samnaDocument(3, {{254, "", {}}, {1, test::samnaParagraph(text("x")), {}}});
  EXPECT_EQ(convert(open).code, 0);
  struct Case {
    const char* name;
    std::string document;
    int code;
  };
  // Three copies of a good document, each spoilt in one place. Words are stored low byte first, so
  // changing byte 0 turns 531Ah into 531Bh. Byte 4 is the version, and byte 6 the low byte of the
  // map's first entry.
  std::string signature = plain, version = plain, pastEnd = plain;
  signature[0] = 0x1B;
  version[4] = 4;
  pastEnd[6] = static_cast<char>(0xFF);  // logical block 0 at physical block 255
  const Case cases[] = {
      {"a first word other than 531Ah", signature, 9},
      {"a version other than 3 and 16", version, 9},
      {"a block past the end of the file", pastEnd, 2},
      {"a map cut short", plain.substr(0, 300), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted r = convert(c.document);
    EXPECT_EQ(r.code, c.code);
    // The bad map entry ends with 2 and the others with 9, but in no case may a target be left.
    EXPECT_FALSE(r.targetLeft);
  }
  // A stream over two groups of blocks: its second map is read.
  SamnaParagraph big = text(std::string(60000, 'y'));
  big.runs = {{0, 60000}};
  std::vector<SamnaParagraph> many(3, big);
  const Converted r = convert(document(many));
  EXPECT_EQ(r.code, 0);
  const std::string b = body(r.dump);
  // Counting the characters shows a lost or repeated block, which the exit code would not.
  EXPECT_EQ(std::count(b.begin(), b.end(), 'y'), 180000);
}

TEST(Samna, SetUpRecords) {
  const std::string block = "\x0C\x60\x05\x46\x10\x04\x23\x00\x02"s;  // 1.5 lines, 12 a inch, 5-70, justified, widows
  // A set-up record of type 12, where document() uses type 3. The block holds its values as plain
  // bytes, such as 05h and 46h for the margins 5 and 70.
  const Converted r = convert(test::samnaDocument(3, {{12, test::samnaSetUp({RULER}, block), {}}, {255, "", {}}}));
  EXPECT_EQ(r.code, 0);
  // Only the codes before SOURCE_DATA are compared, in full and in order, so an extra code among
  // them fails the test.
  EXPECT_EQ(r.dump.substr(0, r.dump.find("SOURCE_DATA")),
            "DOCUMENT_HEADER 22\nLINE_SPACING 1 3\nFONT_CHANGE 0 0 12 0\nMARGINS 0 0 5 70\nBOTTOM_MARGIN 3\n"
            "TOP_MARGIN 0 12\nJUSTIFY_FULL\nWIDOW_ORPHAN_OFF\n");
  // Types 2, 4 and 10 between paragraphs: nothing, nothing, the data as hex.
  const Converted s = convert(test::samnaDocument(
      3, {{3, test::samnaSetUp({RULER}), {}}, {254, "", {}}, {1, test::samnaParagraph(text("a")), {}},
          {2, "filler", {}}, {4, "\x05\x00"s, {}}, {10, "\x01\x02\x03"s, {}}, {1, test::samnaParagraph(text("b")), {}},
          {255, "", {}}}));
  // The kept record shows its type, 10, then its length 3 with the high byte first, then the three
  // data bytes.
  EXPECT_EQ(body(s.dump), "\"a\"\nSNL\nSOURCE_DATA 10 00 03 01 02 03\n\"b\"\nSNL\n");
}

TEST(Samna, ParagraphsRunsAndCharacters) {
  struct Case {
    const char* name;
    SamnaParagraph paragraph;
    const char* body;
  };
  SamnaParagraph headerBits = text("x");
  // The bits for spacing and pitch need the two values set on the next line, 12 and 96, the same
  // pair that opens the set-up block in SetUpRecords.
  headerBits.header[3] = 0x01 | 0x80 | 0x08 | 0x10;
  headerBits.header[7] = 12, headerBits.header[8] = 96;
  SamnaParagraph centred = text("mid");
  centred.header[6] = 0x04;
  SamnaParagraph justified = text("j");
  justified.header[6] = 0x08;
  SamnaParagraph hardPage = text("p");
  hardPage.header[2] = 0x40;
  SamnaParagraph longHeader = text("z");
  // The text must still come out as "z" alone: a longer header moves the start of the text and
  // must not leak into it.
  longHeader.header.resize(16);
  longHeader.header[13] = 1;
  SamnaParagraph indent = text("i");
  // The indent is written as steps from stop to stop, 1 to 11 and 11 to 21, and not as one jump to
  // the value in the header.
  indent.header[6] = 0x10, indent.header[5] = 25;
  // In the command case the run covers all eight characters, and the 3 shifted into its bits comes
  // back as the 3 in FONT_NUMBER and FONT_CHANGE. In the '=' case 1 | 100 is 101, printed as 0065,
  // and 1 | 1024 | 4 is 1029, above the limit, so it is read as italics.
  const Case cases[] = {
      {"a paragraph ending in 11h: a hard line end, no soft one", text("a\x11"), "\"a\"\nHNL\n"},
      {"bold, then bits 2 and 3 together: an index entry", text("abcd", {{64, 2}, {12, 2}}),
       "BOLD_ON\n\"ab\"\nBOLD_OFF\nMARK_BEGIN 20\n\"cd\"\nMARK_END\nSNL\n"},
      {"bits 4 and 5 together: strike-out; superscript, subscript, revised", text("abcd", {{48, 1}, {8, 1}, {4, 1}, {2, 1}}),
       "STRIKEOUT_ON\n\"a\"\nSTRIKEOUT_OFF\nSUPERSCRIPT_ON\n\"b\"\nSUPERSCRIPT_OFF\nSUBSCRIPT_ON\n\"c\"\nSUBSCRIPT_OFF\n"
       "REDLINE_ON\n\"d\"\nREDLINE_OFF\nSNL\n"},
      {"characters", text("a\x1A" "b\x1A\xF9\xFA" "c^d\xCD\xD0\x05\x81"),
       "\"a\"\nTAB\n\"b\"\nDECIMAL_TAB\n\"c\"\nHARD_SPACE\n\"d\"\nSOFT_HYPHEN\n\" \"\nCONTROL_CHAR 05;\nEXTENDED_CHAR 81\nSNL\n"},
      {"flush right: to the margin, then to a stop", text("\x19" "r\x00" "s"s),
       "FLUSH_RIGHT 46 11 1\n\"r\"\nEND_FLUSH_RIGHT\n\"s\"\nSNL\n"},
      {"commands", text("#%*Q12W(", {{1 | 1024 | (3 << 2), 8}}),
       "PAGE_NUMBER\nDATE_TIME 36 20 33 20 31 2C 20 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
       "FONT_NUMBER 3\nPAPER_BIN 12\nFONT_CHANGE 10 0 10 3\nEND_COMMAND\nSNL\n"},
      {"'=' up to 103 is data, above it italics", text("==", {{1 | 100, 1}, {1 | 1024 | 4, 1}}),
       "SOURCE_DATA 11 0065\nITALIC_ON\nSNL\n"},
      {"header bits: return, vertical centring, spacing, pitch", headerBits,
       "CARRIAGE_RETURN\nCENTER_PAGE\nLINE_SPACING 2 3\nFONT_CHANGE 10 0 12 0\n\"x\"\nSNL\n"},
      {"a centred paragraph", centred, "CENTER 0 32 1\n\"mid\"\nEND_CENTER\nSNL\n"},
      {"justification on", justified, "JUSTIFY_FULL\n\"j\"\nSNL\n"},
      {"a hard page before", hardPage, "HNP\n\"p\"\nSNL\n"},
      {"a long header", longHeader, "\"z\"\nSNL\n"},
      {"indent to the tab stops", indent, "INDENT 1 11\nINDENT 11 21\n\"i\"\nSNL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SamnaParagraph p = c.paragraph;
    std::vector<SamnaParagraph> ps;
    // An empty paragraph that only selects the ruler, so that its MARGINS code is written before
    // the paragraph under test and not mixed with its codes.
    SamnaParagraph first = text("");
    first.header[0] = 1;  // the ruler: stops at 11 (left) and 21 (decimal), margins 1-62
    ps.push_back(first);
    ps.push_back(p);
    const Converted r = convert(document(ps));
    EXPECT_EQ(r.code, 0);
    const std::string b = body(r.dump);
    // 23 is the length of the marker searched for, "MARGINS 10 75 1 63" and "SNL" with their line
    // ends. The two must be changed together.
    EXPECT_EQ(b.substr(b.find("MARGINS 10 75 1 63\nSNL\n") + 23), c.body);
  }
}

TEST(Samna, RulersColumnsHeadsFeetAndNotes) {
  // A ruler number past the table, and an empty entry, end with 9.
  SamnaParagraph past = text("x");
  // Ruler numbers count from 1, and the set-up record holds a single ruler, so 2 is the first
  // number past the table.
  past.header[0] = 2;
  EXPECT_EQ(convert(document({past})).code, 9);
  const Converted empty = convert(test::samnaDocument(
      3, {{3, test::samnaSetUp({test::samnaRuler("")}), {}}, {254, "", {}},
          {1, test::samnaParagraph([] { SamnaParagraph p = text("x"); p.header[0] = 1; return p; }()), {}}}));
  EXPECT_EQ(empty.code, 9);

  // The kit's report: a head and foot on page 1, a note, two columns.
  const Converted r = convert(test::samnaFixtures()[0].make());
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.dump.find("HEADER 00 0 10 75 3 2\n\"Running head\"\nSNL\nEND_OF_HEADER_FOOTER 2 06\n"
                        "FOOTER 00 0 10 75 3 64\n\"Page \"\nPAGE_NUMBER\nSNL\nEND_OF_HEADER_FOOTER 2 06\n"),
            std::string::npos)
      << r.dump;
  // The note's text is written where its reference stands, between the two halves of the sentence,
  // and not at the end of the document.
  EXPECT_NE(r.dump.find("\"A note follows\"\nFOOTNOTE 1 256 1 63\n\"The note's text.\"\nSNL\nEND_OF_NOTE_ALT\n\" here.\"\n"),
            std::string::npos)
      << r.dump;
  EXPECT_NE(r.dump.find("COLUMN_DEFINITION 2 2 1 31 0 31 61 0\nCOLUMNS_ON\n\"Left column text.\"\nSNL\nHCB\n"
                        "\"Right column text.\"\nSNL\nCOLUMNS_OFF\n"),
            std::string::npos)
      << r.dump;

  // A note reference inside a head is dropped with a warning.
  SamnaParagraph inHead = text("head\x9F\x01\x02\x03"s);
  // The rows of records 7 and 8 point at paragraphs by their index in this list, counted from 0: 6
  // is the head behind the end record. The bytes 01 02 03 in record 7 are the ones that follow 9Fh
  // in the head's text, which ties the reference to its entry.
  std::vector<SamnaRecord> records = {{3, test::samnaSetUp({RULER}), {}},
                                      {8, "", {{0, 0, "", 6}}},
                                      {7, "", {{0, 0, "\x01\x02\x03"s, 6}}},
                                      {254, "", {}},
                                      {1, test::samnaParagraph(text("body")), {}},
                                      {255, "", {}},
                                      {1, test::samnaParagraph(inHead), {}},
                                      {2, "", {}}};
  const Converted w = convert(test::samnaDocument(3, records));
  // Code 12 comes with a finished output: the head's and the body's words are both there, and only
  // the note is left out.
  EXPECT_EQ(w.code, 12);
  EXPECT_NE(w.dump.find("\"head\"\nSNL\nEND_OF_HEADER_FOOTER 2 06\n\"body\""), std::string::npos) << w.dump;
  EXPECT_EQ(w.dump.find("FOOTNOTE"), std::string::npos);
  // Odd and even heads by the page count.
  records[1].rows = {{0, 1, "", 6}, {0, 2, "", 6}};
  records[6] = {1, test::samnaParagraph(text("h")), {}};
  SamnaParagraph next = text("page two");
  next.header[2] = 0x10;
  // The new paragraph goes in before the end record and moves the head from index 6 to 7. The rows
  // are therefore set to 7 right after; left at 6 they would point at the end record.
  records.insert(records.begin() + 5, {1, test::samnaParagraph(next), {}});
  for (SamnaRow& row : records[1].rows) row.record = 7;
  // With the reference gone from the head, the note entry is emptied too, and the run ends with 0
  // instead of 12.
  records[2].rows.clear();
  records[2].body = "";
  const Converted o = convert(test::samnaDocument(3, records));
  EXPECT_EQ(o.code, 0);
  // The second page's head follows the page break directly and stands before that page's text.
  EXPECT_NE(o.dump.find("END_OF_HEADER_FOOTER 2 09\n\"body\"\nSNL\nSOFT_NEW_PAGE\nHEADER 00 0 10 75 3 2\n\"h\"\nSNL\n"
                        "END_OF_HEADER_FOOTER 2 10\n\"page two\""),
            std::string::npos)
      << o.dump;
}

// The paragraphs' words, read from the file without the reader: the
// stream through its block maps, the text of each paragraph record.
std::vector<std::string> plainWords(const std::string& file) {
  const auto le = [](const std::string& bytes, size_t at) {
    // The casts matter: char may be signed, and a byte of 80h or more would otherwise spread its
    // sign over the high bits.
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  const auto word = [&](size_t at) { return le(file, at); };
  std::string stream;
  for (size_t b = 0;; ++b) {
    // A group is one map block and the 253 blocks it lists, 254 in all. Logical block 253, for
    // example, is the first of the second group, whose map lies at 254 * 512 = 130048.
    const size_t map = (b / 253) * 254 * 512;
    if (map + 512 > file.size()) break;
    // Three words stand before the entries, and 3 + 253 words fill the 512 bytes of the map
    // exactly.
    const size_t physical = word(map + 2 * (3 + b % 253));
    // An entry of 0 ends the list, and so does a block that does not lie wholly inside the file.
    if (physical == 0 || (physical + 1) * 512 > file.size()) break;
    stream += file.substr(physical * 512, 512);
  }
  std::string text;
  for (size_t at = 0; at + 4 <= stream.size();) {
    // Bytes between records are stepped over one at a time until the next F5h. A record found is
    // skipped by its length, so an F5h inside its data is not taken for a start.
    if (stream[at] != '\xF5') {
      ++at;
      continue;
    }
    const int type = static_cast<uint8_t>(stream[at + 1]);
    const size_t length = le(stream, at + 2);
    if (type == 255) break;
    if (type == 1) {
      // Behind the 4 bytes of record head, the paragraph has its text length at 14 and its text
      // from 16 on. This holds for the usual header only, not for a longer one as in the case "a
      // long header".
      const size_t n = le(stream, at + 4 + 14);
      // Tabs and hard line ends become blanks, as does the end of a paragraph, so that the words
      // on either side do not run together.
      for (char c : stream.substr(at + 4 + 16, n)) text += c == '\x1A' || c == '\x11' ? ' ' : c;
      text += ' ';
    }
    at += 4 + length;
  }
  return test_support::words_of(text);
}

TEST(Samna, BothPassesKeepEveryWordInOrder) {
  TempDir dir;
  const std::string documents[] = {test::largeSamnaDocument(3000), test::samnaFixtures()[1].make()};
  for (const std::string& d : documents) {
    const std::string path = dir.write("WORDS.SAM", d);
    const test_support::ViewerText t =
        test_support::viewer_text({"vxr_vsam.vxp", profile::CC54, &convertSamnaWord, {"/B", "/V0"}}, path);
    EXPECT_EQ(t.converter, 0);
    EXPECT_EQ(t.output_pass, 0);
    const std::vector<std::string> ours = test_support::words_of(t.text);
    // Comparing the lists in full catches words that are lost, doubled or out of order.
    EXPECT_EQ(ours, plainWords(d));
    // Two empty lists would be equal as well; this makes sure there was text to compare.
    EXPECT_GT(ours.size(), 5u);
  }
}

TEST(Samna, EveryPrefixEndsWithItsOwnCodeAndLeavesNothing) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_vsam.vxp", {"/B", "/V0"}, 10, 53};
  for (const auto& f : test::samnaFixtures()) {
    SCOPED_TRACE(f.name);
    // 12 is allowed here besides 0, 2 and 9, since a conversion that only warns ends with it.
    EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, f.make(), ".SAM"), {0, 2, 9, 12}), "");
  }
}

}  // namespace
}  // namespace vxr::conv::doswp
