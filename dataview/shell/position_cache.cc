/*
 * Remembers where cells already met lie in the file, so a later walk can begin close to its
 * target. Either split call empties the table and fixes how cells map to its 1024 entries, so it
 * has to come before positions are recorded. After that record() and enter_row() fill entries, and
 * find() looks up a start at or before the wanted cell. A row of -1 marks an empty entry.
 */
#include "dataview/shell/position_cache.h"

namespace vxr::dataview {

namespace {

int at_least_one(int v) { return v < 1 ? 1 : v; }

// Starting at e for a walk to (row, column) finds the target: nothing of the
// target comes before e.
bool not_after(const CachedCell& e, int row, int column) {
  return e.row >= 0 && (e.row < row || (e.row == row && e.column <= column));
}

}  // namespace

void PositionCache::clear() {
  for (CachedCell& e : entries_) e = {};
  ring_ = 0;
}

// Gives each sheet an equal run of entries. With 4 sheets of 1000 rows, (1024 - 4) / 4 gives 255
// entries per sheet and 1000 / 255 gives 3 rows per entry.
void PositionCache::split_by_sheet(int sheets, int rows) {
  clear();
  layout_ = Layout::BY_SHEET;
  bands_ = at_least_one(sheets);
  int n = int(ENTRIES);
  per_band_ = (n - bands_) / bands_;
  if (per_band_ > rows) per_band_ = rows;
  per_band_ = at_least_one(per_band_);
  rows_per_slot_ = at_least_one(rows / per_band_);
}

void PositionCache::split_by_column(int last_row, int last_column) {
  clear();
  layout_ = Layout::BY_COLUMN;
  bands_ = at_least_one(last_column);
  int n = int(ENTRIES);
  per_band_ = (n - bands_) / bands_;
  if (per_band_ > last_row) per_band_ = last_row;
  per_band_ = at_least_one(per_band_);
  rows_per_slot_ = at_least_one(last_row / per_band_);
}

void PositionCache::record(uint32_t position, int sheet, int row, int column) {
  CachedCell cell{position, row, column, sheet};
  if (layout_ == Layout::RING) {
    // Only the newest entry is compared, so the first cell recorded of a row stays and the cells
    // that follow it in that row are not stored.
    if (entries_[ring_].row != row) {
      ring_ = (ring_ + 1) % entries_.size();
      entries_[ring_] = cell;
    }
    return;
  }
  int band = layout_ == Layout::BY_SHEET ? sheet : column;
  if (band < 0 || row < 0) return;
  int in_band = row / rows_per_slot_;
  // The rows per entry were rounded down, so the last rows overshoot: at 3 rows per entry, row 999
  // gives 333 and shares entry 254.
  if (in_band >= per_band_) in_band = per_band_ - 1;
  size_t slot = size_t(band) * size_t(per_band_) + size_t(in_band);
  if (slot >= entries_.size()) return;
  CachedCell& e = entries_[slot];
  // The earliest cell of an entry's rows has to stay, or a walk to a cell before the newer one
  // could not start here.
  bool earlier = layout_ == Layout::BY_SHEET ? e.row >= 0 && (e.row < row || (e.row == row && e.column <= column))
                                             : e.row >= 0 && e.row <= row;
  if (!earlier) e = cell;
}

void PositionCache::enter_row(uint32_t position, int row) {
  for (CachedCell& e : entries_) {
    if (e.row == row) return;
    if (e.row < 0) {
      // Column 0 lets the entry serve every column of its row. Once the table is full, further
      // rows are dropped.
      e = {position, row, 0, 0};
      return;
    }
  }
}

std::optional<CachedCell> PositionCache::find(int sheet, int row, int column) const {
  if (layout_ == Layout::RING) {
    const CachedCell* best = nullptr;
    for (const CachedCell& e : entries_) {
      if (e.row < 0) continue;
      if (e.row == row && e.column <= column) {
        if (e.column == column) return e;
        if (!best || best->row != row || best->column < e.column) best = &e;
      } else if (e.row < row && (!best || (best->row != row && best->row < e.row))) {
        best = &e;
      }
    }
    if (best) return *best;
    return std::nullopt;
  }
  int band = layout_ == Layout::BY_SHEET ? sheet : column;
  if (band < 0) return std::nullopt;
  if (band >= bands_) band = bands_ - 1;
  size_t first = size_t(band) * size_t(per_band_);
  // Runs down from the band's last entry, so the first match is the nearest start.
  for (size_t i = first + size_t(per_band_); i-- > first;) {
    if (i >= entries_.size()) continue;
    const CachedCell& e = entries_[i];
    if (layout_ == Layout::BY_SHEET ? not_after(e, row, column) : (e.row >= 0 && e.row <= row)) return e;
  }
  // Else the last cell seen in an earlier band.
  for (size_t i = first; i-- > 0;)
    if (entries_[i].row >= 0) return entries_[i];
  return std::nullopt;
}

}  // namespace vxr::dataview
