/*
 * Compresses a buffer with a sliding window and simple match searches, as a yardstick for the
 * library's streams. Bytes enter the window through read, which also links positions by hash at
 * the chain levels. One of two parse loops then turns window positions into literals and matches
 * for the block writer, and closes a sub-block when the writer reports it full. When the position
 * reaches the lookahead limit and input remains, the loop slides the window and lowers its own
 * position by the same step, because stored positions are window offsets.
 */
#include "zip/deflate/tests/reference_parse.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "zip/deflate/bit_output.h"
#include "zip/deflate/block_writer.h"
#include "zip/deflate/levels.h"

namespace vxr::deflate::test {
namespace {

constexpr uint32_t EMPTY = 0xFFFFFFFFu;  // the empty mark
// The first read asks for history + step + 258 bytes, so a level's history and step together must
// not exceed 32768.
constexpr uint32_t SPAN = 32768 + 258;

struct Ref {
  const Bytes& data;
  const LevelParams& lp;
  bool chains;
  unsigned chain;
  uint32_t H, S;
  DeflateTrace* trace;

  uint8_t win[SPAN + 16] = {};
  uint32_t data_end = 0;
  size_t next_in = 0;
  // Bytes dropped from the window's front; slid + p is the position in the file that the trace
  // gets.
  uint64_t slid = 0;
  // The block writer holds a pointer to this count, so it must stay current and in place while
  // blocks are written.
  uint64_t bytes_read = 0;
  uint32_t hash = 0;
  uint64_t hashed = 0;  // bytes that went through the rolling hash
  uint32_t head[4096];
  uint32_t link[SPAN];
  // Two latest positions per hash, newest first. Zero means empty, so window offset 0 can't serve
  // as a candidate here.
  uint16_t bucket[8192][2] = {};

  BitOutput out;
  std::unique_ptr<BlockWriter> bw = std::make_unique<BlockWriter>();

  Ref(const Bytes& d, const LevelParams& l, bool text, DeflateTrace* t)
      : data(d), lp(l), chains(l.chain_text != 0), chain(text ? l.chain_text : l.chain_binary),
        H(l.history), S(l.step), trace(t) {
    std::fill(std::begin(head), std::end(head), EMPTY);
    std::fill(std::begin(link), std::end(link), EMPTY);
  }

  bool more() const { return next_in < data.size(); }

  void read(uint32_t n) {
    size_t k = std::min<size_t>(n, data.size() - next_in);
    for (size_t i = 0; i < k; ++i) {
      uint8_t b = data[next_in++];
      win[data_end] = b;
      if (chains) {
        // Three shifts of 4 bits push older bytes out of the 12-bit mask, so the hash depends on
        // the last three bytes alone: "abc" gives 97, 1650, then 26499 & 0xFFF = 1923.
        hash = (hash * 16 + b) & 0xFFF;
        // A position is linked once its third byte has arrived, so the last two bytes in the
        // window have no valid link yet.
        if (++hashed >= 3) {
          uint32_t pos = data_end - 2;
          link[pos] = head[hash];
          head[hash] = pos;
        }
      }
      ++data_end;
    }
    bytes_read = next_in;
  }

  uint32_t lower(uint32_t v) const { return v == EMPTY || v < S ? EMPTY : v - S; }

  // Needs a full window, which holds while input remains. The position is then at least history +
  // step, so at least history bytes stay behind it. Links are lowered before data_end changes and
  // before read adds positions that already use the new offsets.
  void slide() {
    std::memmove(win, win + S, data_end - S);
    for (uint32_t i = 0; i + S < data_end; ++i) link[i] = lower(link[i + S]);
    for (auto& h : head) h = lower(h);
    for (auto& b : bucket) {
      // An offset equal to S would become 0, the empty mark, so it is dropped; lower() keeps it as
      // a valid 0.
      b[0] = b[0] > S ? uint16_t(b[0] - S) : 0;
      b[1] = b[1] > S ? uint16_t(b[1] - S) : 0;
    }
    data_end -= S;
    slid += S;
    read(S);
  }

  // While input remains, 258 bytes are kept ahead so that a match of the greatest length can be
  // compared in full.
  uint32_t lookahead_limit() const { return more() ? data_end - 258 : data_end; }

  unsigned max_len(uint32_t p) const { return std::min<uint32_t>(258, data_end - p); }

  unsigned compare(uint32_t c, uint32_t p, unsigned max) const {
    unsigned n = 0;
    while (n < max && win[c + n] == win[p + n]) ++n;
    return n;
  }

  // A longer match must agree at offset best, so that end is tested first. The caller keeps best
  // below the maximum length, or this would read past the data.
  bool prefilter(uint32_t c, uint32_t p, unsigned best) const {
    return win[c + best - 1] == win[p + best - 1] && win[c + best] == win[p + best] &&
           win[c] == win[p] && win[c + 1] == win[p + 1];
  }

  struct M {
    unsigned len;
    uint32_t dist;
  };

  // Walks the hash chain from the nearest candidate back, trying at most chain of them; {1, 0}
  // means no match.
  M longest(uint32_t p) const {
    unsigned maxlen = max_len(p);
    if (maxlen < 3) return {1, 0};
    unsigned best = 2, count = 0;
    uint32_t bdist = 0, shift = 0;
    bool own = true;
    uint32_t cand = link[p];
    while (cand != EMPTY) {
      if (cand < shift) break;  // would fall before the window
      uint32_t c = cand - shift;
      if (count == chain) break;
      ++count;
      if (prefilter(c, p, best)) {
        unsigned len = compare(c, p, maxlen);
        // One extra byte doesn't pay for a distance greater by the history or more: with history
        // 12288 and 5 bytes at distance 100, 6 bytes at 12388 are refused.
        if (len > best && !(len == best + 1 && best >= 3 && p - c >= bdist + H)) {
          best = len;
          bdist = p - c;
          if (best == maxlen) break;
          if (own) {
            // A longer match must also contain the three bytes at p + best - 2. If their chain
            // starts farther back than the next own candidate, the walk moves there, once. With p
            // = 1000, best = 5 and link[1003] = 203, the start is 200, which beats a next
            // candidate at 600.
            uint32_t r = link[p + best - 2], next = link[cand];
            if (r != EMPTY && next != EMPTY && int64_t(r) - int64_t(best - 2) < int64_t(next)) {
              own = false;
              shift = best - 2;
              cand = r;
              continue;
            }
          }
        }
      }
      cand = link[cand];
    }
    if (best < 3) return {1, 0};
    // A one-byte run copied from afar is refused: after one literal, the search at p + 1 finds the
    // run at distance 1, at least as long.
    if (best >= lp.lazy && bdist > 4 && p + best < data_end) {
      bool run = true;
      for (unsigned i = 1; i <= best; ++i) run = run && win[p + i] == win[p];
      if (run) return {1, 0};
    }
    return {best, bdist};
  }

  // Seeks a match at q longer than cur, found one byte earlier. Such a match contains each
  // three-byte string tested here, so one without a link rules it out. The walk follows the string
  // whose last occurrence implies the farthest start: links 900 at k = 0 and 401 at k = 1 pick k =
  // 1, start 400.
  M longer(uint32_t q, M cur) const {
    unsigned maxlen = max_len(q);
    if (maxlen <= cur.len) return {1, 0};
    int64_t far = 0;
    unsigned kf = 0;
    for (unsigned k = 0; k + 2 <= cur.len; ++k) {
      uint32_t v = link[q + k];
      if (v == EMPTY) return {1, 0};
      int64_t start = int64_t(v) - k;
      if (k == 0 || start < far) {
        far = start;
        kf = k;
      }
    }
    unsigned best = cur.len, count = 0;
    uint32_t bdist = cur.dist;
    bool found = false;
    uint32_t cand = link[q + kf];
    while (cand != EMPTY) {
      if (cand < kf) break;
      uint32_t c = cand - kf;
      if (count == chain) break;
      ++count;
      if (prefilter(c, q, best)) {
        unsigned len = compare(c, q, maxlen);
        if (len > best && !(len == best + 1 && q - c >= bdist + H)) {
          best = len;
          bdist = q - c;
          found = true;
          if (best == maxlen) break;
        }
      }
      cand = link[cand];
    }
    return found ? M{best, bdist} : M{1, 0};
  }

  bool literal(uint32_t p) {
    if (trace) trace->token(slid + p, 0, 0);
    return bw->add_literal(win[p]);
  }
  bool match(uint32_t p, M m) {
    if (trace) trace->token(slid + p, m.len, m.dist);
    return bw->add_match(m.len, m.dist);
  }

  void parse_chains() {
    uint32_t p = 0;
    M cur{1, 0};
    bool have = false;
    for (;;) {
      if (p >= lookahead_limit()) {
        if (!more()) break;
        slide();
        p -= S;
      }
      if (!have) cur = longest(p);
      have = false;
      bool looked = false;
      M next{1, 0};
      // The next position must also lie below the limit, so no slide falls between this search and
      // the use of its result.
      if (cur.len < lp.lazy && p + 1 < lookahead_limit()) {
        next = cur.len <= 3 ? longest(p + 1) : longer(p + 1, cur);
        looked = true;
      }
      bool full;
      if ((!looked || next.len <= cur.len) && cur.len >= 3 &&
          !(cur.len == 3 && cur.dist > bw->three_byte_limit())) {
        full = match(p, cur);
        p += cur.len;
      } else {
        full = literal(p);
        p += 1;
        // The result is carried over even when it is no longer than cur, as after a 3-byte match
        // dropped for its distance.
        if (looked) cur = next, have = true;
      }
      if (full) bw->end_sub_block(win + p);
    }
  }

  void parse_buckets() {
    uint32_t p = 0;
    for (;;) {
      if (p >= lookahead_limit()) {
        if (!more()) break;
        slide();
        p -= S;
      }
      unsigned maxlen = max_len(p);
      unsigned len = 0;
      uint32_t from = 0;
      if (maxlen >= 4) {
        uint16_t w0 = uint16_t(win[p] | win[p + 1] << 8), w1 = uint16_t(win[p + 2] | win[p + 3] << 8);
        uint32_t sum = uint32_t(w0) + w1;
        uint8_t lo = uint8_t(sum), hi = uint8_t(sum >> 8), carry = uint8_t(sum >> 16);
        // Gives 13 bits: "abcd" sums to 0xC6C4, so the bucket is 6 * 256 + 138 = 1674.
        unsigned b = (hi & 0x1F) * 256 + uint8_t(lo + hi + carry);
        uint16_t first = bucket[b][0], second = bucket[b][1];
        bucket[b][1] = first;
        // Entered just where a token starts; positions inside a match never reach a bucket.
        bucket[b][0] = uint16_t(p);
        unsigned l1 = first ? compare(first, p, maxlen) : 0;
        len = l1;
        from = first;
        // The older candidate must win by length, so it is compared in full only if it agrees at
        // the end of the first match; a tie keeps the nearer one.
        unsigned ref = l1 >= 4 ? l1 : 2;
        if (second && ref < maxlen && win[second + ref - 1] == win[p + ref - 1] &&
            win[second + ref] == win[p + ref]) {
          unsigned l2 = compare(second, p, maxlen);
          if (l2 > len) len = l2, from = second;
        }
      }
      bool full;
      if (len >= 4) {
        full = match(p, M{len, p - from});
        p += len;
      } else {
        full = literal(p);
        p += 1;
      }
      if (full) bw->end_sub_block(win + p);
    }
  }
};

}  // namespace

Bytes reference_deflate(const Bytes& data, DeflateLevel level, bool text, DeflateTrace* trace) {
  const LevelParams& lp = level_params(level);
  auto r = std::make_unique<Ref>(data, lp, text, trace);
  VectorSink sink;
  r->out.begin(&sink);
  r->read(lp.history + lp.step + 258);
  r->bw->begin(level, text, data.size(), &r->out, &r->bytes_read, trace);
  if (r->chains) r->parse_chains();
  else r->parse_buckets();
  // The writer closes its last block before the bit output is finished, since that block still
  // goes through it.
  r->bw->finish(r->win + r->data_end);
  r->out.finish();
  return sink.bytes;
}

}  // namespace vxr::deflate::test
