/*
 * Decodes an IFF picture into rows of the converted picture in one forward walk over the chunks.
 * run() checks the outer id and hands each known chunk to its reader. The BMHD has to come before
 * the BODY, because it sets the sizes that rows are cut by and opens the output, while a CMAP is
 * taken wherever it stands. read_body turns a file row into an output row by using it as it is,
 * inverting it or gathering its planes. A reader that returns false leaves the reason in error_
 * or, for Esc, in escaped_.
 */
#include "picture/iff/iff_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/packbits.h"
#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::iff {

namespace {

constexpr int BMHD_SIZE = 20;
constexpr size_t CMAP_MAX = 768;
constexpr int MAX_PLANES = 8;
constexpr uint8_t MASK_HAS_PLANE = 1, COMPRESS_BYTERUN1 = 1;

bool is_id(const uint8_t id[4], const char* name) { return std::memcmp(id, name, 4) == 0; }

class IlbmDecoder {
 public:
  explicit IlbmDecoder(ConversionServices& s) : s_(s), in_(s.input), out_(s) {}
  int run();

 private:
  // Keeps the first code it is given and returns false, so a reader can leave with "return
  // fail(...)".
  bool fail(int code) {
    if (!error_) error_ = code;
    return false;
  }
  uint32_t read_iff_long();
  bool read_cmap(uint32_t length);
  bool read_bmhd();
  bool read_body();
  // Only compression 1 is unpacked; other values are read as plain bytes. A result below count
  // means the input ran out.
  size_t read_bytes(uint8_t* out, size_t count) {
    return compression_ == COMPRESS_BYTERUN1 ? unpack_packbits(in_, out, count) : in_.input_read(out, count);
  }

  ConversionServices& s_;
  PictureInput& in_;
  RowOutput out_;
  int error_ = 0;
  bool escaped_ = false;
  uint8_t form_type_[4] = {};
  bool have_bmhd_ = false, body_done_ = false;
  int width_ = 0, height_ = 0, planes_ = 0;
  uint8_t masking_ = 0, compression_ = 0;
};

// Big-endian. A short read gives 0, which run() refuses just like a stored length of 0.
uint32_t IlbmDecoder::read_iff_long() {
  uint8_t b[4];
  if (in_.input_read(b, 4) != 4) return 0;
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool IlbmDecoder::read_cmap(uint32_t length) {
  // RGB triplets as they are; a longer map is cut at 256 entries.
  size_t n = length < CMAP_MAX ? length : CMAP_MAX;
  if (in_.input_read(s_.header.palette, n) != n) return fail(IFF_END_OF_FILE);
  return true;
}

bool IlbmDecoder::read_bmhd() {
  uint8_t b[BMHD_SIZE];
  if (in_.input_read(b, sizeof b) != sizeof b) return fail(IFF_END_OF_FILE);
  width_ = b[0] << 8 | b[1];
  height_ = b[2] << 8 | b[3];
  planes_ = b[8];
  masking_ = b[9];
  compression_ = b[10];
  if (width_ > IFF_MAX_ROW_BYTES) return fail(IFF_TOO_WIDE);
  // The converted picture has 1 to 8 colour bits and rows of a signed 16-bit count.
  if (planes_ == 0 || planes_ > MAX_PLANES) return fail(IFF_UNSUPPORTED);
  if (width_ == 0 || height_ == 0 || height_ > 0x7FFF) return fail(IFF_EMPTY_IMAGE);
  const int packed = row_bytes_for_bits(width_);
  const int row_bytes = planes_ == 1 ? packed : width_;
  // The packed planes plus one more packed row must fit the limit. With 8 planes, 1776 pixels take
  // 222 bytes a plane and 9 * 222 = 1998 fits; 1777 pixels need at least 223, and 9 * 223 = 2007
  // does not.
  if (packed * planes_ + packed > IFF_MAX_ROW_BYTES || row_bytes > IFF_MAX_ROW_BYTES) return fail(IFF_TOO_WIDE);
  out_.begin(width_, height_, planes_, row_bytes);
  have_bmhd_ = true;
  return true;
}

bool IlbmDecoder::read_body() {
  // Set before the first row is read, so run() skips a later BODY or BMHD and the rows are written
  // once, with one set of sizes.
  body_done_ = true;
  // A PBM form of 1 to 4 planes takes the bit plane path below; one of 5 to 7 is refused.
  const bool chunky = is_id(form_type_, "PBM ") && planes_ == MAX_PLANES;
  if (planes_ >= 5 && !chunky && !is_id(form_type_, "ILBM")) return fail(IFF_UNSUPPORTED);
  // File planes are padded to 16 bits: 24 pixels give (24 + 15) / 16 * 2 = 4 bytes, though 3 would
  // hold them.
  const size_t plane_row = size_t((width_ + 15) / 16 * 2);
  // A mask plane follows the picture's planes in every row; it is read past.
  const size_t file_planes = size_t(planes_) + (masking_ == MASK_HAS_PLANE ? 1 : 0);
  // Chunky rows carry no pad byte, odd widths too.
  const size_t file_row = chunky ? size_t(width_) : plane_row * file_planes;
  const size_t out_bytes = size_t(out_.bytes_per_row());
  std::vector<uint8_t> data(file_row), row(out_bytes);
  for (int y = 0; y < height_; y++) {
    if (read_bytes(data.data(), file_row) != file_row) return fail(IFF_END_OF_FILE);
    const uint8_t* out = row.data();
    if (chunky) {
      out = data.data();
    } else if (planes_ == 1) {
      // Colour 0 pixels become the set (ink) bits.
      std::memcpy(row.data(), data.data(), out_bytes);
      invert_bytes(row.data(), out_bytes);
    } else {
      gather_planes(data.data(), plane_row, planes_, width_, row.data());
    }
    if (!out_.append_row(out)) return fail(IFF_WRITE_FAILED);
    // Esc is no failure and leaves error_ at 0, so run() needs escaped_ to tell the two apart.
    if (s_.progress.progress_step(uint32_t(y + 1))) {
      escaped_ = true;
      return false;
    }
  }
  return true;
}

int IlbmDecoder::run() {
  uint8_t id[4];
  if (in_.input_read(id, 4) != 4 || !(is_id(id, "FORM") || is_id(id, "LIST") || is_id(id, "CAT ")))
    return IFF_NOT_AN_IFF;
  uint32_t form_length = read_iff_long();
  if (form_length == 0 || in_.input_read(form_type_, 4) != 4) return IFF_NOT_AN_IFF;
  // Chunks up to the FORM's end; LIST and CAT hold their pictures in nested
  // FORMs, which are skipped like any chunk: an empty picture.
  const int64_t form_end = 8 + int64_t(form_length);
  for (int64_t at = in_.input_tell(); at < form_end && at < in_.size(); at = in_.input_tell()) {
    if (in_.input_read(id, 4) != 4) return IFF_END_OF_FILE;
    uint8_t len[4];
    if (in_.input_read(len, 4) != 4) return IFF_END_OF_FILE;
    const uint32_t length = uint32_t(len[0]) << 24 | uint32_t(len[1]) << 16 | uint32_t(len[2]) << 8 | len[3];
    const int64_t data_at = in_.input_tell();
    if (is_id(id, "CMAP")) {
      if (!read_cmap(length)) return error_;
    } else if (is_id(id, "BMHD") && length == BMHD_SIZE && !body_done_) {
      if (!read_bmhd()) return error_;
    } else if (is_id(id, "BODY") && have_bmhd_ && !body_done_) {
      if (!read_body()) return escaped_ ? PV_ESCAPE : error_;
    }
    // The next chunk is found from this one's start, not from where its reader stopped, so a cut
    // CMAP or unread BODY bytes do no harm. Odd lengths have a pad byte: 5 data bytes move on by
    // 6.
    const int64_t next = data_at + int64_t(length) + (length & 1);
    if (next >= in_.size()) break;  // the last chunk
    if (in_.input_seek(next, 0) < 0) return IFF_END_OF_FILE;
  }
  // A picture without its BODY shows blank rather than stale rows.
  return out_.complete() ? 0 : IFF_WRITE_FAILED;
}

}  // namespace

int decode_ilbm(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  IlbmDecoder d(s);
  return d.run();
}

}  // namespace vxr::picture::iff
