// A Manuscript document through the viewer: `vxr view FILE`, F for the
// formatted view, which must show what both passes make of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/other/manuscript_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;
using namespace std::string_literals;

const std::string BIN = VXR_BIN_DIR;

TEST(e2e, ManuscriptThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  const std::string document = dir.write(
      "letter.man", "*R2\r\nMAAnn\0\r\nFNsig\0\r\nTYours, \x13\x05\x13)\x1D\r\nFN\0\r\n"
                    "TDear reader, this \x12\x01\x00" "letter\x12\x00\x00 is caf\x01\x82.\x1D\r\nBGsig\0\r\n*E\r\n"s);
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find("vxr_v_lm"), std::string::npos) << r.execs();
  const ViewerText t = viewer_text(
      {"vxr_v_lm.vxp", vxr::conv::profile::CC39, &vxr::conv::other::lmConvert, {"/B", r.variant_given()}}, document);
  ASSERT_EQ(t.converter, 0);
  EXPECT_NE(t.text.find("Yours, Ann"), std::string::npos) << t.text;
  const std::vector<std::string> expected = formatted_rows(t.text);
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), expected);
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

}  // namespace
