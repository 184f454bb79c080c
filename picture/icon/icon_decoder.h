// The icon viewer's decoder: one image of a Windows icon file, the first of
// 16 colours (else the last entry), 16, 32 or 64 pixels square in 2, 8 or
// 16 colours, its colour bitmap shown with the fixed 16-colour palette.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture::icon {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  ICON_NOT_AN_ICON = -20,
  ICON_UNSUPPORTED = -21,  // an entry of another size or colour count
  ICON_NO_ROWS = -22,
  ICON_WRITE_FAILED = -23,
};

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_icon(ConversionServices& s);

}  // namespace vxr::picture::icon
