// The BMP viewer's decoder: Windows bitmaps with the 40-byte information
// header, 1, 4 or 8 bits a pixel, uncompressed, rows stored bottom-up.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture::bmp {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  BMP_NOT_A_BMP = -20,
  BMP_BAD_HEADER = -21,
  BMP_TOO_LARGE = -22,
  BMP_UNSUPPORTED = -23,  // another bit count, or compressed rows
  BMP_BAD_PALETTE = -24,
  BMP_NO_ROWS = -25,
  BMP_WRITE_FAILED = -26,
};

inline constexpr int BMP_MAX_WIDTH = 4096, BMP_MAX_ROW_BYTES = 2000;

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_bmp(ConversionServices& s);

}  // namespace vxr::picture::bmp
