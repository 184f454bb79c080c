// The Microsoft Paint viewer's decoder: monochrome pictures with the 32-byte
// header, stored rows in the first version and run-length rows behind a
// table of row lengths in the second.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/shell/conversion.h"

namespace vxr::picture::msp {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  MSP_NOT_A_PICTURE = -20,
  MSP_BAD_SIZE = -21,
  MSP_TOO_WIDE = -22,
  MSP_NO_ROWS = -23,
  MSP_WRITE_FAILED = -24,
};

inline constexpr int MSP_MAX_WIDTH = 4096, MSP_MAX_ROW_BYTES = 2000;

// One run-length row of `count` bytes: a byte n other than 0 is followed by
// n bytes that are copied, a byte 0 by a count and a value; runs are cut at
// the row's end. Returns the bytes produced, fewer when the input ends.
size_t unpack_msp_row(PictureInput& in, uint8_t* row, size_t count);

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_msp(ConversionServices& s);

}  // namespace vxr::picture::msp
