#include "picture/wpg/wpg_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::wpg {

namespace {

constexpr int HEADER_SIZE = 16, VERSION_AT = 10, RECORDS_VERSION = 1;
constexpr uint8_t SIGNATURE[4] = {0xFF, 'W', 'P', 'C'};
constexpr int MAX_WIDTH = 4096;
constexpr int END_OF_INPUT = -1;

// The colours of a bitmap without a colour map: the sixteen of the EGA for
// four bits, a grey ramp for eight.
constexpr uint8_t EGA_COLOURS[16][3] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

class WpgDecoder {
 public:
  explicit WpgDecoder(ConversionServices& s) : s_(s), in_(s.input), out_(s) {}
  int run();

 private:
  int word() {
    int lo = in_.input_get_byte(), hi = in_.input_get_byte();
    return lo < 0 || hi < 0 ? -1 : lo | hi << 8;
  }
  int read_wpg_record();
  bool read_colour_map();
  size_t unpack_wpg_row(uint8_t* row);
  int write_rows();

  ConversionServices& s_;
  PictureInput& in_;
  RowOutput out_;
  int width_ = 0, height_ = 0, depth_ = 0;
  int64_t bitmap_at_ = 0;  // the first bitmap's row data
  bool have_bitmap_ = false, have_map_ = false;
  size_t file_row_ = 0;  // bytes of one row's pixels
  int repeat_ = 0;       // rows still to be given as the row buffer stands
};

// The next record's type, WPG_END once a bitmap and a colour map are known
// or the next record cannot be reached, END_OF_INPUT at the end of the input.
int WpgDecoder::read_wpg_record() {
  int type = in_.input_get_byte();
  if (type < 0) return END_OF_INPUT;
  int64_t length = in_.input_get_byte();
  if (length < 0) return END_OF_INPUT;
  if (length == 0xFF) {
    int w1 = word();
    if (w1 < 0) return END_OF_INPUT;
    length = w1;
    if (w1 & 0x8000) {
      int w2 = word();
      if (w2 < 0) return END_OF_INPUT;
      length = int64_t(w1 & 0x7FFF) << 16 | w2;
    }
  }
  const int64_t data_at = in_.input_tell();
  if (type == WPG_BITMAP && !have_bitmap_) {
    width_ = word();
    height_ = word();
    depth_ = word();
    word();  // resolutions
    if (word() < 0) return END_OF_INPUT;
    bitmap_at_ = in_.input_tell();
    have_bitmap_ = true;
  } else if (type == WPG_COLOUR_MAP && !have_map_) {
    if (!read_colour_map()) return END_OF_INPUT;
  }
  if (have_bitmap_ && have_map_) return WPG_END;
  if (in_.input_seek(data_at + length, 0) < 0) return WPG_END;
  return type;
}

bool WpgDecoder::read_colour_map() {
  int first = word(), count = word();
  if (first < 0 || count < 0) return false;
  for (int i = 0; i < count; i++) {
    uint8_t rgb[3];
    if (in_.input_read(rgb, 3) != 3) return false;
    // Entries past the palette's 256 are read past.
    if (first + i < 256) std::memcpy(s_.header.palette + 3 * (first + i), rgb, 3);
  }
  have_map_ = true;
  return true;
}

// One row of run-length data into `row` (which keeps the last row between
// calls): the row's length when it is complete, 0 on an error.
size_t WpgDecoder::unpack_wpg_row(uint8_t* row) {
  if (repeat_ > 0) {
    repeat_--;
    return file_row_;
  }
  size_t x = 0;
  while (x < file_row_) {
    int c = in_.input_get_byte();
    if (c < 0) return 0;
    size_t n = size_t(c & 0x7F);
    if (c == 0x00) {
      // 00h m: the last row again, m times; only at a row's start.
      int m = in_.input_get_byte();
      if (m < 0 || x != 0) return 0;
      if (m == 0) continue;
      repeat_ = m - 1;
      return file_row_;
    }
    if (c == 0x80) {
      int m = in_.input_get_byte();  // 80h m: m bytes of FFh
      if (m < 0 || x + size_t(m) > file_row_) return 0;
      std::memset(row + x, 0xFF, size_t(m));
      x += size_t(m);
    } else if (c & 0x80) {
      int v = in_.input_get_byte();
      if (v < 0 || x + n > file_row_) return 0;
      std::memset(row + x, v, n);
      x += n;
    } else {
      if (x + n > file_row_ || in_.input_read(row + x, n) != n) return 0;
      x += n;
    }
  }
  return file_row_;
}

int WpgDecoder::write_rows() {
  ConvertedPictureHeader& h = s_.header;
  const size_t row_bytes = depth_ == 1 ? size_t(row_bytes_for_bits(width_)) : size_t(width_);
  // Rows are whole bytes in the file; two 4-bit pixels a byte.
  file_row_ = (size_t(width_) * size_t(depth_) + 7) / 8;
  // Two-colour rows keep set bits for the darker colour: colour 0 unless
  // the map makes colour 1 the darker.
  auto lum = [&](int i) { return 30 * h.palette[3 * i] + 59 * h.palette[3 * i + 1] + 11 * h.palette[3 * i + 2]; };
  const bool invert = depth_ == 1 && (!have_map_ || lum(0) <= lum(1));
  if (!have_map_ && depth_ == 4) std::memcpy(h.palette, EGA_COLOURS, sizeof EGA_COLOURS);
  if (!have_map_ && depth_ == 8)
    for (int i = 0; i < 256; i++) std::memset(h.palette + 3 * i, i, 3);
  std::vector<uint8_t> row(file_row_, 0), out(row_bytes);
  if (in_.input_seek(bitmap_at_, 0) < 0) return WPG_BAD_ROW;
  out_.begin(width_, height_, depth_, int(row_bytes));
  for (int y = 0; y < height_; y++) {
    if (unpack_wpg_row(row.data()) == 0) {
      // A picture that ends early is shown as far as it goes.
      if (y == 0) return WPG_BAD_ROW;
      h.height = int16_t(y);
      h.total_bytes = uint32_t(y) * uint32_t(row_bytes);
      return 0;
    }
    if (depth_ == 4) {
      unpack_samples(row.data(), 4, width_, out.data());
    } else {
      std::memcpy(out.data(), row.data(), row_bytes);
      if (invert) invert_bytes(out.data(), row_bytes);
    }
    if (!out_.append_row(out.data())) return WPG_WRITE_FAILED;
    if (s_.progress.progress_step(uint32_t(y + 1))) return PV_ESCAPE;
  }
  return 0;
}

int WpgDecoder::run() {
  uint8_t head[HEADER_SIZE];
  if (in_.input_read(head, sizeof head) != sizeof head || std::memcmp(head, SIGNATURE, sizeof SIGNATURE) != 0)
    return WPG_NOT_A_WPG;
  // Version 2 files have records of another shape.
  if (head[VERSION_AT] != RECORDS_VERSION) return WPG_UNSUPPORTED;
  const int64_t first = int64_t(uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 |
                                uint32_t(head[7]) << 24);
  if (in_.input_seek(first, 0) < 0) return WPG_NOT_A_WPG;
  for (;;) {
    int type = read_wpg_record();
    if (type == WPG_END) break;
    if (type == END_OF_INPUT) {
      if (!have_bitmap_) return WPG_NO_BITMAP;
      break;
    }
  }
  if (width_ <= 0 || height_ <= 0 || bitmap_at_ == 0) return WPG_NO_BITMAP;
  if (width_ > MAX_WIDTH || width_ > WPG_MAX_ROW_BYTES) return WPG_TOO_WIDE;
  if (height_ > 0x7FFF) return WPG_BAD_ROW;
  if (depth_ != 1 && depth_ != 4 && depth_ != 8) return WPG_UNSUPPORTED;
  return write_rows();
}

}  // namespace

int decode_wpg(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  WpgDecoder d(s);
  return d.run();
}

}  // namespace vxr::picture::wpg
