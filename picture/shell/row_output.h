// Writing a decoder's rows into the converted picture: the geometry in the
// header with the progress started over its rows, each row in order or at
// its own place (bottom-up formats), and blank rows for what a file lacks.
#pragma once
#include <cstdint>

#include "picture/shell/conversion.h"

namespace vxr::picture {

class RowOutput {
 public:
  explicit RowOutput(ConversionServices& s) : s_(s) {}

  // Fills the header's geometry (storage 1 for one colour bit, else 8) and
  // starts the progress over `height` rows (over `progress_total` steps of
  // the decoder's own, blocks for one, when that is not 0).
  void begin(int width, int height, int colour_bits, int bytes_per_row, uint32_t progress_total = 0);
  // Writes a row of bytes_per_row bytes at row `row` (0 = top); false when the
  // store fails.
  bool write_row(int row, const uint8_t* data);
  // Writes a row after the last one written.
  bool append_row(const uint8_t* data) { return write_row(next_row_, data); }
  // Makes the store hold every row of the header's height; rows never
  // written read as blank (zero). False when the store fails.
  bool complete();

  int rows_written() const { return rows_written_; }
  int bytes_per_row() const { return bytes_per_row_; }

 private:
  ConversionServices& s_;
  int bytes_per_row_ = 0;
  int next_row_ = 0;
  int rows_written_ = 0;
  int64_t position_ = -1;  // where the store stands after the last write
  int64_t furthest_ = 0;   // one past the furthest byte written
};

}  // namespace vxr::picture
