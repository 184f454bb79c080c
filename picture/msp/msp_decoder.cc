#include "picture/msp/msp_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::msp {

namespace {

constexpr size_t HEADER_BYTES = 32;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool key_is(const uint8_t* p, const char* a, const char* b) {
  return std::memcmp(p, a, 2) == 0 || std::memcmp(p, b, 2) == 0;
}

}  // namespace

size_t unpack_msp_row(PictureInput& in, uint8_t* row, size_t count) {
  size_t done = 0;
  while (done < count) {
    int n = in.input_get_byte();
    if (n < 0) break;
    if (n != 0) {
      size_t take = size_t(n) < count - done ? size_t(n) : count - done;
      size_t got = in.input_read(row + done, take);
      done += got;
      if (got < take) break;
      // The rest of a literal run past the row's end is skipped.
      if (size_t(n) > take && in.input_seek(int64_t(size_t(n) - take), 1) < 0) break;
      continue;
    }
    int run = in.input_get_byte(), value = in.input_get_byte();
    if (run < 0 || value < 0) break;
    size_t take = size_t(run) < count - done ? size_t(run) : count - done;
    std::memset(row + done, value, take);
    done += take;
  }
  return done;
}

int decode_msp(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  PictureInput& in = s.input;
  uint8_t h[HEADER_BYTES];
  if (in.input_read(h, HEADER_BYTES) != HEADER_BYTES || !key_is(h, "Da", "Li") || !key_is(h + 2, "nM", "nS"))
    return MSP_NOT_A_PICTURE;
  int width = le16(h + 4), height = le16(h + 6);
  if (width == 0 || height == 0 || height > 0x7FFF) return MSP_BAD_SIZE;
  int bytes_per_row = (width + 7) / 8;
  if (width > MSP_MAX_WIDTH || bytes_per_row > MSP_MAX_ROW_BYTES) return MSP_TOO_WIDE;
  // The first version stores its rows as they are, right after the header;
  // the second packs them behind a table of row lengths.
  bool stored = std::memcmp(h, "DanM", 4) == 0;
  int64_t rows_at = stored ? int64_t(HEADER_BYTES) : int64_t(HEADER_BYTES) + 2 * int64_t(height);

  RowOutput out(s);
  out.begin(width, height, 1, bytes_per_row);
  if (in.input_seek(rows_at, 0) != rows_at) return MSP_NO_ROWS;
  std::vector<uint8_t> row(static_cast<size_t>(bytes_per_row));
  size_t bpr = row.size();
  for (int y = 0; y < height; y++) {
    size_t got = stored ? in.input_read(row.data(), bpr) : unpack_msp_row(in, row.data(), bpr);
    if (got != bpr) {
      if (y == 0) return MSP_NO_ROWS;
      // A picture that ends early is as tall as its rows.
      s.header.height = int16_t(y);
      s.header.total_bytes = uint32_t(y) * uint32_t(bpr);
      break;
    }
    // Set bits are white in the file, ink in the converted picture.
    invert_bytes(row.data(), bpr);
    if (!out.append_row(row.data())) return MSP_WRITE_FAILED;
    if (s.progress.progress_step(uint32_t(y + 1))) return PV_ESCAPE;
  }
  return PV_OK;
}

}  // namespace vxr::picture::msp
