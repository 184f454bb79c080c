/*
 * Loads a text snapshot of a screen into a Snap and answers queries about it by row and column.
 * read_snap takes a header line holding rows=, then that many lines of UTF-8 text, then that many
 * lines of hex attributes. ok is set only when both blocks came complete, and the queries index by
 * rows, so check it first.
 */
#include "compare/tests/screen_snap.h"

#include <fstream>
#include <sstream>

#include "platform/bios/cp437.h"

namespace vxr::compare::testing {

std::string Snap::at(int row, int col, int n) const {
  if (row < 1 || row > rows) return {};
  return text[size_t(row - 1)].substr(size_t(col - 1), size_t(n));
}

uint8_t Snap::attr_at(int row, int col) const {
  if (row < 1 || row > rows || col < 1 || col > 80) return 0;
  return attr[size_t(row - 1)][size_t(col - 1)];
}

bool Snap::all_attr(int row, int col, int n, uint8_t a) const {
  for (int c = col; c < col + n; ++c)
    if (attr_at(row, c) != a) return false;
  return true;
}

std::pair<int, int> Snap::find(const std::string& s) const {
  for (int r = 0; r < rows; ++r) {
    size_t p = text[size_t(r)].find(s);
    if (p != std::string::npos) return {r + 1, int(p) + 1};
  }
  return {0, 0};
}

Snap read_snap(const std::string& path) {
  Snap s;
  std::ifstream in(path, std::ios::binary);
  if (!std::getline(in, s.header)) return s;
  size_t p = s.header.find("rows=");
  if (p == std::string::npos) return s;
  s.rows = std::stoi(s.header.substr(p + 5));
  std::string line;
  for (int r = 0; r < s.rows && std::getline(in, line); ++r) {
    std::string row;
    for (size_t i = 0; i < line.size();) {
      int b = bios::unicode_to_cp437(bios::next_utf8(line, i));
      row += char(b < 0 ? '?' : b);
    }
    // Each character became one byte, so after padding to 80 the index is the column.
    row.resize(80, ' ');
    s.text.push_back(row);
  }
  for (int r = 0; r < s.rows && std::getline(in, line); ++r) {
    std::vector<uint8_t> a;
    // "1F07" gives the cells 1Fh and 07h; cells past 80 are dropped.
    for (size_t i = 0; i + 1 < line.size() + 1 && a.size() < 80; i += 2)
      a.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
    s.attr.push_back(a);
  }
  s.ok = int(s.text.size()) == s.rows && int(s.attr.size()) == s.rows;
  return s;
}

}  // namespace vxr::compare::testing
