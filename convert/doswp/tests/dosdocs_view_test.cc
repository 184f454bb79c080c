// Office Writer, MultiMate and Samna Word documents through the viewer:
// `vxr view FILE`, F for the formatted view; detection must give the
// reader and variant, and the view must show what both passes make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/doswp/multimate_reader.h"
#include "convert/doswp/officewriter_reader.h"
#include "convert/doswp/samna_reader.h"
#include "convert/doswp/tests/dosdocs_builder.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;

struct Road {
  const vxr::conv::doswp::test::DosFixture* fixture;
  const char* program;
  const char* variant;  // what detection must give
  ConverterUnderTest converter;
};

void throughTheViewer(const Road& road) {
  SCOPED_TRACE(road.fixture->name);
  TempDir dir;
  const std::string document = dir.write(road.fixture->name, road.fixture->make());
  for (const auto& [name, make] : road.fixture->companions) dir.write(name, make());
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find(road.program), std::string::npos) << r.execs();
  EXPECT_EQ(r.variant_given(), road.variant) << r.execs();
  const ViewerText t = viewer_text(road.converter, document);
  ASSERT_EQ(t.converter, 0);
  const std::vector<std::string> expected = formatted_rows(t.text);
  EXPECT_NE(expected, formatted_rows(""));
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), expected);
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

TEST(e2e, OfficeWriterThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  const auto& f = vxr::conv::doswp::test::officeWriterFixtures();
  const char* variants[] = {"/V1", "/V0", "/V2"};  // 5.0, 4.0, 6.0
  for (size_t i = 0; i < f.size(); ++i)
    throughTheViewer({&f[i], "vxr_voff", variants[i],
                      {"vxr_voff.vxp", vxr::conv::profile::CC57, &vxr::conv::doswp::convertOfficeWriter,
                       {"/B", variants[i]}}});
}

TEST(e2e, MultiMateThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  const auto& f = vxr::conv::doswp::test::multiMateFixtures();
  const char* variants[] = {"/V1", "/V3"};  // 3.3x (its footnote file beside it), Advantage II
  for (size_t i = 0; i < f.size(); ++i)
    throughTheViewer({&f[i], "vxr_v_mm", variants[i],
                      {"vxr_v_mm.vxp", vxr::conv::profile::CC40, &vxr::conv::doswp::mmConvert, {"/B", variants[i]}}});
}

TEST(e2e, SamnaThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  for (const auto& f : vxr::conv::doswp::test::samnaFixtures())
    throughTheViewer({&f, "vxr_vsam", "/V0",
                      {"vxr_vsam.vxp", vxr::conv::profile::CC54, &vxr::conv::doswp::convertSamnaWord, {"/B", "/V0"}}});
}

}  // namespace
