#include "picture/shell/row_output.h"

namespace vxr::picture {

void RowOutput::begin(int width, int height, int colour_bits, int bytes_per_row, uint32_t progress_total) {
  ConvertedPictureHeader& h = s_.header;
  h.width = int16_t(width);
  h.height = int16_t(height);
  h.bytes_per_row = int16_t(bytes_per_row);
  h.storage = colour_bits == 1 ? 1 : 8;
  h.colour_bits = uint16_t(colour_bits);
  h.total_bytes = uint32_t(height) * uint32_t(bytes_per_row);
  bytes_per_row_ = bytes_per_row;
  position_ = int64_t(CP_HEADER_SIZE);  // the store stands right after the header
  s_.progress.show_progress(0, progress_total ? progress_total : uint32_t(height));
}

bool RowOutput::write_row(int row, const uint8_t* data) {
  int64_t offset = int64_t(CP_HEADER_SIZE) + int64_t(row) * bytes_per_row_;
  if (offset != position_ && s_.store.temp_seek(offset, 0) != offset) return false;
  if (s_.store.temp_write(data, size_t(bytes_per_row_)) != size_t(bytes_per_row_)) return false;
  position_ = offset + bytes_per_row_;
  if (position_ > furthest_) furthest_ = position_;
  next_row_ = row + 1;
  rows_written_++;
  return true;
}

bool RowOutput::complete() {
  int64_t end = int64_t(CP_HEADER_SIZE) + int64_t(s_.header.total_bytes);
  if (s_.header.total_bytes == 0 || furthest_ >= end) return true;
  // A zero at the last byte: the memory block is blank below it, a file has a hole there.
  return s_.store.temp_seek(end - 1, 0) == end - 1 && s_.store.temp_put_byte(0) == 0;
}

}  // namespace vxr::picture
