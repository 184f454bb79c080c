// The TIFF viewer's decoder: the first image of a TIFF file in either byte
// order, or the TIFF preview of an EPS file with a binary header; one sample
// a pixel, uncompressed or PackBits, in one strip or many.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture::tiff {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  TIFF_NOT_A_TIFF = -20,
  TIFF_BAD_EPS = -21,
  TIFF_END_OF_FILE = -22,
  TIFF_UNSUPPORTED = -23,  // compression, samples a pixel or bits a sample
  TIFF_TOO_WIDE = -24,
  TIFF_WRITE_FAILED = -25,
  TIFF_EMPTY_IMAGE = -26,
};

inline constexpr int TIFF_MAX_ROW_BYTES = 2000;
inline constexpr int TIFF_NONE = 1, TIFF_PACKBITS = 32773;

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_tiff(ConversionServices& s);

}  // namespace vxr::picture::tiff
