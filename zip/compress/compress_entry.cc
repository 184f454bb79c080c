/*
 * Sorts the member table by stored name and checks its order, both through the same comparison.
 * The sort scatters the table in a fixed pattern, then runs quicksort in place.
 */
#include "zip/compress/compress_entry.h"

#include <algorithm>
#include <utility>

namespace vxr::zip {

namespace {

constexpr size_t SHUFFLE_STEP = 32749;

uint8_t rank_in_path(uint8_t c) {
  if (c == '/') return 0;
  if (c == '.') return 0x20;
  return c;
}

// Lomuto's partition over the names, the last element the pivot; the
// smaller side is sorted by recursion, the larger one by the loop.
void quicksort(MemberTable& t, long lo, long hi) {
  while (lo < hi) {
    std::string_view pivot = t[size_t(hi)]->name();
    long i = lo;
    for (long j = lo; j < hi; ++j)
      if (compare_stored_names(t[size_t(j)]->name(), pivot) < 0) std::swap(t[size_t(i++)], t[size_t(j)]);
    std::swap(t[size_t(i)], t[size_t(hi)]);
    if (i - lo < hi - i) {
      quicksort(t, lo, i - 1);
      lo = i + 1;
    } else {
      quicksort(t, i + 1, hi);
      hi = i - 1;
    }
  }
}

}  // namespace

int compare_stored_names(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  // From the first difference on, a name with a slash left sorts after one without: "b" comes
  // before "a/z".
  bool slash_a = a.find('/', i) != std::string_view::npos;
  bool slash_b = b.find('/', i) != std::string_view::npos;
  if (slash_a != slash_b) return slash_a ? 1 : -1;
  uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
  // Between two paths '.' ranks as a space would, so "a.b/x" precedes "a-b/x" though '-' is the
  // smaller byte.
  if (slash_a) x = rank_in_path(x), y = rank_in_path(y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Equal neighbours fail as well, so true also rules out duplicates.
bool in_name_order(const MemberTable& t) {
  for (size_t i = 1; i < t.size(); ++i)
    if (compare_stored_names(t[i - 1]->name(), t[i]->name()) >= 0) return false;
  return true;
}

void shuffle_and_sort(MemberTable& t) {
  size_t count = t.size();
  if (count > 1) {
    size_t at = 0;
    // A last-element pivot is quadratic on sorted input, which these swaps break up: 5 members
    // swap 4-3, 2-1, 0-4.
    for (size_t round = 0; round < (count + 1) / 2; ++round) {
      size_t a = (at + SHUFFLE_STEP) % count;
      size_t b = (a + SHUFFLE_STEP) % count;
      std::swap(t[a], t[b]);
      at = b;
    }
  }
  // An empty table gives hi = -1, hence the signed bounds.
  quicksort(t, 0, long(count) - 1);
}

}  // namespace vxr::zip
