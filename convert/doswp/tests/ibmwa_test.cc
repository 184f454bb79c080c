// The IBM Writing Assistant reader: header codes, star commands, attribute
// pairs, and the layouts it guesses from leading blanks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/doswp/ibmwa_reader.h"
#include "convert/engine/idf_text.h"
#include "tests/support/peer_compare.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace vxr::conv::doswp {
namespace {

using test_support::TempDir;
using namespace std::string_literals;

struct Converted {
  int code = -1;
  std::string dump;
  bool targetLeft = false;
};

Converted convert(const std::string& document) {
  TempDir dir;
  const std::string in = dir.write("DOC.DOC", document), out = dir.file("OUT.TMP");
  std::string args[] = {"vxr_vibm", in, "/B", "/V0", "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  StringConsole console;
  Converted r;
  r.code = runConverter(5, argv, profile::CC39, &ibmConvert, RunEnvironment{.console = &console});
  const std::string bytes = test_support::read_file(out);
  r.targetLeft = std::filesystem::exists(out);
  r.dump = dumpIntermediate(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).text;
  return r;
}

void putWord(std::string& h, size_t at, int v) {
  h[at] = static_cast<char>(v & 255);
  h[at + 1] = static_cast<char>(v >> 8 & 255);
}

// A document of the kit: margins 10 and 70 (width 60), two stops, then 0Ch,
// the first line-type byte and the text.
std::string document(const std::string& text, const std::string& head = "") {
  std::string h(1024, '\0');
  putWord(h, 0, 66), putWord(h, 2, 6), putWord(h, 4, 6), putWord(h, 10, 10), putWord(h, 12, 70);
  putWord(h, 14, 2);
  h[16] = 0, h[18] = 16;  // the second stop is decimal
  putWord(h, 172, 15), putWord(h, 174, 40);
  h.replace(640, 11, "\x06IBM   \x00\x04" "1."s);
  if (!head.empty()) {
    h[328] = static_cast<char>(head.size());
    h.replace(329, head.size(), head);
  }
  return h + "\x0C\x0D"s + text;
}

std::string body(const std::string& dump) {
  const size_t at = dump.find("\n", dump.find("TAB_STOPS"));
  return at == std::string::npos ? dump : dump.substr(at + 1);
}

TEST(IbmWa, HeaderCodesAndRunningHead) {
  const Converted r = convert(document("text\x1D\x0E", "Page *1X\x01!"));
  ASSERT_EQ(r.code, 0) << r.dump;
  EXPECT_NE(r.dump.find("MARGINS 10 74 10 70"), std::string::npos) << r.dump;
  EXPECT_NE(r.dump.find("TAB_STOP_KINDS 2 00 10"), std::string::npos) << r.dump;
  // The control byte in the head line is skipped, the page number kept.
  EXPECT_NE(r.dump.find("\"Page \"\nPAGE_NUMBER\n\"!\"\nHNL\n"), std::string::npos) << r.dump;
  EXPECT_NE(r.dump.find("\"text\"\nHNL\nEND_OF_TEXT"), std::string::npos) << r.dump;
}

TEST(IbmWa, Layouts) {
  const std::string flush = std::string(40, ' ') + "right";
  const std::string centre = std::string(26, ' ') + "Title";  // middle 28, width / 2 30: off by 2
  const std::string centred = std::string(28, ' ') + "Title";  // middle 30
  struct Case {
    std::string text, want;
  } cases[] = {
      {flush + "\x0D\x0E", "FLUSH_RIGHT 10 70 40\n\"right\"\nHNL"},
      {centred + "\x0D\x0E", "CENTER 0 25 29\n\"Title\"\nEND_CENTER\nHNL"},
      {"short\x0D" "next\x0E", "\"short\"\nHNL\n\"next\""},
  };
  for (const Case& c : cases) {
    const Converted r = convert(document(c.text));
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(body(r.dump).find(c.want), std::string::npos) << body(r.dump);
  }
  EXPECT_EQ(convert(document(centre + "\x0D\x0E")).dump.find("CENTER"), std::string::npos);
}

TEST(IbmWa, StarCommandsAndAttributePairs) {
  const Converted r = convert(document("a*NEW*b*XYZ*c**d\x81\xE3 \x81\xE3 e\x1D\x0E"));
  ASSERT_EQ(r.code, 0);
  const std::string b = body(r.dump);
  EXPECT_NE(b.find("HNP"), std::string::npos) << b;
  EXPECT_NE(b.find("EMBEDDED_COMMAND XYZ"), std::string::npos) << b;
  EXPECT_NE(b.find("\"c**d\""), std::string::npos) << b;
  // 81h is A plus 40h: twice with underline and bold, the blank between kept.
  EXPECT_NE(b.find("UNDERLINE_ON\nBOLD_ON\n\"A A\"\nUNDERLINE_OFF\nBOLD_OFF\n\" e\""), std::string::npos) << b;
}

TEST(IbmWa, BadInputEndsWithItsOwnCode) {
  // A header cut short is a read error; text that does not open with 0Ch
  // and a line-type byte is not this format.
  EXPECT_EQ(convert(std::string(100, 'x')).code, 2);
  EXPECT_EQ(convert(std::string(1024, '\0') + "xx").code, 9);
  EXPECT_EQ(convert(std::string(1024, '\0') + "\x0C\x0E").code, 9);
  const Converted r = convert(std::string(1023, '\0'));
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(r.targetLeft);
}

TEST(IbmWa, EveryPrefixEndsCleanly) {
  const test_support::PrefixHarness h{std::string(VXR_BIN_DIR) + "/vxr_vibm.vxp", {"/B", "/V0"}, 10, 7};
  const auto runs = test_support::runOnPrefixes(h, document("a*NEW*b \x81\xE3 c\x0D  x\x1D\x0E"), ".DOC");
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9}), "");
}

TEST(e2e, IbmWaThroughTheViewer) {
  const std::string bin = VXR_BIN_DIR;
  if (!std::filesystem::exists(bin + "/vxr") || !std::filesystem::exists(bin + "/vxr_view.vxp"))
    GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  const std::string doc = dir.write("LETTER.DOC", document(std::string(28, ' ') + "Title\x0D" "Dear reader,\x1D\x0E"));
  test_support::ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const test_support::ViewRun r = test_support::run_view(doc, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find("vxr_vibm"), std::string::npos) << r.execs();
  const test_support::ViewerText t = test_support::viewer_text(
      {"vxr_vibm.vxp", profile::CC39, &ibmConvert, {"/B", "/V0"}}, doc);
  ASSERT_EQ(t.converter, 0);
  const auto expected = test_support::formatted_rows(t.text);
  EXPECT_NE(expected, test_support::formatted_rows(""));
  EXPECT_EQ(test_support::text_rows(r.snaps.at("formatted")), expected);
  EXPECT_NE(t.text.find("Dear reader,"), std::string::npos) << t.text;
  EXPECT_TRUE(r.work_files.empty());
}

}  // namespace
}  // namespace vxr::conv::doswp
