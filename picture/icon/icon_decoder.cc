/*
 * Turns one image of a Windows icon file into the shell's converted picture. The directory is read
 * entry by entry until a 16-colour one turns up, and the entry chosen then fixes the size, the
 * layout and the place of the rows. Rows come from the file bottom row first and go to RowOutput,
 * which is begun before the first row and asked for completion after the last.
 */
#include "picture/icon/icon_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::icon {

namespace {

constexpr size_t HEADER_BYTES = 6, ENTRY_BYTES = 16;
// The rows follow the 40-byte information header and its colour table of
// two or sixteen 4-byte entries; the table itself is not used.
constexpr int64_t ROWS_AFTER_TWO = 40 + 2 * 4, ROWS_AFTER_SIXTEEN = 40 + 16 * 4;

constexpr uint8_t FIXED_PALETTE[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }

// The fixed buffers in decode_icon rest on this: 64 pixels need 32 packed bytes and 64 unpacked
// ones.
bool side_ok(int v) { return v == 16 || v == 32 || v == 64; }
bool colours_ok(int v) { return v == 2 || v == 8 || v == 16; }

}  // namespace

int decode_icon(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  PictureInput& in = s.input;
  uint8_t h[HEADER_BYTES];
  if (in.input_read(h, HEADER_BYTES) != HEADER_BYTES || le16(h) != 0 || le16(h + 2) != 1 || le16(h + 4) == 0)
    return ICON_NOT_AN_ICON;
  uint8_t e[ENTRY_BYTES];
  for (int i = 0; i < le16(h + 4); i++) {
    if (in.input_read(e, ENTRY_BYTES) != ENTRY_BYTES) {
      if (i == 0) return ICON_NOT_AN_ICON;
      break;  // the last entry read is shown
    }
    // Entries after the first 16-colour one are not looked at, but an unsupported one before it
    // refuses the whole file.
    if (!side_ok(e[0]) || !side_ok(e[1]) || !colours_ok(e[2])) return ICON_UNSUPPORTED;
    if (e[2] == 16) break;
  }
  int width = e[0], height = e[1];
  bool two = e[2] == 2;
  int64_t rows_at = int64_t(le32(e + 12)) + (two ? ROWS_AFTER_TWO : ROWS_AFTER_SIXTEEN);
  int bytes_per_row = two ? (width + 7) / 8 : width;
  // 2-colour rows are padded to 4 bytes, so 16 pixels store 4 bytes and use 2. In 4-bit rows the
  // allowed widths give 8, 16 or 32 bytes, which need no padding.
  size_t stored = two ? size_t((width + 31) / 32) * 4 : size_t(width) / 2;
  std::memcpy(s.header.palette, FIXED_PALETTE, sizeof FIXED_PALETTE);

  RowOutput out(s);
  out.begin(width, height, two ? 1 : 4, bytes_per_row);
  if (in.input_seek(rows_at, 0) != rows_at) return ICON_NO_ROWS;
  uint8_t raw[64 / 2], row[64];
  for (int j = 0; j < height; j++) {
    if (in.input_read(raw, stored) != stored) {
      // A truncated icon keeps its size; the rows it lacks stay blank.
      if (j == 0) return ICON_NO_ROWS;
      break;
    }
    if (two) {
      std::memcpy(row, raw, size_t(bytes_per_row));
      invert_bytes(row, size_t(bytes_per_row));
    } else {
      unpack_samples(raw, 4, width, row);
    }
    // File row 0 is the bottom one: at height 32 it goes to row 31.
    if (!out.write_row(height - 1 - j, row)) return ICON_WRITE_FAILED;
    if (s.progress.progress_step(uint32_t(j + 1))) return PV_ESCAPE;
  }
  return out.complete() ? int(PV_OK) : int(ICON_WRITE_FAILED);
}

}  // namespace vxr::picture::icon
