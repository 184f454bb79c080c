// The ZIP format's traditional encryption: three 32-bit keys, updated by every
// plain byte; the stream byte comes from key 2.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zip/engine/crc32.h"

namespace vxr::zip {

inline constexpr unsigned ENCRYPTION_HEADER_SIZE = 12;

// Clears secret bytes so the compiler cannot drop the stores.
inline void wipe_bytes(void* p, size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (n--) *v++ = 0;
}

struct ZipKeys {
  uint32_t k0 = 0, k1 = 0, k2 = 0;

  void init(const char* password) {
    k0 = 0x12345678u;
    k1 = 0x23456789u;
    k2 = 0x34567890u;
    for (const char* p = password; *p; ++p) update(uint8_t(*p));
  }
  void update(uint8_t plain) {
    k0 = crc32_byte(k0, plain);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = crc32_byte(k2, uint8_t(k1 >> 24));
  }
  uint8_t stream_byte() const {
    uint32_t t = (k2 | 2) & 0xFFFF;
    return uint8_t((t * (t ^ 1)) >> 8);
  }
  uint8_t decrypt(uint8_t c) {
    uint8_t plain = c ^ stream_byte();
    update(plain);
    return plain;
  }
  uint8_t encrypt(uint8_t plain) {
    uint8_t c = plain ^ stream_byte();
    update(plain);
    return c;
  }
  void decrypt(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = decrypt(p[i]);
  }
  void wipe() { wipe_bytes(this, sizeof *this); }
};

}  // namespace vxr::zip
