/*
 * Lines up two files in a table of rows. LineIndex gives access by line number with a hash per
 * line, compare_files walks both files at once, and find_resync tells it where to go on after
 * unequal lines. A row holds a line number for each file, or NO_LINE where that file has nothing
 * to show.
 */
#include "compare/comparison.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace vxr::compare {

namespace {

uint32_t line_hash(std::string_view s) { return uint32_t(std::hash<std::string_view>{}(s)); }

// Lines past the end read as empty, so they need the hash of an empty line; otherwise equal()
// would reject them against a blank line before comparing the text.
const uint32_t EMPTY_HASH = line_hash({});

}  // namespace

// Walks the blocks in line order; every line of the file lies in one.
void LineIndex::build(const CompareFile& f) {
  count_ = f.line_count;
  lines_.assign(count_, std::string_view());
  hashes_.assign(count_, EMPTY_HASH);
  for (int b = 0; b < f.block_count; ++b) {
    const BlockEntry& e = f.blocks[b];
    if (!e.memory) continue;
    for (uint32_t n = e.first_line; n <= e.last_line && n < count_; ++n) {
      lines_[n] = block_line(e, uint16_t(n));
      hashes_[n] = line_hash(lines_[n]);
    }
  }
}

bool LineIndex::equal(uint32_t a, const LineIndex& o, uint32_t b) const {
  uint32_t ha = a < count_ ? hashes_[a] : EMPTY_HASH;
  uint32_t hb = b < o.count_ ? o.hashes_[b] : EMPTY_HASH;
  return ha == hb && compare_lines(line(a), o.line(b)) == 0;
}

int compare_lines(std::string_view a, std::string_view b) { return a.compare(b); }

// The outer loop runs over file a, so the result is the earliest line of a that starts k equal
// pairs, with the earliest partner in b. Swapping the files can therefore give another place.
ResyncResult find_resync(uint32_t sa, uint32_t sb, const LineIndex& a, const LineIndex& b, uint16_t n,
                         uint16_t k) {
  for (uint32_t j = sa; j < sa + n; ++j) {
    for (uint32_t i = sb; i < sb + n; ++i) {
      if (!a.equal(j, b, i)) continue;
      uint16_t m = 1;
      while (m < k && a.equal(j + m, b, i + m)) ++m;
      if (m >= k) return {j, i, true};
    }
  }
  // Without a match both sides move on by the same distance: a window of 10 and a count of 3 skip
  // 7 lines each.
  return {sa + n - k, sb + n - k, false};
}

CompareOutcome compare_files(const LineIndex& f1, const LineIndex& f2, const CompareSettings& s,
                             DiffLineTables& t, void (*progress)(void*), void* context) {
  std::fill(std::begin(t.file1_line), std::end(t.file1_line), NO_LINE);
  std::fill(std::begin(t.file2_line), std::end(t.file2_line), NO_LINE);
  std::memset(t.flags, 0, sizeof t.flags);
  CompareOutcome out;
  const uint32_t n1 = f1.count(), n2 = f2.count();
  uint32_t k = 0, l = 0, r = 0;

  // A run of one file's remaining lines, one row each; stops at the limit.
  auto tail = [&](uint32_t from, uint32_t to, uint16_t* column) {
    for (; from < to; ++from, ++r) {
      if (r >= ROW_LIMIT) {
        out.truncated = true;
        break;
      }
      t.flags[r] = ROW_DIFFERS;
      column[r] = uint16_t(from);
    }
  };

  for (;;) {
    if (s.compress_blank) {
      while (k < n1 && f1.line(k).empty()) ++k;
      while (l < n2 && f2.line(l).empty()) ++l;
    }
    if (k >= n1) {
      // The remaining lines of one file count as a single difference, however many there are.
      if (l < n2) ++out.differences;
      tail(l, n2, t.file2_line);
      break;
    }
    if (l >= n2) {
      ++out.differences;
      tail(k, n1, t.file1_line);
      break;
    }
    if (f1.equal(k, f2, l)) {
      t.file1_line[r] = uint16_t(k++);
      t.file2_line[r] = uint16_t(l++);
    } else {
      ++out.differences;
      ResyncResult a = find_resync(k, l, f1, f2, s.resync_window, s.matching_count);
      uint32_t a1 = a.line_a, a2 = a.line_b;
      if (a1 - k != a2 - l) {
        // The files are swapped here, so line_b is the place in file 1 and line_a the one in file
        // 2.
        ResyncResult b = find_resync(l, k, f2, f1, s.resync_window, s.matching_count);
        // The nearer place in file 1 wins, ties to the second search;
        // with the polarity switched the second search always wins.
        if (b.line_b - k <= a1 - k || s.sync_polarity) {
          a1 = b.line_b;
          a2 = b.line_a;
        }
      }
      if (progress) progress(context);
      // The longer side sets the number of rows. With 2 lines against 5, five rows are flagged and
      // the last three keep NO_LINE for the shorter side.
      uint32_t rows = std::max(a1 - k, a2 - l);
      for (uint32_t m = 0; m < rows; ++m) {
        if (r + m >= ROW_LIMIT) {
          out.truncated = true;
          out.last_row = ROW_LIMIT - 1;
          return out;
        }
        t.flags[r + m] = ROW_DIFFERS;
        if (k + m < a1) t.file1_line[r + m] = uint16_t(k + m);
        if (l + m < a2) t.file2_line[r + m] = uint16_t(l + m);
      }
      // One row less, because the ++r at the end of the loop adds the last one.
      r += rows - 1;
      k = a1;
      l = a2;
    }
    if (++r >= ROW_LIMIT) {
      // Rows are full; it is a cut only when lines remain on either side.
      out.truncated = k < n1 || l < n2;
      break;
    }
  }
  out.last_row = int(r) - 1;
  return out;
}

}  // namespace vxr::compare
