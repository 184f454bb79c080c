/*
 * Converts a monochrome GEM image to rows of the shown picture. decode_gem_img checks the header
 * and the size, then has unpack_gem_line decode one coded line at a time into a shared buffer and
 * appends that row as often as the line's replication asks. The input is read strictly forward, so
 * each line starts where the last one stopped.
 */
#include "picture/gem/gem_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/row_output.h"

namespace vxr::picture::gem {

namespace {

constexpr size_t HEADER_BYTES = 16;
constexpr uint8_t BIT_STRING = 0x80;

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

GemLine unpack_gem_line(PictureInput& in, uint8_t* row, size_t bytes_per_row, size_t pattern_length) {
  GemLine line;
  std::memset(row, 0, GEM_LINE_BUFFER);
  // A reference, so each break below leaves the count reached so far for the caller to judge.
  size_t& n = line.bytes;
  while (n < bytes_per_row) {
    int c = in.input_get_byte();
    if (c < 0) break;
    if (c == BIT_STRING) {
      int count = in.input_get_byte();
      // The limit is the buffer, not the row: a run may pass the row's end, and the caller then
      // blanks the line.
      if (count < 0 || n + size_t(count) > GEM_LINE_BUFFER) break;
      size_t got = in.input_read(row + n, size_t(count));
      n += got;
      if (got < size_t(count)) break;
    } else if (c != 0) {
      // The top bit gives the colour and the rest the length: 85h is five bytes of FFh, 05h five
      // of 00h.
      size_t count = size_t(c & 0x7F);
      if (n + count > GEM_LINE_BUFFER) break;
      std::memset(row + n, c & 0x80 ? 0xFF : 0x00, count);
      n += count;
    } else {
      int repeats = in.input_get_byte();
      if (repeats < 0) break;
      if (repeats == 0) {
        // A scanline run: a flag byte (FFh), then how many rows this line makes.
        int flag = in.input_get_byte(), count = in.input_get_byte();
        if (flag < 0 || count < 0) break;
        line.replication = count;
        continue;
      }
      if (n + size_t(repeats) * pattern_length > GEM_LINE_BUFFER) break;
      if (in.input_read(row + n, pattern_length) != pattern_length) break;
      // The pattern is stored once: 00 05 AB CD with a length of 2 makes ten bytes.
      for (int r = 1; r < repeats; r++) std::memcpy(row + n + size_t(r) * pattern_length, row + n, pattern_length);
      n += size_t(repeats) * pattern_length;
    }
  }
  return line;
}

int decode_gem_img(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  PictureInput& in = s.input;
  uint8_t h[HEADER_BYTES];
  if (in.input_read(h, HEADER_BYTES) != HEADER_BYTES || be16(h) != 1 || be16(h + 2) != 8 || be16(h + 4) != 1)
    return GEM_NOT_AN_IMAGE;
  size_t pattern_length = be16(h + 6);
  int width = be16(h + 12), height = be16(h + 14);
  if (width == 0 || height == 0 || height > 0x7FFF) return GEM_BAD_SIZE;
  int bytes_per_row = (width + 7) / 8;
  if (width > GEM_MAX_WIDTH || bytes_per_row > GEM_MAX_ROW_BYTES) return GEM_TOO_WIDE;

  RowOutput out(s);
  out.begin(width, height, 1, bytes_per_row);
  std::vector<uint8_t> row(GEM_LINE_BUFFER);
  // A set bit is ink in the file as in the converted picture. Only the
  // header's height of rows is shown, so replications stop there.
  for (int line = 0; line < height && out.rows_written() < height; line++) {
    GemLine g = unpack_gem_line(in, row.data(), size_t(bytes_per_row), pattern_length);
    // At the end of the input a line has 0 bytes, so the remaining rows come out blank.
    if (g.bytes != size_t(bytes_per_row)) std::memset(row.data(), 0, size_t(bytes_per_row));
    for (int r = 0; r < g.replication && out.rows_written() < height; r++)
      if (!out.append_row(row.data())) return GEM_WRITE_FAILED;
    if (s.progress.progress_step(uint32_t(line + 1))) return PV_ESCAPE;
  }
  return out.complete() ? int(PV_OK) : int(GEM_WRITE_FAILED);
}

}  // namespace vxr::picture::gem
