// vxr_vwke.vxp end to end: the viewer hands an Excel sheet over with result
// 3, the grid shows its cells in their formats, PgDn seeks through the row
// index, and W hands it back in word-wrap mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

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

// A right-aligned or centred label wider than its column reaches to the left
// over the columns before it; a left-aligned one spills to the right.
TEST(e2e, VwkeDrawsWideAlignedLabelsToTheLeft) {
  test_support::TempDir d;
  std::string bytes;
  auto record = [&](uint16_t type, const std::string& body) {
    for (uint16_t v : {type, uint16_t(body.size())}) bytes += char(v & 0xFF), bytes += char(v >> 8);
    bytes += body;
  };
  auto label = [&](int row, int column, int alignment, const std::string& text) {
    std::string b{char(row), 0, char(column), 0, 0, 0, char(alignment), char(text.size())};
    record(0x0004, b + text);
  };
  record(0x0009, std::string{0, 0, 0x10, 0});
  label(0, 1, 3, "right aligned label!");   // 20 wide, in B
  label(0, 3, 2, "centred label here!!");   // in D
  label(1, 1, 1, "left");
  record(0x000A, "");
  const std::string path = d.file("wide.xls");
  std::ofstream(path, std::ios::binary) << bytes;
  test_support::ViewRunOptions o;
  o.keys = "key F; snap grid; key Esc";
  auto r = test_support::run_view(path, o);
  ASSERT_EQ(r.status, 0) << r.err;
  // Columns of 17 from screen column 5: B ends at 38, D is 56-72.
  EXPECT_EQ(r.row("grid", 5).substr(0, 75), "1" + std::string(17, ' ') + "right aligned label!" + std::string(15, ' ') +
                                                "centred label here!!" + std::string(2, ' '))
      << r.row("grid", 5);
  EXPECT_EQ(r.row("grid", 6).substr(0, 25), "2" + std::string(20, ' ') + "left");
}

}  // namespace
}  // namespace vxr::dataview::test
