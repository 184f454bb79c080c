#include "picture/macpaint/macpaint_decoder.h"

#include <cstring>

#include "picture/shell/packbits.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::macpaint {

namespace {

constexpr size_t PREFIX_BYTES = 128;
constexpr size_t FILE_TYPE_AT = 65;  // in a MacBinary header
// The rows follow the 512-byte MacPaint header, behind the MacBinary header when there is one.
constexpr int64_t PLAIN_ROWS_AT = 512, MACBINARY_ROWS_AT = 128 + 512;

}  // namespace

int decode_macpaint(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  PictureInput& in = s.input;
  uint8_t h[PREFIX_BYTES];
  if (in.input_read(h, PREFIX_BYTES) != PREFIX_BYTES) return MACPAINT_NOT_A_PICTURE;
  int64_t rows_at;
  if (std::memcmp(h + FILE_TYPE_AT, "PNTG", 4) == 0)
    rows_at = MACBINARY_ROWS_AT;
  else if (h[0] == 0 && h[1] == 0 && h[2] == 0)
    rows_at = PLAIN_ROWS_AT;
  else
    return MACPAINT_NOT_A_PICTURE;

  RowOutput out(s);
  out.begin(MACPAINT_WIDTH, MACPAINT_HEIGHT, 1, MACPAINT_ROW_BYTES);
  if (in.input_seek(rows_at, 0) != rows_at) return MACPAINT_NO_ROWS;
  uint8_t row[MACPAINT_ROW_BYTES];
  // A set bit is black in the file as in the converted picture.
  for (int y = 0; y < MACPAINT_HEIGHT; y++) {
    if (unpack_packbits(in, row, sizeof row) != sizeof row) {
      if (y == 0) return MACPAINT_NO_ROWS;
      // A picture that ends early is as tall as its rows.
      s.header.height = int16_t(y);
      s.header.total_bytes = uint32_t(y) * MACPAINT_ROW_BYTES;
      break;
    }
    if (!out.append_row(row)) return MACPAINT_WRITE_FAILED;
    if (s.progress.progress_step(uint32_t(y + 1))) return PV_ESCAPE;
  }
  return PV_OK;
}

}  // namespace vxr::picture::macpaint
