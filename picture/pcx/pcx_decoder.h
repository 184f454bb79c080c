// The PCX viewer's decoder: run-length encoded pictures of one-bit planes,
// packed 2- and 4-bit pixels, and 8 bits a pixel with the 256-colour
// palette at the end of the file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/shell/conversion.h"

namespace vxr::picture::pcx {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  PCX_NOT_A_PCX = -20,
  PCX_BAD_SIZE = -21,
  PCX_TOO_WIDE = -22,
  PCX_UNSUPPORTED = -23,  // planes and bits a pixel of no layout the viewer reads
  PCX_LINE_TOO_LONG = -24,
  PCX_WRITE_FAILED = -25,
};

inline constexpr int PCX_MAX_WIDTH = 4096, PCX_MAX_ROW_BYTES = 2000, PCX_MAX_LINE_BYTES = 2000;

// One encoded line of `count` bytes: a byte C0h-FFh repeats the next byte
// (its low six bits) times, cut at the line's end; any other byte stands for
// itself. Returns the bytes produced, fewer when the input ends.
size_t unpack_pcx_line(PictureInput& in, uint8_t* line, size_t count);

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_pcx(ConversionServices& s);

}  // namespace vxr::picture::pcx
