// The real worksheets of the corpus: each one opens or is refused as the
// length rules say, and its values equal what libwps's wks2csv reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "dataview/lotus/cell_display.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

// wks2csv's quoted cells, by row and column (its first line names the columns).
std::map<std::pair<int, int>, std::string> csv_cells(const std::string& csv) {
  std::map<std::pair<int, int>, std::string> cells;
  int row = -1, col = 0;
  size_t i = 0;
  std::string cell;
  bool quoted = false;
  while (i < csv.size()) {
    char c = csv[i++];
    if (quoted) {
      if (c == '"' && i < csv.size() && csv[i] == '"') cell += '"', ++i;
      else if (c == '"') quoted = false;
      else cell += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      if (row >= 0 && !cell.empty()) cells[{row, col}] = cell;
      cell.clear();
      if (c == ',') ++col;
      else ++row, col = 0;
    } else {
      cell += c;
    }
  }
  return cells;
}

struct Expected {
  const char* name;
  bool opens;  // false: the length rules refuse a record of it
};
constexpr Expected FILES[] = {
    {"KSBASE.WK1", true},          {"lo_Lotus.wk1", true},          {"testLotus123.wks", true},
    {"PEYTREND.WK3", true},        {"lo_SOLVE.WK3", true},
    // Written by a program whose range (16 bytes) and WK3 record 14 (30 bytes)
    // are longer than the length rules allow.
    {"sheetjs_write_L1.wks", false}, {"sheetjs_write_L3.wk3", false},
};

TEST(LotusCorpus, ValuesEqualTheLibwpsReading) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "lotus";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  bool have_peer = std::system("command -v wks2csv >/dev/null 2>&1") == 0;
  for (const Expected& e : FILES) {
    SCOPED_TRACE(e.name);
    std::vector<uint8_t> bytes = read_file(dir / e.name);
    ASSERT_FALSE(bytes.empty());
    MemoryFile f(bytes);
    WksReader reader(f);
    ASSERT_TRUE(reader.open());
    Prescan p = reader.prescan();
    ASSERT_EQ(p == Prescan::OK, e.opens);
    if (!e.opens) {
      EXPECT_EQ(reader.fault(), ReadFault::INVALID_DATA);
      continue;
    }
    if (!have_peer) continue;
    auto peer = csv_cells(run("wks2csv '" + (dir / e.name).string() + "' 2>/dev/null"));
    SheetRecord r;
    int compared = 0, numbers = 0;
    reader.first_cell();
    while (reader.next_cell(r) > 0) {
      CellPlace at = reader.place(r);
      if (at.sheet != 0) break;  // wks2csv gives the first sheet
      WksCell c;
      reader.cell_value(r, c, 2049);
      auto it = peer.find({at.row, at.column});
      std::string theirs = it == peer.end() ? "" : it->second;
      std::string ours;
      if (c.kind == 'i') ours = std::to_string(c.integer);
      else if (c.kind == 'd' || c.kind == 'f') {
        if (!std::isfinite(c.number) || theirs.empty()) continue;  // special values and formulas it leaves out
        char* end = nullptr;
        double v = std::strtod(theirs.c_str(), &end);
        if (end == theirs.c_str() || *end) continue;  // shown by its own format (dates)
        EXPECT_NEAR(v, c.number, std::fabs(c.number) * 1e-5 + 1e-9) << at.row << "," << at.column;
        ++numbers;
        continue;
      } else if (c.kind == 's') {
        ours = c.text.size() > 1 && std::string("'\"^").find(c.text[0]) != std::string::npos ? c.text.substr(1)
                                                                                                  : c.text;
        if (ours.find_first_of("\x80\xFF") != std::string::npos) continue;
      } else {
        continue;
      }
      EXPECT_EQ(ours, theirs) << at.row << "," << at.column;
      ++compared;
    }
    EXPECT_GT(compared + numbers, 5);
  }
  if (!have_peer) GTEST_SKIP() << "wks2csv is missing (Debian package libwps-tools)";
}

// Numbers in the fixed, scientific, currency, percent and comma formats show
// as gnumeric shows them (its "as shown" text export), in the 2-D files.
TEST(LotusCorpus, FormattedNumbersEqualGnumericsShownText) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "lotus";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  if (std::system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ssconvert is missing (Debian package gnumeric)";
  int compared = 0;
  for (const char* name : {"KSBASE.WK1", "lo_Lotus.wk1", "testLotus123.wks"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = read_file(dir / name);
    MemoryFile f(bytes);
    WksReader reader(f);
    ASSERT_TRUE(reader.open());
    ASSERT_EQ(reader.prescan(), Prescan::OK);
    std::string shown = run("ssconvert -T Gnumeric_stf:stf_assistant -O 'format=preserve quote=never separator=;' '" +
                            (dir / name).string() + "' fd://1 2>/dev/null");
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < shown.size()) {
      size_t end = shown.find('\n', start);
      if (end == std::string::npos) end = shown.size();
      std::vector<std::string> cells;
      std::string line = shown.substr(start, end - start), cell;
      for (char ch : line) {
        if (ch == ';') cells.push_back(cell), cell.clear();
        else cell += ch;
      }
      cells.push_back(cell);
      rows.push_back(cells);
      start = end + 1;
    }
    SheetRecord r;
    reader.first_cell();
    while (reader.next_cell(r) > 0) {
      WksCell c;
      reader.cell_value(r, c, 2049);
      uint8_t format = effective_format(reader.cell_format(r), reader.default_format);
      if ((c.kind != 'd' && c.kind != 'i') || (format >> 4 & 7) > 4) continue;
      CellPlace at = reader.place(r);
      CellLook look{format, 40, 80, {}};  // wide enough that no cell becomes asterisks
      std::string ours = cell_text(reader, r, look);
      ours = ours.substr(ours.find_first_not_of(' '));
      ours.erase(ours.find_last_not_of(' ') + 1);
      ASSERT_LT(size_t(at.row), rows.size());
      ASSERT_LT(size_t(at.column), rows[size_t(at.row)].size());
      std::string theirs = rows[size_t(at.row)][size_t(at.column)];
      if (theirs == "#NUM!") theirs = "ERR";  // the error value: the spreadsheet's own word for it
      EXPECT_EQ(ours, theirs) << at.row << "," << at.column;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace vxr::dataview::test
