// The real Excel files of the corpus: BIFF2-4 files open and their cell
// values equal what xlrd reads; the BIFF5 file and the malformed one are
// refused without a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "dataview/excel/cell_formats.h"
#include "tests/support/temp_dir.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector rather than an error, so callers have to test
// for emptiness themselves.
std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns what the command writes to standard output. The exit status is dropped, so a failing
// command shows up only as short or empty text.
std::string run(const std::string& command) {
  std::string out;
  // With pclose as the deleter the pipe is closed and the child waited for on either return; a
  // null pointer from popen skips the deleter.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

// xlrd's cells of the first sheet: "row col type value" lines (type 1 text, 2 number, 3 date, 4 boolean).
constexpr const char* XLRD =
    "import sys, xlrd\n"
    "b = xlrd.open_workbook(sys.argv[1])\n"
    "s = b.sheet_by_index(0)\n"
    "for r in range(s.nrows):\n"
    "  for c in range(s.ncols):\n"
    "    t = s.cell_type(r, c)\n"
    "    if t in (1, 2, 3, 4):\n"
    "      v = s.cell_value(r, c)\n"
    "      print(r, c, t, repr(v) if t != 1 else v.encode('latin-1', 'replace').decode('latin-1'))\n";

struct Expected {
  const char* name;
  bool opens;
};
// Both tests walk this table. The gnumeric comparison passes over the entries that must not open.
constexpr Expected FILES[] = {
    {"biff4_no_format_no_window2.xls", true}, {"edr_Test_git_issue_368_ixfe.xls", true},
    {"edr_Test_git_issue_375_ixfe_rowmap.xls", true}, {"edr_as3xls_BIFF3.xls", true},
    {"edr_biff3.xls", true}, {"poi_testEXCEL_3.xls", true}, {"tika_testEXCEL_4.xls", true},
    {"poi_testEXCEL_5.xls", false},  // BIFF5 in a compound file
    {"lo_crash-4.xls", false},       // malformed
};

TEST(ExcelCorpus, ValuesEqualXlrds) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "excel";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  // Looked up once. Without xlrd the loop still checks which files open, and the skip is reported
  // only at the end.
  bool have_peer = std::system("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") == 0;
  // Its own folder: tests of other trees run beside this one.
  test_support::TempDir temp("vxr_xlrd");
  const std::string script = temp.write("cells.py", XLRD);
  for (const Expected& e : FILES) {
    SCOPED_TRACE(e.name);
    std::vector<uint8_t> bytes = read_file(dir / e.name);
    ASSERT_FALSE(bytes.empty());
    MemoryFile f(bytes);
    BiffReader reader(f);
    // Prescan runs only after a successful open, and a failure of either one counts as a refusal.
    bool opened = reader.open() && reader.prescan() == BiffPrescan::OK;
    EXPECT_EQ(opened, e.opens);
    if (!opened || !have_peer) continue;
    std::map<std::pair<int, int>, std::pair<int, std::string>> peer;
    // Errors from Python are discarded and leave the map empty; the first cell to be compared then
    // fails the lookup below.
    std::istringstream lines(run("/usr/bin/python3 '" + script + "' '" + (dir / e.name).string() + "' 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream w(line);
      int r, c, t;
      w >> r >> c >> t;
      std::string v;
      std::getline(w, v);
      // The extraction stops before the blank that print puts between fields. Only that one goes,
      // so a text's own leading blanks survive: "0 2 1  ab" yields " ab" for row 0, column 2.
      if (!v.empty() && v[0] == ' ') v.erase(0, 1);
      peer[{r, c}] = {t, v};
    }
    SheetRecord rec;
    int compared = 0;
    reader.first_cell();
    while (reader.next_cell(rec) > 0) {
      BiffCell cell;
      reader.cell_value(rec, cell, 2049);
      auto it = peer.find({reader.row_of(rec), reader.column_of(rec)});
      // The script prints nothing for cell types outside 1 to 4, so these kinds must leave before
      // the assertion that the peer has the cell.
      if (cell.kind == ' ' || cell.kind == 'b') continue;
      // The eight result bytes start at 7 in version 2 and at 6 later, because version 2 stores
      // three attribute bytes instead of a two-byte XF index. The byte tested is the seventh of
      // the result in both layouts.
      if (cell.kind == 'f' && (rec.byte(reader.version() == 2 ? 13 : 12) == 0xFF)) continue;  // string results
      // The assertion ends the test on a missing cell, which also keeps the end iterator from
      // being dereferenced below.
      ASSERT_NE(it, peer.end()) << reader.row_of(rec) << "," << reader.column_of(rec);
      if (cell.kind == 's') {
        std::string ours;
        // Only ASCII is compared exactly. Every other byte becomes '?' on both sides, so such
        // texts match when their bytes line up in number and position.
        for (char ch : cell.text) ours += uint8_t(ch) < 0x80 ? ch : '?';
        std::string theirs;
        for (char ch : it->second.second) theirs += uint8_t(ch) < 0x80 ? ch : '?';
        EXPECT_EQ(ours, theirs) << reader.row_of(rec) << "," << reader.column_of(rec);
      } else {
        double v = cell.kind == 'w' ? cell.word : cell.number;
        double theirs = std::strtod(it->second.second.c_str(), nullptr);
        // The tolerance is relative plus a small absolute part: for 1000 it is about 1e-9, and for
        // 0 it is still 1e-12.
        EXPECT_NEAR(v, theirs, std::fabs(v) * 1e-12 + 1e-12) << reader.row_of(rec) << "," << reader.column_of(rec);
      }
      ++compared;
    }
    // Without this a reader that returned no cells at all would pass.
    EXPECT_GT(compared, 0);
  }
  // Skipping last keeps the open and refuse checks in force; a failure recorded earlier still
  // fails the test.
  if (!have_peer) GTEST_SKIP() << "xlrd is missing (Debian package python3-xlrd)";
}

}  // namespace
}  // namespace vxr::dataview::test

namespace vxr::dataview::test {
namespace {

// Number cells in a format other than General show as gnumeric shows them
// (its "as shown" text export: fixed, thousands, currency, percent,
// scientific, dates and times), blanks at the ends folded.
TEST(ExcelCorpus, NumberTextsAgreeWithGnumericsShownText) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "excel";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  if (std::system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ssconvert is missing (Debian package gnumeric)";
  int all = 0;
  for (const Expected& e : FILES) {
    if (!e.opens) continue;
    SCOPED_TRACE(e.name);
    std::vector<uint8_t> bytes = read_file(dir / e.name);
    MemoryFile f(bytes);
    BiffReader reader(f);
    ASSERT_TRUE(reader.open());
    ASSERT_EQ(reader.prescan(), BiffPrescan::OK);
    XlsContext c{reader.version(), reader.date_1904(), {}, &reader};
    // The export goes to descriptor 1 so that run() can capture it. With quoting off, the loop
    // below can split at each semicolon without looking for quotes.
    std::string shown = run("ssconvert -T Gnumeric_stf:stf_assistant -O 'format=preserve quoting-mode=never separator=;' '" +
                            (dir / e.name).string() + "' fd://1 2>/dev/null");
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(shown);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> cells;
      std::string cell;
      for (char ch : line) {
        if (ch == ';') cells.push_back(cell), cell.clear();
        else cell += ch;
      }
      // The last cell has no separator after it and is added here; an empty line therefore becomes
      // a row with one empty cell.
      cells.push_back(cell);
      rows.push_back(cells);
    }
    // On an all-blank string the first erase removes everything, and the second then starts at
    // npos + 1, which is 0, and is harmless.
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    int agree = 0, total = 0;
    std::string first_differences;
    SheetRecord r;
    reader.first_cell();
    while (reader.next_cell(r) > 0) {
      BiffCell cell;
      reader.cell_value(r, cell, 2049);
      if (cell.kind != 'd' && cell.kind != 'w') continue;
      // General follows rules of its own on each side (three decimals here).
      CellAttributes a = reader.attributes(r);
      const std::string* text = reader.format_text(a.format & 0x3F);
      // Index 0 is skipped even when it has no text, and a missing text at another index does not
      // exclude the cell.
      if ((a.format & 0x3F) == 0 || (text && *text == "General")) continue;
      size_t row = size_t(reader.row_of(r)), col = size_t(reader.column_of(r));
      // Cells beyond the exported rows or columns are left out of the total instead of counting as
      // differences.
      if (row >= rows.size() || col >= rows[row].size()) continue;
      std::string ours = trim(xls_number_text(cell.kind == 'w' ? cell.word : cell.number, a, 40, c));
      std::string theirs = trim(rows[row][col]);
      ++total;
      if (ours == theirs) ++agree;
      else if (first_differences.size() < 400)
        first_differences += "[" + std::to_string(row) + "," + std::to_string(col) + "] " + ours + " | " + theirs + "\n";
    }
    // The collected differences stop growing once they reach 400 characters, so a failure prints
    // the first few and not the whole sheet.
    EXPECT_EQ(agree, total) << first_differences;
    all += total;
  }
  // A floor over all files together: the skips above could otherwise leave nothing to compare and
  // the test would still pass.
  EXPECT_GT(all, 600);
}

}  // namespace
}  // namespace vxr::dataview::test
