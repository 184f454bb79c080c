// CRC-32 of the ZIP format: reflected polynomial EDB88320h. The caller presets
// the register to FFFFFFFFh and inverts it at the end.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::zip {

// The byte-wise table (also used by the traditional encryption's key update).
extern const uint32_t* const CRC32_TABLE;

inline uint32_t crc32_byte(uint32_t reg, uint8_t b) {
  return CRC32_TABLE[(reg ^ b) & 0xFF] ^ (reg >> 8);
}

// Runs the register over n bytes and returns it.
uint32_t crc32_update(uint32_t reg, const uint8_t* data, size_t n);

}  // namespace vxr::zip
