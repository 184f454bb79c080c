// The GIF viewer's decoder: the first image of a GIF87a or GIF89a file,
// optionally behind a 128-byte MacBinary header, into the converted picture.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture::gif {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  GIF_NOT_A_GIF = -20,
  GIF_UNKNOWN_BLOCK = -21,
  GIF_END_OF_FILE = -22,
  GIF_BAD_CODE = -23,
  GIF_TOO_WIDE = -24,
  GIF_WRITE_FAILED = -25,
  GIF_EMPTY_IMAGE = -26,
  GIF_TOO_TALL = -27,
};

inline constexpr int GIF_MAX_WIDTH = 2000;
// The converted picture keeps its height in a signed 16-bit field.
inline constexpr int GIF_MAX_HEIGHT = 32767;

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_picture(ConversionServices& s);

}  // namespace vxr::picture::gif
