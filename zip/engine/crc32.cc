#include "zip/engine/crc32.h"

#include <array>
#include <cstring>

namespace vxr::zip {

namespace {

constexpr uint32_t POLY = 0xEDB88320u;

// Eight tables: table k gives the CRC of a byte followed by k zero bytes, so
// eight input bytes fold into the register per step.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ POLY : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr Tables TABLES = make_tables();

}  // namespace

const uint32_t* const CRC32_TABLE = TABLES[0].data();

uint32_t crc32_update(uint32_t reg, const uint8_t* p, size_t n) {
  while (n && (reinterpret_cast<uintptr_t>(p) & 7)) {
    reg = crc32_byte(reg, *p++);
    --n;
  }
  while (n >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= reg;  // little-endian host
    reg = TABLES[7][lo & 0xFF] ^ TABLES[6][(lo >> 8) & 0xFF] ^ TABLES[5][(lo >> 16) & 0xFF] ^
          TABLES[4][lo >> 24] ^ TABLES[3][hi & 0xFF] ^ TABLES[2][(hi >> 8) & 0xFF] ^
          TABLES[1][(hi >> 16) & 0xFF] ^ TABLES[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) reg = crc32_byte(reg, *p++);
  return reg;
}

}  // namespace vxr::zip
