#include "viewer/search.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vxr::viewer {

namespace {

constexpr int OFFSET_COLUMN = 10;

struct FoldTable {
  uint8_t v[256];
  constexpr FoldTable() : v{} {
    for (int c = 0; c < 256; ++c) {
      if (c == 0x00 || c == 0x0A || c == 0x0D || c == 0x1A) v[c] = 0;
      else if (c < 0x20) v[c] = ' ';
      else if (c >= 'a' && c <= 'z') v[c] = uint8_t(c - 0x20);
      else v[c] = uint8_t(c);
    }
  }
};
constexpr FoldTable FOLD;

inline uint8_t fold(char c) { return FOLD.v[uint8_t(c)]; }

enum class Outcome { MATCH, NO_MATCH, NEVER };

// Where an attempt's text ends: the tagged-files search gives each attempt
// a window, past which the text reads as a stop; the viewer's lines have
// none. With a window LITERAL_STAR in a pattern matches a "*" of the text.
struct Bounds {
  int end = INT_MAX;
  bool windowed = false;
};

inline uint8_t fold_at(const char* t, int i, const Bounds& b) { return i < b.end ? fold(t[i]) : 0; }
inline uint8_t wanted(char p, const Bounds& b) { return b.windowed && p == LITERAL_STAR ? '*' : uint8_t(p); }

int text_end(const char* t, int from, const Bounds& b) {
  while (fold_at(t, from, b) != 0) ++from;
  return from;
}

Outcome find_from(const char* t, int from, std::string_view p, Match* m, const Bounds& b);

// The pattern from p[j] against the text from t[i]: a blank after a blank
// is passed over, "*" hands the rest of the pattern to a search of its own.
// A failed search after a "*" fails for every later start as well (the
// rest only gets less room), so it ends the whole search: NEVER.
Outcome match_rest(const char* t, int i, std::string_view p, size_t j, int* end, const Bounds& b) {
  for (;;) {
    while (i > 0 && fold_at(t, i, b) == ' ' && fold(t[i - 1]) == ' ') ++i;
    if (j == p.size()) {
      *end = i;
      return Outcome::MATCH;
    }
    if (p[j] == '*') {
      if (j + 1 == p.size()) {
        *end = text_end(t, i, b);
        return Outcome::MATCH;
      }
      Match rest;
      if (find_from(t, i, p.substr(j + 1), &rest, b) != Outcome::MATCH) return Outcome::NEVER;
      *end = rest.end;
      return Outcome::MATCH;
    }
    const uint8_t v = fold_at(t, i, b);
    if (v == 0 || v != wanted(p[j], b)) return Outcome::NO_MATCH;
    ++i;
    ++j;
  }
}

Outcome find_from(const char* t, int from, std::string_view p, Match* m, const Bounds& b) {
  if (p.empty()) return Outcome::NO_MATCH;
  const uint8_t first = wanted(p[0], b);
  for (int r = from;; ++r) {
    const uint8_t v = fold_at(t, r, b);
    if (v == 0) return Outcome::NO_MATCH;
    if (v != first) continue;
    int end = 0;
    Outcome o = match_rest(t, r + 1, p, 1, &end, b);
    if (o == Outcome::MATCH) {
      m->start = r;
      m->end = end;
      return o;
    }
    if (o == Outcome::NEVER) return o;
  }
}

}  // namespace

uint8_t fold_search_byte(uint8_t c) { return FOLD.v[c]; }

std::string prepare_pattern(std::string_view search_text) {
  std::string out;
  for (char c : search_text) {
    if (c == 0) break;
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
  }
  return out;
}

Match match_pattern(const char* text, std::string_view pattern) {
  Match m;
  if (!text) return m;
  find_from(text, 0, pattern, &m, Bounds{});
  return m;
}

std::vector<Match> all_matches(const char* text, int from, std::string_view pattern) {
  std::vector<Match> hits;
  if (!text || pattern.empty()) return hits;
  const int length = int(std::strlen(text));
  for (int at = std::min(from, length); at < length;) {
    Match m = match_pattern(text + at, pattern);
    if (m.start < 0) break;
    hits.push_back({at + m.start, at + m.end});
    at += std::max(m.end, m.start + 1);
  }
  return hits;
}

namespace {

// The longest run of the pattern that every match holds as consecutive text
// bytes: no blank (a blank matches a run of them) and no "*" past the first
// character (a leading "*" is compared as it stands).
std::string_view required_run(std::string_view p) {
  std::string_view best;
  size_t from = 0;
  for (size_t k = 0; k <= p.size(); ++k) {
    const bool cut = k == p.size() || p[k] == ' ' || p[k] == LITERAL_STAR || (p[k] == '*' && k > 0);
    if (!cut) continue;
    if (k - from > best.size()) best = p.substr(from, k - from);
    from = k + 1;
  }
  return best;
}

// Looks for a run over folded text eight places at a time: two bytes of
// the run (its rarest letters) are compared in every place of a word at
// once, and only a place where both agree is compared in full. The window's
// lines are looked through at once and only those holding the run are
// matched.
class RunFinder {
 public:
  explicit RunFinder(std::string_view run) : run_(run) {
    const int m = int(run.size());
    int a = 0, b = 0;
    for (int k = 1; k < m; ++k)
      if (rarity(uint8_t(run[k])) < rarity(uint8_t(run[a]))) a = k;
    if (a == 0 && m > 1) b = 1;
    for (int k = 0; k < m; ++k)
      if (k != a && rarity(uint8_t(run[k])) < rarity(uint8_t(run[b]))) b = k;
    probe_[0] = make_probe(a);
    probe_[1] = make_probe(b);
  }

  const char* find(const char* at, const char* end) const {
    const std::ptrdiff_t m = std::ptrdiff_t(run_.size());
    const char* p = at;
    if constexpr (std::endian::native == std::endian::little) {
      for (; end - p >= m + 7; p += 8) {
        uint64_t hits = probe_[0].hits(p) & probe_[1].hits(p);
        for (; hits; hits &= hits - 1) {
          const char* place = p + std::countr_zero(hits) / 8;
          if (same(place)) return place;
        }
      }
    }
    for (; end - p >= m; ++p)
      if (same(p)) return p;
    return nullptr;
  }

 private:
  static constexpr uint64_t ONES = 0x0101010101010101ULL;

  // A byte of the run found in eight places: a letter in either case
  // (OR 20h), anything else as it stands; the check in full decides.
  struct Probe {
    int at;
    uint64_t or_mask, value;
    uint64_t hits(const char* p) const {
      uint64_t x;
      std::memcpy(&x, p + at, 8);
      const uint64_t y = (x | or_mask) ^ value;
      // 80h in each byte of y that is 0, exactly.
      return ~(((y & 0x7F * ONES) + 0x7F * ONES) | y | 0x7F * ONES);
    }
  };

  // Letters by how seldom they turn up in text; others count as rare.
  static int rarity(uint8_t c) {
    static constexpr char BY_RARITY[] = "ZQXJKVBPYGFWMUCLDRHSNIOATE";
    for (int r = 0; BY_RARITY[r]; ++r)
      if (BY_RARITY[r] == c) return r + 1;
    return 0;
  }

  Probe make_probe(int k) const {
    const uint8_t c = uint8_t(run_[k]);
    const bool letter = c >= 'A' && c <= 'Z';
    return {k, letter ? 0x20 * ONES : 0, uint64_t(letter ? c | 0x20 : c) * ONES};
  }

  bool same(const char* at) const {
    for (size_t k = 0; k < run_.size(); ++k)
      if (fold(at[k]) != uint8_t(run_[k])) return false;
    return true;
  }

  std::string_view run_;
  Probe probe_[2];
};

// The next position from r on whose folded byte is c; n when none. A
// letter is looked for in both cases with memchr.
size_t next_candidate(const char* t, size_t r, size_t n, uint8_t c) {
  if (c >= 'A' && c <= 'Z') {
    const void* upper = std::memchr(t + r, c, n - r);
    const void* lower = std::memchr(t + r, c + 0x20, upper ? size_t(static_cast<const char*>(upper) - t) - r : n - r);
    const void* hit = lower ? lower : upper;
    return hit ? size_t(static_cast<const char*>(hit) - t) : n;
  }
  while (r < n && fold(t[r]) != c) ++r;
  return r;
}

void mark_line(LineTable& table, int i, int skip, std::string_view pattern) {
  const char* text = table.line_text(i);
  if (!text || (skip && int(std::strlen(text)) < skip)) return;
  Match m = match_pattern(text + skip, pattern);
  if (m.start < 0) return;
  table.lines[i].mark_start = m.start + skip;
  table.lines[i].mark_end = m.end + skip;
}

}  // namespace

void mark_search_hits(ViewMode mode, std::string_view pattern, LineTable& table) {
  const int skip = mode == VIEW_DUMP || mode == VIEW_HEX ? OFFSET_COLUMN : 0;
  for (int i = 0; i < table.count; ++i) table.lines[i].mark_start = table.lines[i].mark_end = -1;
  if (pattern.empty() || table.count == 0) return;
  const std::string_view run = required_run(pattern);
  if (run.empty()) {
    for (int i = 0; i < table.count; ++i) mark_line(table, i, skip, pattern);
    return;
  }
  // The texts lie in line order, each ended by a NUL the run cannot hold,
  // so one search over the area finds the next line worth matching.
  const RunFinder finder(run);
  const char* area = table.text;
  const int last = table.lines[table.count - 1].text;
  if (last < 0) {
    for (int i = 0; i < table.count; ++i) mark_line(table, i, skip, pattern);
    return;
  }
  const char* end = area + last + std::strlen(area + last);
  for (int i = 0; i < table.count;) {
    const int from = table.lines[i].text;
    if (from < 0) {
      ++i;
      continue;
    }
    const char* hit = finder.find(area + from, end);
    if (!hit) return;
    const int at = int(hit - area);
    while (i + 1 < table.count && table.lines[i + 1].text <= at) ++i;
    mark_line(table, i, skip, pattern);
    ++i;
  }
}

long find_in_block(const char* text, size_t length, std::string_view pattern, int window) {
  if (pattern.empty() || window <= 0) return -1;
  // A block without the pattern's fixed run holds no match.
  if (std::string_view run = required_run(pattern); !run.empty() && !RunFinder(run).find(text, text + length))
    return -1;
  const uint8_t first = wanted(pattern[0], Bounds{0, true});
  for (size_t r = next_candidate(text, 0, length, first); r < length;
       r = next_candidate(text, r + 1, length, first)) {
    // A NEVER here says nothing of a later start: its window ends later.
    Bounds b{int(std::min(length, r + size_t(window))), true};
    int end = 0;
    if (match_rest(text, int(r) + 1, pattern, 1, &end, b) == Outcome::MATCH) return long(r);
  }
  return -1;
}

}  // namespace vxr::viewer
