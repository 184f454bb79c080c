// The Framework reader: the header block and the frame list, text frames
// with their format codes, page settings, running heads and feet with their
// fields, titles and notes, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/framework_reader.h"
#include "convert/other/tests/framework_builder.h"
#include "tests/support/prefix_harness.h"
#include "viewer/document_format.h"

namespace vxr::conv::other {
namespace {

using ms::test::Conversion;
using namespace test;
using namespace std::string_literals;

Conversion convertFw(const std::string& document) {
  return ms::test::convertWith({"vxr_vfrm", profile::CC53, &convertFramework, "t.fw3"}, document, {"/B", "/V0"});
}

// The dump after the codes every text frame starts with.
std::string textOf(const std::string& dump) {
  // This is the last of the start codes, so tab stops and page settings before it are cut off.
  // Only the first text frame's start is removed; a later frame's start codes stay in the result.
  const std::string start = "UNDERLINE_MODE 0 2\n";
  const size_t at = dump.find(start);
  // A dump without the start gives a text that no expected dump matches, so the comparison fails
  // and prints it, where substr() on npos would throw.
  return at == std::string::npos ? "(no start)" : dump.substr(at + start.size());
}

std::string tabStops(std::initializer_list<int> columns) {
  uint8_t map[32] = {};
  // One bit for each column, the highest bit first: column 10 sets 20h in byte 1. Columns must lie
  // in 0 to 255, the 32 bytes of the map.
  for (int c : columns) map[c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
  std::string s = "TAB_STOPS";
  char hex[4];
  for (uint8_t b : map) std::snprintf(hex, sizeof hex, " %02X", b), s += hex;
  for (int i = 0; i < 20; ++i) s += " 00";
  return s + "\n";
}

// The stops for margins 5 and 65 with an interval of 5: they start one interval after the left
// margin and end before the right one.
const std::string DEFAULT_STOPS = tabStops({10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60});

FwDocument withFrames(std::vector<FwFrame> frames) {
  FwDocument d;
  d.frames = std::move(frames);
  return d;
}

TEST(Framework, HeaderBlockAndFrameListChecks) {
  struct Case {
    const char* what;
    std::string document;
    int code;
  };
  FwDocument noSignature = withFrames({fwFrame(1, FW_TEXT, "x")});
  noSignature.signature = false;
  // Each variant is copied from the one before, with that one's fault put right first, so that a
  // single field is wrong in each.
  FwDocument lowWord12 = noSignature;
  lowWord12.signature = true, lowWord12.word12 = 200;
  FwDocument oneFrame = lowWord12;
  oneFrame.word12 = 300, oneFrame.frameCount = 1;
  FwDocument tinyHeader = withFrames({fwFrame(1, FW_TEXT, "x")});
  tinyHeader.headerParagraphs = 1;
  // The fault is in the second frame, so the walk over the frame list has to get past a good one
  // to meet it.
  FwDocument sizeZero = withFrames({fwFrame(1, FW_TEXT, "x"), fwFrame(2, FW_TEXT, "y")});
  sizeZero.frames[1].paragraphs = 0;
  FwDocument startZero = withFrames({fwFrame(1, FW_NOTE, "x")});
  startZero.frames[0].textStart = 0;
  FwDocument otherStartZero = withFrames({fwFrame(1, FW_OTHER, "x"), fwFrame(2, FW_TEXT, "y")});
  otherStartZero.frames[0].textStart = 0;
  FwDocument longFrame = withFrames({fwFrame(1, FW_TEXT, "x")});
  longFrame.frames[0].paragraphs = 40;
  const std::string good = frameworkText("text");
  // The codes fall into groups: 9 for contents that are refused, the empty file among them, 2 for
  // a file that ends too early, and 16 for a format code without its end. In the last case the
  // text is 2 + 3 + 11 = 16 bytes, which fills its paragraph exactly; any padding would add a 00h
  // that closes the code. The s suffix keeps the leading zero byte in the literal.
  const Case cases[] = {
      {"bytes 6 and 7 are not EDh FBh", framework(noSignature), 9},
      {"the word at 12 is not above 200", framework(lowWord12), 9},
      {"a frame count of 1", framework(oneFrame), 9},
      {"a header block too small for its fields", framework(tinyHeader), 9},
      {"an empty file", "", 9},
      {"a frame of no paragraphs", framework(sizeZero), 9},
      {"a kept frame whose text starts at 0", framework(startZero), 9},
      {"a frame of another type may start at 0", framework(otherStartZero), 0},
      {"the file ends inside the header block", good.substr(0, 40), 2},
      {"the file ends inside a frame head", good.substr(0, 64 + 8), 2},
      {"a frame longer than the file", framework(longFrame), 2},
      {"a format code cut off by the frame's end", frameworkText("ab"s + "\0\x05\x02"s + std::string(11, 'z')), 16},
  };
  for (const Case& c : cases) {
    const Conversion r = convertFw(c.document);
    EXPECT_EQ(r.code, c.code) << c.what;
    // A refused or cut file must leave no partial output behind.
    if (c.code != 0) {
      EXPECT_EQ(r.raw, "") << c.what;
    }
  }
}

TEST(Framework, OneTextFrame) {
  const Conversion r = convertFw(frameworkText("Hello\rworld"));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // The whole dump is compared here, start codes included; most other cases look only at what
  // textOf() leaves. A 0Dh inside the text is a soft line end, and the end of the frame gives the
  // hard one.
  EXPECT_EQ(r.dump, "DOCUMENT_HEADER 29\n" + DEFAULT_STOPS + "UNDERLINE_MODE 0 2\n\"Hello\"\nSNL\n\"world\"\nHNL\n");
  // A last 0Dh is the hard line end itself.
  EXPECT_EQ(textOf(convertFw(frameworkText("a\rb\r")).dump), "\"a\"\nSNL\n\"b\"\nHNL\n");
}

TEST(Framework, TextBytes) {
  struct Case {
    const char* what;
    std::string text;
    const char* dump;
  };
  // The literal with FEh and FFh is split because a hex escape takes in every hex digit that
  // follows: "\xFEb" would be read as one escape.
  const Case cases[] = {
      {"a tab", "a\tb", "\"a\"\nTAB\n\"b\"\nHNL\n"},
      {"FEh a hard space, FFh nothing", "a\xFE" "b\xFF" "c", "\"a\"\nHARD_SPACE\n\"bc\"\nHNL\n"},
      // Without its US, as the reader has it.
      {"a control character", "a\x01", "\"a\"\nCONTROL_CHAR 01;\nHNL\n"},
      {"an extended character", "a\x82", "\"a\"\nEXTENDED_CHAR 82\nHNL\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertFw(frameworkText(c.text));
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(textOf(r.dump), c.dump) << c.what;
  }
}

TEST(Framework, FormatCodesByKind) {
  struct Case {
    const char* what;
    std::string text;
    std::string dump;
  };
  // Columns in the expected dumps follow from the paragraph code. Centring between 5 and 65 is
  // about column 35, so "ab" starts at 34 and "cdef" at 33. Flush right to 70 puts the five
  // letters of "right" at 66 to 70. A left margin of 20 with an indent of -10 starts at column 10
  // and steps by tab stops 14 and 18 to 20. Entries of a tab list are offsets from the left
  // margin, given in any order: 7, 3, 12 with margin 5 become 8, 12, 17. A paragraph code after
  // text ends that line first.
  const Case cases[] = {
      {"2: a hard line end", "a" + fwCode(2) + "b", "\"a\"\nHNL\n\"b\"\nHNL\n"},
      {"3: a hard page break", "a" + fwCode(3) + "b", "\"a\"\nHNP\n\"b\"\nHNL\n"},
      {"4: nothing written", "a" + fwCode(4) + "b", "\"ab\"\nHNL\n"},
      {"5: attributes started, 80h ends them all", fwCode(5, {0x05}) + "a" + fwCode(6, {0x01}) + fwCode(5, {0x80}) + "b",
       "BOLD_ON\nUNDERLINE_ON\n\"a\"\nBOLD_OFF\nUNDERLINE_OFF\n\"b\"\nHNL\n"},
      {"5: the other bits", fwCode(5, {0x7A}) + "a",
       "ITALIC_ON\nDOUBLE_UNDERLINE_ON\nSUPERSCRIPT_ON\nSUBSCRIPT_ON\nSTRIKEOUT_ON\n\"a\"\nHNL\nITALIC_OFF\n"
       "DOUBLE_UNDERLINE_OFF\nSUPERSCRIPT_OFF\nSUBSCRIPT_OFF\nSTRIKEOUT_OFF\n"},
      {"7: wrap after a hyphen", "a" + fwCode(7) + "b", "\"a\"\nWRAP_AFTER_HYPHEN\n\"b\"\nHNL\n"},
      {"15: a font change", fwCode(15, {3}) + "a" + fwCode(15, {1}),
       "FONT_CHANGE 0 10 3 10\n\"a\"\nFONT_CHANGE 3 10 1 10\nHNL\n"},
      {"an unknown kind and an empty code", fwCode(20, {1}) + "a\0\0b"s, "\"ab\"\nHNL\n"},
      {"1: margins, tabs, flush right, spacing; a line end first after text",
       "a" + fwParagraph(10, 70, 20, 3, 0, 2) + "right",
       "\"a\"\nHNL\nMARGINS 5 65 10 70\n" + tabStops({30, 50}) +
           "FLUSH_RIGHT 10 70 66\nLINE_SPACING 2 4\n\"right\"\nEND_FLUSH_RIGHT\nHNL\n"},
      {"1: justified, then not", fwParagraph(5, 65, 5, 1, 0, 1) + "j" + fwParagraph(5, 65, 5, 0, 0, 1) + "l",
       DEFAULT_STOPS + "JUSTIFY_FULL\n\"j\"\nJUSTIFY_LEFT\nHNL\n" + DEFAULT_STOPS + "\"l\"\nHNL\n"},
      {"1: a centred paragraph is centred line by line",
       fwCode(1, {5, 65}) + fwCode(1, {5, 65, 5, 2}) + "ab\rcdef",
       DEFAULT_STOPS + "CENTER 0 35 34\n\"ab\"\nEND_CENTER\nSNL\nCENTER 0 35 33\n\"cdef\"\nEND_CENTER\nHNL\n"},
      {"1: a first-line indent", fwCode(1, {5, 65, 5, 0, 128 + 3}) + "x",
       DEFAULT_STOPS + "FIRST_LINE_INDENT 5 8\n\"   x\"\nHNL\n"},
      {"1: a hanging first line", fwCode(1, {20, 65, 4, 0, 128 - 10}) + "x",
       "MARGINS 5 65 20 65\n" + tabStops({24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64}) +
           "MARGINS 20 65 10 65\nFIRST_LINE_INDENT 20 10\nINDENT 10 14\nINDENT 14 18\nINDENT 18 20\n"
           "LEFT_MARGIN_RELEASE\nLEFT_MARGIN_RELEASE\nLEFT_MARGIN_RELEASE\n\"x\"\nHNL\n"},
      {"9: a tab list for the next paragraph", fwCode(9, {7, 3, 12}) + fwCode(1, {5, 65, 0}) + "a\tb",
       tabStops({8, 12, 17}) + "\"a\"\nTAB\n\"b\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertFw(frameworkText(c.text));
    // Unknown kinds and empty codes must also end with 0: they are passed over, not treated as
    // damage.
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(textOf(r.dump), c.dump) << c.what;
  }
}

TEST(Framework, PageSettingsAndPageBreaks) {
  // Frame 1 links its heads frame 2, which links the settings frame 3.
  const FwDocument d = withFrames({fwFrame(1, FW_TEXT, "1\r2\r3\r4\r5\r6\r7", 0, 2), fwFrame(2, FW_HEAD, "", 0, 0, 3),
                                   fwFrame(3, FW_SETTINGS, fwSettings(2, 3, 2, 10) + "\x05\0\x09\0\x2C\0\x01\0"s),
                                   fwFrame(4, FW_TEXT, "x", 0, 0, 3)});
  const Conversion r = convertFw(framework(d));
  EXPECT_EQ(r.code, 0);
  // A page of 10 lines less 2 at the top and 2 at the bottom holds 6, so the seventh line follows
  // SOFT_NEW_PAGE. The offset of 3 moves the default tab stops from 10 to 60 to 13 to 63.
  EXPECT_EQ(r.dump, "DOCUMENT_HEADER 29\nPAGE_SIZE 10 6 10 6\nTOP_MARGIN 2 2\nBOTTOM_MARGIN 2\n" +
                        tabStops({13, 18, 23, 28, 33, 38, 43, 48, 53, 58, 63}) +
                        "UNDERLINE_MODE 0 2\n\"1\"\nSNL\n\"2\"\nSNL\n\"3\"\nSNL\n\"4\"\nSNL\n\"5\"\nSNL\n\"6\"\nSNL\n"
                        "SOFT_NEW_PAGE\n\"7\"\nHNL\n" +
                        // The second frame takes the settings by its own link; the page codes go once.
                        tabStops({13, 18, 23, 28, 33, 38, 43, 48, 53, 58, 63}) + "UNDERLINE_MODE 0 2\n\"x\"\nHNL\n");
}

TEST(Framework, RunningHeadsAndFeet) {
  // Covers fields in either case, a doubled bracket that stands for a single one, and names that
  // are no field, which must come out as plain text, brackets included.
  const std::string head = "p<page> <<x>> <date>|<TIME3>|<return>two <other> <no field<a b>";
  const FwDocument d =
      withFrames({fwFrame(1, FW_TEXT, "body", 0, 2), fwFrame(2, FW_HEAD, "", 0, 0, 3),
                  fwFrame(3, FW_SETTINGS, fwSettings(6, 0, 6, 66, {5, 0, 0, 0, 0, 6})), fwFrame(5, FW_HEAD, head),
                  fwFrame(6, FW_HEAD, "even" + fwCode(5, {1}) + "<even/odd>odd\rline"),
                  // A second text frame with the same heads does not write them again.
                  fwFrame(7, FW_TEXT, "more", 0, 2)});
  const Conversion r = convertFw(framework(d));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // The expected DATE_TIME line for <TIME3>. The dump shows 30 bytes for the picture, so a short
  // one is filled up with zeros.
  const std::string picture = [] {
    std::string s = "DATE_TIME";
    for (int i = 0; i < 30; ++i) s += i == 0 ? " 37" : i == 1 ? " 2E" : i == 2 ? " 39" : " 00";
    return s + "\n";
  }();
  // The same 30-byte form for <date>, built from the characters of the picture.
  const std::string date = [] {
    std::string s = "DATE_TIME", p = "3 1, 4";
    char hex[4];
    for (size_t i = 0; i < 30; ++i) std::snprintf(hex, sizeof hex, " %02X", i < p.size() ? p[i] : 0), s += hex;
    return s + "\n";
  }();
  // The first frame's UNDERLINE_MODE comes before the heads, so this stretch runs up to the second
  // frame's and would show a head written again in between. Slot 1 of the settings gives the
  // header and slot 6 the foot, which <even/odd> splits in two. Bold started in the even half is
  // ended there and does not carry over into the odd one. A 0Dh in a foot is a hard line end, not
  // the soft one of body text.
  EXPECT_EQ(ms::test::between(r.dump, "HEADER 00", "UNDERLINE_MODE"),
            "HEADER 00 0 5 65 1 0\n\"p\"\nPAGE_NUMBER_START 00 00 00 01\nPAGE_NUMBER\n\" <x> \"\n" + date + "\"|\"\n" +
                picture + "\"|\"\nHNL\n\"two <other> <no field<a b>\"\nEND_OF_HEADER_FOOTER 2 05\n"
                "FOOTER 02 0 5 65 1 0\n\"even\"\nBOLD_ON\nBOLD_OFF\nEND_OF_HEADER_FOOTER 1 13\n"
                "FOOTER 02 0 5 65 1 0\n\"odd\"\nHNL\n\"line\"\nEND_OF_HEADER_FOOTER 2 0B\n\"body\"\nHNL\n" +
                DEFAULT_STOPS);
  // Cutting at "body" first makes textOf() find the second frame's start codes, so that only its
  // own text is left to compare.
  EXPECT_EQ(textOf(r.dump.substr(r.dump.find("\"body\""))), "\"more\"\nHNL\n");
}

TEST(Framework, TitlesAndNotes) {
  struct Case {
    const char* what;
    std::vector<FwFrame> frames;
    std::string dump;
  };
  // The link to title frame 2 stays set, so only the byte at 4 can keep the title out.
  FwFrame noTitle = fwFrame(1, FW_TEXT, "t", 2);
  noTitle.byte4 = 26;
  // The second value is the number of the note's frame. The first tells a footnote (0) from an
  // endnote (2), and comes back as the first operand of NOTE.
  const std::string note = fwCode(10, {0, 3, 0});
  // The operand 0004 is the length of the note frame's text, here "Note". It counts format codes
  // too: "Nb" with a 6-byte note code gives 0008 in the case of text frames that note each other.
  const std::string noteCode = "NOTE 00 00 01 00 02 00 0004 01 FF 5 65 8D\n";
  // A note is written at the first place that names it, and a second naming adds nothing. A frame
  // that names itself or a missing frame must lose only the note: the text around it still comes
  // out and the code stays 0. The last two rules keep frames that refer to each other from
  // looping.
  const Case cases[] = {
      {"a title between hard line ends", {fwFrame(1, FW_TEXT, "t", 2), fwFrame(2, FW_TITLE, "Title")},
       "HNL\n\"Title\"\nHNL\n\"t\"\nHNL\n"},
      {"word 4 of 26: no title", {noTitle, fwFrame(2, FW_TITLE, "Title")}, "\"t\"\nHNL\n"},
      {"a note where it is named, once", {fwFrame(1, FW_TEXT, "a" + note + "b" + note), fwFrame(3, FW_NOTE, "Note")},
       "\"a\"\n" + noteCode + "\"Note\"\nHNL\nEND_OF_NOTE\n\"b\"\nHNL\n"},
      {"an endnote", {fwFrame(1, FW_TEXT, fwCode(10, {2, 3, 0})), fwFrame(3, FW_NOTE, "N")},
       "NOTE 02 00 01 00 02 00 0001 01 FF 5 65 8D\n\"N\"\nHNL\nEND_OF_NOTE\n"},
      {"a frame naming itself as its note", {fwFrame(3, FW_TEXT, "a" + note)}, "\"a\"\nHNL\n"},
      // Frame 3 is a text frame too: written as the note, not again; its
      // own note (naming frame 1) is not followed.
      {"text frames noting each other",
       {fwFrame(1, FW_TEXT, "a" + note), fwFrame(3, FW_TEXT, "Nb" + fwCode(10, {0, 1, 0}))},
       "\"a\"\nNOTE 00 00 01 00 02 00 0008 01 FF 5 65 8D\n\"Nb\"\nHNL\nEND_OF_NOTE\nHNL\n"},
      {"a note frame that is missing", {fwFrame(1, FW_TEXT, "a" + note)}, "\"a\"\nHNL\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertFw(framework(withFrames(c.frames)));
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    // The titles and notes come after the start codes, so textOf() keeps them in the comparison.
    EXPECT_EQ(textOf(r.dump), c.dump) << c.what;
  }
}

TEST(Framework, FramesAreClampedAndOutlinesWriteNoText) {
  FwDocument d = withFrames({fwFrame(1, FW_TEXT, "abcdefghijklmnop"), fwFrame(2, FW_TEXT, "far"),
                             fwFrame(3, FW_TEXT, "near"), fwFrame(4, FW_OUTLINE, "hidden", 5),
                             fwFrame(5, FW_TITLE, "Outline title")});
  d.frames[0].textLength = 5000;  // the frame holds 96 + 16 bytes
  // Far beyond the second frame's 112 bytes, so there is no text to read at all.
  d.frames[1].textStart = 4000;
  const Conversion r = convertFw(framework(d));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  const std::string start = DEFAULT_STOPS + "UNDERLINE_MODE 0 2\n";
  // Four frames give start codes, whether or not text follows. The first is held to the 16 bytes
  // in its frame, the second gives nothing more, the third shows that reading goes on after it,
  // and the outline writes its title but not "hidden". The title frame itself gives no start
  // codes.
  EXPECT_EQ(r.dump, "DOCUMENT_HEADER 29\n" + start + "\"abcdefghijklmnop\"\nHNL\n" + start + start +
                        "\"near\"\nHNL\n" + start + "HNL\n\"Outline title\"\nHNL\n");
}

TEST(Framework, HeadsInLargeFramesAndFramesTheFileCuts) {
  // Three text frames taking turns between two heads: each writes its head
  // again, from the first bytes of a frame of 40000.
  const std::string doc = sharedHeadsFramework(3, 40000);
  const Conversion r = convertFw(doc);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  std::string heads;
  // The searched line is 21 characters with its line end, and the next 5 are the quoted head and
  // its line end, such as "H2" in quotes. Stepping on by one keeps find() from returning the same
  // match for ever.
  for (size_t at = 0; (at = r.dump.find("HEADER 00 0 5 65 1 0\n", at)) != std::string::npos; ++at)
    heads += r.dump.substr(at + 21, 5);
  // The heads change with every text frame, so all three are written, unlike in
  // RunningHeadsAndFeet, where the second frame has the same heads. Only two characters of each
  // appear although the frame holds 40000 more.
  EXPECT_EQ(heads, "\"H2\"\n\"H3\"\n\"H2\"\n");
  // A frame that runs past the end of the file is a read error, even where
  // its text lies before the cut; nothing is left.
  FwDocument d = withFrames({fwFrame(1, FW_TEXT, "abc" + std::string(2000, 'x'))});
  // The text ends at byte 64 + 96 + 3 = 163, well before the cut at 500, while the frame itself
  // claims 2112 bytes. The code must therefore come from the frame's size and not from its text.
  d.frames[0].textLength = 3;
  const Conversion cut = convertFw(framework(d).substr(0, 500));
  EXPECT_EQ(cut.code, 2);
  EXPECT_TRUE(cut.raw.empty());
}

// The stream of the kit's first document, reviewed by hand.
TEST(Framework, GoldenStream) {
  const Sample s = frameworkSamples().front();
  // The golden dump belongs to this one sample, so a change in the order of the samples fails here
  // and not in a long difference of dumps. Any edit to the first sample needs the golden dump to
  // match.
  ASSERT_EQ(s.name, "REPORT.FW3");
  const Conversion r = convertFw(s.document);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.dump, conv::test::readAll(VXR_SOURCE_DIR "/convert/other/tests/golden/REPORT.FW3.dump"));
}

TEST(Framework, SamplesPassTheViewersDetector) {
  for (const Sample& s : frameworkSamples()) {
    // Starts at a value the check below does not accept, so the detector has to set the version
    // itself.
    int version = -1;
    // The detector is given no more than the first DETECT_BUFFER_MAX bytes; a shorter sample is
    // passed whole.
    const int n = static_cast<int>(std::min<size_t>(s.document.size(), viewer::DETECT_BUFFER_MAX));
    // 29 is also the number that DOCUMENT_HEADER carries in the converter's dumps, so detector and
    // converter must agree on it.
    EXPECT_EQ(viewer::detect_document_format(reinterpret_cast<const uint8_t*>(s.document.data()), n, &version), 29)
        << s.name;
    EXPECT_EQ(version, 0);
    const Conversion r = convertFw(s.document);
    EXPECT_EQ(r.code, 0) << s.name;
    EXPECT_TRUE(r.wellFormed) << s.name;
  }
}

TEST(Framework, CutAnywhereEndsWithItsOwnCode) {
  test_support::PrefixHarness h;
  // Runs the built converter program, where the other tests hand convertFramework to
  // convertWith().
  h.program = VXR_BIN_DIR "/vxr_vfrm.vxp";
  h.options = {"/B", "/V0"};
  h.step = 5;
  const auto runs = test_support::runOnPrefixes(h, frameworkSamples().front().document, ".FW3");
  // These are the codes HeaderBlockAndFrameListChecks expects: 0 for success, 2, 9 and 16 for
  // damage. Any other ending of a cut file counts as a fault, and an empty string means none was
  // found.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9, 16}), "");
}

}  // namespace
}  // namespace vxr::conv::other
