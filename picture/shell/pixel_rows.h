// Row routines the decoders share: byte inversion for two-colour rows,
// samples of fewer than 8 bits spread to a byte a pixel, and bit planes
// gathered into pixel values.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::picture {

inline int row_bytes_for_bits(int pixels) { return (pixels + 7) / 8; }

// Every byte XOR FFh, in place.
void invert_bytes(uint8_t* row, size_t count);

// `width` samples of `bits` bits each (1 to 8, leftmost in the high bits of
// the first byte) into one byte a pixel.
void unpack_samples(const uint8_t* packed, int bits, int width, uint8_t* out);

// One value a pixel from `planes` one-bit plane rows that stand `stride`
// bytes apart: bit (7 - x AND 7) of byte x / 8 of plane p becomes bit p.
void gather_planes(const uint8_t* plane_rows, size_t stride, int planes, int width, uint8_t* out);

}  // namespace vxr::picture
