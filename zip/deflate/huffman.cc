#include "zip/deflate/huffman.h"

#include <algorithm>
#include <cstring>

#include "zip/deflate/deflate_tables.h"

namespace vxr::deflate {
namespace {

constexpr unsigned MAX_SYMBOLS = LIT_CODES;
constexpr unsigned MAX_REP = 6;         // per repeat of the previous length
constexpr unsigned MAX_ZERO_RUN = 137;  // a longer run of zeros is split here
constexpr unsigned MAX_NODES = 2 * MAX_SYMBOLS;

// Heap order: least frequency first, then the shallower subtree, then the
// older node; a total order, so the tree never depends on the heap's layout.
// The three keys are packed into one number.
struct Tree {
  uint64_t key[MAX_NODES];
  uint16_t parent[MAX_NODES];
  uint16_t heap[MAX_SYMBOLS + 1];
  unsigned size = 0;

  static uint64_t make_key(uint64_t freq, unsigned depth, unsigned node) {
    return (freq << 24) | (uint64_t(depth) << 16) | node;
  }
  static uint64_t freq_of(uint64_t key) { return key >> 24; }
  static unsigned depth_of(uint64_t key) { return unsigned(key >> 16) & 0xFF; }

  void push(unsigned node) {
    const uint64_t k = key[node];
    unsigned i = ++size;
    while (i > 1 && k < key[heap[i / 2]]) {
      heap[i] = heap[i / 2];
      i /= 2;
    }
    heap[i] = uint16_t(node);
  }
  unsigned pop() {
    unsigned top = heap[1];
    unsigned last = heap[size--];
    const uint64_t k = key[last];
    unsigned i = 1;
    for (;;) {
      unsigned c = 2 * i;
      if (c > size) break;
      if (c < size && key[heap[c + 1]] < key[heap[c]]) ++c;
      if (!(key[heap[c]] < k)) break;
      heap[i] = heap[c];
      i = c;
    }
    heap[i] = uint16_t(last);
    return top;
  }
};

}  // namespace

void build_lengths(const uint32_t* freq, unsigned n, unsigned limit, uint8_t* len) {
  std::memset(len, 0, n);
  unsigned used = 0, lone = 0;
  for (unsigned s = 0; s < n; ++s) {
    if (freq[s]) {
      ++used;
      lone = s;
    }
  }
  if (used <= 1) {
    len[lone] = freq[lone] ? 1 : 0;
    return;
  }

  Tree t;
  for (unsigned s = 0; s < n; ++s) {
    if (!freq[s]) continue;
    t.key[s] = Tree::make_key(freq[s], 0, s);
    t.push(s);
  }
  unsigned next = n;
  while (t.size > 1) {
    unsigned a = t.pop();
    unsigned b = t.pop();
    unsigned depth = std::max(Tree::depth_of(t.key[a]), Tree::depth_of(t.key[b])) + 1;
    t.key[next] = Tree::make_key(Tree::freq_of(t.key[a]) + Tree::freq_of(t.key[b]), depth, next);
    t.parent[a] = t.parent[b] = uint16_t(next);
    t.push(next);
    ++next;
  }

  // Depths from the root down: a parent is always newer than its children.
  uint8_t level[MAX_NODES];
  unsigned root = next - 1;
  level[root] = 0;
  for (unsigned i = root; i-- > n;) level[i] = uint8_t(level[t.parent[i]] + 1);
  unsigned count[MAX_CODE_BITS + 1] = {};
  for (unsigned s = 0; s < n; ++s) {
    if (!freq[s]) continue;
    unsigned d = level[t.parent[s]] + 1u;
    count[std::min(d, limit)]++;
  }

  // Capped leaves overfill the code space; each round frees 2^(16-limit) of it
  // by moving a shorter leaf one level down beside a leaf taken from the limit.
  uint32_t space = 0;
  for (unsigned l = 1; l <= limit; ++l) space += count[l] << (16 - l);
  while (space > (1u << 16)) {
    unsigned b = limit - 1;
    while (count[b] == 0) --b;
    count[b]--;
    count[b + 1] += 2;
    count[limit]--;
    space -= 1u << (16 - limit);
  }

  // Longest lengths to the least frequent symbols (equal ones: lower symbol first).
  uint16_t order[MAX_SYMBOLS];
  unsigned k = 0;
  for (unsigned s = 0; s < n; ++s)
    if (freq[s]) order[k++] = uint16_t(s);
  std::sort(order, order + k, [freq](uint16_t a, uint16_t b) {
    return freq[a] != freq[b] ? freq[a] < freq[b] : a < b;
  });
  unsigned i = 0;
  for (unsigned l = limit; l >= 1; --l)
    for (unsigned c = count[l]; c > 0; --c) len[order[i++]] = uint8_t(l);
}

void assign_codes(const uint8_t* len, unsigned n, uint16_t* code) {
  unsigned count[MAX_CODE_BITS + 1] = {};
  for (unsigned s = 0; s < n; ++s) count[len[s]]++;
  count[0] = 0;
  unsigned next[MAX_CODE_BITS + 2];
  unsigned c = 0;
  for (unsigned l = 1; l <= MAX_CODE_BITS; ++l) {
    c = (c + count[l - 1]) << 1;
    next[l] = c;
  }
  for (unsigned s = 0; s < n; ++s) {
    unsigned l = len[s];
    if (!l) {
      code[s] = 0;
      continue;
    }
    unsigned v = next[l]++;
    unsigned r = 0;
    for (unsigned b = 0; b < l; ++b) r |= ((v >> b) & 1u) << (l - 1 - b);
    code[s] = uint16_t(r);
  }
}

// A length repeated more than 3 times is sent once, then as repeats of up to
// 6, a remainder of at most 3 plainly; zeros go in runs of 3-10 and 11-137,
// one or two plainly.
unsigned run_length_code(const uint8_t* seq, unsigned n, LengthItem* items) {
  unsigned k = 0;
  auto add = [&](unsigned sym, unsigned rep) { items[k++] = LengthItem{uint8_t(sym), uint8_t(rep)}; };
  unsigned i = 0;
  while (i < n) {
    unsigned v = seq[i];
    unsigned run = 1;
    while (i + run < n && seq[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      while (run) {
        if (run < 3) {
          for (; run; --run) add(0, 0);
        } else if (run <= 10) {
          add(REP_ZERO_SHORT, run);
          run = 0;
        } else {
          unsigned r = run < MAX_ZERO_RUN ? run : MAX_ZERO_RUN;
          add(REP_ZERO_LONG, r);
          run -= r;
        }
      }
    } else {
      add(v, 0);
      unsigned left = run - 1;
      if (left > 3) {
        for (; left >= MAX_REP; left -= MAX_REP) add(REP_PREV, MAX_REP);
        if (left > 3) add(REP_PREV, left), left = 0;
      }
      for (; left; --left) add(v, 0);
    }
  }
  return k;
}

}  // namespace vxr::deflate
