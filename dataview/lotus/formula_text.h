// A 2-D Lotus formula's byte code (reverse Polish) back to the text the user
// typed, such as @SUM(A1..B4)*2.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "dataview/lotus/wks_reader.h"

namespace vxr::dataview {

inline constexpr size_t FORMULA_CAPACITY = 2048;

// The text of the formula of the cell at (column, row); 0, or -1 when it
// cannot be shown (WK3 and no-formula files, an unknown opcode, a reference
// outside the sheet, code that ends early, more than 65 pending texts, or
// more than `capacity` bytes with the NUL). Linked-file names come from the
// reader (extended family).
int formula_to_text(const WksReader& reader, int column, int row, std::span<const uint8_t> code, std::string& out,
                    size_t capacity = FORMULA_CAPACITY);

}  // namespace vxr::dataview
