// The Final-Form Text reader and the hold routines: text and one-byte
// controls, blank and backspace alignment, the word underscore through a
// hold, the multi-byte controls, and input cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/fft_reader.h"
#include "convert/other/hold_output.h"
#include "convert/other/tests/dca_builder.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::other {
namespace {

using ms::test::Conversion;
using test::control;
using test::ebcdic;
using test::word;
using namespace std::string_literals;

// The dump needs no trimming as in the Enable tests: this converter writes no header or set-up
// codes ahead of the text, so the cases compare it whole.
Conversion convertFft(const std::string& document) {
  return ms::test::convertWith({"vxr_vfft", profile::CC53, &convertFinalFormText, "t.fft"}, document, {"/B", "/V0"});
}

// Builds the TAB_STOPS line the tests expect: a 32-byte map with one bit a column, high bit first,
// then 60 zero bytes. Column 19 is byte 2, bit 10h. Columns must lie in 0 to 255, the range of the
// map; their order does not matter.
std::string bitmapWith(std::initializer_list<int> columns) {
  uint8_t map[32] = {};
  for (int c : columns) map[c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
  std::string s = "TAB_STOPS";
  char hex[4];
  for (uint8_t b : map) std::snprintf(hex, sizeof hex, " %02X", b), s += hex;
  for (int i = 0; i < 60; ++i) s += " 00";
  return s + "\n";
}

TEST(FinalFormText, TextAndOneByteControls) {
  struct Case {
    const char* what;
    std::string document;
    const char* dump;
  };
  // After the index byte the text goes on at the column it had reached, so three letters before it
  // give three blanks before the d on the new line. The string with the substitutes ends in a real
  // NUL byte and needs the s suffix to keep it.
  const Case cases[] = {
      {"letters and new lines, no header code", ebcdic("Two") + "\x15" + ebcdic("lines") + "\x15",
       "\"Two\"\nSNL\n\"lines\"\nSNL\n"},
      {"the ends of lines and pages", ebcdic("a") + "\x06\x0D\x0C\x3A", "\"a\"\nHNL\nCARRIAGE_RETURN\nHNP\nHNP\n"},
      {"index pads to the column", ebcdic("abc") + "\x25" + ebcdic("d"), "\"abc\"\nHNL\n\"   d\"\n"},
      {"blanks, hyphens and the substitute", "\x40\x41\xE1\x60\xCA\x3F\x2F\x00"s,
       "\" \"\nFIXED_SPACE\nFIXED_SPACE\nHARD_HYPHEN\nSOFT_HYPHEN\nHARD_HYPHEN\nPRINTER_PAUSE\n"
       "STYLE_END_MARKER\n"},
      {"a superscript while a subscript is open only ends the subscript", "\x38" + ebcdic("a") + "\x09" + ebcdic("b"),
       "SUBSCRIPT_ON\n\"a\"\nSUBSCRIPT_OFF\n\"b\"\n"},
      {"a byte without a PC character goes by code page 850", "\x46"s + ebcdic("!"),
       "CODE_PAGE_CHAR 850 C6\n\"a!\"\n"},
      {"a tab without stops moves one column", ebcdic("a") + "\x05" + ebcdic("b"), "\"a\"\nTAB\n\"b\"\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertFft(c.document);
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(r.dump, c.dump) << c.what;
  }
}

TEST(FinalFormText, BlanksAndBackspacesAlignTheText) {
  struct Case {
    const char* what;
    std::string document;
    const char* dump;
  };
  // Columns count from the left margin 15. Three blanks reach 18 and two backspaces go back to 16,
  // half the width of five letters, so the text is centred on 18. Five blanks and five backspaces
  // go from 20 back to 15, enough for all four letters, so the text is flush right at 20. The byte
  // 1Ah counts as a backspace like 16h. In the last case the letters after the line end must not
  // count, or one backspace would no longer be half of the text.
  const Case cases[] = {
      {"three blanks, two backspaces, five letters: centred", "\x40\x40\x40\x16\x16" + ebcdic("ABCDE") + "\x15",
       "CENTER 0 18 16\n\"ABCDE\"\nEND_CENTER\nSNL\n"},
      {"five blanks, five backspaces, four letters: flush right",
       "\x40\x40\x40\x40\x40\x16\x16\x1A\x16\x16" + ebcdic("ABCD") + "\x15",
       "FLUSH_RIGHT 10 20 15\n\"ABCD\"\nEND_FLUSH_RIGHT\nSNL\n"},
      {"three blanks, five backspaces: nothing", "\x40\x40\x40\x16\x16\x16\x16\x16" + ebcdic("ABCD"), "\"   ABCD\"\n"},
      {"after a tab the tab code goes and the kind is 44", "\x05\x16" + ebcdic("A") + "\x15",
       "FLUSH_RIGHT 44 16 15\n\"A\"\nEND_FLUSH_RIGHT\nSNL\n"},
      {"backspaces at a line start after D2 0B: a back tab", control(0xD2, 0x0B) + "\x16\x16" + ebcdic("x"),
       "MARGIN_RELEASE 2\n\"x\"\n"},
      {"controls ahead are passed over, a line end stops the count",
       "\x40\x40\x16" + control(0xD1, 0x8A) + ebcdic("ab") + "\x15" + ebcdic("cdef"),
       "CENTER 0 17 16\nBOLD_ON\n\"ab\"\nEND_CENTER\nSNL\n\"cdef\"\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertFft(c.document);
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(r.dump, c.dump) << c.what;
  }
}

TEST(FinalFormText, WordUnderscoreHoldsTheWordAndItsCodes) {
  // The byte 23h comes after the word it underlines, when the word is already written. The word
  // back to the last blank, with the bold code inside it, has to be taken back so that
  // UNDERLINE_ON can go in front. UNDERLINE_MODE is expected just before the first underline.
  const std::string doc = ebcdic("one ab") + control(0xD1, 0x8A) + ebcdic("cd") + "\x23" + ebcdic(" two") + "\x23";
  const Conversion r = convertFft(doc);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.dump,
            "\"one \"\nUNDERLINE_MODE 0 2\nUNDERLINE_ON\n\"ab\"\nBOLD_ON\n\"cd\"\nUNDERLINE_OFF\n\" \"\n"
            "UNDERLINE_ON\n\"two\"\nUNDERLINE_OFF\n");
  // An open underline leaves the byte alone.
  EXPECT_EQ(convertFft(control(0xD4, 0x0A, "\x00\x01"s) + ebcdic("x") + "\x23").dump,
            "UNDERLINE_MODE 0 2\nUNDERLINE_ON\n\"x\"\n");
}

TEST(FinalFormText, MultiByteControls) {
  // The dump is a std::string here because some cases join it with bitmapWith(). The code defaults
  // to 0, and a case that ends with a warning gives its own.
  struct Case {
    const char* what;
    std::string document;
    std::string dump;
    int code = 0;
  };
  // Selects the symbol set; the overstrike case further down names the same pair of words in its
  // own parameters.
  const std::string symbols = control(0xD1, 0x01, word(340) + word(259));
  const Case cases[] = {
      {"pitch 0: the font change and a warning at the end", control(0xD1, 0x05, word(0)), "FONT_CHANGE 10 0 0 0\n", 12},
      {"pitch 144 is 10 to the inch", control(0xD1, 0x05, word(144)), "FONT_CHANGE 10 0 10 0\n"},
      {"the symbol set maps through its own table", symbols + "\x4E\xC1\x5E\x40"s,
       "EXTENDED_CHAR A9\nCONTROL_CHAR C1\nEXTENDED_CHAR F3\nEXTENDED_CHAR 20\n"},
      {"a set it does not know is ignored", control(0xD1, 0x01, word(1) + word(2)) + "\x4A"s, "\"[\"\n"},
      {"bold once, its end once", control(0xD1, 0x8A) + control(0xD1, 0x8A) + control(0xD1, 0x8E) + control(0xD1, 0x8E),
       "BOLD_ON\nBOLD_OFF\n"},
      {"end all attributes in order", control(0xD1, 0x8A) + "\x09"s + control(0xD4, 0x0A, "\x00\x00"s) + control(0xD2, 0x45),
       "BOLD_ON\nSUPERSCRIPT_ON\nUNDERLINE_ON\nBOLD_OFF\nSUPERSCRIPT_OFF\nUNDERLINE_OFF\n"},
      {"overstrike with a printable character marks each character",
       control(0xD4, 0x72, "\x61\x01"s) + ebcdic("a ") + control(0xD4, 0x76),
       "\"a\"\nOVERSTRIKE /\n\" \"\nOVERSTRIKE /\n"},
      {"overstrike with kind 80h leaves blanks alone", control(0xD4, 0x72, "\x61\x80"s) + ebcdic("a "),
       "\"a\"\nOVERSTRIKE /\n\" \"\n"},
      {"overstrike in the symbol set strikes out", control(0xD4, 0x72, "\x61\x01"s + word(340) + word(259)) + ebcdic("a") +
           control(0xD4, 0x76),
       "STRIKEOUT_ON\n\"a\"\nSTRIKEOUT_OFF\n"},
      {"justification on and off", control(0xD2, 0x0D, "\x01"s) + control(0xD2, 0x0D, "\x01"s) + control(0xD2, 0x0D, "\x00"s),
       "JUSTIFY_FULL\nJUSTIFY_LEFT\n"},
      {"line spacing and lines per inch", control(0xD2, 0x09, "\x04"s) + control(0xD2, 0x15, word(180)) +
                                              control(0xD2, 0x15, word(0)),
       "LINE_SPACING 2 4\nLINES_PER_INCH 6 8\nLINES_PER_INCH 8 6\n"},
      {"margins: left and right", control(0xD2, 0x11, word(1440) + word(11520)), "MARGINS 15 74 10 79\n" + bitmapWith({})},
      {"margins: a zero keeps a margin", control(0xD2, 0x11, word(0) + word(0)), "MARGINS 15 74 15 74\n"},
      {"page width and length", control(0xD2, 0x40, word(12240) + word(15840)),
       "PAGE_WIDTH 85\nPAGE_SIZE 66 54 66 54\n"},
      {"top and bottom margins", control(0xD2, 0x49, word(1680) + word(14400)),
       "TOP_MARGIN 6 6\nBOTTOM_MARGIN 6\n"},
      {"page length alone", control(0xD2, 0x40, word(0) + word(14400)), "PAGE_WIDTH 85\nPAGE_SIZE 66 54 60 48\n"},
      {"a text length out of step is put right first", control(0xD2, 0x49, word(480)) + control(0xD2, 0x49, word(480)),
       "TOP_MARGIN 6 1\nBOTTOM_MARGIN 6\nPAGE_SIZE 66 54 66 59\nTOP_MARGIN 1 1\nBOTTOM_MARGIN 6\n"},
      {"a lines-per-inch below one gives no line height", control(0xD2, 0x15, word(2000)) + control(0xD2, 0x49, word(480)),
       "LINES_PER_INCH 6 0\nTOP_MARGIN 6 2\nBOTTOM_MARGIN 6\n"},
      {"a control not in the table is passed over", control(0xD3, 0x99, "\x15\x15"s) + ebcdic("x"), "\"x\"\n"},
      {"a count below 2 is a control without parameters", "\x2B\xD1\x00\x8A"s + ebcdic("x"), "BOLD_ON\n\"x\"\n"},
      {"a control cut by the end", "\x2B\xD2\x09\x11\x05"s, "MARGINS 15 74 8 74\n" + bitmapWith({})},
  };
  for (const Case& c : cases) {
    const Conversion r = convertFft(c.document);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.dump, c.dump) << c.what;
  }
}

TEST(FinalFormText, TabStopsAndIndents) {
  // Stops at columns 5 and 11 (the second in twips), relative to the left margin 15.
  const std::string stops = control(0xD2, 0x01, "\x00"s + "\x00"s + word(5) + "\x00"s + word(11));
  // Stops given in columns count the margin column as 1, so 5 and 11 from margin 15 land on 19 and
  // 25. The indent starts at 20, just after the b, and goes to the next stop, 25.
  Conversion r = convertFft(stops + ebcdic("a") + "\x05" + ebcdic("b") + "\x39" + ebcdic("c") + "\x05" + ebcdic("d"));
  EXPECT_EQ(r.dump, bitmapWith({19, 25}) + "\"a\"\nTAB\n\"b\"\nINDENT 20 25\n\"c\"\nTAB\n\"d\"\n");
  // With a first byte of 1 the stop is a distance in twips: 720 is 5 columns, so it lands on 15 +
  // 5 = 20, one further than column 5 does.
  r = convertFft(control(0xD2, 0x01, "\x01"s + "\x00"s + word(720)));
  EXPECT_EQ(r.dump, bitmapWith({20}));
  // More than 32 stops: the first 32 are kept.
  std::string many = "\x00"s;
  // The stops stand three columns apart. The first lands on 15 + 3 - 1 = 17 and the 32nd on 15 +
  // 96 - 1 = 110; the 33rd would be 113 and must be missing from the map.
  for (int i = 1; i <= 40; ++i) many += "\x00"s + word(static_cast<uint16_t>(i * 3));
  std::initializer_list<int> kept = {17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50, 53, 56, 59, 62,
                                     65, 68, 71, 74, 77, 80, 83, 86, 89, 92, 95, 98, 101, 104, 107, 110};
  EXPECT_EQ(convertFft(control(0xD2, 0x01, many)).dump, bitmapWith(kept));
  // The indent moves of D2 07, and a left margin that moves writes the stops again.
  r = convertFft(stops + control(0xD2, 0x07, "\x02"s) + control(0xD2, 0x11, word(1440)));
  // The parameter 2 gives two indents, each to the next stop. With the margin at 10 the same stops
  // move to 14 and 20, because they are kept relative to it.
  EXPECT_EQ(r.dump, bitmapWith({19, 25}) + "INDENT 15 19\nINDENT 19 25\nMARGINS 15 74 10 74\n" + bitmapWith({14, 20}));
}

TEST(FinalFormText, CutAnywhereEndsWithItsOwnCode) {
  // The pitch of 0 near the end brings the warning code 12, so both 0 and 12 can occur among the
  // prefixes. The closing 23h makes the full document go through a hold as well.
  const std::string doc = ebcdic("Head") + "\x40\x40\x16" + ebcdic("xy") + "\x15" + control(0xD2, 0x01, "\x00\x00\x00\x05"s) +
                          ebcdic("a") + "\x05" + control(0xD1, 0x05, word(0)) + ebcdic("word") + "\x23";
  test_support::PrefixHarness h;
  h.program = VXR_BIN_DIR "/vxr_vfft.vxp";
  h.options = {"/B", "/V0"};
  const auto runs = test_support::runOnPrefixes(h, doc, ".FFT");
  // Accepts either code at any length; it does not tie the warning to the prefixes that reach the
  // pitch control.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 12}), "");
}

// ---- the hold routines

struct Output {
  // The engine writes into sink through its address, so an Output must stay where it was built and
  // not be copied. Text counting is switched on before the first byte, since the marks the hold
  // tests take come from that count.
  Engine engine{profile::CC53};
  std::vector<uint8_t> sink;
  Output() {
    engine.io.openBuffers(-1, -1, 8);
    engine.io.writeTo(&sink);
    engine.io.setTextCounting(true);
  }
  void put(const std::string& s) {
    for (char c : s) engine.io.putByte(static_cast<uint8_t>(c));
  }
  std::string close() {
    // Closing comes first because bytes may still wait in the buffers; the sink is complete only
    // after it. Nothing can be put after this call.
    engine.io.closeBuffers();
    return std::string(sink.begin(), sink.end());
  }
};

TEST(HoldOutput, PutsACodeInFrontOfWrittenText) {
  Output o;
  HeldOutput hold;
  o.put("a long first part, ");
  const uint32_t mark = o.engine.io.getTextCount();
  o.put("then the word held back across several halves");
  // The first part is 19 bytes and the second 45, so the count stands at 64 and the hold takes
  // back 64 - 19 = 45. What is put before the release lands at the mark.
  const int32_t n = holdOutput(o.engine, hold, mark);
  EXPECT_EQ(n, 45);
  o.put("[");
  // The release needs the count the hold returned. Afterwards hold.buffer is back at -1 and no
  // buffer is open, so the same HeldOutput can serve again.
  EXPECT_EQ(releaseHeldOutput(o.engine, hold, n), 0);
  EXPECT_EQ(hold.buffer, -1);
  EXPECT_EQ(o.engine.buffers.openCount(), 0);
  EXPECT_EQ(o.close(), "a long first part, [then the word held back across several halves");
}

TEST(HoldOutput, NothingToHoldAndAShortTakeBack) {
  Output o;
  HeldOutput hold;
  o.put("abc");
  // The mark equals the current count, so there is nothing to take back, and a release of 0 must
  // leave no buffer open.
  EXPECT_EQ(holdOutput(o.engine, hold, o.engine.io.getTextCount()), 0);
  EXPECT_EQ(releaseHeldOutput(o.engine, hold, 0), 0);
  EXPECT_EQ(o.engine.buffers.openCount(), 0);
  // A count that claims more than the output holds: what was taken goes
  // back, and the warning is recorded.
  o.engine.io.addToTextCount(10);
  // The count now says 13 while 3 bytes were written, so the take-back from 0 comes up short. It
  // returns 0 with the hold already undone, so no release follows, and "abc" must still come out
  // whole.
  EXPECT_EQ(holdOutput(o.engine, hold, 0), 0);
  EXPECT_EQ(o.engine.result.code, WARN_INTERNAL);
  EXPECT_EQ(hold.buffer, -1);
  EXPECT_EQ(o.close(), "abc");
}

}  // namespace
}  // namespace vxr::conv::other
