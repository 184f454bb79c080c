/*
 * Turns plain bytes into Shrink, Reduce and Implode streams, without any ZIP headers around them.
 * Shrink walks the input once with a growing table of known strings. Reduce and Implode share a
 * greedy matcher whose token list feeds a second stage: follower sets for Reduce, prefix codes for
 * Implode. Those second stages gather counts in one pass and write in another, so both passes have
 * to see the same sequence. Output goes through a small bit packer that must be finished at the
 * end to release the last partial byte.
 */
#include "zip/engine/tests/legacy_encoders.h"

#include <algorithm>
#include <queue>
#include <unordered_map>

namespace vxr::zip::test {

namespace {

// Bits least significant first, as every ZIP method packs them.
struct BitWriter {
  Bytes out;
  uint64_t acc = 0;
  unsigned n = 0;
  void put(uint32_t v, unsigned bits) {
    // Between calls fewer than 8 bits wait in acc, so 7 + 32 bits still fit. The mask is built in
    // 64 bits because shifting a 32-bit value by 32 would be undefined.
    acc |= uint64_t(v & ((uint64_t(1) << bits) - 1)) << n;
    n += bits;
    while (n >= 8) {
      out.push_back(uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  // A prefix code, its first (most significant) bit first.
  void put_code(uint32_t code, unsigned len) {
    // put packs low bits first, so the code is fed bit by bit: code 6 of length 3 goes out as 1,
    // 1, 0.
    for (int b = int(len) - 1; b >= 0; --b) put((code >> b) & 1, 1);
  }
  Bytes finish() {
    if (n) out.push_back(uint8_t(acc));
    acc = 0;
    n = 0;
    return std::move(out);
  }
};

// ---- Shrink ---------------------------------------------------------------------

constexpr unsigned CODES = 8192;
constexpr uint16_t FREE = 0xFFFF;

struct ShrinkTable {
  uint16_t parent[CODES];
  uint8_t value[CODES];
  std::unordered_map<uint32_t, uint16_t> child;  // (parent << 8 | byte) -> code

  ShrinkTable() {
    // Codes 0 to 255 are the single bytes and 256 introduces control codes; none of them is FREE,
    // and new strings start at 257.
    for (unsigned c = 0; c < CODES; ++c) parent[c] = c < 257 ? 256 : FREE;
  }
  static uint32_t key(uint32_t p, uint8_t b) { return (p << 8) | b; }
  unsigned lowest_free() const {
    for (unsigned c = 257; c < CODES; ++c)
      if (parent[c] == FREE) return c;
    return CODES;
  }
  // Drops every string that is no other string's prefix, as the decoder does
  // on the control sequence 256, 2.
  void partial_clear() {
    // Marking is finished before anything is freed, so one call removes a single layer of leaves.
    // If 257 is "ab" and 258 is "abc", 258 goes and 257 stays until a later clear.
    std::vector<bool> has_child(CODES);
    for (unsigned c = 257; c < CODES; ++c)
      if (parent[c] != FREE && parent[c] >= 257) has_child[parent[c]] = true;
    for (unsigned c = 257; c < CODES; ++c) {
      if (parent[c] == FREE || has_child[c]) continue;
      auto it = child.find(key(parent[c], value[c]));
      if (it != child.end() && it->second == c) child.erase(it);
      parent[c] = FREE;
    }
  }
};

// ---- Match finding (Reduce and Implode) ---------------------------------------

struct Token {
  bool literal;
  uint8_t byte;
  uint32_t len, dist;
};

// Greedy matches over buf[start, end); positions before start (the zero
// prefix of the window, when present) may be referred to.
std::vector<Token> find_matches(const Bytes& buf, size_t start, size_t window, unsigned min_len,
                                unsigned max_len, bool allow_two) {
  const size_t end = buf.size();
  std::vector<int64_t> head3(1 << 16, -1), prev(end, -1), last2(1 << 16, -1);
  auto h3 = [&](size_t p) { return ((buf[p] << 8) ^ (buf[p + 1] << 4) ^ buf[p + 2]) & 0xFFFF; };
  auto h2 = [&](size_t p) { return (buf[p] << 8) | buf[p + 1]; };
  auto insert = [&](size_t p) {
    if (p + 3 <= end) {
      prev[p] = head3[h3(p)];
      head3[h3(p)] = int64_t(p);
    }
    if (p + 2 <= end) last2[h2(p)] = int64_t(p);
  };
  for (size_t p = 0; p < start; ++p) insert(p);
  std::vector<Token> out;
  size_t pos = start;
  while (pos < end) {
    uint32_t best = 0, best_dist = 0;
    if (pos + 3 <= end) {
      int chain = 64;
      for (int64_t c = head3[h3(pos)]; c >= 0 && chain--; c = prev[size_t(c)]) {
        size_t dist = pos - size_t(c);
        // The chain runs from near to far, so the first candidate outside the window ends the
        // search.
        if (dist > window) break;
        // The source may run past pos into the bytes being matched: distance 1 repeats the
        // previous byte up to max_len times. Candidates that merely share the hash come out short
        // here.
        uint32_t len = 0;
        while (len < max_len && pos + len < end && buf[size_t(c) + len] == buf[pos + len]) ++len;
        if (len > best) {
          best = len;
          best_dist = uint32_t(dist);
        }
      }
    }
    if (best < 3 && allow_two && pos + 2 <= end) {
      int64_t c = last2[h2(pos)];
      if (c >= 0 && pos - size_t(c) <= window && buf[size_t(c)] == buf[pos] &&
          buf[size_t(c) + 1] == buf[pos + 1]) {
        best = 2;
        best_dist = uint32_t(pos - size_t(c));
      }
    }
    if (best >= min_len && best >= 2) {
      out.push_back({false, 0, best, best_dist});
      // Every covered position is entered, so later matches can start inside this one.
      for (uint32_t k = 0; k < best; ++k) insert(pos + k);
      pos += best;
    } else {
      out.push_back({true, buf[pos], 0, 0});
      insert(pos);
      ++pos;
    }
  }
  return out;
}

Bytes with_zero_prefix(const Bytes& in, size_t window, bool zero_window, size_t* start) {
  Bytes buf;
  if (zero_window) buf.assign(window, 0);
  *start = buf.size();
  buf.insert(buf.end(), in.begin(), in.end());
  return buf;
}

// ---- Shannon-Fano trees (Implode) -----------------------------------------------

// Code lengths of at most 16 bits for every symbol (each gets a code).
std::vector<uint8_t> code_lengths(std::vector<uint64_t> freq) {
  const size_t n = freq.size();
  // The lengths come from Huffman's construction. The added 1 gives unused symbols a nonzero
  // weight.
  for (auto& f : freq) f += 1;
  for (;;) {
    struct Node {
      uint64_t w;
      int parent;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    for (size_t s = 0; s < n; ++s) {
      nodes.push_back({freq[s], -1});
      q.push({freq[s], int(s)});
    }
    while (q.size() > 1) {
      auto a = q.top();
      q.pop();
      auto b = q.top();
      q.pop();
      int id = int(nodes.size());
      nodes.push_back({a.first + b.first, -1});
      nodes[size_t(a.second)].parent = id;
      nodes[size_t(b.second)].parent = id;
      q.push({a.first + b.first, id});
    }
    std::vector<uint8_t> len(n);
    unsigned longest = 0;
    for (size_t s = 0; s < n; ++s) {
      unsigned d = 0;
      for (int p = nodes[s].parent; p >= 0; p = nodes[size_t(p)].parent) ++d;
      len[s] = uint8_t(d);
      longest = std::max(longest, d);
    }
    if (longest <= 16) return len;
    // Too deep: halving flattens the weights, and repeated often enough it leaves only 1s and 2s,
    // whose tree stays well under 16 levels, so the loop ends.
    for (auto& f : freq) f = (f >> 1) + 1;
  }
}

// The codes follow from the lengths alone, so a decoder can rebuild them from what describe
// writes.
struct ShannonFano {
  std::vector<uint8_t> len;
  std::vector<uint32_t> code;  // len bits, sent most significant first

  explicit ShannonFano(const std::vector<uint8_t>& lengths) : len(lengths), code(lengths.size()) {
    std::vector<size_t> order(len.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return len[a] < len[b]; });
    uint32_t c = 0, step = 0;
    unsigned last = 0;
    // Codes are dealt from the longest length to the shortest, and from the highest symbol down
    // within a length. c is left-aligned in 16 bits and moves on by the space the previous code
    // took: lengths 1, 2, 2 give symbol 2 c = 0, symbol 1 c = 0x4000 and symbol 0 c = 0x8000,
    // hence the codes 00, 01 and 1.
    for (size_t i = order.size(); i-- > 0;) {
      size_t s = order[i];
      c = (c + step) & 0xFFFF;
      if (len[s] != last) {
        last = len[s];
        step = 1u << (16 - last);
      }
      code[s] = c >> (16 - len[s]);
    }
  }
  void put(BitWriter& bw, unsigned s) const { bw.put_code(code[s], len[s]); }
  // The tree description: runs of equal lengths, 16 at most a byte.
  void describe(BitWriter& bw) const {
    Bytes runs;
    for (size_t i = 0; i < len.size();) {
      size_t j = i;
      while (j < len.size() && len[j] == len[i] && j - i < 16) ++j;
      // Run length less one in the high four bits, code length less one in the low four: five
      // symbols of length 6 give 0x45.
      runs.push_back(uint8_t(((j - i - 1) << 4) | (len[i] - 1)));
      i = j;
    }
    bw.put(uint32_t(runs.size() - 1), 8);
    for (uint8_t b : runs) bw.put(b, 8);
  }
};

}  // namespace

Bytes shrink_encode(const Bytes& in, ShrinkStats* stats) {
  BitWriter bw;
  if (in.empty()) return {};
  ShrinkTable t;
  unsigned width = 9;
  // w is the code of the longest known string ending at the current byte. For "abab" the output is
  // 97, 98 and 257, since "ab" became 257 when 97 was sent.
  uint32_t w = in[0];
  for (size_t i = 1; i < in.size(); ++i) {
    uint8_t c = in[i];
    auto it = t.child.find(ShrinkTable::key(w, c));
    if (it != t.child.end()) {
      w = it->second;
      continue;
    }
    bw.put(w, width);
    unsigned slot = t.lowest_free();
    if (slot == CODES) {
      bw.put(256, width);
      bw.put(2, width);
      t.partial_clear();
      if (stats) ++stats->partial_clears;
      slot = t.lowest_free();
    }
    t.parent[slot] = uint16_t(w);
    t.value[slot] = c;
    t.child[ShrinkTable::key(w, c)] = uint16_t(slot);
    // The switch is announced in the old width. Slot 512 is the first that 9 bits cannot hold, so
    // it brings on 10; 8191 is the last code, so 13 suffice.
    if (slot >= (1u << width) && width < 13) {
      bw.put(256, width);
      bw.put(1, width);
      ++width;
    }
    w = c;
  }
  bw.put(w, width);
  if (stats) stats->widest_code = width;
  return bw.finish();
}

Bytes reduce_encode(const Bytes& in, unsigned factor, bool zero_window) {
  constexpr uint8_t DLE = 0x90;
  const unsigned mask = 0xFFu >> factor;
  const size_t window = size_t(256) << factor;
  size_t start;
  Bytes buf = with_zero_prefix(in, window, zero_window, &start);
  // The run stage: literals (DLE doubled as DLE 0) and DLE-introduced
  // matches; a match of length 3 within 256 bytes has no code (V would be 0,
  // which reads as a literal DLE) and goes as its bytes.
  Bytes mid;
  size_t pos = start;
  for (const Token& tk : find_matches(buf, start, window, 3, mask + 255 + 3, false)) {
    if (!tk.literal) {
      uint32_t len = tk.len - 3;
      uint32_t hi = (tk.dist - 1) >> 8, lo = (tk.dist - 1) & 0xFF;
      // The top factor bits hold the high part of the distance, the rest the length. With factor
      // 2, length 10 and distance 300, hi is 1, lo is 43 and v is 0x47, so the bytes are 90 47 2B.
      uint32_t v = (hi << (8 - factor)) | std::min(len, mask);
      if (v != 0) {
        mid.push_back(DLE);
        mid.push_back(uint8_t(v));
        // A len equal to mask also needs the extra byte, even a zero one, because a full field
        // tells the decoder to read it.
        if (len >= mask) mid.push_back(uint8_t(len - mask));
        mid.push_back(uint8_t(lo));
        pos += tk.len;
        continue;
      }
    }
    size_t n = tk.literal ? 1 : tk.len;
    for (size_t k = 0; k < n; ++k, ++pos) {
      mid.push_back(buf[pos]);
      if (buf[pos] == DLE) mid.push_back(0);
    }
  }

  // The follower stage: for each byte the (up to 32) bytes that most often
  // follow it in the run stage's output.
  std::vector<std::vector<uint32_t>> pairs(256, std::vector<uint32_t>(256));
  uint8_t last = 0;
  for (uint8_t c : mid) {
    pairs[last][c]++;
    last = c;
  }
  std::vector<Bytes> sets(256);
  for (unsigned j = 0; j < 256; ++j) {
    std::vector<unsigned> order;
    for (unsigned c = 0; c < 256; ++c)
      if (pairs[j][c]) order.push_back(c);
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return pairs[j][a] > pairs[j][b]; });
    if (order.size() > 32) order.resize(32);
    for (unsigned c : order) sets[j].push_back(uint8_t(c));
  }
  BitWriter bw;
  // The sets go out from 255 down to 0 and are written even when empty, so empty input still gives
  // 256 * 6 bits, which is 192 bytes.
  for (int j = 255; j >= 0; --j) {
    bw.put(uint32_t(sets[size_t(j)].size()), 6);
    for (uint8_t c : sets[size_t(j)]) bw.put(c, 8);
  }
  auto index_bits = [](size_t n) {
    // A set of one still costs one index bit; 5 entries need 3 bits and 32 need 5.
    unsigned b = 1;
    while ((size_t(1) << b) < n) ++b;
    return b;
  };
  last = 0;
  for (uint8_t c : mid) {
    const Bytes& s = sets[last];
    if (s.empty()) {
      bw.put(c, 8);
    } else {
      auto it = std::find(s.begin(), s.end(), c);
      if (it == s.end()) {
        bw.put(1, 1);
        bw.put(c, 8);
      } else {
        bw.put(0, 1);
        bw.put(uint32_t(it - s.begin()), index_bits(s.size()));
      }
    }
    last = c;
  }
  return bw.finish();
}

Bytes implode_encode(const Bytes& in, const ImplodeOptions& opt) {
  const size_t window = opt.big_window ? 8192 : 4096;
  const unsigned low_bits = opt.big_window ? 7 : 6;
  const unsigned min_len = opt.literal_tree ? 3 : 2;
  size_t start;
  Bytes buf = with_zero_prefix(in, window, opt.zero_window, &start);
  std::vector<Token> tokens = find_matches(buf, start, window, min_len, min_len + 63 + 255, !opt.literal_tree);

  std::vector<uint64_t> lit_freq(256), len_freq(64), dist_freq(64);
  for (const Token& tk : tokens) {
    if (tk.literal) {
      lit_freq[tk.byte]++;
    } else {
      len_freq[std::min<uint32_t>(tk.len - min_len, 63)]++;
      dist_freq[(tk.dist - 1) >> low_bits]++;
    }
  }
  ShannonFano lit(code_lengths(lit_freq)), len(code_lengths(len_freq)), dist(code_lengths(dist_freq));
  BitWriter bw;
  if (opt.literal_tree) lit.describe(bw);
  len.describe(bw);
  dist.describe(bw);
  for (const Token& tk : tokens) {
    if (tk.literal) {
      bw.put(1, 1);
      if (opt.literal_tree) lit.put(bw, tk.byte);
      else bw.put(tk.byte, 8);
      continue;
    }
    bw.put(0, 1);
    // With the 4 KB window, distance 1000 gives d = 999: the low six bits, 39, go plain and the
    // upper part, 15, as a code. A length of 100 with min_len 2 gives l = 98, so symbol 63 and an
    // extra byte of 35.
    uint32_t d = tk.dist - 1;
    bw.put(d & ((1u << low_bits) - 1), low_bits);
    dist.put(bw, d >> low_bits);
    uint32_t l = tk.len - min_len;
    if (l < 63) {
      len.put(bw, l);
    } else {
      len.put(bw, 63);
      bw.put(l - 63, 8);
    }
  }
  return bw.finish();
}

}  // namespace vxr::zip::test
