/*
 * Joins registry codes to their handlers in one flat vector, which must be sorted after
 * construction before lookups by halving can find every row.
 */
#include "convert/output/code_table.h"

#include <algorithm>

namespace vxr::conv {

OutputCodeTable::OutputCodeTable(std::span<const OwnHandler> own, CodeHandler listed) {
  rows_.reserve(CODE_COUNT);
  for (const CodeInfo& info : CODE_REGISTRY) {
    if (info.place == OutputPlace::NOT_IN_TABLE) continue;
    CodeHandler handler = listed;
    // The scan has no early exit, so a code listed twice gets the later handler.
    for (const OwnHandler& h : own)
      if (h.code == info.code) handler = h.handler;
    rows_.push_back({codeNumber(info.code), info.psMarker, info.pcl, handler, &info});
  }
}

void OutputCodeTable::sortByNumber() {
  std::sort(rows_.begin(), rows_.end(),
            [](const OutputCodeRow& a, const OutputCodeRow& b) { return a.number < b.number; });
}

const OutputCodeRow* OutputCodeTable::find(uint16_t number) const {
  size_t lo = 0, hi = rows_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (rows_[mid].number < number) lo = mid + 1;
    else hi = mid;
  }
  // lo is the first row not below number, or size() if none is, hence the bound test first.
  return lo < rows_.size() && rows_[lo].number == number ? &rows_[lo] : nullptr;
}

}  // namespace vxr::conv
