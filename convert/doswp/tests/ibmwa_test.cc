// The IBM Writing Assistant reader: header codes, star commands, attribute
// pairs, and the layouts it guesses from leading blanks.
#include <gtest/gtest.h>

#include <string>

#include "convert/doswp/ibmwa_reader.h"
#include "convert/doswp/tests/converter_run.h"
#include "convert/doswp/tests/pfs_builder.h"
#include "tests/support/formatted_view.h"
#include "tests/support/prefix_harness.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using test::Converted;
using namespace std::string_literals;

Converted convert(const std::string& document) {
  return test::runDosConverter({"vxr_vibm", profile::CC39, &ibmConvert, "DOC.DOC"}, document, "/V0");
}

// A document of the kit: margins 10 and 70 (width 60), a stop at 15 and a
// decimal one at 40, then 0Ch, the first line-type byte, the text and 0Eh.
std::string document(const std::string& text, const std::string& head = "") {
  return test::PfsBuilder(test::PfsForm::IBM).tabs({{15}, {40, true}}).head(1, head).text(text).build();
}

std::string body(const std::string& dump) {
  const size_t at = dump.find("\n", dump.find("TAB_STOPS"));
  return at == std::string::npos ? dump : dump.substr(at + 1);
}

TEST(IbmWa, HeaderCodesAndRunningHead) {
  const Converted r = convert(document("text\x1D", "Page *1X\x01!"));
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
      {flush + "\x0D", "FLUSH_RIGHT 10 70 40\n\"right\"\nHNL"},
      {centred + "\x0D", "CENTER 0 25 29\n\"Title\"\nEND_CENTER\nHNL"},
      {"short\x0D" "next", "\"short\"\nHNL\n\"next\""},
  };
  for (const Case& c : cases) {
    const Converted r = convert(document(c.text));
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(body(r.dump).find(c.want), std::string::npos) << body(r.dump);
  }
  EXPECT_EQ(convert(document(centre + "\x0D")).dump.find("CENTER"), std::string::npos);
}

TEST(IbmWa, StarCommandsAndAttributePairs) {
  const Converted r = convert(document("a*NEW*b*XYZ*c**d\x81\xE3 \x81\xE3 e\x1D"));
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
  const auto runs = test_support::runOnPrefixes(h, document("a*NEW*b \x81\xE3 c\x0D  x\x1D"), ".DOC");
  EXPECT_EQ(test_support::prefixFaults(runs, {0, 2, 9}), "");
}

TEST(e2e, IbmWaThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  test_support::TempDir dir;
  EXPECT_EQ(test_support::formatted_view_faults(
                {.document = dir.write("LETTER.DOC", document(std::string(28, ' ') + "Title\x0D" "Dear reader,\x1D")),
                 .converter = {"vxr_vibm.vxp", profile::CC39, &ibmConvert, {}},
                 .holds = {"Dear reader,"}}),
            "");
}

}  // namespace
}  // namespace vxr::conv::doswp
