// The Excel reader of BIFF versions 2, 3 and 4: the BOF check, records
// through the shared file window with their length rules, the cell walk in
// row order with its ring of positions (filled first from the row index),
// cell values with RK numbers, and the pre-scan of limits, widths, number
// formats, cell formats (XF) and the date system.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dataview/shell/position_cache.h"
#include "dataview/shell/record_window.h"

namespace vxr::dataview {

inline constexpr int BIFF_LAST_ROW = 8191;
inline constexpr int BIFF_LAST_COLUMN = 255;

// A cell's value. kind: "w" unsigned 16-bit integer, "d" number, "s" label,
// "b" boolean or error (value byte, error flag byte), "f" formula (its
// result), " " nothing.
struct BiffCell {
  char kind = ' ';
  uint16_t word = 0;
  double number = 0;
  std::string text;
};

// Three bytes of cell attributes: hidden flag (80h), format index, alignment.
struct CellAttributes {
  uint8_t flags = 0, format = 0, alignment = 0;
  bool hidden() const { return flags & 0x80; }
};

enum class BiffPrescan : uint8_t { OK, INVALID, PASSWORD };

double rk_decode(uint32_t rk);

class BiffReader {
 public:
  explicit BiffReader(SheetFile& file) : file_(file), window_(file, 0x000A) {}

  bool open();  // biff_open and the first window
  int version() const { return version_; }  // 2, 3 or 4
  BiffPrescan prescan();

  int read_record(SheetRecord& r);
  int next_cell(SheetRecord& r);
  int seek_cell(SheetRecord& r, int row, int column);
  void first_cell();
  int cell_value(const SheetRecord& r, BiffCell& out, size_t limit) const;
  int row_of(const SheetRecord& r) const { return r.word(0); }
  int column_of(const SheetRecord& r) const { return r.word(2); }
  CellAttributes attributes(const SheetRecord& r) const;
  // The text of a FORMAT record by index, or null.
  const std::string* format_text(size_t index) const { return index < formats_.size() ? &formats_[index] : nullptr; }
  bool date_1904() const { return date_1904_; }
  // A formula's string result: the STRING record after it (over ARRAY and CONTINUE).
  std::string formula_string(const SheetRecord& formula);

  ReadFault fault() const { return window_.fault(); }
  int error_number() const { return window_.error_number(); }

  int first_row = 0, last_row = BIFF_LAST_ROW, first_column = 0, last_column = BIFF_LAST_COLUMN;
  std::array<int, 256> widths{};
  int default_width = 17;

 private:
  static int length_check(const void* self, uint16_t type, int length);
  bool cell_type(uint16_t type) const;
  int row_index(const SheetRecord& index);

  SheetFile& file_;
  RecordWindow window_;
  PositionCache cache_;
  int version_ = 2;
  uint32_t first_cell_ = 0;
  bool first_cell_known_ = false;
  bool date_1904_ = false;
  std::vector<std::string> formats_;
  std::vector<CellAttributes> xf_;
};

}  // namespace vxr::dataview
