// The Framework documents of the test kit through both passes: the text the
// formatted view shows holds every word of each, in order; and one through
// `vxr view`, F for the formatted view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/other/framework_reader.h"
#include "convert/other/tests/framework_builder.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace vxr::conv::other {
namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;
const ConverterUnderTest FRAMEWORK = {"vxr_vfrm.vxp", profile::CC53, &convertFramework, {"/B", "/V0"}};

TEST(FrameworkWords, Samples) {
  for (const test::Sample& s : test::frameworkSamples()) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    const ViewerText t = viewer_text(FRAMEWORK, dir.write(s.name, s.document));
    ASSERT_EQ(t.converter, 0);
    ASSERT_EQ(t.output_pass, 0);
    const InOrder in = compare_in_order(t.text, s.words);
    EXPECT_EQ(in.first_difference, "") << t.text;
    EXPECT_EQ(fold_spaces(t.text), fold_spaces(s.words)) << t.text;
  }
}

TEST(e2e, FrameworkThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  const test::Sample s = test::frameworkSamples().front();
  TempDir dir;
  const std::string document = dir.write(s.name, s.document);
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find("vxr_vfrm"), std::string::npos) << r.execs();
  ConverterUnderTest given = FRAMEWORK;
  given.options = {"/B", r.variant_given()};
  const ViewerText t = viewer_text(given, document);
  ASSERT_EQ(t.converter, 0);
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), formatted_rows(t.text));
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

}  // namespace
}  // namespace vxr::conv::other
