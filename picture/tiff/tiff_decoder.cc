/*
 * Reads the tags of one TIFF directory and turns the strips they describe into a palette and
 * converted rows. run() works in a fixed order: read_header() fills the fields from the tags,
 * geometry() checks them and sizes the row buffers, make_palette() sets the colours and invert_,
 * and write_rows() walks the strips. The order matters, because make_palette() shifts by bits_ and
 * divides by 2^bits - 1, which needs the range of 1 to 8 that geometry() enforces. Arrays such as
 * the strip offsets are fetched after the directory has been read, since fetching them moves the
 * input position. The first failure stays in error_.
 */
#include "picture/tiff/tiff_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/packbits.h"
#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::tiff {

namespace {

constexpr uint16_t ORDER_II = 0x4949, ORDER_MM = 0x4D4D, TIFF_VERSION = 42;
// The bytes C5h D0h of EPS_MAGIC read as a word with the low byte first.
constexpr uint16_t EPS_FIRST_WORD = 0xD0C5;
constexpr uint8_t EPS_MAGIC[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr int EPS_HEADER_SIZE = 30, EPS_TIFF_OFFSET_AT = 20;
constexpr int MAX_WIDTH = 4096;

enum : uint16_t {
  TAG_WIDTH = 256,
  TAG_LENGTH = 257,
  TAG_BITS = 258,
  TAG_COMPRESSION = 259,
  TAG_PHOTOMETRIC = 262,
  TAG_STRIP_OFFSETS = 273,
  TAG_SAMPLES = 277,
  TAG_ROWS_PER_STRIP = 278,
  TAG_GRAY_RESPONSE = 291,
  TAG_COLOUR_MAP = 320,
};
enum : uint16_t { TYPE_BYTE = 1, TYPE_SHORT = 3, TYPE_LONG = 4 };
enum : uint32_t { WHITE_IS_ZERO = 0, BLACK_IS_ZERO = 1 };

// A directory entry: its type, count and the four bytes of its value field,
// which hold the values themselves when they fit and else their offset.
struct TiffEntry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  // Kept raw, because how many bytes count depends on the type and how they combine on the byte
  // order.
  uint8_t field[4] = {};
};

class TiffDecoder {
 public:
  explicit TiffDecoder(ConversionServices& s) : s_(s), in_(s.input), out_(s) {}
  int run();

 private:
  uint32_t read_value(int bytes);
  uint32_t read_tiff_short() { return read_value(2); }
  uint32_t read_tiff_long() { return read_value(4); }
  uint32_t field_value(const uint8_t* p, int bytes) const;
  // A type other than byte or short counts as four bytes wide; read_array() is stricter and takes
  // shorts and longs alone.
  static int type_size(uint16_t type) { return type == TYPE_SHORT ? 2 : type == TYPE_BYTE ? 1 : 4; }
  // A short fills the first two bytes of the field in both byte orders. In an MM file 8 is stored
  // as 00 08 00 00, so reading all four bytes would give 524288.
  uint32_t scalar(const TiffEntry& e) const { return field_value(e.field, type_size(e.type)); }
  // Takes an absolute position: callers add base_ to offsets that come from the TIFF.
  bool seek(int64_t offset) {
    if (offset < 0 || in_.input_seek(offset, 0) < 0) return fail(TIFF_END_OF_FILE);
    return true;
  }
  // Keeps the first code, so a later failure that merely follows from it does not hide the cause.
  // Returns false so that callers can return its result directly.
  bool fail(int code) {
    if (!error_) error_ = code;
    return false;
  }
  bool read_header();
  bool read_tiff_tag();
  bool read_array(const TiffEntry& e, size_t n, std::vector<uint32_t>& out);
  bool make_palette();
  bool geometry();
  size_t read_tiff_row(uint8_t* row);
  int write_rows();
  bool put_row(uint32_t y, const uint8_t* row);

  ConversionServices& s_;
  PictureInput& in_;
  RowOutput out_;
  int error_ = 0;
  bool big_endian_ = false;
  // Where the TIFF starts in the input: 0 for a plain file, the preview's position in an EPS file.
  // Offsets stored in the TIFF count from here.
  int64_t base_ = 0;
  bool eps_ = false;

  // These values stand when a tag is absent. A missing width or height stays 0 and geometry()
  // turns the picture down.
  uint32_t width_ = 0, height_ = 0, bits_ = 1, bits_count_ = 1, compression_ = TIFF_NONE,
           photometric_ = WHITE_IS_ZERO, samples_ = 1, rows_per_strip_ = 0;
  bool gray_response_ = false;
  // Copies of the entries, read through read_array() later on; a count of 0 means no such array
  // was found.
  TiffEntry strips_, colour_map_;

  bool invert_ = false;
  size_t file_row_bytes_ = 0;  // one row as the file stores it
  size_t row_bytes_ = 0;       // one converted row
  std::vector<uint8_t> packed_, row_;
  uint32_t rows_done_ = 0;
  // Tells a stop by the user from a failed write, as put_row() returns false for both.
  bool escaped_ = false;
};

// At the end of the input it records the failure and returns 0, which is also a valid value, so
// callers have to look at error_.
uint32_t TiffDecoder::read_value(int bytes) {
  uint8_t b[4];
  for (int i = 0; i < bytes; i++) {
    int c = in_.input_get_byte();
    if (c < 0) {
      fail(TIFF_END_OF_FILE);
      return 0;
    }
    b[i] = uint8_t(c);
  }
  return field_value(b, bytes);
}

uint32_t TiffDecoder::field_value(const uint8_t* p, int bytes) const {
  uint32_t v = 0;
  // The bytes 01 02 give 0102h = 258 in an MM file and 0201h = 513 in an II file.
  for (int i = 0; i < bytes; i++) v = big_endian_ ? (v << 8) | p[i] : v | uint32_t(p[i]) << (8 * i);
  return v;
}

bool TiffDecoder::read_header() {
  int lo = in_.input_get_byte(), hi = in_.input_get_byte();
  if (lo < 0 || hi < 0) return fail(TIFF_NOT_A_TIFF);
  // Both order marks are one byte repeated, so they can be compared before the byte order is
  // known.
  uint16_t order = uint16_t(lo | hi << 8);
  if (order == EPS_FIRST_WORD) {
    // An EPS file with a binary header: the TIFF preview's offset is at 20.
    uint8_t head[EPS_HEADER_SIZE];
    if (in_.input_seek(0, 0) < 0 || in_.input_read(head, sizeof head) != sizeof head ||
        std::memcmp(head, EPS_MAGIC, sizeof EPS_MAGIC) != 0)
      return fail(TIFF_BAD_EPS);
    const uint8_t* p = head + EPS_TIFF_OFFSET_AT;
    // The EPS header has its low byte first whatever the order of the TIFF inside, so
    // field_value() with its big_endian_ switch is not used here.
    base_ = int64_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    if (base_ == 0 || in_.input_seek(base_, 0) < 0) return fail(TIFF_BAD_EPS);
    eps_ = true;
    lo = in_.input_get_byte();
    hi = in_.input_get_byte();
    if (lo < 0 || hi < 0) return fail(TIFF_NOT_A_TIFF);
    order = uint16_t(lo | hi << 8);
  }
  if (order != ORDER_II && order != ORDER_MM) return fail(TIFF_NOT_A_TIFF);
  big_endian_ = order == ORDER_MM;
  // When the input ends inside the version, the result is TIFF_END_OF_FILE, because read_value()
  // recorded its code first.
  if (read_tiff_short() != TIFF_VERSION) return fail(TIFF_NOT_A_TIFF);
  uint32_t ifd = read_tiff_long();
  // Without the look at error_ a failed read would pass for an offset of 0.
  if (error_ || !seek(base_ + ifd)) return false;
  // Only the first directory counts.
  uint32_t entries = read_tiff_short();
  // Entries are taken one after another from the input position, so handling a tag must not seek.
  for (uint32_t i = 0; i < entries && !error_; i++) read_tiff_tag();
  return !error_;
}

bool TiffDecoder::read_tiff_tag() {
  TiffEntry e;
  e.tag = uint16_t(read_tiff_short());
  e.type = uint16_t(read_tiff_short());
  e.count = read_tiff_long();
  if (in_.input_read(e.field, 4) != 4) return fail(TIFF_END_OF_FILE);
  if (error_) return false;
  switch (e.tag) {
    case TAG_WIDTH: width_ = scalar(e); break;
    case TAG_LENGTH: height_ = scalar(e); break;
    case TAG_BITS:
      // With more than one value the field may hold an offset instead; geometry() refuses such a
      // count, so bits_ is used with a count of 1 alone.
      bits_ = scalar(e);
      bits_count_ = e.count;
      break;
    case TAG_COMPRESSION: compression_ = scalar(e); break;
    case TAG_PHOTOMETRIC: photometric_ = scalar(e); break;
    case TAG_STRIP_OFFSETS: strips_ = e; break;
    case TAG_SAMPLES: samples_ = scalar(e); break;
    case TAG_ROWS_PER_STRIP: rows_per_strip_ = scalar(e); break;
    case TAG_GRAY_RESPONSE: gray_response_ = scalar(e) != 0; break;
    case TAG_COLOUR_MAP: colour_map_ = e; break;
    default: break;
  }
  return true;
}

// The first `n` values of an entry's array, read by the entry's own type.
bool TiffDecoder::read_array(const TiffEntry& e, size_t n, std::vector<uint32_t>& out) {
  int size = type_size(e.type);
  if (e.type != TYPE_SHORT && e.type != TYPE_LONG) return fail(TIFF_UNSUPPORTED);
  // The caller can get fewer values than it asked for and has to go by the size of `out`.
  if (n > e.count) n = e.count;
  out.resize(n);
  // Two shorts fit in the field, three take 6 bytes and lie at an offset. The product is 64 bits
  // wide because 80000000h shorts would wrap to 0 in 32 bits and look as if they fitted.
  if (uint64_t(e.count) * uint64_t(size) <= 4) {
    for (size_t i = 0; i < n; i++) out[i] = field_value(e.field + i * size_t(size), size);
    return true;
  }
  if (!seek(base_ + int64_t(field_value(e.field, 4)))) return false;
  for (size_t i = 0; i < n && !error_; i++) out[i] = read_value(size);
  return !error_;
}

bool TiffDecoder::make_palette() {
  uint8_t* pal = s_.header.palette;
  // A grey ramp over all 256 entries gives those past 2^bits a defined value.
  for (int i = 0; i < 256; i++) std::memset(pal + 3 * i, i, 3);
  const int n = 1 << bits_;
  if (colour_map_.count != 0) {
    // 2^bits reds, then greens, then blues, 16 bits each: the high byte counts.
    std::vector<uint32_t> map;
    TiffEntry e = colour_map_;
    if (e.count < uint32_t(3 * n)) return fail(TIFF_END_OF_FILE);
    if (!read_array(e, size_t(3 * n), map)) return false;
    // With 4 bits a plane has 16 values, so the green of colour 5 is map[1 * 16 + 5].
    for (int c = 0; c < 3; c++)
      for (int i = 0; i < n; i++) pal[3 * i + c] = uint8_t(map[size_t(c * n + i)] >> 8);
    // Weighted brightness on a scale of 100 per step. With black as colour 0 and white as colour 1
    // it compares 0 with 25500, and the rows are inverted so that black pixels become the set
    // bits.
    auto lum = [&](int i) { return 30 * pal[3 * i] + 59 * pal[3 * i + 1] + 11 * pal[3 * i + 2]; };
    // Two-colour rows keep set bits for the darker colour.
    invert_ = bits_ == 1 && lum(0) < lum(1);
    return true;
  }
  // Grey: white is zero or black is zero; set bits of two-colour rows are black.
  for (int i = 0; i < n; i++) {
    // Spreads the n levels over 0 to 255: with 4 bits, level 5 gives 5 * 255 / 15 = 85, or 170
    // when white is zero.
    int g = i * 255 / (n - 1);
    std::memset(pal + 3 * i, photometric_ == WHITE_IS_ZERO ? 255 - g : g, 3);
  }
  invert_ = bits_ == 1 && photometric_ == BLACK_IS_ZERO;
  return true;
}

bool TiffDecoder::geometry() {
  // Comes first so that the size arithmetic below works on a small width.
  if (width_ > MAX_WIDTH) return fail(TIFF_TOO_WIDE);
  if (samples_ != 1 || bits_count_ != 1 || bits_ < 1 || bits_ > 8) return fail(TIFF_UNSUPPORTED);
  if (compression_ != TIFF_NONE && compression_ != TIFF_PACKBITS) return fail(TIFF_UNSUPPORTED);
  if (width_ == 0 || height_ == 0 || height_ > 0x7FFF || strips_.count == 0) return fail(TIFF_EMPTY_IMAGE);
  // One-bit rows stay packed; deeper ones become one byte a pixel.
  row_bytes_ = bits_ == 1 ? size_t(row_bytes_for_bits(int(width_))) : width_;
  const size_t per_pixel = bits_ == 1 ? row_bytes_ : row_bytes_ / 8;
  // The sum sets the limit, well below 2000 bytes a row. For deeper pixels a width of 1231 gives
  // 612 + 1231 + 153 = 1996 and passes, while 1232 gives 2002 and fails.
  if (row_bytes_ > TIFF_MAX_ROW_BYTES || per_pixel * 4 + row_bytes_ + row_bytes_ / 8 > TIFF_MAX_ROW_BYTES)
    return fail(TIFF_TOO_WIDE);
  // File rows start on a byte boundary: 7 pixels of 4 bits are 28 bits and take 4 bytes.
  file_row_bytes_ = (size_t(width_) * bits_ + 7) / 8;
  packed_.assign(file_row_bytes_, 0);
  row_.assign(row_bytes_, 0);
  return true;
}

// One row as the file stores it, into packed_: the bytes produced, 0 when
// the data has ended.
size_t TiffDecoder::read_tiff_row(uint8_t* row) {
  // A row cut short then ends in zeros instead of the previous row's bytes.
  std::memset(row, 0, file_row_bytes_);
  if (compression_ == TIFF_PACKBITS) return unpack_packbits(in_, row, file_row_bytes_);
  return in_.input_read(row, file_row_bytes_);
}

bool TiffDecoder::put_row(uint32_t y, const uint8_t* row) {
  if (!out_.write_row(int(y), row)) return fail(TIFF_WRITE_FAILED);
  rows_done_++;
  if (s_.progress.progress_step(rows_done_)) {
    escaped_ = true;
    return false;
  }
  return true;
}

int TiffDecoder::write_rows() {
  // One strip holds every row; several hold rows per strip each (all rows
  // when the tag is missing).
  uint32_t per_strip = rows_per_strip_ == 0 || rows_per_strip_ > height_ || strips_.count == 1 ? height_
                                                                                              : rows_per_strip_;
  // Rounds up for a shorter last strip: 100 rows at 30 a strip need 4. per_strip cannot be 0 here,
  // since geometry() has refused a height of 0.
  size_t needed = (height_ + per_strip - 1) / per_strip;
  std::vector<uint32_t> offsets;
  if (!read_array(strips_, needed, offsets)) return error_;
  out_.begin(int(width_), int(height_), int(bits_), int(row_bytes_));
  for (size_t j = 0; j < offsets.size(); j++) {
    // Calls the input directly, not seek(), so a strip out of reach is passed over without setting
    // error_. Row numbers come from j, so the strips after it keep their places.
    if (in_.input_seek(base_ + int64_t(offsets[j]), 0) < 0) continue;
    // After a row that cannot be read the rest of the strip stays blank.
    for (uint32_t y = uint32_t(j) * per_strip; y < (uint32_t(j) + 1) * per_strip && y < height_; y++) {
      if (read_tiff_row(packed_.data()) == 0) break;
      if (bits_ == 1) {
        std::memcpy(row_.data(), packed_.data(), row_bytes_);
        if (invert_) invert_bytes(row_.data(), row_bytes_);
      } else {
        unpack_samples(packed_.data(), int(bits_), int(width_), row_.data());
      }
      if (!put_row(y, row_.data())) return escaped_ ? PV_ESCAPE : error_;
    }
  }
  // Strips that do not cover the picture leave blank rows, never stale ones.
  return out_.complete() ? 0 : TIFF_WRITE_FAILED;
}

int TiffDecoder::run() {
  if (!read_header()) return error_;
  // Swaps WHITE_IS_ZERO and BLACK_IS_ZERO, and has to happen before make_palette() reads the
  // value.
  if (gray_response_) photometric_ ^= 1;
  if (!geometry() || !make_palette()) return error_;
  return write_rows();
}

}  // namespace

int decode_tiff(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  TiffDecoder d(s);
  return d.run();
}

}  // namespace vxr::picture::tiff
