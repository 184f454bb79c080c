// The PC Paint / Pictor viewer's decoder: the 17-byte header, the palette
// and the run-length packed blocks; one-bit, eight-bit, packed 2- and 4-bit
// and planar pictures, rows stored bottom up, planes one after the other.
#pragma once
#include <cstdint>

#include "picture/shell/conversion.h"

namespace vxr::picture::pictor {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  PIC_NOT_A_PICTOR = -20,
  PIC_END_OF_FILE = -22,
  PIC_UNSUPPORTED = -23,  // plane and bit layouts the rows cannot hold
  PIC_TOO_WIDE = -24,
  PIC_WRITE_FAILED = -25,
  PIC_EMPTY_IMAGE = -26,
  PIC_RUN_TOO_LONG = -27,
};

inline constexpr uint16_t PICTOR_MAGIC = 0x1234;
inline constexpr int PICTOR_HEADER_SIZE = 17, PICTOR_MAX_PALETTE = 768, PICTOR_MAX_ROW_BYTES = 4096;
inline constexpr size_t PICTOR_ROW_BUFFER = 0x4000;

// Each EGA palette value (rgbRGB bits) as red, green and blue.
void ega_palette_to_rgb(uint8_t* out, const uint8_t* values, int count);

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_pictor(ConversionServices& s);

}  // namespace vxr::picture::pictor
