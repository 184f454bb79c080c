// The GEM IMG viewer's decoder: monochrome bit images (version 1, one plane)
// with their solid runs, pattern runs, bit strings and vertical replication.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/shell/conversion.h"

namespace vxr::picture::gem {

// Failure codes of the decoder; every one shows the generic message.
enum : int {
  GEM_NOT_AN_IMAGE = -20,  // a header other than version 1, 8 words, 1 plane
  GEM_BAD_SIZE = -21,
  GEM_TOO_WIDE = -22,
  GEM_WRITE_FAILED = -23,
};

inline constexpr int GEM_MAX_WIDTH = 4096, GEM_MAX_ROW_BYTES = 2000;
inline constexpr size_t GEM_LINE_BUFFER = 2000;  // no run carries a line past this

struct GemLine {
  size_t bytes = 0;     // bytes produced
  int replication = 1;  // how many rows the line stands for
};

// Decodes one line into `row` (GEM_LINE_BUFFER bytes, cleared first) until
// it holds `bytes_per_row` bytes or the input ends.
GemLine unpack_gem_line(PictureInput& in, uint8_t* row, size_t bytes_per_row, size_t pattern_length);

// The decoder entry: 0, -1 (Esc) or a failure code.
int decode_gem_img(ConversionServices& s);

}  // namespace vxr::picture::gem
