// The Lotus worksheet reader: the family check, records through the file
// window with their length checks, the cell walk in file order, a cell's
// value, seeks through the position cache, and the pre-scan that fixes the
// sheet's limits, column widths, formats and linked files before the first
// screen. Two families: the 2-D files (WKS, WK1 and their kin, seven BOF
// versions) and WK3 (several sheets in one file).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dataview/shell/position_cache.h"
#include "dataview/shell/record_window.h"

namespace vxr::dataview {

enum class WksFamily : uint8_t { PLAIN, NO_FORMULAS, EXTENDED, WK3 };

inline constexpr int SHEET_LAST_ROW = 8191;
inline constexpr int SHEET_LAST_COLUMN = 255;

// A cell's value as wks_cell_value gives it. kind: "i" integer, "d" number,
// "s" label (2-D: with its prefix), "g" string result of a formula, "f"
// formula (value and code), "t" date formula ("%4.4d%2.2d%2.2d" text), " "
// nothing to show.
struct WksCell {
  char kind = ' ';
  int16_t integer = 0;
  double number = 0;
  std::string text;
  std::vector<uint8_t> code;
};

// Where a cell record stands.
struct CellPlace {
  int sheet = 0, row = 0, column = 0;
};

enum class Prescan : uint8_t { OK, INVALID, PASSWORD };

// The special values of WK3 numbers, as doubles.
double wks_err_value();
double wks_na_value();
double wks_no_value();  // a formula without a computed value
bool is_wks_err(double v);
bool is_wks_na(double v);
bool is_wks_no_value(double v);

double wk3_real_to_double(const uint8_t* ten);
void wk1_to_pc(std::string& text);
void lics_to_pc(std::string& text);

class WksReader {
 public:
  explicit WksReader(SheetFile& file) : file_(file), window_(file, 1) {}

  // wks_open and sheet_open_file: the family from the BOF record, then the
  // first window. False: not a worksheet of a known kind, or unreadable.
  bool open();
  WksFamily family() const { return family_; }
  bool wk3() const { return family_ == WksFamily::WK3; }
  int function_count() const { return family_ == WksFamily::EXTENDED ? 115 : 91; }

  // The pre-scan: limits, widths, formats, linked files; back to the first cell.
  Prescan prescan();

  int read_record(SheetRecord& r);
  int next_cell(SheetRecord& r);
  int seek_cell(SheetRecord& r, int sheet, int row, int column);
  void first_cell();
  // 0, or 1 for nothing to show. A WK3 formula whose value stands in the
  // string record after it reads that record too.
  int cell_value(const SheetRecord& r, WksCell& out, size_t limit);
  CellPlace place(const SheetRecord& r) const;
  // The format byte of a cell: 2-D from the record, WK3 from the row formats.
  uint8_t cell_format(const SheetRecord& r) const;
  uint8_t wks_row_format(int sheet, int row, int column) const;
  std::string linked_file_name(uint16_t id) const;
  // A WK3 sheet's default text for zero values (format subtype 1), or "".
  const std::string* sheet_zero_text(int sheet) const;

  ReadFault fault() const { return window_.fault(); }
  int error_number() const { return window_.error_number(); }

  // Limits and widths after the pre-scan.
  int first_row = 0, last_row = SHEET_LAST_ROW, first_column = 0, last_column = SHEET_LAST_COLUMN, last_sheet = 0;
  std::array<int, 256> widths{};
  int default_width = 9;
  uint8_t default_format = 0xFF;

 private:
  struct RowFormat {
    int sheet, row;
    size_t bytes;  // index into format_bytes_
  };
  struct SheetDefault {
    int sheet;
    uint8_t format;
    std::string text;
    bool has_text;
  };
  struct HiddenColumns {
    int sheet;
    std::vector<uint8_t> columns;
  };
  struct LinkedFile {
    uint16_t id;
    std::string name;
  };

  static int length_check(const void* self, uint16_t type, int length);
  bool cell_type(uint16_t type) const;
  bool order_reached(const CellPlace& p, int sheet, int row, int column) const;
  void take_format_record(const SheetRecord& r);

  SheetFile& file_;
  RecordWindow window_;
  PositionCache cache_;
  WksFamily family_ = WksFamily::PLAIN;
  uint32_t first_cell_ = 0;
  bool first_cell_known_ = false;
  std::vector<std::vector<uint8_t>> format_bytes_;
  std::vector<RowFormat> row_formats_;
  std::vector<SheetDefault> sheet_defaults_;
  std::vector<HiddenColumns> hidden_;
  std::vector<LinkedFile> linked_;
};

}  // namespace vxr::dataview
