// Hash chains and lazy evaluation (normal, maximum and fast levels).
#include "zip/deflate/parse.h"

namespace vxr::deflate {
namespace {

struct Match {
  uint32_t len;   // 1: none
  uint32_t dist;
};
constexpr Match NONE{1, 0};

class ChainParser {
 public:
  ChainParser(DeflateWork& w, const LevelParams& lp, bool text)
      : w_(w),
        delta_(w.delta),
        fine_(w.fine),
        chain_(text ? lp.chain_text : lp.chain_binary),
        lazy_(lp.lazy),
        history_(lp.history) {
    refresh();
  }

  int run();

 private:
  void refresh() {
    buf_ = w_.win.buf;
    origin_ = w_.win.origin;
    base_ = w_.win.base;
    end_ = w_.win.end;
    limit_ = w_.win.limit;
    more_ = w_.win.more;
  }
  const uint8_t* at(uint32_t pos) const { return buf_ + (pos - origin_); }
  unsigned max_len(uint32_t pos) const {
    uint32_t left = end_ - pos;
    return left < MAX_MATCH ? left : MAX_MATCH;
  }
  // Inlined into the parse: returned through the stack, a match costs more
  // than the search on data with few candidates.
  [[gnu::always_inline]] inline Match longest(uint32_t p) const;
  [[gnu::always_inline]] inline Match longer(uint32_t q, Match cur) const;
  uint32_t fine_previous(uint32_t e) const;
  unsigned links_between(uint32_t from, uint32_t e) const;

  DeflateWork& w_;
  const uint16_t* delta_;
  const FineLink* fine_;
  const unsigned chain_;
  const unsigned lazy_;
  const uint32_t history_;
  const uint8_t* buf_ = nullptr;
  uint32_t origin_ = 0, base_ = 0, end_ = 0, limit_ = 0;
  bool more_ = false;
};

// The search walks a position's chain through the fine links, which skip
// the candidates that cannot repeat its first three bytes. The chain budget
// still counts every link of the whole chain: a candidate is looked at only
// when it lies within the budget's number of links from where the walk
// started (the ordinals of the two positions tell how many links that is).
uint32_t ChainParser::fine_previous(uint32_t e) const {
  const uint32_t d = fine_[e & RING_MASK].delta;
  return d ? e - d : 0;
}

unsigned ChainParser::links_between(uint32_t from, uint32_t e) const {
  return uint16_t(fine_[from & RING_MASK].ordinal - fine_[e & RING_MASK].ordinal);
}

// The longest match at p among the candidates of its chain, nearest first.
inline Match ChainParser::longest(uint32_t p) const {
  const unsigned maxlen = max_len(p);
  if (maxlen < MIN_MATCH) return NONE;
  if (delta_[p & RING_MASK] == 0) return NONE;

  const uint8_t* s = at(p);
  const uint16_t s_head = load16(s);
  unsigned best = 2;
  uint32_t best_dist = 0;
  uint16_t s_tail = load16(s + best - 1);
  unsigned budget = chain_;
  uint32_t shift = 0;  // candidates on a borrowed chain are its positions moved back
  uint32_t from = p;   // where the walk on the current chain started
  bool own = true;
  for (uint32_t e = fine_previous(p);; e = fine_previous(e)) {
    if (e < base_ + shift) break;  // also the end of the chain (0)
    const unsigned links = links_between(from, e);
    if (links > budget) break;
    const uint32_t c = e - shift;
    const uint8_t* m = at(c);
    // Only a candidate that agrees at the first two bytes and at the two
    // around the best length so far can beat it.
    if (load16(m + best - 1) == s_tail && load16(m) == s_head) {
      unsigned len = common_length(m, s, maxlen);
      const uint32_t dist = p - c;
      // One byte more is not worth a distance a whole history farther.
      if (len > best && (len != best + 1 || best < MIN_MATCH || dist < best_dist + history_)) {
        best = len;
        best_dist = dist;
        if (best >= maxlen) break;
        s_tail = load16(s + best - 1);
        if (own) {
          // Any longer match also repeats the three bytes at best - 2: when
          // their latest occurrence lies farther back than our next
          // candidate, their chain skips the ones that cannot win.
          uint32_t dx = delta_[(p + best - 2) & RING_MASK];
          uint32_t dn = delta_[e & RING_MASK];
          if (dx && dn) {
            uint32_t next = e - dn;
            if (next >= base_ && p - dx < next) {
              own = false;
              budget -= links;
              shift = best - 2;
              from = p + shift;
              e = from;  // the loop steps to its fine predecessor
              continue;
            }
          }
        }
      }
    }
  }
  if (best < MIN_MATCH) return NONE;
  // A long run of one byte found far back is better coded at distance 1 from
  // the next position.
  if (best >= lazy_ && best_dist > 4 && p + best < end_ && s[best] == s[0] && s[1] == s[0] &&
      std::memcmp(s, s + 1, best) == 0)
    return NONE;
  return Match{best, best_dist};
}

// A match at q longer than cur, or NONE. Every such match repeats the three
// bytes at each offset 0..cur-2 of q; the offset whose latest earlier
// occurrence lies farthest back gives the shortest chain to walk.
inline Match ChainParser::longer(uint32_t q, Match cur) const {
  const unsigned maxlen = max_len(q);
  if (maxlen <= cur.len) return NONE;
  uint32_t far = 0;
  unsigned k_far = 0;
  for (unsigned k = 0; k + 2 <= cur.len; ++k) {
    uint32_t dk = delta_[(q + k) & RING_MASK];
    if (dk == 0 || q + k - dk < base_) return NONE;
    if (dk > far) {
      far = dk;
      k_far = k;
    }
  }

  const uint8_t* s = at(q);
  const uint16_t s_head = load16(s);
  unsigned best = cur.len;
  uint32_t best_dist = cur.dist;
  uint16_t s_tail = load16(s + best - 1);
  const uint32_t shift = k_far;
  const uint32_t from = q + k_far;
  bool found = false;
  for (uint32_t e = fine_previous(from);; e = fine_previous(e)) {
    if (e < base_ + shift || links_between(from, e) > chain_) break;
    const uint32_t c = e - shift;
    const uint8_t* m = at(c);
    if (load16(m + best - 1) == s_tail && load16(m) == s_head) {
      unsigned len = common_length(m, s, maxlen);
      const uint32_t dist = q - c;
      if (len > best && (len != best + 1 || dist < best_dist + history_)) {
        best = len;
        best_dist = dist;
        found = true;
        if (best >= maxlen) break;
        s_tail = load16(s + best - 1);
      }
    }
  }
  return found ? Match{best, best_dist} : NONE;
}

int ChainParser::run() {
  BlockWriter& bw = w_.blocks;
  DeflateTrace* trace = w_.trace;
  uint32_t p = base_;
  Match cur = NONE;
  bool have = false;  // cur was found by the previous step's look one byte on
  for (;;) {
    if (p >= limit_) {
      if (!more_) break;
      int st = window_slide(w_, p);
      refresh();
      if (st) return st;
    }
    if (!have) cur = longest(p);
    have = false;

    // Lazy evaluation: a short match is kept only when the next position
    // has nothing longer.
    bool looked = false;
    Match next = NONE;
    if (cur.len < lazy_ && p + 1 < limit_) {
      next = cur.len <= MIN_MATCH ? longest(p + 1) : longer(p + 1, cur);
      looked = true;
    }
    bool full;
    if ((!looked || next.len <= cur.len) && cur.len >= MIN_MATCH &&
        (cur.len > MIN_MATCH || cur.dist <= bw.three_byte_limit())) {
      if (trace) trace->token(w_.win.file_offset(p), cur.len, cur.dist);
      full = bw.add_match(cur.len, cur.dist);
      p += cur.len;
    } else {
      if (trace) trace->token(w_.win.file_offset(p), 0, 0);
      full = bw.add_literal(*at(p));
      p += 1;
      if (looked) {
        cur = next;
        have = true;
      }
    }
    if (full) {
      bw.end_sub_block(at(p));
      if (int st = w_.out.status()) return st;
    }
  }
  return 0;
}

}  // namespace

int parse_chains(DeflateWork& w, const LevelParams& lp, bool text) {
  ChainParser cp(w, lp, text);
  return cp.run();
}

}  // namespace vxr::deflate
