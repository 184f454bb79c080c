// The WordPerfect Graphics viewer's decoder: the first bitmap of a WPG file
// of version 1 records, with its colour map, in WPG run-length rows of 1, 4
// or 8 bits a pixel. Vector records are passed over.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture::wpg {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  WPG_NOT_A_WPG = -20,
  WPG_NO_BITMAP = -21,
  WPG_UNSUPPORTED = -23,  // a depth other than 1, 4 or 8; version 2 records
  WPG_TOO_WIDE = -24,
  WPG_WRITE_FAILED = -25,
  WPG_BAD_ROW = -26,
};

inline constexpr int WPG_MAX_ROW_BYTES = 2000;
inline constexpr int WPG_BITMAP = 11, WPG_COLOUR_MAP = 14, WPG_END = 16;

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_wpg(ConversionServices& s);

}  // namespace vxr::picture::wpg
