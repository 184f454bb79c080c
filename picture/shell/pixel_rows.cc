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

void gather_planes(const uint8_t* plane_rows, size_t stride, int planes, int width, uint8_t* out) {
  std::memset(out, 0, size_t(width));
  for (int p = 0; p < planes; p++) {
    const uint8_t* row = plane_rows + size_t(p) * stride;
    const uint8_t bit = uint8_t(1u << p);
    // Eight pixels a source byte.
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      unsigned b = row[x >> 3];
      if (!b) continue;
      for (int k = 0; k < 8; k++)
        if (b & (0x80u >> k)) out[x + k] |= bit;
    }
    for (; x < width; x++)
      if (row[x >> 3] & (0x80u >> (x & 7))) out[x] |= bit;
  }
}

}  // namespace vxr::picture
