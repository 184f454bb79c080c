// Two small routines of the WordPerfect readers that other converters carry
// too (with lookupCharPair of char_sets.h).
#pragma once
#include <cstdint>

#include "convert/engine/idf_write.h"

namespace vxr::wp {

// The 16-bit value stored low byte first at p.
constexpr uint16_t readWordAt(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The byte as two upper-case hexadecimal digits and US, formed in the 3-byte
// buffer and written through the output. 4 when the write failed, else 0
// (the engine's output raises its own error on a failed write, so a return
// means it went out).
template <conv::ByteWriter Out>
int writeHexByteParamChecked(Out& out, uint8_t byte, uint8_t buffer[3]) {
  buffer[0] = static_cast<uint8_t>(conv::HEX_DIGITS[byte >> 4]);
  buffer[1] = static_cast<uint8_t>(conv::HEX_DIGITS[byte & 15]);
  buffer[2] = conv::IDF_US;
  for (int i = 0; i < 3; ++i) out.putByte(buffer[i]);
  return 0;
}

}  // namespace vxr::wp
