// An Ami Pro document through the viewer: `vxr view FILE`, F for the
// formatted view, which must show what both passes make of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/other/amipro_reader.h"
#include "convert/other/tests/sam_builder.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;
using namespace vxr::conv::other::test;

const std::string BIN = VXR_BIN_DIR;

TEST(e2e, AmiProThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  SamDocument d;
  d.sections = SamStyle{}.section() + SamLayout{}.section();
  d.body = "Dear <+!>reader<-!>, this letter \r\nis short.\r\n\r\nYours, Ann\r\n";
  const std::string document = dir.write("letter.sam", d.build());
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find("vxr_vami"), std::string::npos) << r.execs();
  const ViewerText t = viewer_text(
      {"vxr_vami.vxp", vxr::conv::profile::CC42, &vxr::conv::other::convertAmiPro, {"/B", r.variant_given()}},
      document);
  ASSERT_EQ(t.converter, 0);
  EXPECT_NE(t.text.find("Dear reader, this letter is short."), std::string::npos) << t.text;
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), formatted_rows(t.text));
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

}  // namespace
