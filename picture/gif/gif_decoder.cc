#include "picture/gif/gif_decoder.h"

#include <cstring>
#include <memory>
#include <vector>

namespace vxr::picture::gif {

namespace {

constexpr int TABLE_SIZE = 4096;
constexpr int MAX_CODE_WIDTH = 12;
constexpr int16_t ROOT = -1, UNUSED = -2;

// Interlace passes: first row and step.
constexpr int PASS_FIRST[4] = {0, 4, 2, 1};
constexpr int PASS_STEP[4] = {8, 8, 4, 2};

class GifDecoder {
 public:
  explicit GifDecoder(ConversionServices& s) : s_(s), in_(s.input) {}
  int run();

 private:
  int byte_or_fail() {
    int b = in_.input_get_byte();
    if (b < 0) fail(GIF_END_OF_FILE);
    return b;
  }
  int word_or_fail() {
    int lo = byte_or_fail(), hi = byte_or_fail();
    return lo | (hi << 8);
  }
  void fail(int code) {
    if (!error_) error_ = code;
  }
  bool read_colour_table(int entries);
  bool skip_sub_blocks();
  int decode_image();
  bool start_geometry();
  void reset_table();
  int read_code();
  bool add_entry(int prefix, uint8_t suffix);
  bool emit(int code);
  bool emit_pixels(const uint8_t* p, int n);
  bool finish_row();
  bool next_row();

  ConversionServices& s_;
  PictureInput& in_;
  int error_ = 0;
  bool escaped_ = false;

  int colour_bits_ = 0;
  int width_ = 0, height_ = 0;
  bool interlaced_ = false;
  int bytes_per_row_ = 0;

  // LZW state
  int16_t prefix_[TABLE_SIZE];
  uint8_t suffix_[TABLE_SIZE];
  uint8_t first_[TABLE_SIZE];
  uint16_t length_[TABLE_SIZE];
  uint8_t stack_[TABLE_SIZE];
  int clear_ = 0, end_ = 0, next_ = 0, limit_ = 0, min_size_ = 0, code_width_ = 0, previous_ = -1;

  // bit reader over the data sub-blocks
  uint32_t bit_buffer_ = 0;
  int bits_ = 0;
  uint8_t block_[255];
  int block_len_ = 0, block_pos_ = 0;
  bool data_over_ = false;  // the zero-length block was read

  // output
  std::vector<uint8_t> pixels_;  // one row of pixel values
  std::vector<uint8_t> packed_;  // 1-bit output row
  int fill_ = 0;
  int row_ = 0, pass_ = 0;
  int rows_done_ = 0;
  bool image_complete_ = false;
  uint32_t tick_ = 1;
  int64_t expected_offset_ = -1;  // where the store stands after the last row
};

bool GifDecoder::read_colour_table(int entries) {
  std::memset(s_.header.palette, 0, sizeof s_.header.palette);
  if (in_.input_read(s_.header.palette, size_t(entries) * 3) != size_t(entries) * 3) {
    fail(GIF_END_OF_FILE);
    return false;
  }
  colour_bits_ = 0;
  while ((1 << colour_bits_) < entries) colour_bits_++;
  return true;
}

bool GifDecoder::skip_sub_blocks() {
  for (;;) {
    int n = byte_or_fail();
    if (n < 0) return false;
    if (n == 0) return true;
    if (in_.input_seek(n, 1) < 0) {
      fail(GIF_END_OF_FILE);
      return false;
    }
  }
}

int GifDecoder::run() {
  int b = byte_or_fail();
  if (b == 0) {
    // A MacBinary header: the GIF starts at offset 128.
    if (in_.input_seek(128, 0) < 0 || in_.input_get_byte() != 'G') return GIF_NOT_A_GIF;
  } else if (b != 'G') {
    return error_ ? error_ : GIF_NOT_A_GIF;
  }
  if (in_.input_get_byte() != 'I' || in_.input_get_byte() != 'F') return GIF_NOT_A_GIF;
  for (int i = 0; i < 3; i++) byte_or_fail();  // the version is not checked
  word_or_fail();                              // logical screen width and height
  word_or_fail();
  int flags = byte_or_fail();
  byte_or_fail();  // background index
  byte_or_fail();  // aspect
  if (error_) return error_;
  if ((flags & 0x80) && !read_colour_table(2 << (flags & 7))) return error_;
  for (;;) {
    int block = byte_or_fail();
    if (error_) return error_;
    switch (block) {
      case 0x2C:
        return decode_image();
      case 0x21:
        byte_or_fail();  // label
        if (error_ || !skip_sub_blocks()) return error_;
        break;
      case 0x3B:
        s_.header.colour_bits = uint16_t(colour_bits_);
        return 0;  // no image: an empty picture
      default:
        return GIF_UNKNOWN_BLOCK;
    }
  }
}

bool GifDecoder::start_geometry() {
  if (width_ > GIF_MAX_WIDTH) {
    fail(GIF_TOO_WIDE);
    return false;
  }
  // Refused before a single row is converted: the display would refuse the
  // picture only after all of it was written.
  if (height_ > GIF_MAX_HEIGHT) {
    fail(GIF_TOO_TALL);
    return false;
  }
  if (width_ == 0 || height_ == 0) {
    fail(GIF_EMPTY_IMAGE);
    return false;
  }
  ConvertedPictureHeader& h = s_.header;
  if (colour_bits_ == 1) {
    bytes_per_row_ = (width_ + 7) / 8;
    h.storage = 1;
  } else {
    bytes_per_row_ = width_;
    h.storage = 8;
  }
  h.width = int16_t(width_);
  h.height = int16_t(height_);
  h.bytes_per_row = int16_t(bytes_per_row_);
  h.colour_bits = uint16_t(colour_bits_);
  h.total_bytes = uint32_t(height_) * uint32_t(bytes_per_row_);
  pixels_.assign(size_t(width_), 0);
  packed_.assign(size_t(bytes_per_row_), 0);
  // Two-colour rows count as two loads each.
  uint32_t loads = uint32_t(height_) * (colour_bits_ == 1 ? 2 : 1);
  tick_ = s_.progress.show_progress(0, loads);
  if (tick_ == 0) tick_ = 1;
  return true;
}

void GifDecoder::reset_table() {
  for (int c = 0; c < clear_; c++) {
    prefix_[c] = ROOT;
    suffix_[c] = first_[c] = uint8_t(c);
    length_[c] = 1;
  }
  for (int c = clear_; c < TABLE_SIZE; c++) prefix_[c] = UNUSED;
  next_ = clear_ + 2;
  code_width_ = min_size_ + 1;
  limit_ = 2 * clear_;
  previous_ = -1;
}

// The next code, or -1 when the data ended (error_ says whether that is a failure).
int GifDecoder::read_code() {
  while (bits_ < code_width_) {
    if (block_pos_ == block_len_) {
      int n = data_over_ ? 0 : in_.input_get_byte();
      if (n <= 0) {
        // Data that ends once every row is in is a complete image, whether
        // or not the encoder wrote the end code.
        if (!image_complete_) fail(GIF_END_OF_FILE);
        if (n == 0) data_over_ = true;
        return -1;
      }
      if (in_.input_read(block_, size_t(n)) != size_t(n)) {
        if (!image_complete_) fail(GIF_END_OF_FILE);
        return -1;
      }
      block_len_ = n;
      block_pos_ = 0;
    }
    bit_buffer_ |= uint32_t(block_[block_pos_++]) << bits_;
    bits_ += 8;
  }
  int code = int(bit_buffer_ & ((1u << code_width_) - 1));
  bit_buffer_ >>= code_width_;
  bits_ -= code_width_;
  return code;
}

bool GifDecoder::add_entry(int prefix, uint8_t suffix) {
  // A full table goes on at 12 bits without new entries until a clear code
  // comes (real encoders defer the clear).
  if (next_ >= TABLE_SIZE) return true;
  prefix_[next_] = int16_t(prefix);
  suffix_[next_] = suffix;
  first_[next_] = first_[prefix];
  length_[next_] = uint16_t(length_[prefix] + 1);
  next_++;
  if (next_ == limit_ && code_width_ < MAX_CODE_WIDTH) {
    code_width_++;
    limit_ <<= 1;
  }
  return true;
}

bool GifDecoder::emit(int code) {
  int len = length_[code];
  // The string goes straight into the row when it fits, else through the stack.
  if (fill_ + len <= width_ && !image_complete_) {
    uint8_t* out = pixels_.data() + fill_ + len;
    for (int c = code; c >= 0 && prefix_[c] != UNUSED; c = prefix_[c]) *--out = suffix_[c];
    fill_ += len;
    if (fill_ == width_) return finish_row();
    return true;
  }
  uint8_t* out = stack_ + len;
  for (int c = code; c >= 0 && prefix_[c] != UNUSED; c = prefix_[c]) *--out = suffix_[c];
  return emit_pixels(stack_, len);
}

bool GifDecoder::emit_pixels(const uint8_t* p, int n) {
  while (n > 0 && !image_complete_) {
    int take = width_ - fill_ < n ? width_ - fill_ : n;
    std::memcpy(pixels_.data() + fill_, p, size_t(take));
    fill_ += take;
    p += take;
    n -= take;
    if (fill_ == width_ && !finish_row()) return false;
  }
  return true;  // pixels past the last row are dropped
}

bool GifDecoder::finish_row() {
  fill_ = 0;
  const uint8_t* data = pixels_.data();
  if (colour_bits_ == 1) {
    std::memset(packed_.data(), 0, packed_.size());
    for (int x = 0; x < width_; x++)
      if (pixels_[size_t(x)] & 1) packed_[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
    // Set bits mark the ink: pixels of colour 0.
    for (uint8_t& b : packed_) b ^= 0xFF;
    data = packed_.data();
  }
  int64_t offset = int64_t(CP_HEADER_SIZE) + int64_t(row_) * bytes_per_row_;
  if (offset != expected_offset_ && s_.store.temp_seek(offset, 0) != offset) {
    fail(GIF_WRITE_FAILED);
    return false;
  }
  if (s_.store.temp_write(data, size_t(bytes_per_row_)) != size_t(bytes_per_row_)) {
    fail(GIF_WRITE_FAILED);
    return false;
  }
  expected_offset_ = offset + bytes_per_row_;
  rows_done_++;
  int loads_per_row = colour_bits_ == 1 ? 2 : 1;
  for (int k = loads_per_row - 1; k >= 0; k--) {
    uint32_t loads = uint32_t(rows_done_) * uint32_t(loads_per_row) - uint32_t(k);
    if (loads % tick_ == 0) {
      if (s_.progress.escape_pressed()) {
        escaped_ = true;
        return false;
      }
      s_.progress.show_progress(loads, 0);
    }
  }
  return next_row();
}

bool GifDecoder::next_row() {
  if (rows_done_ >= height_) {
    image_complete_ = true;
    return true;
  }
  if (!interlaced_) {
    row_++;
    return true;
  }
  row_ += PASS_STEP[pass_];
  while (row_ >= height_ && pass_ < 3) {
    pass_++;
    row_ = PASS_FIRST[pass_];
  }
  if (row_ >= height_) image_complete_ = true;
  return true;
}

int GifDecoder::decode_image() {
  word_or_fail();  // left
  word_or_fail();  // top
  width_ = word_or_fail();
  height_ = word_or_fail();
  int flags = byte_or_fail();
  if (error_) return error_;
  interlaced_ = (flags & 0x40) != 0;
  if ((flags & 0x80) && !read_colour_table(2 << (flags & 7))) return error_;
  min_size_ = byte_or_fail();
  if (error_) return error_;
  if (min_size_ < 1 || min_size_ > 8) return GIF_BAD_CODE;
  if (colour_bits_ == 0) {
    // No colour table at all: a grey ramp over the codes' own range.
    colour_bits_ = min_size_;
    int n = 1 << colour_bits_;
    for (int i = 0; i < n; i++) std::memset(s_.header.palette + 3 * i, i * 255 / (n - 1), 3);
  }
  if (!start_geometry()) return error_;
  clear_ = 1 << min_size_;
  end_ = clear_ + 1;
  reset_table();
  for (;;) {
    int code = read_code();
    if (code < 0) break;
    if (code == clear_) {
      reset_table();
      continue;
    }
    if (code == end_) {
      if (!data_over_) {
        // The rest of the data sub-blocks up to the zero-length one; a file
        // that stops there has still given the whole image.
        int saved = error_;
        skip_sub_blocks();
        error_ = saved;
      }
      break;
    }
    if (code > next_ || (code == next_ && (previous_ < 0 || next_ >= TABLE_SIZE))) {
      fail(GIF_BAD_CODE);
      break;
    }
    if (code == next_) {
      add_entry(previous_, first_[previous_]);
    } else if (previous_ >= 0) {
      add_entry(previous_, first_[code]);
    }
    previous_ = code;
    if (!emit(code)) break;
  }
  if (escaped_) return PV_ESCAPE;
  return error_;
}

}  // namespace

int decode_picture(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  auto d = std::make_unique<GifDecoder>(s);  // the tables are too big for a small stack
  return d->run();
}

}  // namespace vxr::picture::gif
