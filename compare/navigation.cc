/*
 * Moves the view between blocks of differing rows; both searches first leave the block they start
 * in, and previous_difference ends at row 0 when none lies above.
 */
#include "compare/navigation.h"

namespace vxr::compare {

namespace {

bool flagged(const DiffLineTables& t, int row) {
  return row >= 0 && row < TABLE_ENTRIES && (t.flags[row] & ROW_DIFFERS);
}

}  // namespace

int next_difference(const DiffLineTables& t, int last_row, int a) {
  while (a <= last_row && flagged(t, a)) ++a;
  while (a <= last_row && !flagged(t, a)) ++a;
  return a <= last_row ? a : NOT_FOUND;
}

int previous_difference(const DiffLineTables& t, int a) {
  while (a > 0 && flagged(t, a)) --a;
  while (a > 0 && !flagged(t, a)) --a;
  while (a > 0 && flagged(t, a - 1)) --a;
  return a < 0 ? 0 : a;
}

int clamp_top_row(ViewPosition& v, int a) {
  if (a > v.last_row - v.pane_height) {
    if (a > v.last_row) v.horizontal_offset = 0;
    // With last_row 99 and pane_height 20, a start of 90 becomes 80, which shows rows 80 to 99. A
    // file shorter than the pane goes negative or to 0 here, and the next test settles it at 0.
    a = v.last_row - v.pane_height + 1;
  }
  if (a <= 0) {
    a = 0;
    v.horizontal_offset = 0;
  }
  return a;
}

}  // namespace vxr::compare
