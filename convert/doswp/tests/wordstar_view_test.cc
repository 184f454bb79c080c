// DOS word-processor documents through the viewer: `vxr view FILE`, F for
// the formatted view, which must show what both passes make of the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/doswp/tests/volkswriter_builder.h"
#include "convert/doswp/tests/wordstar_builder.h"
#include "convert/doswp/vwriter_reader.h"
#include "convert/doswp/wordstar_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;

TEST(e2e, WordStarThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  struct Road {
    const char* fixture;
    const char* variant;  // what detection must give
  } roads[] = {{"letter40", "/V2"}, {"notes55", "/V4"}, {"styles60", "/V5"}, {"softtabs50", "/V3"}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.fixture);
    std::string bytes;
    for (const auto& f : vxr::conv::doswp::test::wordStarFixtures())
      if (std::string(f.name) == road.fixture) bytes = f.make();
    const std::string document = dir.write(std::string(road.fixture) + ".ws", bytes);
    ViewRunOptions o;
    o.keys = "key F; snap formatted; key Q";
    const ViewRun r = run_view(document, o);
    ASSERT_EQ(r.status, 0) << r.err << r.execs();
    EXPECT_NE(r.execs().find("vxr_v_ws"), std::string::npos) << r.execs();
    EXPECT_EQ(r.variant_given(), road.variant) << r.execs();
    const ViewerText t = viewer_text(
        {"vxr_v_ws.vxp", vxr::conv::profile::CC59, &vxr::conv::doswp::convertWordStar, {"/B", road.variant}}, document);
    ASSERT_EQ(t.converter, 0);
    const std::vector<std::string> expected = formatted_rows(t.text);
    EXPECT_NE(expected, formatted_rows(""));
    EXPECT_EQ(text_rows(r.snaps.at("formatted")), expected);
    EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
  }
}

TEST(e2e, VolkswriterThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  const auto& fixture = vxr::conv::doswp::test::volkswriterFixtures().front();  // its .. lines are known
  const std::string document = dir.write(fixture.name, fixture.make());
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find("vxr_vvk3"), std::string::npos) << r.execs();
  const ViewerText t = viewer_text(
      {"vxr_vvk3.vxp", vxr::conv::profile::CC42, &vxr::conv::doswp::convertTotalWord, {"/B", "/V0"}}, document);
  ASSERT_EQ(t.converter, 0);
  EXPECT_NE(formatted_rows(t.text), formatted_rows(""));
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), formatted_rows(t.text));
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

}  // namespace
