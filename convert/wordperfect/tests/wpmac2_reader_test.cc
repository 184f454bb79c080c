// The WordPerfect 2.x for the Macintosh reader seen through the intermediate
// documents it writes, and against its peer.
#include <gtest/gtest.h>

#include <string>

#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/tests/peer_support.h"
#include "convert/wordperfect/tests/wp5_run.h"
#include "convert/wordperfect/tests/wpmac_builder.h"
#include "convert/wordperfect/wpmac2_reader.h"
#include "tests/support/peer_compare.h"

namespace vxr::wp::test {
namespace {

// Tests the Macintosh 2 reader on documents that mac2Document wraps round a body, first by the
// codes it writes, then by its text against wpd2text. runMac2 converts a document in a fresh
// folder with the profile set here, which the peer test shares, and bodyOf returns what follows
// the opening font. A closing HNL is expected only where text is still open at the end, so bodies
// made of codes alone end without one. Three kinds of end are told apart: 0, a warning that keeps
// the target, and fatal codes that leave none.
const conv::EngineProfile MAC2_PROFILE = conv::withConverterVersion(conv::profile::CC53, "12");

Wp5Run runMac2(const Bytes& document) {
  TempDir dir;
  Wp5Run run = runReader(dir, document, &convertWordPerfectMac2, "vxr_vwp2.vxp", {"/B", "/V1"}, MAC2_PROFILE);
  EXPECT_TRUE(run.leftOver.empty());
  return run;
}

// The codes after the opening font.
std::string bodyOf(const Wp5Run& run) {
  const std::string& d = run.dump.text;
  const std::string font = "FONT_CHANGE 10 3 10 3 240 Geneva\n";
  const size_t at = d.find(font);
  // An empty result means the opening font line was not found, so a comparison with expected codes
  // fails.
  return at == std::string::npos ? "" : d.substr(at + font.size());
}

const MacBytes HR = wp4Byte(0x80);

TEST(WpMac2Reader, OpeningCodes) {
  const Wp5Run run = runMac2(mac2Document(wp4Text("x")));
  ASSERT_EQ(run.exitCode, 0);
  const std::string& d = run.dump.text;
  // The page length 15840 twips is 11 inches and the width 12240 is 8.5 inches, or 85 columns; the
  // right margin 10800 is the width less 1440.
  EXPECT_EQ(d.substr(0, d.find("TAB_STOPS")),
            "DOCUMENT_HEADER 60\nPAGE_SIZE 66 55 110 100 15840 14400\nPAGE_WIDTH 85 12240\n"
            "MARGINS 10 75 10 75 1440 10800\nTOP_MARGIN 6 6 1440\nBOTTOM_MARGIN 6 1440\n");
  EXPECT_NE(d.find(" 27 0 720 1440 "), std::string::npos) << d;  // 27 stops, in twips
  EXPECT_NE(d.find("\nLINE_HEIGHT 240\nFONT_CHANGE 10 3 10 3 240 Geneva\n"), std::string::npos) << d;
  EXPECT_EQ(bodyOf(run), "\"x\"\nHNL\n");  // the open paragraph ends
  EXPECT_TRUE(run.dump.ok());
}

// Nothing is written before the prefix is known.
TEST(WpMac2Reader, AnyOtherPrefixIsNoDocument) {
  for (MacBytes doc : {MacBytes{}, MacBytes{0xFF, 0x57, 0x50}, mac2Document(wp4Text("x"))}) {
    // Only the full document is long enough to have its fifth byte changed; the empty one and the
    // one of three bytes are tested as they are. doc is a copy, so it can be altered.
    if (doc.size() > 8) doc[4] = 0x11;
    const Wp5Run run = runMac2(doc);
    EXPECT_EQ(run.exitCode, conv::ERR_INVALID_DOCUMENT);
    EXPECT_FALSE(run.targetExists);
  }
}

TEST(WpMac2Reader, Functions) {
  // In the margin row the new left margin of 108 points is 2160 twips, column 15, and the right
  // one of 144 points, taken from the width 12240, lies at 9360, column 65. Line spacing is fixed
  // point with 16 bits of fraction: 18000h is 1.5, written as 3 half lines and 360 twips. Colour
  // parts keep their high byte, so FF00h gives 255 and 8000h gives 128.
  struct Case {
    const char* name;
    // Alignment is set by a group ahead of the paragraph but written around its text, with CENTER
    // before it and END_CENTER before the HNL. The 42 is the middle of the margins 10 and 75, 42.5
    // cut to a whole number. A page end inside columns is written as COLUMNS_OFF, HNP, COLUMNS_ON,
    // so the break stands outside the columns.
    MacBytes body;
    // Size attribute 15 raises 240 to 280 and the pitch falls from 10 to 8, as 10 * 240 / 280 =
    // 8.57 is cut; turning it off brings back 240 and 10. The first-line indent of 36 points is
    // written as 720 twips and again as 5 blanks before the text.
    const char* codes;
  } cases[] = {
      {"hard return", wp4Text("a") + HR + wp4Text("b"), "\"a\"\nHNL\n\"b\"\nHNL\n"},
      {"text ends at FFh", wp4Text("a") + MacBytes{0xFF} + wp4Text("b"), "\"a\"\nHNL\n"},
      {"centred paragraph",
       mac2Group(0xD0, 0x0C, {0, 1}) + wp4Text("mid") + HR + mac2Group(0xD0, 0x0C, {1, 0}) + wp4Text("l") + HR,
       "JUSTIFY_LEFT\nCENTER 0 42 42\n\"mid\"\nEND_CENTER\nHNL\nJUSTIFY_LEFT\n\"l\"\nHNL\n"},
      {"flush right", mac2Group(0xD0, 0x0C, {0, 2}) + wp4Text("r") + HR,
       "JUSTIFY_LEFT\nFLUSH_RIGHT 10 75 0\n\"r\"\nEND_FLUSH_RIGHT\nHNL\n"},
      {"full justification", mac2Group(0xD0, 0x0C, {0, 3}), "JUSTIFY_FULL\n"},
      {"page end", wp4Byte(0x81), "HNP\n"},
      {"page end in columns", mac2Group(0xD2, 0x01, {}) + wp4Byte(0x81) + mac2Group(0xD2, 0x02, {}) + wp4Byte(0x81),
       "COLUMNS_ON\nCOLUMNS_OFF\nHNP\nCOLUMNS_ON\nCOLUMNS_OFF\nHNP\n"},
      {"tabs and back tab", wp4Byte(0x82) + wp4Byte(0x83), "TAB\nMARGIN_RELEASE 5 720\n"},
      {"indents", wp4Byte(0x84) + wp4Byte(0x85), "INDENT 5 5 720 720\nDOUBLE_INDENT 0 5 720\n"},
      {"codes alone", wp4Byte(0xA1) + wp4Byte(0xB4) + wp4Byte(0x9A), "PAGE_NUMBER\nHYPHENATION_ON\nCANCEL_HYPHENATION\n"},
      {"ignored bytes", wp4Text("a") + wp4Byte(0x86) + wp4Byte(0xBF) + wp4Text("b"), "\"ab\"\nHNL\n"},
      {"character function", mac2Char('A') + mac2Char(0x8A), "\"A\"\nCODE_PAGE_CHAR 9999 8A\nEXTENDED_CHAR 84\nHNL\n"},
      {"a Macintosh control character", wp4Byte(0x11), "CODE_PAGE_CHAR 9999 11\n\"_\"\nHNL\n"},
      {"tab kinds", mac1Function(0xC1, MacBytes{0} + points(36) + MacBytes{0}) +
                        mac1Function(0xC1, MacBytes{3} + points(36) + MacBytes{0}) +
                        mac1Function(0xC1, MacBytes{4} + points(36) + MacBytes{0}),
       "TAB\nMARGIN_RELEASE 5 720\n"},
      {"indent kinds", mac1Function(0xC2, MacBytes{0} + points(36)) + mac1Function(0xC2, MacBytes{1} + points(36)),
       "INDENT 5 5 720 720\nDOUBLE_INDENT 0 5 720\n"},
      {"attributes", mac2Attribute(0, true) + mac2Attribute(12, true) + mac2Attribute(18, false) + mac2Attribute(5, true),
       "BOLD_ON\nDOUBLE_UNDERLINE_ON\nSMALL_CAPS_OFF\n"},
      {"size attribute and back", mac2Attribute(15, true) + wp4Text("big") + mac2Attribute(15, false),
       "FONT_CHANGE 10 3 8 3 280 Geneva\n\"big\"\nFONT_CHANGE 8 3 10 3 240 Geneva\nHNL\n"},
      {"C7h", mac1Function(0xC7, {1, 0x8A, 0x05}), "WORDPERFECT_MAC2_C7H 01 84 2D\n"},
      {"fixed data passed over", wp4Text("a") + mac1Function(0xC6, MacBytes(8, 0xC6)) + wp4Text("b"), "\"ab\"\nHNL\n"},
      {"margins", mac2Group(0xD0, 0x01, points(72) + points(72) + points(108) + points(144)),
       "MARGINS 15 65 15 65 2160 9360\n"},
      {"spacing", mac2Group(0xD0, 0x02, be32(0x10000) + be32(0x18000)), "LINE_SPACING 2 3 360\n"},
      {"top and bottom", mac2Group(0xD0, 0x05, points(72) + points(72) + points(144) + points(36)),
       "TOP_MARGIN 6 12 2880\nBOTTOM_MARGIN 3 720\n"},
      {"page number position", mac2Group(0xD0, 0x08, {6}) + mac2Group(0xD0, 0x07, {3}),
       "PAGE_NUMBER_POSITION 6\nSUPPRESS_PAGE_FORMAT 03\n"},
      {"first-line indent", mac2Group(0xD0, 0x0E, points(0) + points(36)) + wp4Text("p"),
       "FIRST_LINE_INDENT 5 0 720 0\n\"     p\"\nHNL\n"},
      {"landscape page", mac2Group(0xD0, 0x10, points(792) + points(612) + points(612) + points(792)),
       "PAGE_SIZE 66 55 85 75 12240 10800\nPAGE_WIDTH 110 15840\nORIENTATION 1\n"},
      {"font", mac2Group(0xD1, 0x01, be16(20) + wp4Text("Times") + MacBytes{0}),
       "FONT_CHANGE 10 20 10 20 240 Times\n"},
      {"colour", mac2Group(0xD1, 0x00, MacBytes(6, 0) + be16(0xFF00) + be16(0x8000) + be16(0)), "COLOR 0 255 128 0\n"},
      {"column definition",
       mac2Group(0xD2, 0x00, MacBytes{2, 2} + points(72) + points(288) + points(324) + points(540)),
       "COLUMN_DEFINITION 02 2 10 40 5 45 75 0\n"},
      {"settings", mac2Group(0xD3, 0x00, {0x2E, 0x2C}) + mac2Group(0xD3, 0x03, be16(7) + MacBytes{1}),
       "ALIGNMENT_CHARACTER 2E 2C\nPAGE_NUMBER_START 7 1\n"},
      {"marks", mac2Group(0xD7, 0x00, {2}) + wp4Text("m") + mac2Group(0xD7, 0x01, {2}),
       "MARK_BEGIN 02\n\"m\"\nMARK_END 02\nHNL\n"},
      {"date", mac2Group(0xD8, 0x00, {1, 2}), "DATE_TIME 01 02\n"},
      {"keep and hidden", mac2Group(0xD9, 0x00, be16(3)) + mac2Group(0xD9, 0x01, wp4Text("secret")),
       "KEEP_TOGETHER 3\nHIDDEN_TEXT secret\n"},
      {"style on and off", mac2Group(0xDB, 0x01, MacBytes{4} + wp4Text("Head") + MacBytes{0}) + wp4Text("s") +
                               mac2Group(0xDB, 0x02, MacBytes{4} + wp4Text("Head") + MacBytes{0}),
       "STYLE_ON Head 4\n\"s\"\nSTYLE_OFF Head\nHNL\n"},
      // The length tells where a group ends, whatever bytes it holds.
      {"further groups by their length", wp4Text("a") + mac2Group(0xDE, 0x05, wp4Text("hidden") + HR) +
                                             mac2Group(0xD4, 0x00, {0xD4, 0xFF}) + wp4Text("b"),
       "\"ab\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wp5Run run = runMac2(mac2Document(c.body));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.dump.ok());
    // Some rows hold functions that write nothing, such as attribute 5 and tab kind 4, and only a
    // full comparison shows that they stay silent.
    EXPECT_EQ(bodyOf(run), c.codes);
  }
}

TEST(WpMac2Reader, HeadersNotesAndBoxesHoldTheirText) {
  // The footer holds a paragraph of its own: bold starts inside it, and its HR gives the HNL
  // before END_OF_HEADER_FOOTER.
  const MacBytes footer = mac2Group(0xD5, 0x02, MacBytes{0} + mac2Attribute(0, true) + wp4Text("Foot") + HR);
  const MacBytes note = mac2Group(0xD6, 0x01, be16(3) + wp4Text("Endnote"));
  const MacBytes caption = wp4Text("Caption");
  // The caption is preceded by its length, and its text follows the placeholder in one string. 72,
  // 72, 144 and 36 points give 1440, 1440, 2880 and 720 in the FRAME line.
  const MacBytes picture = mac2Group(0xDA, 0x00,
                                     MacBytes{0, 1} + points(72) + points(72) + points(144) + points(36) +
                                         be16(static_cast<uint16_t>(caption.size())) + caption);
  // The paragraph begun with "body" stays open across the note and the picture, so only the last
  // HR gives it an HNL.
  const Wp5Run run = runMac2(mac2Document(footer + wp4Text("body") + note + picture + HR));
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.dump.ok());
  EXPECT_EQ(bodyOf(run),
            "FOOTER 02 1 10 75 1 64\nBOLD_ON\n\"Foot\"\nHNL\nEND_OF_HEADER_FOOTER 1 02 240\n\"body\"\n"
            "NOTE 02 3\n\"Endnote\"\nEND_OF_NOTE\n"
            "FRAME 00 1 1440 1440 2880 720\n\" < ..Place Picture Here.. > Caption\"\nEND_OF_FRAME\nHNL\n");
}

// The text collected between two CDh goes into the next text box.
TEST(WpMac2Reader, TextBoxTakesTheCollectedText) {
  // The first data byte of CDh switches collecting on with 1 and off with 0. What lies between
  // leaves the running text: "boxed" appears inside the frame and not after "a".
  const MacBytes on = mac1Function(0xCD, {1, 0, 0, 0, 0, 0, 0}), off = mac1Function(0xCD, {0, 0, 0, 0, 0, 0, 0});
  // 16 zero bytes fill the four measures and the caption length is 0, so the frame's text can come
  // only from the collected part.
  const MacBytes box = mac2Group(0xDA, 0x00, MacBytes{1, 0} + MacBytes(16, 0) + be16(0));
  const Wp5Run run = runMac2(mac2Document(wp4Text("a") + on + wp4Text("boxed") + off + box + wp4Text("b")));
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(bodyOf(run), "\"a\"\nFRAME 01 0 0 0 0 0\n\"boxed\"\nEND_OF_FRAME\n\"b\"\nHNL\n");
  // A box before the end of its text takes what there is; text for a box
  // that never comes stays in the text, and the run says so.
  const Wp5Run unended = runMac2(mac2Document(on + wp4Text("boxed") + box + wp4Text("b")));
  ASSERT_EQ(unended.exitCode, 0);
  EXPECT_EQ(bodyOf(unended), "FRAME 01 0 0 0 0 0\n\"boxed\"\nEND_OF_FRAME\n\"b\"\nHNL\n");
  const Wp5Run boxless = runMac2(mac2Document(wp4Text("a") + on + wp4Text("lost?")));
  // A warning, not a fatal end: the target is written, with the collected text joined to the "a"
  // before it.
  ASSERT_EQ(boxless.exitCode, conv::WARN_POSSIBLE_ERROR);
  EXPECT_EQ(bodyOf(boxless), "\"alost?\"\nHNL\n");
}

// Styles come before the text, as definitions with their two parts.
TEST(WpMac2Reader, StylesAreWrittenBeforeTheText) {
  const MacBytes onPart = mac2Attribute(0, true), offPart = mac2Attribute(0, false);
  // The on part has its length in front; the off part has none and runs to the end of the group.
  const MacBytes style = mac2Group(0xDB, 0x00,
                                   MacBytes{1} + wp4Text("Bold") + MacBytes{0} +
                                       be16(static_cast<uint16_t>(onPart.size())) + onPart + offPart);
  const Wp5Run run = runMac2(mac2Document(style + wp4Text("text")));
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.dump.ok());
  const std::string& d = run.dump.text;
  EXPECT_EQ(d.rfind("DOCUMENT_HEADER 60\nSTYLE_DEFINITION Bold 1 ", 0), 0u) << d;
  // The style group sits in the body, yet its definition must come before PAGE_SIZE, so the reader
  // has to find the styles before it writes the page codes.
  const size_t definition = d.find("STYLE_DEFINITION"), text = d.find("\"text\""), page = d.find("PAGE_SIZE");
  EXPECT_LT(definition, page);
  EXPECT_LT(page, text);
  EXPECT_NE(d.find("BOLD_ON"), std::string::npos) << d;
  EXPECT_NE(d.find("STYLE_OFF_PART"), std::string::npos) << d;
  EXPECT_NE(d.find("BOLD_OFF"), std::string::npos) << d;
}

TEST(WpMac2Reader, FatalEnds) {
  // Headers inside headers, deeper than the redirection stack.
  MacBytes nested = wp4Text("deep");
  // Built from the inside out: each pass makes the previous group the data of a new one, so "deep"
  // ends up twelve headers down.
  for (int i = 0; i < 12; ++i) nested = mac2Group(0xD5, 0x00, MacBytes{0} + nested);
  struct Case {
    const char* name;
    MacBytes document;
    int exitCode;
  } cases[] = {
      {"undefined function", mac2Document(wp4Text("a") + wp4Byte(0xE1) + wp4Text("b")), conv::ERR_INVALID_DOCUMENT},
      {"undefined function FEh", mac2Document(wp4Byte(0xFE)), conv::ERR_INVALID_DOCUMENT},
      {"group shorter than its frame", mac2Document(MacBytes{0xD0, 1, 0, 2, 0xD0}), conv::ERR_INVALID_DOCUMENT},
      {"output stack overflow", mac2Document(nested), conv::WARN_INTERNAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Wp5Run run = runMac2(c.document);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // WARN_INTERNAL leaves no target either, unlike WARN_POSSIBLE_ERROR, which keeps it in the
    // text box test above.
    EXPECT_FALSE(run.targetExists);
  }
}

// Every cut of every fixture and byte flips: the reader's own code, no crash
// and nothing left behind.
TEST(WpMac2Reader, CutAndMutatedDocumentsEndCleanly) {
  const auto known = [](int code) {
    return code == 0 || code == conv::WARN_INTERNAL || code == conv::ERR_INVALID_DOCUMENT ||
           code == conv::WARN_POSSIBLE_ERROR;
  };
  for (const MacFixture& f : mac2Fixtures()) {
    SCOPED_TRACE(f.name);
    for (size_t n = 0; n < f.document.size(); ++n) {
      const Wp5Run run = runMac2(MacBytes(f.document.begin(), f.document.begin() + n));
      EXPECT_TRUE(known(run.exitCode)) << n << ": " << run.exitCode;
      // The target must be there for exactly these two codes, so a cut that ends fatally may not
      // leave half a document.
      EXPECT_EQ(run.exitCode == 0 || run.exitCode == conv::WARN_POSSIBLE_ERROR, run.targetExists) << n;
    }
    for (size_t i = 0; i < f.document.size(); ++i) {
      MacBytes d = f.document;
      // Prefix bytes are changed as well, so some of these runs end with ERR_INVALID_DOCUMENT and
      // have no dump to test.
      d[i] ^= 0x5A;
      const Wp5Run run = runMac2(d);
      EXPECT_TRUE(known(run.exitCode)) << i << ": " << run.exitCode;
      if (run.targetExists) {
        EXPECT_TRUE(run.dump.ok()) << i;
      }
    }
  }
}

// Has to stand after MAC2_PROFILE: such objects in one source file are set up in the order of
// their definitions, and this one takes its profile from there.
const test_support::ConverterUnderTest MAC2 = {"vxr_vwp2.vxp", MAC2_PROFILE, &convertWordPerfectMac2, {"/B", "/V1"}};

TEST(WpMac2EndToEnd, FixturesGiveThePeersText) {
  if (wpd2textPath().empty()) GTEST_SKIP() << "wpd2text not installed (Debian package " << PEER_PACKAGE << ")";
  for (const MacFixture& f : mac2Fixtures()) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const std::string doc = dir.file("doc.wpd");
    conv::test::writeAll(doc, std::string(f.document.begin(), f.document.end()));
    const PeerRun peer = runWpd2text(doc);
    // Makes sure the peer can read the fixture before its text is taken as the measure.
    for (const char* w : f.peerWords) EXPECT_NE(peer.text.find(w), std::string::npos) << w;
    const test_support::PeerCheck c = test_support::check_against_peer(MAC2, doc, {wpd2textPath()});
    // These ASSERTs stand in the test body, so one failed run ends the test with the fixtures
    // after it untried.
    ASSERT_EQ(c.ours.converter, 0);
    ASSERT_EQ(c.ours.output_pass, 0);
    ASSERT_EQ(c.peer_status, 0);
    EXPECT_GE(c.in_order.coverage(), 0.99) << c.in_order.first_difference << "\n" << c.ours.text << "\n----\n"
                                           << c.peer_text;
  }
}

}  // namespace
}  // namespace vxr::wp::test
