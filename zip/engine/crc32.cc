/*
 * Advances a CRC-32 register over a buffer, sixteen bytes per step, with tables built at compile
 * time. The register goes in and comes out raw: starting value and final inversion are the
 * caller's. A long input can therefore be fed in pieces, each result passed to the next call.
 */
#include "zip/engine/crc32.h"

#include <array>
#include <cstring>

namespace vxr::zip {

namespace {

constexpr uint32_t POLY = 0xEDB88320u;

// Sixteen tables: table k gives the CRC of a byte followed by k zero bytes,
// so sixteen input bytes fold into the register per step.
constexpr int SLICES = 16;
using Tables = std::array<std::array<uint32_t, 256>, SLICES>;

constexpr Tables make_tables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ POLY : c >> 1;
    t[0][i] = c;
  }
  // Each table is derived from the one before, so they must be filled in order.
  for (int k = 1; k < SLICES; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr Tables TABLES = make_tables();

}  // namespace

const uint32_t* const CRC32_TABLE = TABLES[0].data();

uint32_t crc32_update(uint32_t reg, const uint8_t* p, size_t n) {
  // Single bytes up to an 8-byte boundary: an address ending in 5 takes three.
  while (n && (reinterpret_cast<uintptr_t>(p) & 7)) {
    reg = crc32_byte(reg, *p++);
    --n;
  }
  const auto& T = TABLES;
  while (n >= 16) {
    uint32_t a, b, c, d;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 4, 4);
    std::memcpy(&c, p + 8, 4);
    std::memcpy(&d, p + 12, 4);
    a ^= reg;  // little-endian host
    // The block's first byte has fifteen after it, hence table 15; the last has none and uses
    // table 0.
    reg = T[15][a & 0xFF] ^ T[14][(a >> 8) & 0xFF] ^ T[13][(a >> 16) & 0xFF] ^ T[12][a >> 24] ^
          T[11][b & 0xFF] ^ T[10][(b >> 8) & 0xFF] ^ T[9][(b >> 16) & 0xFF] ^ T[8][b >> 24] ^
          T[7][c & 0xFF] ^ T[6][(c >> 8) & 0xFF] ^ T[5][(c >> 16) & 0xFF] ^ T[4][c >> 24] ^
          T[3][d & 0xFF] ^ T[2][(d >> 8) & 0xFF] ^ T[1][(d >> 16) & 0xFF] ^ T[0][d >> 24];
    p += 16;
    n -= 16;
  }
  while (n--) reg = crc32_byte(reg, *p++);
  return reg;
}

}  // namespace vxr::zip
