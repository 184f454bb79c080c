// The Enable reader: the header and its set-up codes, lines with their
// escapes and commands, blank runs that align or indent, typed records, and
// input cut anywhere.
#include <gtest/gtest.h>

#include <string>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/enable_reader.h"
#include "convert/engine/tests/test_support.h"
#include "convert/other/tests/enable_builder.h"
#include "convert/other/tests/other_samples.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::other {
namespace {

using ms::test::Conversion;
using test::attribute;
using test::blankRun;
using test::EnableBuilder;
using test::repeatChar;
using namespace std::string_literals;

// Runs the converter on the document under the name t.wpf, with the same two options for each
// test, so dumps from different tests can be compared.
Conversion convertEnableDocument(const std::string& document) {
  return ms::test::convertWith({"vxr_v_en", profile::CC39, &convertEnable, "t.wpf"}, document, {"/B", "/V0"});
}

// The dump after the page set-up the default header gives.
std::string body(const Conversion& r) {
  // The default header's set-up ends with this line, so what follows it comes from the items. When
  // the line is missing, the whole dump is returned and the comparison shows the set-up that
  // differed. A case that changes the header must still produce this line, or expect the set-up in
  // its own dump.
  const std::string setUp = "BOTTOM_MARGIN 8\n";
  const size_t at = r.dump.find(setUp);
  return at == std::string::npos ? r.dump : r.dump.substr(at + setUp.size());
}

struct Case {
  const char* what;
  EnableBuilder document;
  const char* dump;
};

// Builds each document with its end mark and asks for code 0 and a well-formed stream before it
// compares the dump behind the set-up. The checks are EXPECT, so one failing case does not hide
// the others, and the case's text names it.
void expectBodies(const std::initializer_list<Case>& cases) {
  for (const Case& c : cases) {
    const Conversion r = convertEnableDocument(c.document.build());
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(body(r), c.dump) << c.what;
  }
}

TEST(Enable, HeaderChecksAndSetUp) {
  // Not ABCDh at 1: nothing is written.
  for (const std::string& bad : {"\x81\xAB\xCD"s + std::string(60, '\0'), ""s, "\x81\xCD"s}) {
    // The three inputs have the signature bytes in the wrong order, no bytes, and one signature
    // byte of two. The raw output must be empty too, so the check has to come before the first
    // code is written.
    const Conversion r = convertEnableDocument(bad);
    EXPECT_EQ(r.code, 9);
    EXPECT_EQ(r.raw, "");
  }
  // The signature is there but the header is not whole; an extension cut short.
  std::string whole = EnableBuilder().extension("\x01\x02\x03").line("x").build();
  // The whole document has 63 bytes: 56 of header, 3 of extension, 2 for the line and 2 for the
  // end. A cut at 40 falls in the fixed header and one at 57 falls in the extension.
  EXPECT_EQ(convertEnableDocument(whole.substr(0, 40)).code, 2);
  EXPECT_EQ(convertEnableDocument(whole.substr(0, 57)).code, 2);

  // Any version byte; the extension; gutter, spacing, no bottom margin.
  EnableBuilder b;
  // Two extension bytes raise the header length to 58, which the first settings line shows after
  // the signature 43981 (ABCDh); the version EEh follows as 238.
  b.set(5, 0xEE).set(35, 0).set(41, 4).set(42, 2).extension("\x07\x08"s).line("x");
  const Conversion r = convertEnableDocument(b.build());
  EXPECT_EQ(r.code, 0);
  // Compared whole instead of through body(), because the set-up codes are what this test is
  // about.
  EXPECT_EQ(r.dump,
            "DOCUMENT_HEADER 28\n"
            "SOURCE_SETTINGS 0 129 43981 58 238 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 66 10 85 66 6 0 3 3 0 0 0 4 2 0 0 0 "
            "0 0 0 0 0 0 0\n"
            "SOURCE_SETTINGS 1 2 7 8\n"
            "MARGINS 1 65 1 78\nPAGE_WIDTH 85\nPAGE_SIZE 66 55 66 60\nTOP_MARGIN 6 6\nPAGE_OFFSET 4\n"
            "LINE_SPACING 2 4\n\"x\"\nSNL\n");
}

TEST(Enable, CharactersAndEscapes) {
  // Strings are split after some hex escapes because a following a, b or c would be read as
  // another hex digit. Those with NUL bytes need the s suffix to keep their full length. An
  // attribute byte gives the whole new state, not a change: going from 44h to D8h turns bold and
  // underline off and italic and subscript on, and 00h ends both. In the tab case the stops are 5
  // and 10 columns from the margin; "ab" and 12 blanks reach 14, so two tabs go out and 4 blanks
  // are left over.
  expectBodies({
      {"F4h 05h 41h: five letters", EnableBuilder().line(repeatChar(5, 'A')), "\"AAAAA\"\nSNL\n"},
      {"a run of extended bytes is one code, a repeated one too",
       EnableBuilder().line("caf\x82\x81!" + repeatChar(3, '\xB0')),
       "\"caf\"\nEXTENDED_CHAR 82 81\n\"!\"\nEXTENDED_CHAR B0 B0 B0\nSNL\n"},
      {"controls, 04h ignored, 07h a hard space", EnableBuilder().line("a\x04\x07\x01"s + "b"),
       "\"a\"\nHARD_SPACE\nCONTROL_CHAR 01\n\"b\"\nSNL\n"},
      {"a hyphen at the end wraps after it; C4h inside and at the end",
       EnableBuilder().line("well-").line("x\xC4y\xC4"),
       "\"well\"\nWRAP_AFTER_HYPHEN\n\"x\"\nHARD_HYPHEN\n\"y\"\nHARD_HYPHEN_EOL\n"},
      {"a paragraph end keeps its hyphen", EnableBuilder().typedLine(4, "end-"), "\"end-\"\nHNL\n"},
      {"empty lines wait for the next text", EnableBuilder().line("a").line("").line("").line("b"),
       "\"a\"\nSNL\nHNL\nHNL\n\"b\"\nSNL\n"},
      {"attributes go out before the text after them, in their order",
       EnableBuilder().line("a" + attribute(0x44) + "b" + attribute(0xD8) + "c" + attribute(0x00) + "d"),
       "\"a\"\nBOLD_ON\nUNDERLINE_ON\n\"b\"\nBOLD_OFF\nUNDERLINE_OFF\nITALIC_ON\nSUBSCRIPT_ON\n\"c\"\nITALIC_OFF\n"
       "SUBSCRIPT_OFF\n\"d\"\nSNL\n"},
      {"the bit-7 attribute and superscript", EnableBuilder().line(attribute(0x82) + "x"),
       "SUPERSCRIPT_ON\nDOUBLE_UNDERLINE_ON\n\"x\"\nSNL\n"},
      {"print modes at a line's first text: bold print, compressed, double strike",
       EnableBuilder().line("\xF8\xF9\x00\x00\xF8\xF4\x00\x00\xF8\xFC\x00\x00"s + "a" + "\xF8\xF4\x00\x00"s + "b")
           .line("c"),
       "FONT_ATTRIBUTE 80\nFONT_CHANGE 10 0 17 0\nDOUBLE_STRIKE\n\"ab\"\nSNL\nFONT_CHANGE 17 0 10 0\n\"c\"\nSNL\n"},
      {"overstrike follows each character", EnableBuilder().line("\xF8\xFD\x00\x00/ab"s),
       "\"a\"\nOVERSTRIKE /\n\"b\"\nOVERSTRIKE /\nSNL\n"},
      {"blank runs reach tab stops", EnableBuilder().ruler("L----T----T", 0, 82).line("ab" + blankRun(12) + "c"),
       "SOURCE_SETTINGS 2 129 255 16 11 76 45 45 45 45 84 45 45 45 45 84 0 0 82 0\nMARGINS 1 78 1 78\n"
       "TAB_LEADER 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 10 00 00 00 00 00 00 00 00 00 00 "
       "00 00 00 00 00 00 00 00\n"
       "TAB_STOPS 02 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
       "\"ab\"\nTAB\nTAB\n\"    c\"\nSNL\n"},
  });
}

TEST(Enable, PercentCommandsTakeTheirLine) {
  // A line taken as a command leaves no text and no SNL. In "%LINES=8" the digit stands at offset
  // 7, where "%LINE up" has a p and so stays text. The last printer code is cut to three digits,
  // 1234 to 123. The file name takes A, B and C, skips the byte after each, and ends at the blank.
  expectBodies({
      {"%PAUSE: the print-pause code and nothing else", EnableBuilder().line("%PAUSE now"), "PRINTER_PAUSE\n"},
      {"lines per inch from the seventh position", EnableBuilder().line("%LINES=8"), "LINES_PER_INCH 6 8\n"},
      {"%LIN without a digit there is text", EnableBuilder().line("%LINE up"), "\"%LINE up\"\nSNL\n"},
      {"the page pair", EnableBuilder().line("%PAGES").line("x").line("%PAGEE"),
       "WIDOW_ORPHAN_ON\n\"x\"\nSNL\nWIDOW_ORPHAN_OFF\n"},
      {"printer codes", EnableBuilder().line("%CONTROL27,15,1234"), "PRINTER_CODE 27 15 123\n"},
      {"an included file, every second byte", EnableBuilder().line("%INCLUDE A.B.C. ."), "INCLUDE_FILE ABC\n"},
      {"anything else is text", EnableBuilder().line("%50 off"), "\"%50 off\"\nSNL\n"},
      {"%ALT outside a running head is text", EnableBuilder().line("%ALT"), "\"%ALT\"\nSNL\n"},
  });
}

TEST(Enable, BlankRunsAtALineStart) {
  // Sized for the default margins 1 to 78: 20 blanks and 58 letters end exactly at column 78. In
  // the centred case 30 blanks and 18 letters leave 30 blanks after them.
  const std::string word58(58, 'w');
  // The c_str() pointers are into temporary strings that live until this call returns, so these
  // cases have to stay inside the call and can't move to a named list. For the indented blocks the
  // new left margin is the old one plus the run: 1 + 5 = 6. A MARGINS code gives the old pair
  // first and then the new one, so the end of a block shows the same pairs swapped.
  expectBodies({
      {"twenty blanks and a word ending at the right margin: flush right",
       EnableBuilder().line(blankRun(20) + word58), ("FLUSH_RIGHT 10 10 21\n\"" + word58 + "\"\nEND_FLUSH_RIGHT\nSNL\n").c_str()},
      {"as many blanks after as before: centred", EnableBuilder().line(blankRun(30) + std::string(18, 'c')),
       ("CENTER 0 39 31\n\"" + std::string(18, 'c') + "\"\nEND_CENTER\nSNL\n").c_str()},
      {"a paragraph's last line is not aligned", EnableBuilder().typedLine(4, blankRun(20) + word58),
       ("\"                    " + word58 + "\"\nHNL\n").c_str()},
      {"eight blanks are too few", EnableBuilder().line(blankRun(8) + std::string(63, 'e')),
       ("\"        " + std::string(63, 'e') + "\"\nSNL\n").c_str()},
      {"lines with the same run are an indented block, ended by the paragraph end",
       EnableBuilder().line(blankRun(5) + "one").typedLine(4, blankRun(5) + "two").typedLine(0, "three"),
       "MARGINS 1 78 6 78\n\"one\"\nSNL\n\"two\"\nHNL\nMARGINS 6 78 1 78\n\"three\"\nSNL\n"},
      {"a line without the run ends the block", EnableBuilder().line(blankRun(4) + "a").line(blankRun(4) + "b").line("c"),
       "MARGINS 1 78 5 78\n\"a\"\nSNL\n\"b\"\nSNL\nMARGINS 5 78 1 78\n\"c\"\nSNL\n"},
      {"another run that goes on starts a new block",
       EnableBuilder().line(blankRun(4) + "a").line(blankRun(4) + "b").line(blankRun(8) + "c").line(blankRun(8) + "d"),
       "MARGINS 1 78 5 78\n\"a\"\nSNL\n\"b\"\nSNL\nMARGINS 5 78 9 78\n\"c\"\nSNL\n\"d\"\nSNL\n"},
  });
}

TEST(Enable, TypedRecords) {
  // In the ruler case g = 4 gives the left margin 5 and h = 85 the right margin 160 - 85 = 75.
  // Stops count from that margin: the T three letters after L falls on column 8, the X on 10, the
  // first N on 12 and the run of three T on 13 to 15. The bitmap holds them with the high bit
  // first. For kind 11 the single data byte is padded to ten, so the count is 1 + 10 + 1 + 6 = 18.
  expectBodies({
      {"a ruler: margins g + 1 and 160 - h, stops from T, X, N and runs, justification",
       EnableBuilder().ruler("L--T-X-N\xF4\x03T\xF4\x02NRJ", 4, 85),
       "SOURCE_SETTINGS 2 129 255 21 16 76 45 45 84 45 88 45 78 244 3 84 244 2 78 82 74 0 4 85 0\n"
       "MARGINS 1 78 5 75\nJUSTIFY_LEFT\nJUSTIFY_FULL\n"
       "TAB_LEADER 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AF 40 00 00 00 00 00 00 00 00 00 "
       "00 00 00 00 00 00 00 00\n"
       "TAB_STOPS 00 AF 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
       "00 00 00 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"},
      {"a running head in two forms", EnableBuilder().record(0x81, "", 1).recordLine("Odd #").recordLine("%ALT")
          .recordLine("Even").endLines().line("x"),
       "HEADER_MARGIN 3\nHEADER 04 2 1 78 1 6\n\"Odd \"\nPAGE_NUMBER\nSNL\nEND_OF_HEADER_FOOTER 2 04\n"
       "HEADER 05 2 1 78 1 6\n\"Even\"\nSNL\nEND_OF_HEADER_FOOTER 2 04\n\"x\"\nSNL\n"},
      {"a running foot with a first page number and a date",
       EnableBuilder().set(45, 0x50).record(0x81, "", 2).recordLine("%DATE p#=7", 4).endLines(),
       "FOOTER_MARGIN 3\nFOOTER 07 2 1 78 1 58\nDATE_TIME 32 2F 31 2F 35 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
       "00 00 00 00 00 00 00 00 00\n\" p\"\nPAGE_NUMBER\nHNL\nEND_OF_HEADER_FOOTER 2 06\nPAGE_NUMBER_START 01 00 07 00\n"},
      {"a footnote: its number from the data, its lines counted ahead",
       EnableBuilder().line("see").record(0x81, "012", 3).recordLine("First").recordLine("").recordLine("last", 4)
           .endLines().line("on"),
       "\"see\"\nSNL\nNOTE 00 00 0C 0 2 0 3 01 FF 1 78 8D\n\"First\"\nSNL\nHNL\n\"last\"\nHNL\nEND_OF_NOTE\n\"on\"\nSNL\n"},
      {"hidden text, a page break, line spacing", EnableBuilder().record(0x81, "", 4, "ab").record(0x81, "", 10)
          .record(0x81, "", 13, "\x02"),
       "HIDDEN_TEXT a\nHIDDEN_TEXT b\nHNP\nLINE_SPACING 2 6\n"},
      {"a title page half-way down", EnableBuilder().set(30, 20).record(0x81, "", 7).recordLine("Title").endLines(),
       "HNL\nHNL\nHNL\nHNL\n\"Title\"\nSNL\nHNP\n"},
      {"kind 11 settings, others skipped", EnableBuilder().record(0x81, "\x01", 11, "123456").record(0x81, "", 9, "zz"),
       "SOURCE_SETTINGS 5 129 255 18 10 1 0 0 0 0 0 0 0 0 0 49 50 51 52 53 54\n"},
      {"lines of type 20h have the margins 1-80 until another record",
       EnableBuilder().lineType(0x20).line("wide").typedLine(0, "back"),
       "MARGINS 1 78 1 80\n\"wide\"\nSNL\nMARGINS 1 80 1 78\n\"back\"\nSNL\n"},
  });
}

// The stream of the kit's memo, reviewed by hand.
TEST(Enable, GoldenStream) {
  // The sample is taken by position, so its name is asserted first; a changed sample list then
  // stops the test here instead of comparing another document with the memo's golden dump.
  const test::Sample s = test::enableSamples()[1];
  ASSERT_EQ(s.name, "MEMO.WPF");
  const Conversion r = convertEnableDocument(s.document);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.dump, conv::test::readAll(VXR_SOURCE_DIR "/convert/other/tests/golden/MEMO.WPF.dump"));
}

TEST(Enable, EveryPrefixEndsWithItsOwnCode) {
  test_support::PrefixHarness h;
  // Runs the built converter program instead of calling convertEnable in this process, so the
  // program has to be built before the test.
  h.program = VXR_BIN_DIR "/vxr_v_en.vxp";
  h.options = {"/B", "/V0"};
  EnableBuilder b;
  // The document mixes a ruler, a running head, a note, a command and escapes, so cuts fall inside
  // each of these forms. The two extension bytes make the header 58 bytes long.
  b.extension("\x01\x02").ruler("L--T", 0, 82).record(0x81, "", 1).recordLine("Head").endLines();
  b.line(blankRun(20) + "x" + attribute(0x04) + "y").record(0x81, "001", 3).recordLine("note", 4).endLines();
  b.line("%PAUSE").line(repeatChar(4, 'z') + "\xF8\xFD\x00\x00/a"s);
  const auto runs = test_support::runOnPrefixes(h, b.build(), ".WPF");
  // Cut in the header: 9 before the signature, 2 after it (the extension
  // too); cut later, the text ends there.
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9}), "");
  // The signature ends at the third byte, so lengths 0 to 2 give 9. Lengths 3 to 57 give 2, and
  // from 58 on the header is whole and the code is 0. A change to the extension above moves the
  // 58.
  for (const auto& r : runs) EXPECT_EQ(r.status, r.length < 3 ? 9 : r.length < 58 ? 2 : 0) << r.length;
}

}  // namespace
}  // namespace vxr::conv::other
