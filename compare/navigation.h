// Moving through the comparison result: next and previous difference and
// the top-row clamp shared by every move.
#pragma once
#include <cstdint>

#include "compare/comparison.h"

namespace vxr::compare {

inline constexpr int NOT_FOUND = 0xFFFF;   // above every row number

// The first flagged row after the flagged run at a (a itself when it is not
// flagged), or NOT_FOUND.
int next_difference(const DiffLineTables& t, int last_row, int a);
// The first row of the flagged run before the one holding a, or 0.
int previous_difference(const DiffLineTables& t, int a);

struct ViewPosition {
  int last_row = 0;
  int pane_height = 1;        // pane 1 rows
  int horizontal_offset = 0;
};
// The top row a move may end at; resets the horizontal offset where the move
// ends at row 0 or goes past the last row.
int clamp_top_row(ViewPosition& v, int a);

}  // namespace vxr::compare
