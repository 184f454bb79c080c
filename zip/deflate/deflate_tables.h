// RFC 1951's fixed tables: length and distance codes, the fixed code and the
// order in which code-length code lengths are sent.
#pragma once
#include <array>
#include <cstdint>

namespace vxr::deflate {

inline constexpr unsigned MIN_MATCH = 3;
inline constexpr unsigned MAX_MATCH = 258;
inline constexpr unsigned LIT_CODES = 286;   // literals, end of block, 29 length codes
inline constexpr unsigned DIST_CODES = 30;
inline constexpr unsigned CL_CODES = 19;
inline constexpr unsigned END_OF_BLOCK = 256;
inline constexpr unsigned MAX_CODE_BITS = 15;
inline constexpr unsigned MAX_CL_BITS = 7;

inline constexpr std::array<uint16_t, 29> LEN_BASE = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<uint8_t, 29> LEN_EXTRA = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<uint16_t, 30> DIST_BASE = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<uint8_t, 30> DIST_EXTRA = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<uint8_t, CL_CODES> CL_ORDER = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length code index (0-28) of every match length minus 3.
inline constexpr auto LEN_CODE = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 29; ++c) {
    unsigned hi = c + 1 < 29 ? LEN_BASE[c + 1] : 259;
    for (unsigned l = LEN_BASE[c]; l < hi; ++l) t[l - 3] = uint8_t(c);
  }
  return t;
}();

// Distance code of distance d (1-32768): DIST_CODE[d-1] below 257, else
// DIST_CODE[256 + ((d-1) >> 7)].
inline constexpr auto DIST_CODE = [] {
  std::array<uint8_t, 512> t{};
  for (unsigned c = 0; c < 30; ++c) {
    unsigned hi = c + 1 < 30 ? DIST_BASE[c + 1] : 32769;
    for (unsigned d = DIST_BASE[c]; d < hi; ++d) {
      if (d <= 256) t[d - 1] = uint8_t(c);
      else t[256 + ((d - 1) >> 7)] = uint8_t(c);
    }
  }
  return t;
}();

inline unsigned dist_code(unsigned dist) {
  unsigned d = dist - 1;
  return d < 256 ? DIST_CODE[d] : DIST_CODE[256 + (d >> 7)];
}

// Bits of the fixed literal/length code.
inline constexpr unsigned fixed_lit_length(unsigned sym) {
  return sym < 144 ? 8 : sym < 256 ? 9 : sym < 280 ? 7 : 8;
}

}  // namespace vxr::deflate
