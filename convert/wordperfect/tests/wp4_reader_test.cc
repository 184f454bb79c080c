// The WordPerfect 4 reader seen through the intermediate documents it
// writes, and against its peer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/tests/peer_support.h"
#include "convert/wordperfect/tests/wp4_builder.h"
#include "convert/wordperfect/tests/wp5_run.h"
#include "convert/wordperfect/wp4_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::wp::test {
namespace {

// Each call works in a directory of its own and also checks that the reader left no stray files,
// so the tests below need not repeat that. The check is an EXPECT because ASSERT macros work only
// in functions that return void.
Wp5Run runWp4(const Bytes& document, std::vector<std::string> options = {"/B", "/V1"}) {
  TempDir dir;
  Wp5Run run = runReader(dir, document, &convertWordPerfect4, "vxr_vwp4.vxp", std::move(options));
  EXPECT_TRUE(run.leftOver.empty());
  return run;
}

// The codes after the opening ones.
std::string bodyOf(const Wp5Run& run) {
  // JUSTIFY_FULL closes the opening codes, and the 13 skipped characters are its name and the line
  // feed. If it is missing the body is empty, so a test expecting any code fails instead of
  // comparing the wrong part.
  const std::string& d = run.dump.text;
  const size_t at = d.find("JUSTIFY_FULL\n");
  return at == std::string::npos ? "" : d.substr(at + 13);
}

// A one-letter document shows everything the reader writes ahead of the text, which bodyOf cuts
// away for the other tests.
TEST(Wp4Reader, OpeningCodes) {
  const Wp5Run run = runWp4(wp4Text("x"));
  ASSERT_EQ(run.exitCode, 0);
  // The tab bytes are a bitmap with the highest bit as the lowest column: 04h in byte 0 is column
  // 5, 21h in byte 1 is columns 10 and 15, and so on every five columns up to 75. The zeros after
  // them include the kinds, so these are left stops.
  EXPECT_EQ(run.dump.text,
            "DOCUMENT_HEADER 6\nMARGINS 10 74 10 74\n"
            "TAB_STOPS 04 21 08 42 10 84 21 08 42 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nJUSTIFY_FULL\n\"x\"\n");
  EXPECT_TRUE(run.dump.ok());
}

struct Case {
  const char* name;
  Wp4Bytes document;
  const char* body;  // the codes after the opening
};

TEST(Wp4Reader, Functions) {
  // Some rows rest on arithmetic. Font change data F6h is 246 and comes out negated in 16 bits,
  // 65536 - 246 = 65290. Keep-together and top margin values are halved, and of the page size only
  // the second and fourth: 108 gives 54, 112 gives 56. BCh raises just the next character, so in
  // BCh x BCh y z one superscript run covers x and y and ends before z. A function cut short is
  // written with the parameters it has.
  const Case cases[] = {
      {"underline mode 1 doubles", wp4Function(0xDA, {0, 1}) + wp4Byte(0x94) + wp4Text("u") + wp4Byte(0x95),
       "UNDERLINE_MODE 00 01\nDOUBLE_UNDERLINE_ON\n\"u\"\nDOUBLE_UNDERLINE_OFF\n"},
      {"one-character superscript", wp4Byte(0xBC) + wp4Text("x") + wp4Byte(0xBC) + wp4Text("yz"),
       "SUPERSCRIPT_ON\n\"xy\"\nSUPERSCRIPT_OFF\n\"z\"\n"},
      {"hard page in columns", wp4Byte(0x87) + wp4Byte(0x0C), "COLUMNS_ON\nHCB\n"},
      {"columns off ends column breaks", wp4Byte(0x87) + wp4Byte(0x88) + wp4Byte(0x0C) + wp4Byte(0x0B),
       "COLUMNS_ON\nCOLUMNS_OFF\nHNP\nSOFT_NEW_PAGE\n"},
      {"unknown byte", wp4Byte(0x8E), "CONTROL_CHAR 8E\n"},
      {"A9h is a hyphen", wp4Text("a") + wp4Byte(0xA9) + wp4Text("b"), "\"a-b\"\n"},
      {"margins as decimals", wp4Function(0xC0, {10, 74, 12, 70}), "MARGINS 10 74 12 70\n"},
      {"font change above 128", wp4Function(0xCB, {10, 1, 0xF6, 1}), "FONT_CHANGE 10 1 65290 1\n"},
      {"keep together halved", wp4Function(0xCA, {8, 4}), "KEEP_TOGETHER 4 2\n"},
      {"centre then hard return", wp4Function(0xC3, {0, 42, 30}) + wp4Text("c") + wp4Byte(0x0A),
       "CENTER 0 42 30\n\"c\"\nEND_CENTER\nHNL\n"},
      {"centre of kind 1 dropped", wp4Function(0xC3, {1, 42, 30}) + wp4Text("c"), "\"c\"\n"},
      {"end centre only when pending", wp4Byte(0x83) + wp4Text("c"), "\"c\"\n"},
      {"flush right before 89h is a tab", wp4Function(0xC4, {0x89, 0, 0}) + wp4Byte(0x84) + wp4Text("t"),
       "TAB\n\"t\"\n"},
      {"alignment character as hex", wp4Function(0xD8, {0x2E, 0x2C}), "ALIGNMENT_CHARACTER 2E 2C\n"},
      {"top margin in half lines", wp4Function(0xCE, {12, 10}), "TOP_MARGIN 6 5\n"},
      {"page size", wp4Function(0xD0, {66, 108, 66, 112}), "PAGE_SIZE 66 54 66 56\n"},
      {"extended character", wp4Function(0xE1, {0x82}), "EXTENDED_CHAR 82\n"},
      {"FEh skipped", wp4Byte(0xFE) + wp4Text("hidden") + wp4Byte(0xFE) + wp4Text("v"), "\"v\"\n"},
      {"merge field", wp4Byte(0x06) + wp4Text("NAME^x"), "MERGE_FIELD NAME\n\"x\"\n"},
      {"footnote", wp4Footnote(1, "note"), "NOTE 1 0 0 0\n\"note\"\nEND_OF_NOTE_ALT\n"},
      {"a function cut short", Wp4Bytes{0xC0, 10, 74}, "MARGINS 10 74\n"},
      {"text up to a closing byte cut short", Wp4Bytes{0xD2, 1, 0, 1, 0, 0, 'a'},
       "NOTE 1 0 0 0\n\"a\"\nEND_OF_NOTE_ALT\n"},
  };
  for (const Case& c : cases) {
    // Names the failing row, since the checks below sit on the same lines for each case.
    SCOPED_TRACE(c.name);
    const Wp5Run run = runWp4(c.document);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.dump.ok());
    EXPECT_EQ(bodyOf(run), c.body);
  }
}

TEST(Wp4Reader, HeaderFooterStartsWithTheMark) {
  // The text ends at FFh; the 1 after it is the number that END_OF_HEADER_FOOTER must show, and
  // D1h closes the function.
  Wp4Bytes header = Wp4Bytes{0xD1, 0} + wp4Text("Head") + Wp4Bytes{0xFF, 1, 0xD1};
  const Wp5Run run = runWp4(header + wp4Text("body"));
  ASSERT_EQ(run.exitCode, 0);
  const std::string body = bodyOf(run);
  // rfind from position 0 can match only at the start, so this is a "begins with" test. It stops
  // at "HEADER " and leaves the parameters unchecked.
  EXPECT_EQ(body.rfind("FIRST_HEADER_FOOTER_MARK\nHEADER ", 0), 0u) << body;
  EXPECT_NE(body.find("\"Head\"\nEND_OF_HEADER_FOOTER 1\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\"body\""), std::string::npos);
}

TEST(Wp4Reader, ShortTabSetGivesBothTabCodes) {
  Wp4Bytes data(40, 0);
  // Byte 20 opens the second half of the 40 data bytes. It must come out as the first byte of
  // TAB_STOPS, where 84h marks columns 0 and 5, while TAB_STOPS_SHORT starts with the zero of byte
  // 0.
  data[20] = 0x84;
  Wp4Bytes tabs{0xC9};
  tabs = tabs + data + wp4Byte(0xC9);
  const std::string body = bodyOf(runWp4(tabs));
  EXPECT_EQ(body.rfind("TAB_STOPS_SHORT 00 ", 0), 0u) << body;
  EXPECT_NE(body.find("\nTAB_STOPS 84 00 "), std::string::npos) << body;
}

// The viewer passes a digit, so a 4.2 document shows itself by its first
// 4.2-only function, and 4.1 functions before it read as 4.1.
TEST(Wp4Reader, AFourTwoFunctionNeedsNoVariantOption) {
  const Wp5Run run = runWp4(wp4Text("a") + wp4Function(0xED, {1, 2, 3}) + wp4Text("b"));
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(bodyOf(run), "\"a\"\nWORDPERFECT4_EDH 01 02 03\n\"b\"\n");
}

// A first byte 0 and an empty file are no WordPerfect 4 text: 9 and no
// target, never a stray character.
TEST(Wp4Reader, NoTextIsAnInvalidDocument) {
  for (const Wp4Bytes& doc : {Wp4Bytes{}, Wp4Bytes{0, 'a'}}) {
    const Wp5Run run = runWp4(doc);
    EXPECT_EQ(run.exitCode, conv::ERR_INVALID_DOCUMENT);
    EXPECT_FALSE(run.targetExists);
  }
}

// Every cut of every fixture and byte flips: the reader's own code, no crash
// and nothing left behind.
TEST(Wp4Reader, CutAndMutatedDocumentsEndCleanly) {
  for (const Wp4Fixture& f : wp4Fixtures()) {
    SCOPED_TRACE(f.name);
    // Runs over the proper beginnings only: n = 0 is the empty file, which is why an invalid
    // document is an allowed outcome, and the whole fixture is left to the comparison with the
    // peer.
    for (size_t n = 0; n < f.document.size(); ++n) {
      const Wp5Run run = runWp4(Wp4Bytes(f.document.begin(), f.document.begin() + n));
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == conv::ERR_INVALID_DOCUMENT) << n;
    }
    for (size_t i = 0; i < f.document.size(); ++i) {
      Wp4Bytes d = f.document;
      // D1h has the top bit set, so each flip turns a byte below 80h into one above it or the
      // reverse: 'F' (46h) becomes 97h. Text thus turns into functions, and functions into text or
      // control bytes. The copy is fresh each time, so just one byte differs.
      d[i] ^= 0xD1;
      const Wp5Run run = runWp4(d);
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == conv::ERR_INVALID_DOCUMENT) << i;
    }
  }
}

// A macro, because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and let the test run on.
#define SKIP_WITHOUT_PEER()                                                              \
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " \
                                           << PEER_PACKAGE << ")"

// The same reader and options as runWp4 uses by default, so both groups of tests look at the same
// conversion.
const test_support::ConverterUnderTest WP4 = {
    "vxr_vwp4.vxp", conv::withConverterVersion(conv::profile::CC57, "12"), &convertWordPerfect4, {"/B", "/V1"}};

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this function, and the
// caller goes on with its next fixture.
void expectPeersText(const std::string& document) {
  const test_support::PeerCheck c = test_support::check_against_peer(WP4, document, {wpd2textPath()});
  ASSERT_EQ(c.ours.converter, 0);
  ASSERT_EQ(c.ours.output_pass, 0);
  ASSERT_EQ(c.peer_status, 0);
  // An empty peer text would give the coverage below nothing to measure against.
  ASSERT_FALSE(c.peer_text.empty());
  // At least 99 of 100 peer characters must turn up in our text in the same order.
  EXPECT_GE(c.in_order.coverage(), 0.99) << c.in_order.matched << " of " << c.in_order.peer_chars << "\n"
                                         << c.in_order.first_difference << "\n" << c.ours.text << "\n----\n"
                                         << c.peer_text;
}

TEST(Wp4EndToEnd, TestKitDocumentsGiveThePeersText) {
  SKIP_WITHOUT_PEER();
  for (const Wp4Fixture& f : wp4Fixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    conv::test::writeAll(dir.file("doc.wp"), std::string(f.document.begin(), f.document.end()));
    // The peer alone comes first: if it does not show the expected words, the fixture itself is
    // not read as meant, and a later difference would say little about our reader.
    const PeerRun peer = runWpd2text(dir.file("doc.wp"));
    ASSERT_EQ(peer.status, 0);
    const std::vector<std::string> words = wordsOfUtf8(peer.text);
    for (const char* w : f.peerWords)
      EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w << " in:\n" << peer.text;
    expectPeersText(dir.file("doc.wp"));
  }
}

TEST(Wp4EndToEnd, RealDocumentGivesThePeersText) {
  SKIP_WITHOUT_PEER();
  const std::filesystem::path doc = std::filesystem::path(VXR_CORPUS_DIR) / "wp42" / "lo_WP4.wp";
  // The sample is not required to be there, so its absence skips the test and does not fail it.
  if (!std::filesystem::exists(doc)) GTEST_SKIP() << "no sample document " << doc;
  expectPeersText(doc.string());
}

}  // namespace
}  // namespace vxr::wp::test
