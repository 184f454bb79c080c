/*
 * Orders file and member records held in arena segments, and sorts a list known only by its count,
 * a comparison and an exchange. The two halves meet in the caller: quicksort_list never reads a
 * record itself, and compare_records never moves one. Record arguments are segment numbers, and
 * the fields are read at fixed offsets within them. A sort runs as a quicksort under a depth
 * budget held in the settings; when that runs out, a heap sort finishes the list from whatever
 * order it has reached.
 */
#include "zip/manager/list_sort.h"

#include "zip/manager/node_pool.h"

namespace vxr::zip {

namespace {

// One step of a comparison: a field of the record.
enum Field : uint8_t { F_NAME11, F_EXT3, F_NAME8, F_DATE, F_TIME, F_SIZE_HIGH, F_SIZE_LOW, F_POSITION, F_END };

// The member comparators as data: the fields in the order they decide.
constexpr Field KEY_FIELDS[4][7] = {
    {F_NAME11, F_DATE, F_TIME, F_SIZE_HIGH, F_SIZE_LOW, F_POSITION, F_END},           // name
    {F_EXT3, F_NAME8, F_DATE, F_TIME, F_SIZE_HIGH, F_SIZE_LOW, F_POSITION},           // extension
    {F_DATE, F_TIME, F_NAME11, F_SIZE_HIGH, F_SIZE_LOW, F_POSITION, F_END},           // date and time
    {F_SIZE_HIGH, F_SIZE_LOW, F_NAME11, F_DATE, F_TIME, F_POSITION, F_END},           // size
};

int compare_bytes(const mem::Arena& m, uint16_t a, uint16_t b, uint16_t off, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) {
    int d = int(m.rd8(mem::linear(a, uint16_t(off + i)))) - int(m.rd8(mem::linear(b, uint16_t(off + i))));
    if (d) return d;
  }
  return 0;
}

int compare_words(uint16_t x, uint16_t y) { return x < y ? -1 : x > y ? 1 : 0; }

uint16_t rd(const mem::Arena& m, uint16_t seg, uint16_t off) { return m.rd16(mem::linear(seg, off)); }

// Takes two reads: the record gives its directory's segment, and that node gives its ordinal. Path
// order is therefore only as current as the ordinals stored in the tree.
uint16_t directory_position(const mem::Arena& m, uint16_t record) {
  return rd(m, rd(m, record, AF_DIRECTORY), DN_ORDINAL);
}

int compare_field(const mem::Arena& m, uint16_t a, uint16_t b, Field f) {
  switch (f) {
    case F_NAME11: return compare_bytes(m, a, b, AF_NAME, 11);
    case F_EXT3: return compare_bytes(m, a, b, AF_NAME + 8, 3);
    case F_NAME8: return compare_bytes(m, a, b, AF_NAME, 8);
    case F_DATE: return compare_words(rd(m, a, AF_DATE), rd(m, b, AF_DATE));
    case F_TIME: return compare_words(rd(m, a, AF_TIME), rd(m, b, AF_TIME));
    case F_SIZE_HIGH: return compare_words(rd(m, a, AF_SIZE_HIGH), rd(m, b, AF_SIZE_HIGH));
    case F_SIZE_LOW: return compare_words(rd(m, a, AF_SIZE_LOW), rd(m, b, AF_SIZE_LOW));
    case F_POSITION: return compare_words(directory_position(m, a), directory_position(m, b));
    case F_END: break;
  }
  return 0;
}

int compare_member_key(const mem::Arena& m, uint16_t a, uint16_t b, SortKey key, bool ascending) {
  // The extension row fills all seven places and has no F_END, so there the end of the array stops
  // the loop; the other rows stop at F_END.
  for (Field f : KEY_FIELDS[uint8_t(key)]) {
    if (f == F_END) break;
    int d = compare_field(m, a, b, f);
    // The sign is turned for whichever field decides, tie-breaks included, so descending is the
    // exact reverse of ascending.
    if (d) return ascending ? d : -d;
  }
  return 0;
}

// The heap sort that finishes a sort past its budget: only the list's own
// comparison and exchange, so it serves every list the quicksort serves.
void heap_sort(const SortableList& l) {
  auto sift = [&](uint16_t root, uint16_t end) {
    for (;;) {
      // Worked out in 32 bits: root 40000 has its child at 80001, which a 16-bit index would wrap
      // back into the list.
      uint32_t child = 2u * root + 1;
      if (child >= end) return;
      if (child + 1 < end && l.compare(uint16_t(child), uint16_t(child + 1)) < 0) ++child;
      if (l.compare(root, uint16_t(child)) >= 0) return;
      l.exchange(root, uint16_t(child));
      root = uint16_t(child);
    }
  };
  uint16_t n = l.count;
  for (uint16_t i = uint16_t(n / 2); i-- > 0;) sift(i, n);
  // Needs at least one entry, since a count of 0 would make end start at 65535; quicksort_list
  // turns away lists shorter than 2.
  for (uint16_t end = uint16_t(n - 1); end > 0; --end) {
    l.exchange(0, end);
    sift(0, end);
  }
}

// Returns false when the budget ran out (the whole sort is abandoned).
bool sort_range(const SortableList& l, SortSettings& s, int32_t lo, int32_t hi) {
  while (lo < hi) {
    // Counts nested calls, not work done: the unit taken here comes back once the left part is
    // sorted. A budget of 100 allows 99 levels.
    if (--s.depth_budget == 0) return false;
    // From six entries on, the middle one trades places with the last. On a reversed list the
    // first exchange then brings a middle value to lo, which keeps the next split from being
    // lopsided.
    if (hi - lo > 4) l.exchange(uint16_t(lo + (hi - lo) / 2), uint16_t(hi));
    // With 3 1 2, the pivot 3 is exchanged with 2, giving 2 1 3; i then passes 1 and meets j at
    // index 2, where 3 is final.
    int32_t i = lo, j = hi;
    // The pivot starts at lo and moves with every exchange; it ends at i = j.
    for (;;) {
      while (i < j && l.compare(uint16_t(i), uint16_t(j)) <= 0) --j;
      if (i >= j) break;
      l.exchange(uint16_t(i), uint16_t(j));
      ++i;
      while (i < j && l.compare(uint16_t(i), uint16_t(j)) <= 0) ++i;
      if (i >= j) break;
      l.exchange(uint16_t(i), uint16_t(j));
      --j;
    }
    // A pivot that ends at index 0 gives a left part ending at -1, which is why the bounds are
    // signed. The right part is handled by the loop and costs no nesting.
    if (!sort_range(l, s, lo, j - 1)) return false;
    ++s.depth_budget;
    lo = i + 1;
  }
  return true;
}

}  // namespace

// The first bit found wins, in this order; SORT_NAME is not tested, because name is also the
// answer when no criterion bit is set.
SortKey SortSettings::criterion_key() const {
  if (bits & SORT_EXTENSION) return SortKey::EXTENSION;
  if (bits & SORT_DATE) return SortKey::DATE;
  if (bits & SORT_SIZE) return SortKey::SIZE;
  return SortKey::NAME;
}

int compare_records(const mem::Arena& m, uint16_t a, uint16_t b, SortKey key, const SortSettings& s) {
  switch (key) {
    case SortKey::NAME:
    case SortKey::EXTENSION:
    case SortKey::DATE:
    case SortKey::SIZE:
      return compare_member_key(m, a, b, key, s.ascending());
    case SortKey::PATH: {
      int d = compare_words(directory_position(m, a), directory_position(m, b));
      if (d) return s.ascending() ? d : -d;
      return compare_member_key(m, a, b, s.criterion_key(), s.ascending());
    }
    // From here down the settings are ignored: these three keys compare ascending whatever the
    // order bit says.
    case SortKey::NAME_ONLY:
      return compare_bytes(m, a, b, AF_NAME, 11);
    case SortKey::ORDINAL:
      return compare_words(rd(m, a, MR_ORDINAL), rd(m, b, MR_ORDINAL));
    case SortKey::POSITION: {
      // The disk decides first, then the 32-bit local offset, high word before low: 0x0000FFFF
      // comes before 0x00010000 although its low word is larger.
      int d = compare_words(rd(m, a, MR_DISK), rd(m, b, MR_DISK));
      if (!d) d = compare_words(rd(m, a, MR_LOCAL_OFFSET + 2), rd(m, b, MR_LOCAL_OFFSET + 2));
      if (!d) d = compare_words(rd(m, a, MR_LOCAL_OFFSET), rd(m, b, MR_LOCAL_OFFSET));
      return d;
    }
  }
  return 0;
}

void quicksort_list(const SortableList& list, SortSettings& s, uint16_t budget) {
  s.budget_ran_out = false;
  if (list.count < 2) return;
  s.depth_budget = budget;
  if (!sort_range(list, s, 0, int32_t(list.count) - 1)) {
    s.budget_ran_out = true;
    // The abandoned quicksort has only exchanged entries, so the list still holds all of them and
    // can be sorted from here.
    heap_sort(list);
  }
}

}  // namespace vxr::zip
