// The two match finders. Each parses the whole file into tokens for the
// block writer; they return 0 or the code that ended the run.
#pragma once
#include <cstdint>
#include <cstring>

#include "zip/deflate/deflate_work.h"
#include "zip/deflate/levels.h"

namespace vxr::deflate {

int parse_chains(DeflateWork& w, const LevelParams& lp, bool text);
int parse_buckets(DeflateWork& w);

inline uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Equal bytes at a and b, at most max (max >= 1). Reads up to 7 bytes past
// max, which the buffer's slack allows.
inline unsigned common_length(const uint8_t* a, const uint8_t* b, unsigned max) {
  unsigned n = 0;
  for (;;) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      n += unsigned(__builtin_ctzll(x ^ y)) >> 3;
      return n < max ? n : max;
    }
    n += 8;
    if (n >= max) return max;
  }
}

}  // namespace vxr::deflate
