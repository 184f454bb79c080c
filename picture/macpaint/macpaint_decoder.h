// The MacPaint viewer's decoder: the fixed 576 x 720 one-bit picture in
// PackBits rows, plain or behind a 128-byte MacBinary header.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture::macpaint {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  MACPAINT_NOT_A_PICTURE = -20,
  MACPAINT_NO_ROWS = -21,
  MACPAINT_WRITE_FAILED = -22,
};

inline constexpr int MACPAINT_WIDTH = 576, MACPAINT_HEIGHT = 720, MACPAINT_ROW_BYTES = 72;

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_macpaint(ConversionServices& s);

}  // namespace vxr::picture::macpaint
