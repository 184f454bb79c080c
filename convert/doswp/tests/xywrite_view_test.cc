// A XyWrite letter through the viewer: `vxr view FILE`, F for the
// formatted view, which the viewer's detection sends to vxr_v_xy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/doswp/tests/xywrite_builder.h"
#include "convert/doswp/xywrite_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;

TEST(e2e, XyWriteThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  const auto sample = vxr::conv::doswp::test::xySamples().front();
  const std::string document = dir.write(sample.name, sample.document);
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find("vxr_v_xy"), std::string::npos) << r.execs();
  const ViewerText t = viewer_text(
      {"vxr_v_xy.vxp", vxr::conv::profile::CC54, &vxr::conv::doswp::convertXyWrite, {"/B", r.variant_given()}}, document);
  ASSERT_EQ(t.converter, 0);
  EXPECT_NE(t.text.find("Dear reader, this is underlined text."), std::string::npos) << t.text;
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), formatted_rows(t.text));
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

}  // namespace
