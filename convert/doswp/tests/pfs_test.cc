// The PFS reader: the kinds its markers tell apart, both headers, star
// commands and attribute bytes, the layouts it guesses from leading blanks,
// Type 3 records and First Choice flag-byte lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "convert/doswp/ibmwa_reader.h"
#include "convert/doswp/pfs_reader.h"
#include "convert/doswp/tests/converter_run.h"
#include "convert/doswp/tests/pfs_builder.h"
#include "tests/support/formatted_view.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "viewer/document_format.h"

namespace vxr::conv::doswp {
namespace {

using test::Converted;
using test::PfsBuilder;
using test::PfsForm;
using test_support::TempDir;
using namespace std::string_literals;

// Runs the PFS converter over documents put together in memory and compares the dump it writes,
// its exit code and whether a target is left behind. A document goes from PfsBuilder through
// convert(), which fixes the name DOC.PFS and the variant /V0, into runDosConverter; body() then
// cuts off the header's codes and has() looks for an expected run of codes. The later tests take
// pfsFixtures() instead and send them through the viewer's detector, as prefixes, through both
// passes and to file(1). Some of these pick a fixture by its index, so the order of that list
// matters.
Converted convert(const std::string& document) {
  return test::runDosConverter({"vxr_vpfs", profile::CC39, &convertPfs, "DOC.PFS"}, document, "/V0");
}

// What follows the header's codes.
std::string body(const std::string& dump) {
  // The order of the searches matters. BOTTOM_MARGIN stands before the tab codes in the header, so
  // it is tried last: a cut behind it would leave TAB_STOP_KINDS and TAB_STOPS in the body.
  size_t at = dump.find("DOCUMENT_DESCRIPTION");
  if (at == std::string::npos) at = dump.find("TAB_STOPS");
  if (at == std::string::npos) at = dump.find("BOTTOM_MARGIN");
  // When none of the three codes is there, the position is npos, this search fails too, and the
  // whole dump comes back.
  at = dump.find('\n', at);
  return at == std::string::npos ? dump : dump.substr(at + 1);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Pfs, KindsByTheirMarkers) {
  // Zero bytes with one marker written over them. The replaced stretch is as long as the tag, so
  // the size stays as asked.
  auto at = [](size_t offset, const std::string& tag, size_t size = 1024) {
    std::string b(size, '\0');
    b.replace(offset, tag.size(), tag);
    return b;
  };
  // The same marker as the first case; only byte 502 differs, which is what parts FIRST0 from
  // FIRST1.
  std::string fc1 = at(8, "\x0CGERBILDOC ");
  fc1[502] = 3;
  // The digit in the marker is not the number in the kind: GERBILDOC2 is still FIRST0, and
  // GERBILDOC3 is FIRST2. The tags with a 00h inside carry the s suffix, since a plain literal
  // would end at that byte. They are split after \x04 because the digit behind it would otherwise
  // be read as part of the escape.
  struct Case {
    const char* what;
    std::string bytes;
    int kind;
  } cases[] = {
      {"GERBILDOC, byte 502 at most 2", at(8, "\x0CGERBILDOC "), PFS_FIRST0},
      {"GERBILDOC, byte 502 above 2", fc1, PFS_FIRST1},
      {"GERBILDOC2", at(8, "\x0CGERBILDOC2"), PFS_FIRST0},
      {"GERBILDOC3", at(8, "\x0CGERBILDOC3"), PFS_FIRST2},
      {"GERBILDOC4", at(8, "\x0CGERBILDOC4"), PFS_FIRST3},
      {"WRD PC 1.", at(640, "\x06WRD PC\x00\x04" "1."s), PFS_PRO_WRITE},
      {"WRD PC 2.", at(640, "\x06WRD PC\x00\x04" "2."s), PFS_PRO_WRITE},
      {"TYPE 2", at(640, "\x06TYPE 2\x00\x04" "2."s), PFS_PRO_WRITE},
      {"TYPE 3", at(640, "\x06TYPE 3\x00\x04" "2."s), PFS_TYPE3},
      {"TYPE 4", at(640, "\x06TYPE 4\x00\x04" "2."s), PFS_TYPE4},
      // All 11 bytes count, the last one too.
      {"GERBILDOC5", at(8, "\x0CGERBILDOC5"), -1},
      {"TYPE 3 version 3.", at(640, "\x06TYPE 3\x00\x04" "3."s), -1},
      {"IBM", at(640, "\x06IBM   \x00\x04" "1."s), -1},
      {"1023 bytes", at(8, "\x0CGERBILDOC3", 1023), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pfsKindOf(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.kind) << c.what;
  // A file below 1024 bytes is no document, whatever it holds.
  const Converted r = convert(PfsBuilder(PfsForm::PRO_WRITE).build().substr(0, 1023));
  // The first 1023 bytes of a document that is otherwise well formed: one byte short is enough for
  // code 9, and no target may remain.
  EXPECT_EQ(r.code, 9);
  EXPECT_FALSE(r.targetLeft);
}

TEST(Pfs, ProfessionalWriteHeader) {
  // The foot's literal is split after \x01 because the f of "foot" is a hex digit and would join
  // the escape.
  const Converted r = convert(PfsBuilder(PfsForm::PRO_WRITE)
                                  .tabs({{20}, {30, true}, {40, true}})
                                  .head(1, "Page *1x of the report")
                                  .foot(1, "\x01" "foot")
                                  .field(822, "\x02")
                                  .field(658, "\x04" "Test")
                                  .line("text", 0x1D)
                                  .build());
  ASSERT_EQ(r.code, 0) << r.dump;
  // In TAB_STOPS the first 32 bytes are a bit map, the highest bit first: column 20 is byte 2, bit
  // 4 (08), column 30 is byte 3, bit 6 (02), and column 40 is byte 5, bit 0 (80). The stops' kinds
  // follow, two to a byte. The head is 22 characters as written, "*1x" included, and 70 - 22 gives
  // the 48 of FLUSH_RIGHT; the x does not reach the output.
  const std::string d = r.dump;
  EXPECT_TRUE(has(d, "DOCUMENT_HEADER 8\nJUSTIFY_LEFT\nMARGINS 0 0 10 70\nPAGE_SIZE 0 0 66 54\nTOP_MARGIN 0 6\nBOTTOM_MARGIN 6\n"
                     "TAB_STOP_KINDS 3 00 10 10\n"))
      << d;
  // Columns 20, 30 and 40; the second pair's first stop is decimal ('0'),
  // the first pair's second one too (3).
  EXPECT_TRUE(has(d, "TAB_STOPS 00 00 08 02 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                     "00 00 00 00 00 00 00 00 00 00 00 00 03 30 00"))
      << d;
  // The head line flush right, with the page number; the foot's control byte as a code.
  EXPECT_TRUE(has(d, "FLUSH_RIGHT 10 70 48\n\"Page \"\nPAGE_NUMBER\n\" of the report\"\nHNL\nEND_FLUSH_RIGHT\n"
                     "END_OF_HEADER_FOOTER 06 04"))
      << d;
  EXPECT_TRUE(has(d, "EXTENDED_CHAR 01\n\"foot\"")) << d;
  EXPECT_TRUE(has(d, "DOCUMENT_DESCRIPTION")) << d;
  EXPECT_TRUE(has(body(d), "\"text\"\nHNL\nEND_OF_TEXT")) << body(d);
}

TEST(Pfs, EmptyHeaderTakesTheDefaults) {
  // Zeros in the margin and page fields stand for "not set": the dump must show 10 and 70, 66 and
  // 54 rather than margins and a page of size zero.
  std::string doc = PfsBuilder(PfsForm::PRO_WRITE).margins(0, 0).page(0, 0, 0).line("x", 0x1D).build();
  const Converted r = convert(doc);
  ASSERT_EQ(r.code, 0) << r.dump;
  EXPECT_TRUE(has(r.dump, "MARGINS 0 0 10 70\nPAGE_SIZE 0 0 66 54\nTOP_MARGIN 0 6\nBOTTOM_MARGIN 6\nTAB_STOP_KINDS 1 0F"))
      << r.dump;
}

TEST(Pfs, BadHeadersAndFirstBytesEndWithNine) {
  // field() is applied after everything else, so these bytes replace what build() put there. The
  // fourth case overwrites byte 1024, the first one behind the header, where the 0Ch belongs.
  struct Case {
    const char* what;
    std::string doc;
  } cases[] = {
      {"Professional Write byte 646", PfsBuilder(PfsForm::PRO_WRITE).field(646, "X").build()},
      {"Type 3 byte 649", PfsBuilder(PfsForm::TYPE3).field(649, "1").build()},
      {"First Choice word 502", PfsBuilder(PfsForm::FIRST1).field(502, "\x04").build()},
      {"no 0Ch first", PfsBuilder(PfsForm::PRO_WRITE).firstType(0x0D).build().replace(1024, 1, "x")},
      {"no line type after 0Ch", PfsBuilder(PfsForm::PRO_WRITE).firstType('x').build()},
      {"a Type 3 line type in a Professional Write file", PfsBuilder(PfsForm::PRO_WRITE).firstType(0x02).build()},
  };
  for (const Case& c : cases) {
    const Converted r = convert(c.doc);
    EXPECT_EQ(r.code, 9) << c.what;
    // The code alone is not enough: a refused document must not leave a half-written target
    // either.
    EXPECT_FALSE(r.targetLeft) << c.what;
  }
}

TEST(Pfs, StarCommandsAndAttributeBytes) {
  // In the second line an 82h stands before the characters of *NEW*, so the command has to be
  // recognised with attribute bytes between its letters. The literals are split wherever an A, B,
  // C or E follows an escape, as these are hex digits.
  const Converted r = convert(PfsBuilder(PfsForm::PRO_WRITE)
                                  .line("a*NEW*b*XYZ*c**d*GRAPH pic.gr*", 0x0D)
                                  .line("\x83" "A\x83" "B \x83" "C e \x82*\x82N\x82" "E\x82W\x82* f", 0x1D)
                                  .build());
  ASSERT_EQ(r.code, 0) << r.dump;
  // A known command becomes its own code, an unknown one (XYZ) is kept as EMBEDDED_COMMAND, and
  // the empty pair in "c**d" stays text.
  const std::string b = body(r.dump);
  EXPECT_TRUE(has(b, "\"a\"\nHNP\n\"b\"\nEMBEDDED_COMMAND XYZ\n\"c**d\"\nPICTURE_FILE pic.gr\nSNL")) << b;
  // Underline and bold over "AB C", the blank inside the run kept.
  EXPECT_TRUE(has(b, "UNDERLINE_ON\nBOLD_ON\n\"AB C\"\nUNDERLINE_OFF\nBOLD_OFF\n\" e \"\nHNP\n\" f\"")) << b;
  // First Choice has no GRAPH row.
  const Converted fc = convert(PfsBuilder(PfsForm::FIRST0).line("*GRAPH pic.gr*", 0x1D).build());
  EXPECT_TRUE(has(fc.dump, "EMBEDDED_COMMAND \"GRAPH pic.gr\"")) << fc.dump;
}

TEST(Pfs, LayoutsFromLeadingBlanks) {
  // Margins 10 and 70: width 60, half 30; stops at 20 and 40, 40 decimal.
  const std::string para = "An indented paragraph begins here and it runs on to";  // 51 columns
  // Two blanks put the text at column 12, yet the expected codes go to the next stop, 20: as
  // INDENT when the following line is indented too, as TAB when it is not. The paragraph's first
  // line is 2 + 51 = 53 of 60 columns, long enough for its 0Dh to stay a soft end, while "short"
  // with the same byte gets HNL. For the decimal stop, 5 + 23 + 2 = 30 columns stand before the
  // point, which puts it at 10 + 30 = 40.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, uint8_t>> lines;
    std::string want;
  } cases[] = {
      {"centred: middle 31", {{std::string(27, ' ') + "Our year", 0x0D}}, "CENTER 0 25 28\n\"Our year\"\nEND_CENTER\nHNL"},
      {"flush right: indent and length reach the width", {{std::string(55, ' ') + "Yours", 0x0D}},
       "FLUSH_RIGHT 10 70 55\n\"Yours\"\nHNL"},
      {"a short line ends its paragraph", {{"short", 0x0D}, {"next", 0x0D}}, "\"short\"\nHNL\n\"next\""},
      {"indented paragraph", {{"  " + para, 0x0D}, {"  and on", 0x1D}}, "INDENT 10 20\n\"" + para + "\"\nSNL\n\"and on\"\nHNL"},
      {"first-line indent", {{"  " + para, 0x0D}, {"and on", 0x1D}}, "TAB\n\"" + para + "\"\nSNL\n\"and on\""},
      {"decimal number at the decimal stop", {{"Total" + std::string(23, ' ') + "12.50", 0x0D}},
       "\"Total                       \"\nDECIMAL_TAB\n\"12.50\"\nHNL"},
  };
  // A new builder for each case, so that neither lines nor stops carry over; the stops are the
  // ones the expected codes name.
  for (const Case& c : cases) {
    PfsBuilder b(PfsForm::PRO_WRITE);
    b.tabs({{20}, {40, true}});
    for (const auto& [text, type] : c.lines) b.line(text, type);
    const Converted r = convert(b.build());
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(has(body(r.dump), c.want)) << c.what << "\n" << body(r.dump);
  }
  // Two columns off the middle is no centred line.
  PfsBuilder off(PfsForm::PRO_WRITE);
  // 28 blanks and half of the 8 characters give a middle of 32 against the half width of 30. The
  // case above with 27 blanks gives 31 and still counts as centred.
  EXPECT_FALSE(has(convert(off.line(std::string(28, ' ') + "Our year", 0x0D).build()).dump, "CENTER"));
}

TEST(Pfs, IndentBetweenStopsInsertsOne) {
  // Indent 15 puts the paragraph at column 25, between the stops at 20 and
  // 40: a stop goes there, written after the last hard new line, and the
  // tab-stops code of the header gives way to it.
  const std::string para = "An indented paragraph begins here, and runs";
  // The first indented line fills 15 + 43 = 58 of the 60 columns, so it does not count as a short
  // line that ends its paragraph.
  const Converted r = convert(PfsBuilder(PfsForm::PRO_WRITE)
                                  .tabs({{20}, {40}})
                                  .line("first", 0x1D)
                                  .line(std::string(15, ' ') + para, 0x0D)
                                  .line(std::string(15, ' ') + "on", 0x1D)
                                  .build());
  ASSERT_EQ(r.code, 0) << r.dump;
  const std::string b = body(r.dump);
  // The 40 in the fourth byte is the new stop: 3 * 8 + 1 = 25, next to the old ones at 20 (08) and
  // 40 (80).
  EXPECT_TRUE(has(b, "\"first\"\nHNL\nTAB_STOPS 00 00 08 40 00 80 ")) << b;
  // One INDENT for each stop on the way, from 10 to 20 and from 20 to 25.
  EXPECT_TRUE(has(b, "INDENT 10 20\nINDENT 20 25\n\"" + para + "\"")) << b;
}

TEST(Pfs, DeeperIndentFarFromAHardLineEnd) {
  // An indented paragraph of soft lines, far longer than the look-back: the
  // deeper line's new stop is written where the output stands, and nothing
  // before it is lost.
  const std::string para = "An indented paragraph begins here and it runs on to";
  PfsBuilder b(PfsForm::PRO_WRITE);
  b.tabs({{20}, {40}}).line("first", 0x1D).line("  " + para, 0x0D);
  // 40 lines of 42 columns put about 1600 characters between the last hard line end and the line
  // that needs the new stop.
  for (int i = 0; i < 40; ++i) b.line("  " + std::string(40, 'x'), 0x0D);
  const Converted r = convert(b.line(std::string(15, ' ') + "deeper", 0x1D).build());
  ASSERT_EQ(r.code, 0) << r.dump;
  const std::string d = body(r.dump);
  // SNL before TAB_STOPS, where the test above has HNL: the code stands at the point reached, not
  // behind "first".
  EXPECT_TRUE(has(d, "SNL\nTAB_STOPS 00 00 08 40 00 80 ")) << d;
  EXPECT_TRUE(has(d, "INDENT 20 25\n\"deeper\"")) << d;
  // No other text in this document has a small x, so the count shows a lost or doubled stretch of
  // the filler: 40 lines of 40 make 1600.
  size_t xs = 0;
  for (char c : d) xs += c == 'x';
  EXPECT_EQ(xs, 40u * 40u);
}

TEST(Pfs, TypeThreeRecordsAndSpacing) {
  // The first byte of a record is its length and counts itself: 05h heads five bytes, 09h heads
  // nine. In the second record 08h and 48h are the margins 8 and 72, and 14h and 28h the stops 20
  // and 40. The 07h before a record is the line-type byte that announces it; for the first record
  // firstType() supplies it.
  const Converted r = convert(PfsBuilder(PfsForm::TYPE4)
                                  .firstType(0x07)
                                  .text("\x05\x00\x00\x03\x00"s)
                                  .line("Notes in a new font", 0x12)
                                  .text("\x07\x09\x01\x08\x48\x01\x01\x14\x28\x00"s)
                                  .line("then stops", 0x10)
                                  .text("\x07\x02")  // too short to hold a type: dropped
                                  .line("end", 0x10)
                                  .build());
  ASSERT_EQ(r.code, 0) << r.dump;
  const std::string d = r.dump;
  EXPECT_TRUE(has(d, "FONT_CHANGE 10 0 10 3")) << d;
  // The change codes carry the old values before the new ones, so margins 10 and 70 become 8 and
  // 72, and the spacing that goes from 2 to 4 here goes back from 4 to 2 below.
  EXPECT_TRUE(has(d, "\"Notes in a new font\"\nHNL\nLINE_SPACING 2 4\nMARGINS 10 70 8 72\nTAB_STOPS 00 00 08 00 00 80"))
      << d;
  EXPECT_TRUE(has(d, " 00 00 00 00 03 00 ")) << d;  // the second stop is decimal
  EXPECT_TRUE(has(d, "\"then stops\"\nHNL\nLINE_SPACING 4 2\n\"end\"")) << d;
}

TEST(Pfs, FirstChoiceFlagByteLines) {
  // The 8Ch line is a ruler and not text: counted from 0, its brackets stand at 2 and 29 and its
  // T's at 7 and 17. That gives the margins 2 and 29 and, in the bit map, 01 in byte 0 and 40 in
  // byte 2. The last line has two flag bytes before its text.
  const Converted r = convert(PfsBuilder(PfsForm::FIRST2)
                                  .flagLine("\x81", "Shopping list")
                                  .flagLine("\x8C", "  [    T         T           ]")
                                  .flagLine("\x80", "bread and milk")
                                  .flagLine("\x81", "and cheese")
                                  .flagLine("\x88", "skipped")
                                  .flagLine("\xE0\x83", "     Thanks")
                                  .build());
  ASSERT_EQ(r.code, 0) << r.dump;
  const std::string d = r.dump;
  EXPECT_TRUE(has(d, "\"Shopping list\"\nHNL\nMARGINS 10 70 2 29\nTAB_STOPS 01 00 40 00 00")) << d;
  // The line under 80h ends soft and the one under 81h hard, and the 88h line between them leaves
  // no trace.
  EXPECT_TRUE(has(d, "\"bread and milk\"\nSNL\n\"and cheese\"\nHNL\nHNP\nCENTER 0 12 6\n\"Thanks\"\nHNL\nEND_CENTER\n"
                     "END_OF_TEXT"))
      << d;
  EXPECT_FALSE(has(d, "skipped")) << d;
}

// Streams of two fixtures, checked by hand once: the reader's whole output.
TEST(Pfs, GoldenStreams) {
  for (const char* name : {"LETTER.PW", "LIST.FC"}) {
    const auto& all = test::pfsFixtures();
    // The names are C strings, so the comparison goes through std::string to compare characters
    // and not pointers.
    const auto f = std::find_if(all.begin(), all.end(), [&](const auto& x) { return std::string(x.name) == name; });
    ASSERT_NE(f, all.end());
    const Converted r = convert(f->make());
    EXPECT_EQ(r.code, 0) << name;
    // The whole dump has to match, so a wanted change in the reader's output needs a new golden
    // file too.
    EXPECT_EQ(r.dump, test_support::read_file(std::string(VXR_SOURCE_DIR "/convert/doswp/tests/golden/") + name + ".dump"))
        << name;
  }
}

// The viewer's detector gives each fixture the format code 8 and its kind.
TEST(Pfs, FixturesPassTheViewersDetector) {
  for (const auto& f : test::pfsFixtures()) {
    // The IBM marker has no PFS kind: pfsKindOf gives -1 for it.
    if (std::string(f.name).ends_with(".IBM")) continue;
    const std::string doc = f.make();
    int version = -1;
    // The detector gets at most its own buffer's worth of the document, while pfsKindOf below sees
    // all of it; both must come to the same kind.
    const int n = static_cast<int>(std::min<size_t>(doc.size(), viewer::DETECT_BUFFER_MAX));
    EXPECT_EQ(viewer::detect_document_format(reinterpret_cast<const uint8_t*>(doc.data()), n, &version), 8) << f.name;
    EXPECT_EQ(version, pfsKindOf(reinterpret_cast<const uint8_t*>(doc.data()), doc.size())) << f.name;
  }
}

// The fixtures' converter: the IBM one for the Writing Assistant's.
test_support::ConverterUnderTest converterOf(const test::PfsFixture& f) {
  // The choice hangs on the fixture's name alone, so a Writing Assistant fixture has to end in
  // .IBM.
  if (std::string(f.name).ends_with(".IBM")) return {"vxr_vibm.vxp", profile::CC39, &ibmConvert, {"/B", "/V0"}};
  return {"vxr_vpfs.vxp", profile::CC39, &convertPfs, {"/B", "/V0"}};
}

TEST(Pfs, EveryPrefixEndsCleanly) {
  for (const auto& f : test::pfsFixtures()) {
    const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/" + converterOf(f).program, {"/B", "/V0"}, 10, 23};
    const auto runs = test_support::runOnPrefixes(h, f.make(), ".PFS");
    // A prefix may succeed or end with 2 or 9; any other code counts as a fault, and the empty
    // string means there was none.
    EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9}), "") << f.name;
  }
}

// Both passes on each fixture: the words the reader sees are the text's,
// in order, once the head and foot lines are left out.
TEST(Pfs, FixturesThroughBothPasses) {
  for (const auto& f : test::pfsFixtures()) {
    TempDir dir;
    const test_support::ViewerText t = test_support::viewer_text(converterOf(f), dir.write(f.name, f.make()));
    ASSERT_EQ(t.converter, 0) << f.name;
    ASSERT_EQ(t.output_pass, 0) << f.name;
    std::string text;
    std::istringstream rows(t.text);
    for (std::string row; std::getline(rows, row);) {
      const std::string trimmed = test_support::fold_spaces(row);
      // A row is dropped only when all of it, blanks folded, equals a head or foot line. A text
      // row that reads the same would be dropped too, so the fixtures' words must not contain one.
      // The line end keeps the last word of a row apart from the next row's first.
      if (std::find(f.heads.begin(), f.heads.end(), trimmed) == f.heads.end()) text += row + "\n";
    }
    EXPECT_EQ(test_support::fold_spaces(text), f.words) << f.name << ":\n" << t.text;
  }
}

TEST(peer, FileNamesTheFirstChoiceFixture) {
  VXR_REQUIRE_TOOL("file", "file");
  TempDir dir;
  // Index 3 must stay a First Choice document, or the check below fails for the wrong reason.
  const std::string doc = dir.write("MEMO.FC", test::pfsFixtures().at(3).make());
  std::string out;
  ASSERT_EQ(test_support::shell_status("file -b " + test_support::shell_quote(doc), &out), 0);
  // An older or smaller magic database is no fault of the fixture, so the test is skipped; the
  // full phrase is asked for only once the format is known.
  if (!has(out, "First Choice")) GTEST_SKIP() << "this file(1) does not know First Choice documents: " << out;
  EXPECT_TRUE(has(out, "First Choice document")) << out;
}

TEST(e2e, PfsThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  // The fixture and its converter are both taken from index 0, so the two cannot drift apart.
  EXPECT_EQ(test_support::formatted_view_faults({.document = dir.write("LETTER.PW", test::pfsFixtures().at(0).make()),
                                                 .converter = converterOf(test::pfsFixtures().at(0))}),
            "");
}

}  // namespace
}  // namespace vxr::conv::doswp
