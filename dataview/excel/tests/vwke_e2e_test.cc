// vxr_vwke.vxp end to end: the viewer hands an Excel sheet over with result
// 3, the grid shows its cells in their formats, PgDn seeks through the row
// index, and W hands it back in word-wrap mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/view_run.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;

TEST(e2e, VwkeShowsABiff3SheetAndHandsItBack) {
  fs::path file = fs::path(VXR_CORPUS_DIR) / "excel" / "poi_testEXCEL_3.xls";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  test_support::ViewRunOptions o;
  o.keys = "key F; snap grid; key PgDn; snap page; key W; snap back; key Esc";
  auto r = test_support::run_view(file.string(), o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.report.find("\"program\": \"vxr_vwke.vxp\""), std::string::npos);
  EXPECT_EQ(r.row("grid", 2).rfind("A1: Table C-13--Lemons", 0), 0u) << r.row("grid", 2);
  EXPECT_EQ(r.row("grid", 10), "6   1977/78                                      376                    395     ");
  EXPECT_EQ(r.row("page", 2).rfind("A18: 1987/88", 0), 0u) << r.row("page", 2);
  EXPECT_EQ(r.row("page", 5).substr(0, 12), "18  1987/88 ");
  EXPECT_EQ(r.table3.substr(2, 2), "01");  // word wrap
}

TEST(e2e, VwkeRefusesABiff5File) {
  fs::path file = fs::path(VXR_CORPUS_DIR) / "excel" / "poi_testEXCEL_5.xls";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  test_support::ViewRunOptions o;
  o.keys = "key F; snap refused; key Enter; key Esc";
  auto r = test_support::run_view(file.string(), o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("refused", "Error: Invalid worksheet file POI_TE~")) << r.row("refused", 24);
}

}  // namespace
}  // namespace vxr::dataview::test
