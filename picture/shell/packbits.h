// PackBits (TIFF) and ByteRun1 (IFF) run-length data: the same scheme. A
// control byte n: 00h-7Fh copies the next n + 1 bytes, 81h-FFh repeats the
// next byte 257 - n times, 80h is no operation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/shell/picture_input.h"

namespace vxr::picture {

// Unpacks up to `count` bytes into `out`; returns the bytes produced (fewer
// when the input ends). A run that passes `count` is cut there, and the rest
// of a literal run is read past so the next call starts on a control byte.
size_t unpack_packbits(PictureInput& in, uint8_t* out, size_t count);

}  // namespace vxr::picture
