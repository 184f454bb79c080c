#include "picture/shell/pixel_rows.h"

#include <cstring>

namespace vxr::picture {

void invert_bytes(uint8_t* row, size_t count) {
  for (size_t i = 0; i < count; i++) row[i] ^= 0xFF;
}

void unpack_samples(const uint8_t* packed, int bits, int width, uint8_t* out) {
  if (bits == 8) {
    std::memcpy(out, packed, size_t(width));
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  size_t bit = 0;
  for (int x = 0; x < width; x++, bit += size_t(bits)) {
    // A sample may straddle two bytes only when `bits` does not divide 8.
    unsigned pair = unsigned(packed[bit >> 3]) << 8;
    if (((bit & 7) + size_t(bits)) > 8) pair |= packed[(bit >> 3) + 1];
    out[x] = uint8_t((pair >> (16 - (bit & 7) - size_t(bits))) & mask);
  }
}

namespace {

// Byte k of entry b is bit 7 - k of b: one plane byte spread over eight pixels.
struct SpreadTable {
  uint8_t bytes[256][8];
  constexpr SpreadTable() : bytes() {
    for (int b = 0; b < 256; b++)
      for (int k = 0; k < 8; k++) bytes[b][k] = uint8_t((b >> (7 - k)) & 1);
  }
};
constexpr SpreadTable SPREAD;

}  // namespace

void gather_planes(const uint8_t* plane_rows, size_t stride, int planes, int width, uint8_t* out) {
  std::memset(out, 0, size_t(width));
  const int whole = width / 8;
  for (int p = 0; p < planes; p++) {
    const uint8_t* row = plane_rows + size_t(p) * stride;
    // Eight pixels at once: each pixel byte gains 0 or 1 << p, no carries.
    for (int i = 0; i < whole; i++) {
      if (!row[i]) continue;
      uint64_t px, bits;
      std::memcpy(&px, out + 8 * i, 8);
      std::memcpy(&bits, SPREAD.bytes[row[i]], 8);
      px |= bits << p;
      std::memcpy(out + 8 * i, &px, 8);
    }
    for (int x = whole * 8; x < width; x++)
      if (row[x >> 3] & (0x80u >> (x & 7))) out[x] |= uint8_t(1u << p);
  }
}

}  // namespace vxr::picture
