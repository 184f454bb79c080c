// vxr_vwks.vxp end to end: the viewer hands a worksheet over with result 3,
// the grid shows it, the keys move through it, and a view-mode key or Esc
// hands it back, all under vxr headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dataview/lotus/tests/wks_builder.h"
#include "tests/support/shell.h"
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


std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A sheet of 40 rows by 6 columns of numbers (row * 100 + column), every
// column 9 wide, with a label that spills over the columns after it.
std::string gather_sheet(test_support::TempDir& d, int width = 9, int columns = 6) {
  auto w = WksBuilder::wk1();
  std::vector<uint8_t> range;
  for (int v : {0, 0, columns - 1, 39}) WksBuilder::add16(range, uint16_t(v));
  w.record(6, range);
  for (int c = 0; c < columns; ++c) w.record(8, {uint8_t(c), 0, uint8_t(width)});
  for (int row = 0; row < 40; ++row)
    for (int col = 0; col < columns; ++col)
      if (row == 2 && col == 1) w.label(1, 2, "'a long label that spills");
      else w.integer(col, row, int16_t(row * 100 + col), 0x00);
  w.end();
  std::string path = d.file("gather.wk1");
  write_file(path, std::string(w.bytes.begin(), w.bytes.end()));
  return path;
}

// G, Enter, the cursor to the far corner, Enter and a name append the block
// as shown, one line a row and a final CR LF: to a new file; to one of 100
// bytes ending in Ctrl-Z over that byte after "\r\n\r\n"; the host hears of
// the file. A label's spill is cut by the cell after it.
TEST(e2e, VwksGathersAMarkedBlock) {
  test_support::TempDir d;
  const std::string sheet = gather_sheet(d);
  const std::string block = "     101      102\r\na long la     202\r\n     301      302\r\n\r\n";
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"new.txt", "", block},
      {"eof.txt", std::string(99, 'x') + "\x1A", std::string(99, 'x') + "\r\n\r\n" + block},
  };
  for (const Case& c : cases) {
    const std::string target = d.file(c.name);
    if (!c.before.empty()) write_file(target, c.before);
    ViewRunOptions o;
    o.keys = "key F; key Down; key Right; key G; snap armed; key F2; key Enter; key Right; key Down; key Down; snap marked; "
             "key Enter; snap prompt; type \"" + target + "\"; key Enter; snap after; key Esc";
    auto r = run_view(sheet, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.shows("armed", "GATHER    Press")) << r.row("armed", 23);
    EXPECT_TRUE(r.shows("armed", " to begin marking text"));
    EXPECT_TRUE(r.shows("marked", " to finish marking text"));  // F2 did nothing while armed
    EXPECT_EQ(r.row("prompt", 23).rfind("Append marked text to file:", 0), 0u) << r.row("prompt", 23);
    EXPECT_EQ(read_file(target), c.after) << c.name;
    EXPECT_EQ(r.row("after", 2).substr(0, 4), "B2: ") << "the window comes back";
    EXPECT_NE(r.report.find("\"files_changed\": ["), std::string::npos);
  }
}

// Esc in a marking state writes nothing; a block wider than 511 characters
// is refused with its message.
TEST(e2e, VwksGatherCancelsAndRefusesAWideBlock) {
  test_support::TempDir d;
  const std::string sheet = gather_sheet(d, 90, 7);
  ViewRunOptions o;
  o.keys = "key F; key G; key Enter; key Esc; snap cancelled; key G; key Enter; key End; key Enter; snap wide; "
           "key Enter; key Q";
  auto r = run_view(sheet, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("cancelled", "F9 search")) << r.row("cancelled", 24);
  EXPECT_TRUE(r.shows("wide", "Error: Marked block cannot be wider than 511 characters")) << r.row("wide", 24);
}

// The menu: F10, then View > Hex hands the file back in mode 3; Vexar >
// Quit view quits as Esc. A click on the bar's Hex zone, and the right
// button, do the same.
TEST(e2e, VwksMenuAndMouse) {
  test_support::TempDir d;
  const std::string sheet = gather_sheet(d);
  struct Case {
    const char* keys;
    const char* hops;
    const char* mode;
  } cases[] = {
      {"key F; key F10; snap menu; key Right; key Right; type \"h\"; key Esc", "vxr_view.vxp=3 vxr_vwks.vxp=3 vxr_view.vxp=0 ", "03"},
      {"key F; key F10; key Down; key Enter", "vxr_view.vxp=3 vxr_vwks.vxp=0 ", ""},
      {"key F; click 23 33; key Esc", "vxr_view.vxp=3 vxr_vwks.vxp=3 vxr_view.vxp=0 ", "03"},
      {"key F; click 10 30 right", "vxr_view.vxp=3 vxr_vwks.vxp=0 ", ""},
  };
  for (const Case& c : cases) {
    ViewRunOptions o;
    o.keys = c.keys;
    auto r = run_view(sheet, o);
    ASSERT_EQ(r.status, 0) << c.keys << r.err;
    EXPECT_EQ(hops(r.report), c.hops) << c.keys;
    if (*c.mode) {
      EXPECT_EQ(r.table3.substr(2, 2), c.mode) << c.keys;
    }
    if (r.snaps.count("menu")) {
      EXPECT_TRUE(r.shows("menu", " Vexar ")) << r.row("menu", 1);
      EXPECT_TRUE(r.shows("menu", " Quit view   Q "));
    }
  }
}

// A click on a cell moves the cursor there; in a gather, a press, a drag and
// the release mark the block, and Enter writes it.
TEST(e2e, VwksMouseOnTheGrid) {
  test_support::TempDir d;
  const std::string sheet = gather_sheet(d);
  const std::string target = d.file("mouse.txt");
  ViewRunOptions o;
  // Row 5 shows sheet row 1; columns 5-13 are A, 14-22 B.
  o.keys = "key F; click 7 16; snap clicked; key G; mouse 5 6; down; mouse 6 16; snap drag; up; wait 3; snap released; "
           "key Enter; type \"" + target + "\"; key Enter; key Esc";
  auto r = run_view(sheet, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("clicked", 2).substr(0, 4), "B3: ") << r.row("clicked", 2);
  EXPECT_TRUE(r.shows("drag", "Release the mouse button to finish marking text")) << r.row("drag", 23);
  EXPECT_TRUE(r.shows("released", " to finish marking text"));
  EXPECT_EQ(read_file(target), "       0        1\r\n     100      101\r\n\r\n");
}

// A WK3 block over three sheets: from the anchor row to the end of the
// first sheet, the whole sheet between, the top rows of the last one.
TEST(e2e, VwksGathersABlockOverSheets) {
  test_support::TempDir d;
  auto w = WksBuilder::wk3(3, 2, 2);
  w.record(6, {0, 0, 0, 0, 9});  // the default column width
  for (int sheet = 0; sheet < 3; ++sheet)
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 3; ++col)
        w.wk3_label(sheet, col, row, "'s" + std::to_string(sheet) + "r" + std::to_string(row) + "c" + std::to_string(col));
  w.end();
  const std::string sheet = d.file("sheets.wk3"), target = d.file("sheets.txt");
  write_file(sheet, std::string(w.bytes.begin(), w.bytes.end()));
  ViewRunOptions o;
  o.keys = "key F; key F2; type \"a:b3\"; key Enter; key G; key Enter; key Ctrl+PgDn; key Ctrl+PgDn; key Up; snap end; "
           "key Enter; type \"" + target + "\"; key Enter; key Esc";
  auto r = run_view(sheet, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.row("end", 2).substr(0, 7), "C:B2: '") << r.row("end", 2);
  EXPECT_EQ(read_file(target), "s0r2c1\r\ns0r3c1\r\ns1r0c1\r\ns1r1c1\r\ns1r2c1\r\ns1r3c1\r\ns2r0c1\r\ns2r1c1\r\n\r\n");
}

// A record that fails its length check in the grid shows "Invalid data in
// file" once; the page shows what came before it and the keys go on.
// In the pre-scan the same fault is quiet: the box names the file instead.
TEST(e2e, VwksShowsInvalidDataOnceAndGoesOn) {
  test_support::TempDir d;
  auto w = WksBuilder::wk1();
  w.integer(0, 0, 42, 0x00);
  std::vector<uint8_t> body = WksBuilder::place(0xFF, 0, 1);
  body.resize(264, 'x');
  w.record(15, body).end();
  const std::string path = d.file("bad.wk1");
  write_file(path, std::string(w.bytes.begin(), w.bytes.end()));
  ViewRunOptions o;
  o.keys = "key F; snap box; key Enter; key Down; key Up; snap grid; key Esc";
  auto r = run_view(path, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("box", "Error: Invalid data in file")) << r.row("box", 24);
  EXPECT_FALSE(r.shows("grid", "Error: Invalid data in file"));
  EXPECT_EQ(r.row("grid", 5).substr(0, 13), "1         42 ") << r.row("grid", 5);
  EXPECT_EQ(hops(r.report), "vxr_view.vxp=3 vxr_vwks.vxp=0 ");

  auto p = WksBuilder::wk1();
  p.record(6, std::vector<uint8_t>(9, 0));  // a range record one byte too long
  p.integer(0, 0, 42, 0x00).end();
  write_file(path, std::string(p.bytes.begin(), p.bytes.end()));
  o.keys = "key F; snap box; key Enter; key Esc";
  r = run_view(path, o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.shows("box", "Error: Invalid worksheet file BAD.WK1")) << r.row("box", 24);
}

// Embedded in a panel: column labels on row 3, cells from column 22; no
// title, status or bar; Shift+Right moves, a plain key ends with result 0.
TEST(e2e, VwksEmbeddedInAPanel) {
  test_support::TempDir d;
  const std::string path = gather_sheet(d);
  std::string dos = "C:";
  for (char ch : path) dos += ch == '/' ? '\\' : char(std::toupper(uint8_t(ch)));
  const std::string snaps = d.file("snaps");
  fs::create_directory(snaps);
  const std::string report = d.file("report.json");
  const std::string command = std::string(VXR_BIN_DIR) + "/vxr --work-dir none --t1 " + test_support::shell_quote(dos) +
                              " --t3 0200 --keys-text 'snap a; shift shift; key Right; snap b; shift; key Down'"
                              " --snap-dir " + test_support::shell_quote(snaps) + " --report " + test_support::shell_quote(report) +
                              " vxr_vwks.vxp";
  std::string out;
  EXPECT_EQ(test_support::shell_status(command, &out), 0) << out;
  const std::string screen = read_file(snaps + "/a.txt");
  EXPECT_NE(screen.find("\n" + std::string(17, ' ') + "        A        B"), std::string::npos) << screen.substr(0, 800);
  EXPECT_NE(screen.find("\n" + std::string(17, ' ') + "1          0        1"), std::string::npos) << screen.substr(0, 800);
  EXPECT_EQ(screen.find("version 3.01"), std::string::npos);
  EXPECT_TRUE(fs::exists(snaps + "/b.txt"));
  EXPECT_EQ(hops(read_file(report)), "vxr_vwks.vxp=0 ");
}

}  // namespace
}  // namespace vxr::dataview::test
