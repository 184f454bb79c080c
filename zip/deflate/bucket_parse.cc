// Two-entry buckets, no lazy evaluation (super fast level).
#include "zip/deflate/parse.h"

namespace vxr::deflate {
namespace {

constexpr unsigned MIN_BUCKET_MATCH = 4;

// From the four bytes at s: the sum of their two little-endian words and
// its carry.
inline unsigned bucket_of(const uint8_t* s) {
  unsigned sum = (s[0] | (unsigned(s[1]) << 8)) + (s[2] | (unsigned(s[3]) << 8));
  unsigned carry = sum >> 16;
  unsigned lo = sum & 0xFF, hi = (sum >> 8) & 0xFF;
  return ((hi & 0x1F) << 8) | ((lo + hi + carry) & 0xFF);
}

}  // namespace

int parse_buckets(DeflateWork& w) {
  Window& win = w.win;
  BlockWriter& bw = w.blocks;
  DeflateTrace* trace = w.trace;
  uint32_t p = win.base;
  for (;;) {
    if (p >= win.limit) {
      if (!win.more) break;
      if (int st = window_slide(w, p)) return st;
    }
    const uint32_t base = win.base;
    uint32_t left = win.end - p;
    const unsigned maxlen = left < MAX_MATCH ? left : MAX_MATCH;
    const uint8_t* s = win.at(p);
    unsigned len = 0;
    uint32_t from = 0;
    if (maxlen >= MIN_BUCKET_MATCH) {
      uint32_t* bk = w.buckets[bucket_of(s)];
      const uint32_t first = bk[0], second = bk[1];
      bk[0] = p;
      bk[1] = first;
      // The window's first position reads as an empty entry.
      unsigned ref = 2;
      if (first > base) {
        len = common_length(win.at(first), s, maxlen);
        from = first;
        if (len >= MIN_BUCKET_MATCH) ref = len;
      }
      if (second > base && ref < maxlen) {
        const uint8_t* m = win.at(second);
        if (m[ref - 1] == s[ref - 1] && m[ref] == s[ref]) {
          unsigned l2 = common_length(m, s, maxlen);
          if (l2 > len) {
            len = l2;
            from = second;
          }
        }
      }
    }
    bool full;
    if (len >= MIN_BUCKET_MATCH) {
      if (trace) trace->token(win.file_offset(p), len, p - from);
      full = bw.add_match(len, p - from);
      p += len;  // positions inside a match go into no bucket
    } else {
      if (trace) trace->token(win.file_offset(p), 0, 0);
      full = bw.add_literal(*s);
      p += 1;
    }
    if (full) {
      bw.end_sub_block(win.at(p));
      if (int st = w.out.status()) return st;
    }
  }
  return 0;
}

}  // namespace vxr::deflate
