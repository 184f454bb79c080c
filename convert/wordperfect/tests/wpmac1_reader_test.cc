// The WordPerfect 1.0 for the Macintosh reader seen through the intermediate
// documents it writes, and against its peer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/tests/peer_support.h"
#include "convert/wordperfect/tests/wp5_run.h"
#include "convert/wordperfect/tests/wpmac_builder.h"
#include "convert/wordperfect/wpmac1_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::wp::test {
namespace {

// Feeds the Macintosh 1 reader small documents made of byte codes and compares the codes it
// writes, then sets its text against that of wpd2text. runMac1 gives each document a folder of its
// own, fails the test if files stay behind, and passes /V1 unless a test gives other options.
// bodyOf cuts the dump after the opening font, so a test can state only what its bytes add. The
// reader closes the text with an HNL, which is why the expected bodies end with one. The tests
// against the peer are skipped where wpd2text is not installed.
Wp5Run runMac1(const Bytes& document, std::vector<std::string> options = {"/B", "/V1"}) {
  TempDir dir;
  Wp5Run run = runReader(dir, document, &convertWordPerfectMac1, "vxr_vwp1.vxp", std::move(options));
  // EXPECT, not ASSERT: an ASSERT returns without a value and so cannot stand in a function that
  // returns a Wp5Run.
  EXPECT_TRUE(run.leftOver.empty());
  return run;
}

// The codes after the opening font.
std::string bodyOf(const Wp5Run& run) {
  const std::string& d = run.dump.text;
  const size_t at = d.find("FONT_CHANGE 10 3 10 3 240\n");
  // 26 is the length of the font line with its line end. A dump without that line gives an empty
  // string, so a comparison with expected codes fails.
  return at == std::string::npos ? "" : d.substr(at + 26);
}

TEST(WpMac1Reader, OpeningCodes) {
  const Wp5Run run = runMac1(wp4Text("x"));
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.dump.text.substr(0, run.dump.text.find("TAB_STOPS")),
            "DOCUMENT_HEADER 59\nPAGE_SIZE 66 54 66 54\nTOP_MARGIN 6 6\nBOTTOM_MARGIN 6\nMARGINS 10 75 10 75\n");
  EXPECT_EQ(bodyOf(run), "\"x\"\nHNL\n");
  EXPECT_TRUE(run.dump.ok());
}

TEST(WpMac1Reader, TextEndsAndBadData) {
  // In the first row 0Ah writes one HNL and the end of the text the other. In the font function
  // cut short the old font 3 is there but the new one is not, and the missing number comes out as
  // 0.
  struct Case {
    const char* name;
    Bytes document;
    int exitCode;
    // Null leaves the codes unchecked and tests only the exit code and that the dump reads back.
    const char* body;
  } cases[] = {
      {"text", {'a', 0x9D, 'b', 0x9C, 0x0A}, 0, "\"a\"\nBOLD_ON\n\"b\"\nBOLD_OFF\nHNL\nHNL\n"},
      {"00h at the end", {'a', 0}, 0, "\"a\"\nHNL\n"},
      // Truncation is never success.
      {"00h with bytes after it", {'a', 0, 'b'}, conv::WARN_POSSIBLE_ERROR, "\"a\"\nHNL\n"},
      {"00h inside a header", Bytes{'a'} + mac1Long(0xD1, {0, 'h', 0, 'x'}) + wp4Text("b"),
       conv::WARN_POSSIBLE_ERROR, nullptr},
      {"01h is bad data, converted to the end", {'a', 0x01, 'b'}, conv::WARN_POSSIBLE_ERROR, "\"ab\"\nHNL\n"},
      {"a function cut short", {'a', 0xCB, 0, 3}, 0, "\"a\"\nFONT_CHANGE 10 0 10 0 240\nHNL\n"},
      {"a long function cut short", Bytes{'a', 0xFA, 0, 0, 0, 9, 1, 2}, 0, "\"a\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wp5Run run = runMac1(c.document);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.dump.ok());
    if (c.body != nullptr) {
      EXPECT_EQ(bodyOf(run), c.body);
    }
  }
}

TEST(WpMac1Reader, Functions) {
  // Measures go in as points, 72 to the inch, and come out as columns of a tenth of an inch and as
  // twips, 20 to the point. The margin row gives the old pair 72, 72 and the new pair 108, 72: 108
  // points are column 15 and 2160 twips, and a right margin of 72 points on a page 12240 twips
  // wide lies at 10800, column 75. Font numbers above 65279 lose 65280, so FF14h, or 65300,
  // becomes 20.
  struct Case {
    const char* name;
    // Rows of several functions test what the reader carries from one to the next. C1h leaves the
    // spacing 2 that D5h writes again with its 12 points as 240 twips. E0h indents from where the
    // last one ended, 10 to 15 and then 15 to 25, and DEh sends it back to the left margin.
    MacBytes document;
    const char* body;  // the codes after the opening, before the closing HNL
  } cases[] = {
      {"page number of the two 0Eh rows", wp4Byte(0x0E), "PAGE_NUMBER\n"},
      {"hard page in columns", wp4Byte(0x87) + wp4Byte(0x0C) + wp4Byte(0x0B), "COLUMNS_ON\nHCB\nSOFT_COLUMN_BREAK\n"},
      {"columns off ends column breaks", wp4Byte(0x87) + wp4Byte(0x88) + wp4Byte(0x0C),
       "COLUMNS_ON\nCOLUMNS_OFF\nHNP\n"},
      {"two codes", wp4Byte(0xAA), "HARD_HYPHEN\nSNL\n"},
      {"silent byte", wp4Text("a") + wp4Byte(0x85) + wp4Text("b"), "\"ab\"\n"},
      {"margins", mac1Words(0xC0, {72, 72, 108, 72}), "MARGINS 15 75 15 75 2160 10800\n"},
      {"spacing kept for D5h", mac1Function(0xC1, {1, 2}) + mac1Function(0xD5, {0, 12}),
       "LINE_SPACING 1 2\nLINE_SPACING 2 2 240\n"},
      {"margin release", mac1Words(0xC2, {36}), "MARGIN_RELEASE 5\n"},
      {"centre in columns", mac1Function(0xC3, MacBytes{0} + be16(216) + be16(72)), "CENTER 0 30 10\n"},
      {"flush right kind 10", mac1Function(0xC4, MacBytes{0x10} + be16(432) + be16(0)), "FLUSH_RIGHT 10 60 0\n"},
      {"flush right other kinds", mac1Function(0xC4, MacBytes{3} + be16(0) + be16(0)), "FLUSH_RIGHT 46 0 0\n"},
      {"hyphenation zone", mac1Words(0xC5, {7, 0, 3, 0}), "HYPHENATION_ZONE 7 0 3 0\n"},
      {"page number bottom centre", mac1Function(0xC6, {0, 6}), "PAGE_NUMBER_PLACEMENT 6 6120 14400\n"},
      {"page number top right", mac1Function(0xC6, {0, 3}), "PAGE_NUMBER_PLACEMENT 3 9360 1440\n"},
      {"page number start", mac1Function(0xC7, {1, 2, 0x83, 4}), "PAGE_NUMBER_START 01 02 03 04\n"},
      {"page number columns", mac1Function(0xC8, {1, 2, 3, 4, 5, 6}), "PAGE_NUMBER_COLUMNS 1 2 3 4 5 6\n"},
      {"keep together in lines", mac1Words(0xCA, {30}), "KEEP_TOGETHER 3\n"},
      {"font number above 65279", mac1Words(0xCB, {3, 0xFF14}), "FONT_CHANGE 10 20 10 20 240\n"},
      {"size keeps the font", mac1Words(0xCB, {3, 2001}) + mac1Function(0xF4, {12, 24}),
       "FONT_CHANGE 10 2001 10 2001 240\nFONT_CHANGE 5 2001 5 2001 480\n"},
      {"indent", mac1Words(0xCC, {36, 72}), "INDENT 5 10\n"},
      {"running indent from the left margin", mac1Words(0xE0, {36}) + mac1Words(0xE0, {72}),
       "INDENT 10 15\nINDENT 15 25\n"},
      {"DEh resets the running indent", mac1Words(0xCC, {0, 72}) + mac1Words(0xDE, {0, 0}) + mac1Words(0xE0, {36}),
       "INDENT 0 10\nINDENT 10 15\n"},
      {"top margin", mac1Words(0xCE, {72, 144}), "TOP_MARGIN 6 12 2880\n"},
      {"bottom margin", mac1Words(0xD0, {72, 216}), "BOTTOM_MARGIN 18 4320\n"},
      {"suppress page format", mac1Function(0xCF, {3}), "SUPPRESS_PAGE_FORMAT 03\n"},
      {"alignment character", mac1Function(0xD8, {0x2E, 0x2C}), "ALIGNMENT_CHARACTER 2E 2C\n"},
      {"underline mode", mac1Function(0xDA, {0, 1}), "UNDERLINE_MODE 00 01\n"},
      {"mark kind without its low bits", mac1Function(0xE7, {0x25}) + wp4Text("m") + mac1Function(0xE8, {0x25}),
       "MARK_BEGIN 20\n\"m\"\nMARK_END 20\n"},
      {"mark definition", mac1Function(0xE9, {1, 2, 3, 4, 5, 6}), "MARK_DEFINITION\n"},
      {"text record", mac1Function(0xEA, wp4Text("entry") + MacBytes{0xFF, 1, 2}), "TEXT_RECORD entry\n"},
      {"justification", mac1Function(0xFB, {0, 3}) + mac1Function(0xFB, {3, 0}) + mac1Function(0xFB, {0, 1}),
       "JUSTIFY_FULL\nJUSTIFY_LEFT\n"},
      // A function's data may hold any byte, its own and text bytes too.
      {"fixed data passed over", wp4Text("a") + mac1Function(0xDD, MacBytes(22, 0xDD)) + wp4Text("b"), "\"ab\"\n"},
      {"long data passed over", wp4Text("a") + mac1Long(0xFE, wp4Text("hidden\n")) + wp4Text("b"), "\"ab\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wp5Run run = runMac1(c.document);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.dump.ok());
    // The whole body is compared, so a code too many fails as well as one missing.
    EXPECT_EQ(bodyOf(run), std::string(c.body) + "HNL\n");
  }
}

TEST(WpMac1Reader, ExtendedCharactersGoThroughTheMacintoshPage) {
  // 86h on the Macintosh page is a capital U with umlaut, which code page 437 has at 9Ah; the
  // letter A is plain ASCII and comes out as text.
  const std::string body = bodyOf(runMac1(mac1Function(0xE1, {0x86}) + mac1Function(0xE1, {'A'})));
  // rfind with position 0 looks only at the start, so this tests for a prefix.
  EXPECT_EQ(body.rfind("CODE_PAGE_CHAR 9999 86\nEXTENDED_CHAR 9A\n\"A\"\n", 0), 0u) << body;
}

// Old stops to FFh, then entries: 2 right at 1 inch, run of three more a
// half inch apart, 7 decimal with a leader at 4 inches.
TEST(WpMac1Reader, TabSetWithARun) {
  // FDh is -3 as a signed byte, the run of three. From 72 points, or 1440 twips, steps of 36
  // points give 2160, 2880 and 3600, and 288 points give 5760.
  const MacBytes tabs = mac1Long(0xC9, MacBytes{1, 0, 72, 0xFF} + MacBytes{2} + be16(72) + MacBytes{0xFD} +
                                               be16(36) + MacBytes{7} + be16(288) + MacBytes{0xFF});
  const std::string body = bodyOf(runMac1(tabs));
  EXPECT_EQ(body.rfind("TAB_STOPS ", 0), 0u) << body;
  for (const char* at : {" 1440", " 2160", " 2880", " 3600", " 5760"})
    EXPECT_NE(body.find(at), std::string::npos) << at << "\n" << body;
}

TEST(WpMac1Reader, HeadersAndNotesHoldTheirText) {
  // Kind 2 comes out as FOOTER. The data holds codes as well as text, and the bold code inside is
  // read as in the body. No HNL stands before END_OF_HEADER_FOOTER or END_OF_NOTE: only the
  // document's end adds one.
  const MacBytes header = mac1Long(0xD1, MacBytes{2} + wp4Text("Foot") + wp4Byte(0x9D) + wp4Text("er"));
  const MacBytes note = mac1Long(0xE2, MacBytes{0, 1, 0, 2} + wp4Text("Note text"));
  const Wp5Run run = runMac1(header + wp4Text("body") + note);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(bodyOf(run),
            "FOOTER 02 1 10 75 1 60\n\"Foot\"\nBOLD_ON\n\"er\"\nEND_OF_HEADER_FOOTER 1 1 02\n\"body\"\n"
            "NOTE 00 01 00 02 00 66 01 FF 10 75 8D\n\"Note text\"\nEND_OF_NOTE\nHNL\n");
}

TEST(WpMac1Reader, DateFormat) {
  MacBytes format(30, 0);
  format[0] = 0xB1;  // a part of the date
  format[1] = '/';
  format[2] = 0x11;  // a Macintosh character: the command key sign, none in 437
  format[3] = 0xB3;
  const std::string body = bodyOf(runMac1(mac1Function(0xEB, format)));
  // B1h and B3h come out as 01 and 03, the slash as itself, 2Fh, and the sign that 437 lacks as a
  // blank, 20h.
  EXPECT_EQ(body.rfind("DATE_TIME 50 01 2F 20 03 00 ", 0), 0u) << body;
}

TEST(WpMac1Reader, PicturesOnlyWithPictures) {
  const MacBytes picture = mac1Long(0xF5, be16(72) + be16(36) + MacBytes{1, 2, 3});
  const std::string with = bodyOf(runMac1(picture + wp4Text("x"), {"/B", "/V0"}));
  // No picture converter here: the raw picture, its size in points.
  EXPECT_EQ(with, "PICTURE 0 0 0 36 72 0 01 02 03\n\"x\"\nHNL\n");
  EXPECT_EQ(bodyOf(runMac1(picture + wp4Text("x"), {"/B", "/V1"})), "\"x\"\nHNL\n");
}

TEST(WpMac1Reader, ColumnDefinitionStartsColumns) {
  MacBytes data(97, 0);  // the old definition
  // The data is two definitions of 97 bytes, 194 in all, and the second is the one written. 82h
  // gives two columns; 72, 252, 288 and 468 points are columns 10, 35, 40 and 65.
  data = data + MacBytes{0x82} + be16(72) + be16(252) + be16(288) + be16(468);
  data.resize(194);
  // No 87h is sent, yet 0Ch must give HCB and not HNP: the definition alone has put the reader in
  // columns.
  const std::string body = bodyOf(runMac1(mac1Function(0xF3, data) + wp4Byte(0x0C)));
  EXPECT_EQ(body, "COLUMN_DEFINITION 6 2 10 35 0 40 65 0 1440 5040 0 5760 9360 0\nHCB\nHNL\n");
}

// Every cut of every fixture and byte flips: the reader's own code, no crash
// and nothing left behind.
TEST(WpMac1Reader, CutAndMutatedDocumentsEndCleanly) {
  for (const MacFixture& f : mac1Fixtures()) {
    SCOPED_TRACE(f.name);
    for (size_t n = 0; n < f.document.size(); ++n) {
      const Wp5Run run = runMac1(MacBytes(f.document.begin(), f.document.begin() + n));
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == conv::WARN_POSSIBLE_ERROR) << n;
    }
    for (size_t i = 0; i < f.document.size(); ++i) {
      MacBytes d = f.document;
      // The XOR changes each byte in turn, and turns 00h into D1h, the header function.
      d[i] ^= 0xD1;
      const Wp5Run run = runMac1(d);
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == conv::WARN_POSSIBLE_ERROR) << i;
      EXPECT_TRUE(run.dump.ok()) << i;
    }
  }
}

const test_support::ConverterUnderTest MAC1 = {
    "vxr_vwp1.vxp", conv::withConverterVersion(conv::profile::CC57, "12"), &convertWordPerfectMac1, {"/B", "/V1"}};

// An ASSERT that fails here leaves only this function, so the caller's loop goes on to the next
// fixture. The statuses are tested first, since the texts mean nothing after a failed run.
void expectPeersText(const std::string& doc) {
  const test_support::PeerCheck c = test_support::check_against_peer(MAC1, doc, {wpd2textPath()});
  ASSERT_EQ(c.ours.converter, 0);
  ASSERT_EQ(c.ours.output_pass, 0);
  ASSERT_EQ(c.peer_status, 0);
  EXPECT_GE(c.in_order.coverage(), 0.99) << c.in_order.first_difference << "\n" << c.ours.text << "\n----\n"
                                         << c.peer_text;
}

TEST(WpMac1EndToEnd, FixturesGiveThePeersText) {
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " << PEER_PACKAGE << ")";
  for (const MacFixture& f : mac1Fixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const std::string doc = dir.file("doc.wpd");
    conv::test::writeAll(doc, std::string(f.document.begin(), f.document.end()));
    const PeerRun peer = runWpd2text(doc);
    // Tests the peer by itself first: words missing from both texts would not show up in the
    // comparison.
    for (const char* w : f.peerWords) EXPECT_NE(peer.text.find(w), std::string::npos) << w;
    expectPeersText(doc);
  }
}

TEST(WpMac1EndToEnd, RealDocumentGivesThePeersText) {
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " << PEER_PACKAGE << ")";
  const std::filesystem::path doc = std::filesystem::path(VXR_CORPUS_DIR) / "wpmac" / "lo_WP1.wpd";
  if (!std::filesystem::exists(doc)) GTEST_SKIP() << "no sample document " << doc;
  expectPeersText(doc.string());
}

}  // namespace
}  // namespace vxr::wp::test
