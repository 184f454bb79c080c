// vxr_vwks.vxp end to end: the viewer hands a worksheet over with result 3,
// the grid shows it, the keys move through it, and a view-mode key or Esc
// hands it back, all under vxr headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dataview/lotus/tests/wks_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;
using test_support::run_view;
using test_support::ViewRunOptions;

// The programs of the run's hops, in order, and each one's result.
std::string hops(const std::string& report) {
  std::string out;
  size_t at = 0;
  while ((at = report.find("\"program\": \"", at)) != std::string::npos) {
    at += 12;
    out += report.substr(at, report.find('"', at) - at);
    size_t r = report.find("\"result\": ", at);
    if (r != std::string::npos) out += "=" + report.substr(r + 10, report.find_first_of(",\n}", r + 10) - r - 10);
    out += " ";
  }
  return out;
}

TEST(e2e, VwksTakesAWorksheetFromTheViewerAndHandsItBack) {
  fs::path file = fs::path(VXR_CORPUS_DIR) / "lotus" / "KSBASE.WK1";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  ViewRunOptions o;
  o.keys = "key F; snap grid; key Down; key Right; key Right; snap moved; key End; snap end; key Home; key J; "
           "snap back; key Esc";
  auto r = run_view(file.string(), o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hops(r.report), "vxr_view.vxp=3 vxr_vwks.vxp=3 vxr_view.vxp=0 ");
  // The first page: title, status of A1, the labels, values in their formats, the bar.
  EXPECT_EQ(r.row("grid", 1).rfind("File: C:\\", 0), 0u) << r.row("grid", 1);
  EXPECT_NE(r.row("grid", 1).find("LOTUS\\KSBASE.WK1"), std::string::npos) << r.row("grid", 1);
  EXPECT_EQ(r.row("grid", 2).substr(0, 17), "A1: [W5] 'OBSERV ");
  EXPECT_EQ(r.row("grid", 4).substr(0, 30), "      A       B         C     ");
  EXPECT_EQ(r.row("grid", 7).substr(0, 48), "3   4001    07-03-96 683.38 3133.59 c l     32.0");
  EXPECT_TRUE(r.shows("grid", "version 3.01 "));
  EXPECT_EQ(r.row("grid", 23).substr(67), "version 3.01 ");  // ends in column 80
  // Down, Right, Right: C2, an empty cell.
  EXPECT_EQ(r.row("moved", 2).substr(0, 5), "C2:  ");
  // End: the last row and column of the sheet.
  EXPECT_TRUE(r.shows("end", "O85: ")) << r.row("end", 2);
  // J hands the file back in the packed mode.
  EXPECT_EQ(r.table3.substr(2, 2), "04");
}

TEST(e2e, VwksSendsAFileThatIsNoWorksheetBack) {
  test_support::TempDir d;
  std::string path = d.file("bad.wk1");
  std::ofstream(path) << "not a worksheet at all, just some text";
  ViewRunOptions o;
  o.keys = "key F; snap refused; key Enter; snap after; key Esc";
  auto r = run_view(path, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("refused", "Error: Invalid worksheet file BAD.WK1"))
      << r.row("refused", 23) << "\n" << r.row("refused", 24) << "\n" << r.row("refused", 25);
  EXPECT_EQ(hops(r.report), "vxr_view.vxp=3 vxr_vwks.vxp=3 vxr_view.vxp=0 ");
}

TEST(e2e, VwksScrollsAndTabsOverAGeneratedSheet) {
  test_support::TempDir d;
  auto w = WksBuilder::wk1();
  std::vector<uint8_t> range;
  for (uint16_t v : {0, 0, 29, 99}) WksBuilder::add16(range, v);
  w.record(6, range);
  for (int row = 0; row < 100; ++row)
    for (int col = 0; col < 30; ++col) w.integer(col, row, int16_t(row * 100 + col), 0x00);
  w.label(0, 100, "'Total of all").end();
  std::string path = d.file("grid.wk1");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
  ViewRunOptions o;
  o.keys = "key F; key PgDn; snap pgdn; key Tab; snap tab; key Home; snap home; key F2; snap prompt; type \"c12\"; "
           "key Enter; snap goto; key F2; type \"12\"; key Enter; snap same; key F2; type \"AZ3\"; key Enter; "
           "snap beyond; key Esc";
  auto r = run_view(path, o);
  ASSERT_EQ(r.status, 0) << r.err;
  // 17 rows a page: PgDn puts row 18 at the top with the cursor on it.
  EXPECT_EQ(r.row("pgdn", 5).substr(0, 13), "18      1700 ") << r.row("pgdn", 5);
  EXPECT_EQ(r.row("pgdn", 2).substr(0, 5), "A18: ");
  // Tab: the window starts at the column after the last one shown (I).
  EXPECT_EQ(r.row("tab", 4).substr(0, 12), "        I   ") << r.row("tab", 4);
  EXPECT_EQ(r.row("home", 2).substr(0, 8), "A1: (F) ");
  // Go to: C12 becomes the top-left cell; "12" alone, or a column past the last, changes nothing.
  EXPECT_EQ(r.row("prompt", 23).rfind("Go to cell:", 0), 0u) << r.row("prompt", 23);
  EXPECT_EQ(r.row("prompt", 24).rfind("Enter cell column and row", 0), 0u);
  EXPECT_EQ(r.row("goto", 2).substr(0, 5), "C12: ");
  EXPECT_EQ(r.row("goto", 5).substr(0, 12), "12      1102");
  EXPECT_EQ(r.row("same", 2).substr(0, 5), "C12: ");
  EXPECT_EQ(r.row("beyond", 2).substr(0, 5), "C12: ");
}

TEST(e2e, VwksSearchesTheCellsAsShown) {
  test_support::TempDir d;
  auto w = WksBuilder::wk1();
  for (int row = 0; row < 60; ++row)
    for (int col = 0; col < 5; ++col) w.integer(col, row, int16_t(row * 100 + col), 0x00);
  w.label(2, 61, "'Total of all").end();
  std::string path = d.file("search.wk1");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
  ViewRunOptions o;
  o.keys = "key F; key Space; snap none; key Enter; key F9; snap prompt; type \"tot*al\"; key Enter; snap found; "
           "key Space; snap again; key Enter; key Esc";
  auto r = run_view(path, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("none", 23).substr(0, 14), " End of search");  // Space before any search
  EXPECT_EQ(r.row("prompt", 23).rfind("Search for text:", 0), 0u);
  EXPECT_EQ(r.row("found", 2).rfind("C62: 'Total of all", 0), 0u) << r.row("found", 2);
  EXPECT_EQ(r.row("again", 23).substr(0, 14), " End of search");
}

}  // namespace
}  // namespace vxr::dataview::test
