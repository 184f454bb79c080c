// A WordStar 2000 letter through the viewer: `vxr view FILE`, F for the
// formatted view, with its printer description beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/doswp/tests/ws2000_builder.h"
#include "convert/doswp/ws2000_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;

TEST(e2e, WordStar2000ThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  dir.write("TESTPRN", vxr::conv::doswp::test::ws2SamplePrinterFile());
  const std::string document = dir.write("LETTER.WS2", vxr::conv::doswp::test::ws2SampleLetter());
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find("vxr_vws2"), std::string::npos) << r.execs();
  const ViewerText t = viewer_text(
      {"vxr_vws2.vxp", vxr::conv::profile::CC40, &vxr::conv::doswp::convertWordStar2000, {"/B", r.variant_given()}},
      document);
  ASSERT_EQ(t.converter, 0);
  EXPECT_NE(t.text.find("Annual letter"), std::string::npos) << t.text;
  EXPECT_NE(t.text.find("the year went well."), std::string::npos) << t.text;
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), formatted_rows(t.text));
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

}  // namespace
