// WordPerfect 4 and Macintosh documents through the viewer: `vxr view FILE`,
// F for the formatted view, which must show what both passes make of the
// document.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/wordperfect/tests/wp4_builder.h"
#include "convert/wordperfect/tests/wpmac_builder.h"
#include "convert/wordperfect/wp4_reader.h"
#include "convert/wordperfect/wpmac1_reader.h"
#include "convert/wordperfect/wpmac2_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;
using vxr::wp::test::MacBytes;

const std::string BIN = VXR_BIN_DIR;

// Enough functions for the viewer's detection to know the format.
MacBytes wp4Document() {
  using namespace vxr::wp::test;
  MacBytes d;
  for (int i = 0; i < 12; ++i) d = d + wp4Function(0xC0, {10, 74, 10, 74});
  d = d + wp4Text("A WordPerfect 4 document") + wp4Byte(0x0A) + wp4Byte(0x9D) + wp4Text("bold") + wp4Byte(0x9C) +
      wp4Text(" and plain text") + wp4Byte(0x0A);
  // Detection reads the functions of a document that is long enough.
  for (int i = 0; i < 3; ++i) d = d + wp4Text("The quick brown fox jumps over the lazy dog.") + wp4Byte(0x0A);
  return d;
}

MacBytes mac1Document() {
  using namespace vxr::wp::test;
  MacBytes d;
  for (int i = 0; i < 12; ++i) d = d + mac1Words(0xCE, {72, 72});
  return d + wp4Text("A Macintosh 1.0 document ") + mac1Function(0xE1, {0x8A}) + wp4Byte(0x0A) +
         wp4Text("second line") + wp4Byte(0x0A);
}

TEST(e2e, WordPerfectOldFormatsThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  struct Road {
    const char* name;
    MacBytes document;
    ConverterUnderTest converter;
  } roads[] = {
      {"doc4.wp", wp4Document(),
       {"vxr_vwp4.vxp", vxr::conv::withConverterVersion(vxr::conv::profile::CC57, "12"), &vxr::wp::convertWordPerfect4,
        {}}},
      {"mac1.wpd", mac1Document(),
       {"vxr_vwp1.vxp", vxr::conv::withConverterVersion(vxr::conv::profile::CC57, "12"),
        &vxr::wp::convertWordPerfectMac1, {}}},
      {"mac2.wpd", vxr::wp::test::mac2Fixtures()[1].document,
       {"vxr_vwp2.vxp", vxr::conv::withConverterVersion(vxr::conv::profile::CC53, "12"),
        &vxr::wp::convertWordPerfectMac2, {}}},
  };
  for (Road& road : roads) {
    SCOPED_TRACE(road.name);
    const std::string document = dir.write(road.name, std::string(road.document.begin(), road.document.end()));
    ViewRunOptions o;
    o.keys = "key F; snap formatted; key Q";
    const ViewRun r = run_view(document, o);
    ASSERT_EQ(r.status, 0) << r.err << r.execs();
    const std::string program = std::string(road.converter.program).substr(0, 8);
    EXPECT_NE(r.execs().find(program), std::string::npos) << r.execs();
    road.converter.options = {"/B", r.variant_given()};
    const ViewerText t = viewer_text(road.converter, document);
    ASSERT_EQ(t.converter, 0);
    const std::vector<std::string> expected = formatted_rows(t.text);
    EXPECT_NE(expected, formatted_rows(""));
    EXPECT_EQ(text_rows(r.snaps.at("formatted")), expected);
    EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
  }
}

}  // namespace
