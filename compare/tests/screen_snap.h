// Reading the screen snapshots a headless run writes: characters back in
// code page 437 and the attribute of every cell. Rows and columns from 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vxr::compare::testing {

struct Snap {
  int rows = 0;
  std::string header;
  std::vector<std::string> text;              // CP437 bytes, 80 a row
  std::vector<std::vector<uint8_t>> attr;
  bool ok = false;

  // Characters [col, col + n) of a row.
  std::string at(int row, int col, int n) const;
  uint8_t attr_at(int row, int col) const;
  // True when every cell of [col, col + n) has the attribute.
  bool all_attr(int row, int col, int n, uint8_t a) const;
  // Row and column of the first place the text stands, or {0, 0}.
  std::pair<int, int> find(const std::string& s) const;
};

Snap read_snap(const std::string& path);

}  // namespace vxr::compare::testing
