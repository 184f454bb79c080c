// The WordStar 2000 reader: the prefix and the body's settings, the
// release check, text bytes, paired codes rewritten through held output,
// fonts from the printer description and WS2.CON, kept codes, and input
// cut anywhere. Its words equal a text-only reading of each document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/doswp/tests/ws2000_builder.h"
#include "convert/doswp/ws2000_reader.h"
#include "convert/microsoft/tests/converter_run.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::doswp {
namespace {

using ms::test::Conversion;
using test::ws2Code;
using test::ws2Prefix;
using namespace std::string_literals;

using Beside = std::vector<std::pair<std::string, std::string>>;

// Runs the converter on one document in memory. Each pair in beside is a file name and its
// contents, which is how the font test supplies TESTPRN and WS2.CON.
Conversion convertWs2(const std::string& doc, const Beside& beside = {}) {
  return ms::test::convertWith({"vxr_vws2", profile::CC40, &convertWordStar2000, "t.ws2"}, doc, {"/B", "/V0"}, beside);
}

// What follows the body's settings (the second untranslated-format code).
std::string body(const std::string& dump) {
  const size_t at = dump.find("UNTRANSLATED_FORMAT 06");
  // Without the marker the whole dump comes back, so a failed comparison shows everything the
  // converter wrote.
  return at == std::string::npos ? dump : dump.substr(dump.find('\n', at) + 1);
}

TEST(WordStar2000, PrefixAndBodySettings) {
  const Conversion r = convertWs2(ws2Prefix() + "Hello\x0A");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.wellFormed);
  // The stops line is lifted from the output, line end included, and put back into the expected
  // text below. That comparison therefore fixes where the line stands, not which columns it lists.
  const std::string stops = r.dump.substr(r.dump.find("TAB_STOPS"), r.dump.find('\n', r.dump.find("TAB_STOPS")) - r.dump.find("TAB_STOPS") + 1);
  // The prefix's own line ends write nothing; its codes are kept.
  EXPECT_EQ(r.dump.substr(0, r.dump.find("UNTRANSLATED_FORMAT 03 7F 21")).find("HNL"), std::string::npos);
  // Margins 1 and 65 are those ws2Prefix gives its ruler, where they are stored as 2 and 66.
  EXPECT_EQ(r.dump.substr(r.dump.find("UNTRANSLATED_FORMAT 05")),
            "UNTRANSLATED_FORMAT 05\nPAGE_SIZE 66 54 66 54\nTOP_MARGIN 6 6\nBOTTOM_MARGIN 6\nPAGE_WIDTH 85\n"
            "PAGE_OFFSET 0\nEVEN_PAGE_OFFSET 0\nMARGINS 1 65 1 65\n" + stops +
                "LINES_PER_INCH 6 6\nUNDERLINE_MODE 2 2\nUNTRANSLATED_FORMAT 06\n\"Hello\"\nHNL\n");
}

TEST(WordStar2000, ReleaseAndIdentification) {
  struct Case {
    const char* release;
    // The cases sit on both sides of the limit: 3.50 converts and 3.51 ends with 9, as does a
    // release text that is misspelt or has no number.
    int code;
  } cases[] = {{"Release 3.00", 0}, {"Release 3.50", 0}, {"Release 2.00", 0}, {"Release 3.51", 9},
               {"Release 4.00", 9}, {"Releas 3.00", 9},  {"Release", 9}};
  for (const Case& c : cases) {
    const Conversion r = convertWs2(ws2Prefix("TESTPRN", c.release) + "x");
    EXPECT_EQ(r.code, c.code) << c.release;
    // A refused document must leave no output at all, not even a started stream.
    EXPECT_EQ(r.raw.empty(), c.code != 0) << c.release;
  }
  // The identification is checked as well: another product number fails, and so does the right one
  // cut off before the rest of its text.
  EXPECT_EQ(convertWs2(ws2Code(0x20, "WS2001 DOC 1.0") + "x").code, 9);
  EXPECT_EQ(convertWs2(ws2Code(0x20, "WS2000") + "x").code, 9);
}

TEST(WordStar2000, TextBytes) {
  struct Case {
    const char* what;
    std::string text;
    const char* body;
  };
  // Column bytes are stored plus 1: 02h and 42h are margins 1 and 65, 0Bh is a plain stop at 10
  // and 15h a decimal stop at 20. The three tabs of the case reach 10, then 20, then find no stop
  // left and still give a plain TAB.
  const std::string decimal = ws2Code(0x5B, std::string(64, '\0') + "\x02\x42" + "L\x0B" + "D\x15" + "\xFF");
  // Literals are split after a hex escape where the next letter could be a hex digit; joined, \x8A
  // and b would be read as one escape.
  const Case cases[] = {
      {"two high bytes make one code", "a\x82\x8A" "b", "\"a\"\nEXTENDED_CHAR 82 8A\n\"b\"\n"},
      {"merge fields in any case", "&%PAGE&&%Date&&%time&&x&",
       "PAGE_NUMBER\nDATE_TIME 33 20 31 2C 20 34 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
       "DATE_TIME 37 3A 39 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n\"&x&\"\n"},
      {"tabs to the next stop, decimal ones too", decimal + "a\x09" "b\x09" "c\x09", "\"a\"\nTAB\n\"b\"\nDECIMAL_TAB\n\"c\"\nTAB\n"},
      {"overstrike", "a\x08/b\x08\x01", "\"a\"\nOVERSTRIKE /\n\"b\"\nOVERSTRIKE\nUNTRANSLATED_FORMAT 00 1\nCONTROL_CHAR 01\n"},
      {"soft and hard line ends", "a\x0D" "b\x0A", "\"a\"\nSNL\n\"b\"\nHNL\n"},
      {"attributes toggle", ws2Code(0x05) + "b" + ws2Code(0x05) + ws2Code(0x04) + "i" + ws2Code(0x04),
       "BOLD_ON\n\"b\"\nBOLD_OFF\nITALIC_ON\n\"i\"\nITALIC_OFF\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertWs2(ws2Prefix() + c.text);
    EXPECT_EQ(r.code, 0) << c.what;
    std::string b = body(r.dump);
    // A ruler inside the text writes settings of its own before the text. Everything up to and
    // including its TAB_STOPS line is dropped, so the expected bodies need not repeat it.
    if (b.find("TAB_STOPS") != std::string::npos) b = b.substr(b.find('\n', b.find("TAB_STOPS")) + 1);
    EXPECT_EQ(b, c.body) << c.what;
  }
}

TEST(WordStar2000, PairedCodesRewriteWhatWasWritten) {
  struct Case {
    const char* what;
    std::string text;
    const char* body;
  };
  // Numbers in an opening record can depend on text that follows it. With margins 1 and 65 the
  // centre is 33, and the five letters of "right" must start at 61 to end at 65, which is known
  // only once the line has ended. In the head case bold is on outside: the head starts without it,
  // its own underline is switched off at the close, and bold is restored before the end record so
  // that "x" is bold again.
  const Case cases[] = {
      {"a centred line", ws2Code(0x13) + "Title\x0A", "CENTER 0 33 30\n\"Title\"\nEND_CENTER\nHNL\n"},
      {"a flush-right line", "ab" + ws2Code(0x3F) + "right\x0A", "\"ab\"\nFLUSH_RIGHT 10 65 61\n\"right\"\nEND_FLUSH_RIGHT\nHNL\n"},
      {"a note", "text" + ws2Code(0x1A) + "the note" + ws2Code(0x1A) + " more",
       "\"text\"\nNOTE 00 00 01 00 00 00 00 01 FF 1 65 8D\n\"the note\"\nEND_OF_NOTE\n\" more\"\n"},
      {"a comment", ws2Code(0x46) + "hid\x0A" "den" + ws2Code(0x46), "HIDDEN_TEXT hid den\n"},
      {"a head, its attributes kept apart", ws2Code(0x05) + ws2Code(0x42) + "Head" + ws2Code(0x06) + "u\x0A" + ws2Code(0x42) + "x",
       "BOLD_ON\nHEADER 00 0 1 65 1 0\n\"Head\"\nUNDERLINE_ON\n\"u\"\nHNL\nUNDERLINE_OFF\nBOLD_ON\nEND_OF_HEADER_FOOTER 2 04\n\"x\"\n"},
      {"an all-page head after an even one writes an empty even head first",
       ws2Code(0x40) + "E" + ws2Code(0x40) + ws2Code(0x42) + "A" + ws2Code(0x42),
       "HEADER 00 0 1 65 1 0\n\"E\"\nEND_OF_HEADER_FOOTER 0 10\nHEADER 00 0 0 0 0 0\nEND_OF_HEADER_FOOTER 0 10\n"
       "HEADER 00 0 1 65 1 0\n\"A\"\nEND_OF_HEADER_FOOTER 0 04\n"},
      {"an odd foot after an even one is the +1 kind", ws2Code(0x43) + "e" + ws2Code(0x43) + ws2Code(0x44) + "o" + ws2Code(0x44),
       "FOOTER 00 0 1 65 1 0\n\"e\"\nEND_OF_HEADER_FOOTER 0 12\nFOOTER 00 0 1 65 1 0\n\"o\"\nEND_OF_HEADER_FOOTER 0 0B\n"},
  };
  for (const Case& c : cases) {
    const Conversion r = convertWs2(ws2Prefix() + c.text);
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(body(r.dump), c.body) << c.what;
  }
}

TEST(WordStar2000, FontsFromThePrinterFileAndWs2Con) {
  // Widths are divided into the divisor: 120 / 12 gives pitch 10 for the first font and 120 / 10
  // gives 12 for the second. Height 20 is 20/120 of an inch, or 240 in units of 1/1440 inch; the
  // second height is 0 and must give no LINE_HEIGHT.
  const std::string printer = test::ws2PrinterFile({{"Courier 10", 12, 0}, {"Letter  Gothic", 10, 1}}, 120, {20, 0});
  const std::string con = "Lett,8400\r\nCour,0400\r\n\x1A";
  // Number 9 has neither a font nor a height in the printer file. The font change then repeats the
  // current 12 4 on both sides without a name, and the line code writes only LINES_PER_INCH.
  const std::string doc = ws2Prefix() + ws2Code(0x1C, "0000") + ws2Code(0x1C, "0001") + ws2Code(0x1C, "0009") +
                          ws2Code(0x69, "0") + ws2Code(0x69, "1") + ws2Code(0x69, "9");
  Conversion r = convertWs2(doc, {{"TESTPRN", printer}, {"WS2.CON", con}});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(body(r.dump),
            "FONT_CHANGE 10 0 10 0 240 Courier 0 1\nFONT_CHANGE 10 0 12 4 200 Letter 1 1\nFONT_CHANGE 12 4 12 4\n"
            "LINES_PER_INCH 6 6\nLINE_HEIGHT 240\nLINES_PER_INCH 6 6\nLINES_PER_INCH 6 6\n");
  // No printer file, one with a divisor of 0, and a name that is a path: fonts without names.
  for (const auto& [prefix, beside] :
       {std::pair{ws2Prefix(), Beside{}}, std::pair{ws2Prefix(), Beside{{"TESTPRN", test::ws2PrinterFile({}, 0, {20})}}},
        std::pair{ws2Prefix("..\\TESTPRN"), Beside{{"TESTPRN", printer}}}}) {
    // In the path case the file does lie beside the document under its bare name, so the result
    // shows that a name with a directory in it is not looked up.
    r = convertWs2(prefix + ws2Code(0x1C, "0000") + ws2Code(0x69, "0"), beside);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r.dump), "FONT_CHANGE 10 0 10 0\nLINES_PER_INCH 6 6\n");
  }
  // A font number that is not made of digits ends the conversion with 9 instead of falling back to
  // a nameless font.
  EXPECT_EQ(convertWs2(ws2Prefix() + ws2Code(0x1C, "x1")).code, 9);
}

TEST(WordStar2000, KeptCodes) {
  // A single kept code is stored with both its 7Fh bytes. The 6Fh pair becomes one record running
  // from the opening code through the text to the closing code, so "kept" must not appear as text.
  Conversion r = convertWs2(ws2Prefix() + ws2Code(0x0B, "ab") + "x" + ws2Code(0x6F, "1") + "kept" + ws2Code(0x6F) + "y");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(body(r.dump), "UNTRANSLATED_FORMAT 03 7F 0B 61 62 7F\n\"x\"\n"
                          "UNTRANSLATED_FORMAT 04 7F 6F 31 7F 6B 65 70 74 7F 6F 7F\n\"y\"\n");
  // A code byte not in the table: passed over, and a warning at the end.
  r = convertWs2(ws2Prefix() + ws2Code(0x64, "zz") + "x");
  EXPECT_EQ(r.code, 12);
  EXPECT_EQ(body(r.dump), "\"x\"\n");
  // A kept code longer than the work buffer passes through whole.
  r = convertWs2(ws2Prefix() + ws2Code(0x0B, std::string(5000, 'k')) + "x");
  EXPECT_EQ(r.code, 0);
  // Only the tail is compared: the last k, the closing 7Fh and the text after it show that the
  // long code was neither cut nor left open.
  EXPECT_NE(body(r.dump).find(" 6B 7F\n\"x\"\n"), std::string::npos);
}

// Text and line ends of our stream, in order, one blank for a line end.
std::string streamText(const std::string& dump) {
  std::string out;
  for (size_t at = 0; at < dump.size();) {
    const size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at);
    // A last line without a line end finds npos, and moving on from that would wrap round to 0 and
    // never finish.
    at = end == std::string::npos ? dump.size() : end + 1;
    if (line.size() >= 2 && line.front() == '"') out += line.substr(1, line.size() - 2);
    else if (line == "HNL" || line == "SNL") out += ' ';
  }
  return out;
}

TEST(WordStar2000, HeldOutputLosesAndDoublesNothing) {
  // Has no tabs, merge fields or 46h comments: streamText skips the records those become, while
  // ws2TextOnly keeps blanks for tabs and the words of a comment, so the two readings would
  // differ.
  const std::string text = ws2Code(0x13) + "Annual letter\x0A" + ws2Code(0x42) + "Page head\x0A" + ws2Code(0x42) +
                           "Dear all," + ws2Code(0x1A) + "A note with " + ws2Code(0x05) + "bold" + ws2Code(0x05) + ws2Code(0x1A) +
                           " the year went well.\x0A" + ws2Code(0x3F) + "Signed\x0A" + ws2Code(0x45) + "foot" + ws2Code(0x45) +
                           "The end\x0A";
  const Conversion r = convertWs2(ws2Prefix() + text);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(test_support::fold_spaces(streamText(body(r.dump))), test_support::fold_spaces(test::ws2TextOnly(text)));
}

TEST(WordStar2000, CutAnywhereEndsWithItsOwnCode) {
  // Holds one of each construct that a cut can leave open: a centred line, a note, a font code, a
  // kept pair, a merge field and a two-byte character.
  const std::string doc = ws2Prefix() + ws2Code(0x13) + "Title\x0A" + ws2Code(0x1A) + "n" + ws2Code(0x1A) + ws2Code(0x1C, "0001") +
                          ws2Code(0x6F) + "k" + ws2Code(0x6F) + "&%page&\x82\x83";
  test_support::PrefixHarness h;
  h.program = VXR_BIN_DIR "/vxr_vws2.vxp";
  h.options = {"/B", "/V0"};
  h.step = 3;
  // A cut document may convert, be refused with 9 or end with warning 12; other codes count as
  // faults.
  EXPECT_EQ(test_support::prefixFaults(test_support::runOnPrefixes(h, doc, ".WS2"), {0, 9, 12}), "");
}

}  // namespace
}  // namespace vxr::conv::doswp
