// The RapidFile reader: signatures and the settings record, the page set-up
// with the running head and foot, word wrap at the line width (a word moved
// to the next line keeps its codes), alignment by reading ahead, control
// bytes and embedded records, and input cut anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/other/rapidfile_reader.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/link.h"
#include "convert/engine/tests/test_support.h"
#include "convert/other/tests/other_samples.h"
#include "convert/other/tests/rapidfile_builder.h"
#include "tests/support/prefix_harness.h"

namespace vxr::conv::other {
namespace {

using ms::test::Conversion;
using test::ParagraphFormat;
using test::RapidBuilder;
using namespace std::string_literals;

// Feeds memos built in memory to convertRapidFile and compares the exit code and a text dump of
// the codes it writes. Most tests pass a RapidBuilder document through convertMemo, and body()
// then cuts off the set-up codes so that a case states only what its text produces. Two tests take
// another way: the linked caller runs the converter with a sink for its output blocks, and the
// prefix test starts the built program on cut copies of one memo.
Conversion convertMemo(const std::string& document) {
  return ms::test::convertWith({"vxr_vrap", profile::CC53, &convertRapidFile, "t.rpf"}, document, {"/B", "/V0"});
}

// The dump after the set-up codes of the default settings.
std::string body(const Conversion& r) {
  // TAB_STOPS is the last set-up code of a default memo. What later settings add, such as
  // DATA_FILE, stays in the result. A dump without it is returned whole, so that a failed
  // comparison shows everything.
  const std::string setUp = "TAB_STOPS";
  size_t at = r.dump.find(setUp);
  if (at == std::string::npos) return r.dump;
  at = r.dump.find('\n', at);
  return r.dump.substr(at + 1);
}

struct Case {
  const char* what;
  RapidBuilder document;
  const char* dump;
};

void expectBodies(const std::initializer_list<Case>& cases) {
  for (const Case& c : cases) {
    const Conversion r = convertMemo(c.document.build());
    // EXPECT, not ASSERT, lets the remaining rows run after a failure; `what` tells which row it
    // was.
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(r.wellFormed) << c.what;
    EXPECT_EQ(body(r), c.dump) << c.what;
  }
}

// 08h marks the alignment as given; 0 is left, 1 flush right, 2 justified and 3 centred.
ParagraphFormat alignment(int a) { return {0x08, static_cast<uint8_t>(a)}; }

TEST(RapidFile, SignaturesAndTheSettingsRecord) {
  for (int variant : {16, 18, 32}) {
    const Conversion r = convertMemo(RapidBuilder(variant).text("Hi").build());
    EXPECT_EQ(r.code, 0) << variant;
    EXPECT_EQ(body(r), "\"Hi\"\n") << variant;
  }
  const std::string good = RapidBuilder().text("x").build();
  struct Refused {
    const char* what;
    std::string document;
    int code;
  };
  // Code 9 refuses a document that is no RapidFile memo, code 2 reports input that ends too early.
  // Bytes 0 to 3 are the signature and byte 4 the type of the settings record, hence the cuts at 4
  // and 5.
  const Refused refused[] = {
      {"another signature", "\x6D\xB3\x35\x89" + good.substr(4), 9},
      {"a first record not of type 4", good.substr(0, 4) + "\x05" + good.substr(5), 9},
      {"a settings record not ending in 05h", RapidBuilder().settingsEnd(0x06).build(), 9},
      {"cut in the signature", good.substr(0, 3), 2},
      {"cut in the settings record", good.substr(0, 20), 2},
  };
  for (const Refused& c : refused) {
    const Conversion r = convertMemo(c.document);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.raw, "") << c.what;
  }
}

TEST(RapidFile, PageSetUpHeadAndFoot) {
  RapidBuilder b;
  // The tab bytes set bits 0 and 15, counted from the lowest bit. With the left margin at 10 they
  // become columns 11 and 26. The dump's map counts from the highest bit: 10h in byte 1 is 8 + 3,
  // 20h in byte 3 is 24 + 2.
  b.pageByte(20, 0x03).tabs("\x01\x80"s).head("Memo \x82").page(16, 1).printer("\x02\x07\xFF\x01\x05"s)
      .dataFile("NAMES.DAT", {"NAME"});
  const Conversion r = convertMemo(b.build());
  ASSERT_EQ(r.code, 0);
  const std::string settings = b.settings();
  std::string raw = "RAW_SETTINGS 0";
  // Without the cast a byte from 80h up would print as a negative number where char is signed.
  for (char c : settings) raw += " " + std::to_string(static_cast<uint8_t>(c));
  EXPECT_EQ(r.dump,
            "DOCUMENT_HEADER 25\n" + raw +
                "\nMARGINS 1 65 10 70\nPAGE_SIZE 66 55 66 54\nTOP_MARGIN 6 2\nBOTTOM_MARGIN 10\n"
                "FONT_CHANGE 0 0 17 0\nFONT_ATTRIBUTE 40\n"
                "TAB_LEADER 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10 00 20 00 00 00 00 00 "
                "00 00 00 00 00 00 00 00 00 00 00\n"
                "TAB_STOPS 00 10 00 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                "HEADER_MARGIN 1\nHEADER 04 0 10 70 1 1\n\"Memo \"\nEXTENDED_CHAR 82\nEND_OF_HEADER_FOOTER 2 04\n"
                "FOOTER 05 0 10 70 1 64\n\"- \"\nPAGE_NUMBER\n\" -\"\nEND_OF_HEADER_FOOTER 2 06\n"
                "DATA_FILE NAMES.DAT\nSECOND_DATA_FILE NAMES.DAT\nPRINTER_CODE 27 15\n");
}

TEST(RapidFile, HeadAndFootOfVariant32) {
  RapidBuilder b(32);
  b.head("Left\rRight").page(22, 1).pageByte(26, 0x04).foot("end").page(24, 0);
  const Conversion r = convertMemo(b.build());
  ASSERT_EQ(r.code, 0);
  // Each head line has its own FLUSH_RIGHT pair, but bold runs across both. The column stays 69
  // for "Left" and "Right" alike: unlike body text, a head is not measured.
  EXPECT_EQ(ms::test::between(r.dump, "HEADER_MARGIN"),
            "HEADER_MARGIN 1\nHEADER 04 0 10 70 2 1\nFLUSH_RIGHT 10 10 69\nBOLD_ON\n\"Left\"\nEND_FLUSH_RIGHT\nHNL\n"
            "FLUSH_RIGHT 10 10 69\n\"Right\"\nBOLD_OFF\nEND_FLUSH_RIGHT\nEND_OF_HEADER_FOOTER 2 04\n"
            "FOOTER 05 0 10 70 1 64\n\"end\"\nEND_OF_HEADER_FOOTER 2 06\n");
}

TEST(RapidFile, WordWrapAtTheLineWidth) {
  // In the first row "The quick brown fox" and its blank fill the 20 columns, so the j of "jumps"
  // is the 21st and the word moves; the blank is dropped. Attribute bytes take no column, but an
  // accented letter takes one: the moved "caf", two accents and "defgh" fill exactly 10.
  expectBodies({
      {"a line longer than the width moves its last word after a soft new line",
       RapidBuilder().width(20).text("The quick brown fox jumps over"), "\"The quick brown fox\"\nSNL\n\"jumps over\"\n"},
      {"a word longer than the width is broken at the width", RapidBuilder().width(5).text("abcdefgh"),
       "\"abcde\"\nSNL\n\"fgh\"\n"},
      {"a blank at the width ends the line", RapidBuilder().width(5).text("abcde fg"), "\"abcde\"\nSNL\n\"fg\"\n"},
      {"the word's attribute codes move with it",
       RapidBuilder().width(10).text("ab cd\x18" "ef\x18" "ghijk"),
       "\"ab\"\nSNL\n\"cd\"\nBOLD_ON\n\"ef\"\nBOLD_OFF\n\"ghijk\"\n"},
      {"and its accented letters", RapidBuilder().width(10).text("ab caf\x82\x82" "defgh"),
       "\"ab\"\nSNL\n\"caf\"\nEXTENDED_CHAR 82 82\n\"defgh\"\n"},
      {"a line width of 0 still takes a character a line", RapidBuilder().width(0).text("ab"), "\"a\"\nSNL\n\"b\"\n"},
  });
}

TEST(RapidFile, AlignmentByReadingAhead) {
  // Centred text starts at the centre less half the length, rounded down: 30 - 5 / 2 = 28 for
  // "Title". Flush right starts at margin + width + 1 - length: 10 + 60 + 1 - 4 = 67 for "Date",
  // 10 + 10 + 1 - 9 = 12 for "aaaa bbbb". The closing code comes with the line end, so a last line
  // without one has only the opening code.
  expectBodies({
      {"centred: the centre less half the measured length", RapidBuilder().format(alignment(3)).text("Title\rnext"),
       "CENTER 0 30 28\n\"Title\"\nEND_CENTER\nHNL\nCENTER 0 30 28\n\"next\"\n"},
      {"flush right: the right margin less the length", RapidBuilder().format(alignment(1)).text("Date\n"),
       "FLUSH_RIGHT 10 10 67\n\"Date\"\nEND_FLUSH_RIGHT\nSNL\n"},
      {"a wrapped line is measured up to its last blank",
       RapidBuilder().width(10).format(alignment(1)).text("aaaa bbbb cccc"),
       "FLUSH_RIGHT 10 10 12\n\"aaaa bbbb\"\nEND_FLUSH_RIGHT\nSNL\nFLUSH_RIGHT 10 10 17\n\"cccc\"\n"},
      {"justified from a paragraph record, left again",
       RapidBuilder().text(test::paragraphRecord(alignment(2)) + "j" + test::paragraphRecord(alignment(0)) + "l"),
       "JUSTIFY_FULL\n\"j\"\nJUSTIFY_LEFT\n\"l\"\n"},
  });
}

TEST(RapidFile, ControlsAndRecords) {
  // The right indent comes before the left: 70 - 5 = 65 and 10 + 8 = 18.
  const ParagraphFormat indents = {0x60, 0x04, 5, 8};
  const ParagraphFormat pageBreak = {0x91, 0x20};
  // 0Eh takes two more bytes, the z included, and 13h takes five, so neither the z nor the x's
  // reach the dump. The data file has one field, so reference 3 finds no name and writes nothing.
  expectBodies({
      {"attributes in their order, the FFh pair by underline",
       RapidBuilder().text("\x18\x19\x1C" "a\x06\x18\x19\x1C" "b\x06"),
       "BOLD_ON\nUNDERLINE_ON\nITALIC_ON\n\"a\"\nMULTIMATE_FFH_81H\nBOLD_OFF\nUNDERLINE_OFF\nITALIC_OFF\n\"b\"\nMULTIMATE_FFH_83H\n"},
      {"optional hyphens, a pitch, other controls", RapidBuilder().text("a\x0C\x0E\x04z" "b\x01\x13xxxxx" "c"),
       "\"a\"\nSOFT_HYPHEN\nFONT_CHANGE 10 0 10 1\n\"b\"\nCONTROL_CHAR 01\n\"c\"\n"},
      {"indents and line spacing from a paragraph record, then a page break",
       RapidBuilder().text("a" + test::paragraphRecord(indents) + "b" + test::paragraphRecord(pageBreak) + "c"),
       "\"a\"\nMARGINS 10 70 18 65\n\"b\"\nHNL\nHNP\nLINE_SPACING 2 4\n\"c\"\n"},
      {"records skipped with their trailers", RapidBuilder().text("a" + test::rapidRecord(0x10, 3, "xyz") +
                                                                   test::rapidTrailer(0x10) + "b"),
       "\"ab\"\n"},
      {"a field reference names its field (13 bytes) only in variant 32",
       RapidBuilder(32).dataFile("D", {"CITY"}).text("in " + test::fieldReference(0) + test::fieldReference(3) + "!"),
       "DATA_FILE D\nSECOND_DATA_FILE D\n\"in \"\nCROSS_REFERENCE \"CITY         \"\n\"!\"\n"},
      {"variant 16 writes nothing for it",
       RapidBuilder(16).text("in " + test::fieldReference(0) + "!"), "\"in !\"\n"},
  });
}

TEST(RapidFile, RecordCountsPastTheEndStopTheText) {
  // The s suffix keeps the zero bytes, at which a plain literal would end. The first count is
  // 65535 with two bytes left after the record's head; in the last string 13h wants five bytes and
  // finds one. Such a cut ends the text but is no error, so the code is 0.
  for (const std::string& cut : {"a\x10\xFF\xFF\x00\x00\x10zz"s, "a\x04\x0C\x00\x00\x20\x04xx"s, "a\x12\x02\x00\x00\x01\x12xy"s,
                                 "a\x13" "b"s}) {
    const Conversion r = convertMemo(RapidBuilder().text(cut).build());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(body(r), "\"a\"\n");
  }
}

struct LinkedSink final : LinkSink {
  LinkReply takeBlock(const uint8_t* data, size_t length) override {
    bytes.append(reinterpret_cast<const char*>(data), length);
    return {};
  }
  std::string bytes;
};

// A linked caller has taken the output blocks it was handed: a word longer
// than a block cannot be taken back to move it, and must not come out as
// bytes that were never there.
TEST(RapidFile, AWrappedWordTheLinkedCallerHoldsStaysWhole) {
  // "x " and 29998 letters fill the width of 30000 exactly, so the final b forces the wrap when
  // the whole word has already been written.
  const std::string word(29998, 'a');
  conv::test::TempDir dir;
  const std::string in = dir.file("t.rpf");
  conv::test::writeAll(in, RapidBuilder().width(30000).text("x " + word + "b").build());
  std::vector<std::string> args{"vxr_vrap", in, "/B", "/V0", "/L"};
  std::vector<char*> argv;
  // By reference, so that argv points into the strings of `args`, which must not change until the
  // run is over.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  LinkedSink sink;
  StringConsole console;
  ASSERT_EQ(runConverter(static_cast<int>(args.size()), argv.data(), profile::CC53, &convertRapidFile,
                         RunEnvironment{.console = &console, .link = &sink}),
            0);
  const IdfDump d = dumpIntermediate(conv::test::bytesOf(sink.bytes));
  EXPECT_TRUE(d.ok());
  // The exact count shows that no letter was lost or written twice when the word could not be
  // moved.
  EXPECT_EQ(std::count(sink.bytes.begin(), sink.bytes.end(), 'a'), 29998);
  EXPECT_EQ(sink.bytes.find('\xFF'), std::string::npos);
  const size_t x = sink.bytes.find('x'), b = sink.bytes.rfind('b');
  ASSERT_NE(x, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(x, b);
}

// The stream of the kit's memo, reviewed by hand.
TEST(RapidFile, GoldenStream) {
  // A copy, since the returned vector is gone after this statement. The name check guards against
  // a reordered list, as the golden file belongs to this memo alone.
  const test::Sample s = test::rapidFileSamples().front();
  ASSERT_EQ(s.name, "MEMO.RPF");
  const Conversion r = convertMemo(s.document);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.dump, conv::test::readAll(VXR_SOURCE_DIR "/convert/other/tests/golden/MEMO.RPF.dump"));
}

TEST(RapidFile, EveryPrefixEndsWithItsOwnCode) {
  test_support::PrefixHarness h;
  h.program = VXR_BIN_DIR "/vxr_vrap.vxp";
  h.options = {"/B", "/V0"};
  RapidBuilder b(32);
  b.width(12).head("H").foot("F").dataFile("D", {"NAME"}).format(alignment(3));
  b.text("Centred words here\r" + test::paragraphRecord(alignment(0)) + "Wrap \x18" "this\x18 text " +
         test::fieldReference(0) + " \x82\x82\x0E\x04z.");
  const std::string doc = b.build();
  const auto runs = test_support::runOnPrefixes(h, doc, ".RPF");
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9}), "");
  // The settings record follows the four signature bytes. A shorter prefix must give 2; from there
  // on a cut falls into the text and must give 0, even inside a record or a control sequence.
  const size_t settingsEnd = 4 + b.settings().size();
  for (const auto& r : runs) EXPECT_EQ(r.status, r.length < settingsEnd ? 2 : 0) << r.length;
}

}  // namespace
}  // namespace vxr::conv::other
