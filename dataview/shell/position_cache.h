// File positions of cells already read, so a seek to a cell starts near it
// instead of at the first cell. Three layouts: a ring of the last rows read
// (cells stored row by row), bands of rows per sheet (WK3), bands of rows per
// column (cells stored column by column).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace vxr::dataview {

struct CachedCell {
  uint32_t position = 0;
  int32_t row = -1, column = -1, sheet = -1;  // -1: empty
};

class PositionCache {
 public:
  enum class Layout : uint8_t { RING, BY_SHEET, BY_COLUMN };
  static constexpr size_t ENTRIES = 1024;

  PositionCache() : entries_(ENTRIES) {}
  // Splits the cache into bands once the sheet's size is known.
  void split_by_sheet(int sheets, int rows);
  void split_by_column(int last_row, int last_column);
  void clear();

  void record(uint32_t position, int sheet, int row, int column);
  // A row index entry (BIFF): the first empty entry, unless one of that row comes first.
  void enter_row(uint32_t position, int row);
  // The entry a walk to (sheet, row, column) starts from, if any.
  std::optional<CachedCell> find(int sheet, int row, int column) const;

 private:
  Layout layout_ = Layout::RING;
  std::vector<CachedCell> entries_;
  size_t ring_ = 0;
  int per_band_ = 1, rows_per_slot_ = 1, bands_ = 1;
};

}  // namespace vxr::dataview
