// How an Excel cell shows: numbers through the 21 built-in formats or the
// file's own format strings (sections, conditions, date and time codes,
// number parts), dates in the 1900 or 1904 system, labels, booleans, error
// values and formula results, aligned in the column; and the status line.
#pragma once
#include <cstdint>
#include <string>

#include "dataview/excel/biff_reader.h"
#include "dataview/shell/sheet_text.h"

namespace vxr::dataview {

struct XlsContext {
  int version = 4;
  bool date_1904 = false;
  SheetPunctuation punctuation{};
  const BiffReader* reader = nullptr;  // the file's FORMAT list (may be null in tests)
};

struct XlsDate {
  int day, month, year_offset, year;
};
XlsDate xls_serial_to_date(double value, const XlsContext& c);
int xls_weekday(int month, int day, int year);  // 0 Saturday ... 6 Friday

std::string xls_general(double value, int width, const XlsContext& c);
// A file format string applied to a value: false when the parser does not
// handle it (the caller shows General).
bool xls_format_parse(const std::string& format, double value, int width, const XlsContext& c, std::string& out);
// The number text of a value in the cell's format (before alignment).
std::string xls_number_text(double value, const CellAttributes& a, int width, const XlsContext& c);

enum class DisplayClass : uint8_t { NUMBER = 1, LABEL = 2, BOOLEAN = 3, ERROR = 4 };
std::string xls_align(const std::string& text, const CellAttributes& a, DisplayClass cls, int width);
std::string xls_boolerr_text(uint8_t value, uint8_t error_flag, const CellAttributes& a, int width);

// The cell's screen text at its column width.
// lead, when given, gets how many screen columns a centred or right-aligned
// label wider than its column starts left of the column.
std::string xls_cell_text(BiffReader& reader, const SheetRecord& r, int width, const XlsContext& c, int* lead = nullptr);
std::string xls_status_line(BiffReader& reader, const SheetRecord* r, int row, int column, const XlsContext& c);

}  // namespace vxr::dataview
