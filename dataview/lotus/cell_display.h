// How a Lotus cell shows: a number in its display format, a label aligned by
// its prefix, a formula by its value (or its text in the text format), the
// special values, and the status line of the cursor cell.
#pragma once
#include <cstdint>
#include <string>

#include "dataview/lotus/wks_reader.h"
#include "dataview/shell/sheet_text.h"

namespace vxr::dataview {

// A cell's setting for display: its format byte (already redirected from
// the default when its low seven bits are all ones), its column width, and
// the screen's text width (the bar graph's limit).
struct CellLook {
  uint8_t format = 0;
  int width = 9;
  int screen_width = 80;
  SheetPunctuation punctuation{};
};

bool format_is_hidden(uint8_t format);
// The format byte a cell uses: the default one when its low seven bits are all ones.
uint8_t effective_format(uint8_t format, uint8_t default_format);

// The number text before alignment.
std::string format_number(double value, const CellLook& look);
// The text of a date formula's "%4.4d%2.2d%2.2d" date by the low four bits of the format.
std::string date_formula_text(const std::string& yyyymmdd, uint8_t format);
// The cell's screen text: exactly the width wide, labels and strings may be wider (they spill).
std::string cell_text(WksReader& reader, const SheetRecord& r, const CellLook& look);
// "(F2)", "(C)", ... for numbers and formulas; "(H) " for a hidden WK3 label.
std::string format_tag(const WksReader& reader, char kind, uint8_t format);
// The status line of the cursor cell (r null: no cell there), in code page 437.
std::string status_line(WksReader& reader, const SheetRecord* r, int sheet, int row, int column);

}  // namespace vxr::dataview
