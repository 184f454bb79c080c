#include "picture/bmp/bmp_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::bmp {

namespace {

constexpr size_t HEAD_BYTES = 55;
constexpr uint32_t INFO_HEADER_SIZE = 40;
constexpr int64_t COLOUR_TABLE_AT = 14 + 40;  // right after the information header

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int brightness(const uint8_t* rgb) { return 30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2]; }

// The colour table: the entries the file says it uses (all 2^bits when it
// says 0 or too many), blue, green, red and a spare byte each.
bool read_colour_table(PictureInput& in, int bits, uint32_t used, uint8_t* palette) {
  uint32_t entries = 1u << bits;
  if (used != 0 && used < entries) entries = used;
  uint8_t quad[4 * 256];
  if (in.input_seek(COLOUR_TABLE_AT, 0) != COLOUR_TABLE_AT || in.input_read(quad, 4 * entries) != 4 * entries)
    return false;
  for (uint32_t i = 0; i < entries; i++) {
    palette[3 * i] = quad[4 * i + 2];
    palette[3 * i + 1] = quad[4 * i + 1];
    palette[3 * i + 2] = quad[4 * i];
  }
  return true;
}

}  // namespace

int decode_bmp(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  PictureInput& in = s.input;
  uint8_t h[HEAD_BYTES];
  if (in.input_read(h, HEAD_BYTES) != HEAD_BYTES || h[0] != 'B' || h[1] != 'M') return BMP_NOT_A_BMP;
  if (le16(h + 6) != 0 || le16(h + 8) != 0 || le32(h + 14) != INFO_HEADER_SIZE) return BMP_BAD_HEADER;
  uint32_t data_offset = le32(h + 10), file_width = le32(h + 18), height = le32(h + 22);
  int bits = le16(h + 28);
  uint32_t compression = le32(h + 30), used = le32(h + 46);
  // A negative height (top-down rows) fails here with the other sizes out of range.
  if (file_width == 0 || file_width > 0x7FFF || height == 0 || height > 0x7FFF) return BMP_TOO_LARGE;
  if ((bits != 1 && bits != 4 && bits != 8) || compression != 0) return BMP_UNSUPPORTED;

  // A stored row is a whole number of 32-bit words; the padding pixels are
  // part of the picture shown.
  int per_word = 32 / bits;
  int width = int((file_width + uint32_t(per_word) - 1) / uint32_t(per_word)) * per_word;
  int bytes_per_row = bits == 1 ? width / 8 : width;
  if (width > BMP_MAX_WIDTH || bytes_per_row > BMP_MAX_ROW_BYTES) return BMP_TOO_LARGE;
  size_t stored = size_t(width) * size_t(bits) / 8;

  uint8_t* palette = s.header.palette;
  if (!read_colour_table(in, bits, used, palette)) return BMP_BAD_PALETTE;
  // Two-colour rows: a set bit marks ink, palette entry 0; the darker colour
  // of the table is the ink, whichever index it has.
  bool invert = true;
  if (bits == 1 && brightness(palette + 3) < brightness(palette)) {
    uint8_t first[3];
    std::memcpy(first, palette, 3);
    std::memmove(palette, palette + 3, 3);
    std::memcpy(palette + 3, first, 3);
    invert = false;
  }

  RowOutput out(s);
  out.begin(width, int(height), bits, bytes_per_row);
  if (in.input_seek(data_offset, 0) != int64_t(data_offset)) return BMP_NO_ROWS;
  std::vector<uint8_t> raw(stored), row(static_cast<size_t>(bytes_per_row));
  for (int i = 0; i < int(height); i++) {
    if (in.input_read(raw.data(), stored) != stored) {
      // A truncated bitmap keeps its height; the rows it lacks stay blank.
      if (i == 0) return BMP_NO_ROWS;
      break;
    }
    if (bits == 4) {
      unpack_samples(raw.data(), 4, width, row.data());
    } else {
      std::memcpy(row.data(), raw.data(), stored);
      if (bits == 1 && invert) invert_bytes(row.data(), stored);
    }
    if (!out.write_row(int(height) - 1 - i, row.data())) return BMP_WRITE_FAILED;
    if (s.progress.progress_step(uint32_t(i + 1))) return PV_ESCAPE;
  }
  return out.complete() ? int(PV_OK) : int(BMP_WRITE_FAILED);
}

}  // namespace vxr::picture::bmp
