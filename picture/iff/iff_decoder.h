// The IFF viewer's decoder: a FORM of type ILBM (bit planes) or PBM (a byte
// a pixel) with its BMHD, CMAP and BODY chunks, uncompressed or ByteRun1.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture::iff {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  IFF_NOT_AN_IFF = -20,
  IFF_END_OF_FILE = -22,
  IFF_UNSUPPORTED = -23,  // plane counts the rows cannot hold
  IFF_TOO_WIDE = -24,
  IFF_WRITE_FAILED = -25,
  IFF_EMPTY_IMAGE = -26,
};

inline constexpr int IFF_MAX_ROW_BYTES = 2000;

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_ilbm(ConversionServices& s);

}  // namespace vxr::picture::iff
