/*
 * Converts PC Paint / Pictor pictures to the viewer's row format. decode_pictor runs a
 * PictorDecoder once: it reads the header and palette, writes a blank picture, then expands the
 * run-length blocks one by one. Bytes from the blocks collect in a buffer that carries over from
 * block to block, and each complete stream row goes to its place, bottom row first. Planar
 * pictures store one whole plane after another, so their rows are read back and merged as each
 * plane arrives.
 */
#include "picture/pictor/pictor_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::pictor {

namespace {

// Packed size and unpacked size, two bytes each, then the block's run marker.
constexpr int BLOCK_HEADER_SIZE = 5;
constexpr char VGA_PALETTE_MODE = 'M';
constexpr int EGA_ENTRIES = 16;
// The EGA's palette registers after a mode set: a picture without a palette.
constexpr uint8_t EGA_DEFAULT_VALUES[EGA_ENTRIES] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// How the stream's rows become converted rows.
enum class Layout { MONO, CHUNKY, PACKED, PLANES };

// Holds the state of one conversion and is meant for a single run(): rows_placed_ and fill_ start
// at 0 and are not reset. It keeps references to the services, which must outlive it.
class PictorDecoder {
 public:
  explicit PictorDecoder(ConversionServices& s) : s_(s), in_(s.input), out_(s) {}
  int run();

 private:
  int read_header();
  int prefill();
  int decode_block();
  int place_row(const uint8_t* data);
  bool read_back_row(uint8_t* buf, int row);

  ConversionServices& s_;
  PictureInput& in_;
  RowOutput out_;
  int width_ = 0, height_ = 0, bits_ = 0, planes_ = 0, colour_bits_ = 0;
  Layout layout_ = Layout::MONO;
  size_t row_bytes_ = 0;     // a converted row
  size_t stream_row_ = 0;    // a row (or plane row) of the packed stream
  uint32_t rows_placed_ = 0;
  uint32_t rows_expected_ = 0;  // rows of the stream that have a place
  // In order: stream bytes not yet placed, the converted row being built, and one plane's pixels
  // as 0 or 1.
  std::vector<uint8_t> buffer_, row_, merged_;
  // Bytes waiting in buffer_. It is kept between blocks because a row may begin in one and end in
  // the next.
  size_t fill_ = 0;
};

int PictorDecoder::read_header() {
  uint8_t h[PICTOR_HEADER_SIZE];
  if (in_.input_read(h, sizeof h) != sizeof h) return PIC_NOT_A_PICTOR;
  auto word = [&](int at) { return int(h[at] | h[at + 1] << 8); };
  if (word(0) != PICTOR_MAGIC) return PIC_NOT_A_PICTOR;
  width_ = word(2);
  height_ = word(4);
  bits_ = h[10] & 0x0F;
  // The high four bits hold the planes less one: 31h means 1 bit in 4 planes, 08h means 8 bits in
  // one plane.
  planes_ = (h[10] >> 4) + 1;
  const char mode = char(h[12]);
  const int palette_length = word(15);
  // Must come before the palette is read, as it keeps the length within the fixed array below.
  if (palette_length > PICTOR_MAX_PALETTE) return PIC_NOT_A_PICTOR;
  if (width_ > PICTOR_MAX_ROW_BYTES) return PIC_TOO_WIDE;
  if (width_ == 0 || height_ == 0 || height_ > 0x7FFF) return PIC_EMPTY_IMAGE;

  const int colour_bits = bits_ * planes_;
  // Tested first, because one bit in one plane would also satisfy the PLANES condition.
  if (colour_bits == 1) {
    layout_ = Layout::MONO;
  } else if (planes_ == 1 && bits_ == 8) {
    layout_ = Layout::CHUNKY;
  } else if (planes_ == 1 && (bits_ == 2 || bits_ == 4)) {
    layout_ = Layout::PACKED;  // several bits a pixel in one plane
  } else if (bits_ == 1 && planes_ <= 8) {
    layout_ = Layout::PLANES;
  } else {
    return PIC_UNSUPPORTED;
  }
  // Two-colour rows stay packed; the other layouts are converted to one byte a pixel.
  row_bytes_ = layout_ == Layout::MONO ? size_t(row_bytes_for_bits(width_)) : size_t(width_);
  if (row_bytes_ > PICTOR_MAX_ROW_BYTES) return PIC_TOO_WIDE;
  // Packed samples round up to whole bytes: 321 pixels of 4 bits take 161. For planes this is the
  // row of a single plane.
  stream_row_ = layout_ == Layout::PACKED ? (size_t(width_) * size_t(bits_) + 7) / 8
                : layout_ == Layout::PLANES ? size_t(row_bytes_for_bits(width_))
                                            : row_bytes_;
  // A planar picture of 200 rows in 4 planes has 800 stream rows.
  rows_expected_ = uint32_t(height_) * uint32_t(layout_ == Layout::PLANES ? planes_ : 1);

  colour_bits_ = colour_bits;
  ConvertedPictureHeader& ch = s_.header;

  uint8_t palette[PICTOR_MAX_PALETTE] = {};
  if (in_.input_read(palette, size_t(palette_length)) != size_t(palette_length)) return PIC_END_OF_FILE;
  // Sixteen-colour pictures outside mode 'M' give EGA register values, one byte an entry, instead
  // of RGB triples. A table of fewer than 16 entries sets only those; one of length 0 brings in
  // the defaults.
  if (colour_bits == 4 && mode != VGA_PALETTE_MODE) {
    ega_palette_to_rgb(ch.palette, palette_length > 0 ? palette : EGA_DEFAULT_VALUES,
                       palette_length > 0 && palette_length < EGA_ENTRIES ? palette_length : EGA_ENTRIES);
  } else {
    // Six-bit DAC values.
    for (int i = 0; i < palette_length; i++) ch.palette[i] = uint8_t(palette[i] >= 64 ? 255 : palette[i] * 4);
  }
  return 0;
}

// Relies on converted rows lying one after another, top row first, behind the header: row 3 of 320
// bytes starts 960 bytes after it.
bool PictorDecoder::read_back_row(uint8_t* buf, int row) {
  int64_t at = int64_t(CP_HEADER_SIZE) + int64_t(row) * int64_t(row_bytes_);
  return s_.store.temp_read_back(at, buf, row_bytes_) == row_bytes_;
}

// Every row blank first (colour 0; set bits in two-colour rows), so rows the
// blocks never reach stay blank.
int PictorDecoder::prefill() {
  // MONO rows are stored inverted, so FFh here is what a stream row of zeros would give. For
  // planes the zeros are needed, since place_row only ORs bits in.
  std::vector<uint8_t> blank(row_bytes_, layout_ == Layout::MONO ? 0xFF : 0x00);
  for (int y = 0; y < height_; y++)
    if (!out_.append_row(blank.data())) return PIC_WRITE_FAILED;
  return 0;
}

// The n-th row of the stream at its place: bottom up, planes one after the other.
int PictorDecoder::place_row(const uint8_t* data) {
  const uint32_t n = rows_placed_++;
  // The buffer can hold several rows at once, so some may still arrive after the last place is
  // filled.
  if (n >= rows_expected_) return 0;  // data past the picture's rows
  // With 200 rows, stream row 0 goes to row 199 and row 199 to row 0; row 200 is the next plane's
  // first and goes to 199 again.
  const int row = height_ - 1 - int(n % uint32_t(height_));
  switch (layout_) {
    case Layout::MONO:
      std::memcpy(row_.data(), data, row_bytes_);
      invert_bytes(row_.data(), row_bytes_);
      break;
    case Layout::CHUNKY:
      std::memcpy(row_.data(), data, row_bytes_);
      break;
    case Layout::PACKED:
      unpack_samples(data, bits_, width_, row_.data());
      break;
    case Layout::PLANES: {
      const int plane = int(n / uint32_t(height_));
      // The row already holds the bits of earlier planes. Plane 2 adds 4 to each pixel it sets, so
      // 3 becomes 7.
      if (!read_back_row(row_.data(), row)) return PIC_WRITE_FAILED;
      gather_planes(data, 0, 1, width_, merged_.data());
      for (int x = 0; x < width_; x++) row_[size_t(x)] |= uint8_t(merged_[size_t(x)] << plane);
      break;
    }
  }
  return out_.write_row(row, row_.data()) ? 0 : PIC_WRITE_FAILED;
}

int PictorDecoder::decode_block() {
  const int64_t block_at = in_.input_tell();
  uint8_t h[BLOCK_HEADER_SIZE];
  if (in_.input_read(h, sizeof h) != sizeof h) return PIC_END_OF_FILE;
  const int packed_size = h[0] | h[1] << 8;
  const size_t unpacked_size = size_t(h[2] | h[3] << 8);
  const int marker = h[4];
  size_t produced = 0;
  // Once every row has its place the rest is skipped, not expanded: runs past
  // the picture cost time and show nothing.
  while (produced < unpacked_size && rows_placed_ < rows_expected_) {
    int b = in_.input_get_byte();
    if (b < 0) return PIC_END_OF_FILE;
    size_t count = 1;
    int value = b;
    // The marker starts a run: a count byte and a value. A count of 0 means a 16-bit count
    // follows, so 00 00 02 stands for 512. Any other byte is a single pixel byte or group of its
    // own.
    if (b == marker) {
      int c = in_.input_get_byte();
      if (c < 0) return PIC_END_OF_FILE;
      count = size_t(c);
      if (c == 0) {
        int lo = in_.input_get_byte(), hi = in_.input_get_byte();
        if (lo < 0 || hi < 0) return PIC_END_OF_FILE;
        count = size_t(lo | hi << 8);
      }
      value = in_.input_get_byte();
      if (value < 0) return PIC_END_OF_FILE;
    }
    // The whole run counts towards the block's size, even if placing stops early because the
    // picture is full.
    produced += count;
    while (count > 0 && rows_placed_ < rows_expected_) {
      // Whole rows go out as soon as the buffer holds them.
      size_t room = buffer_.size() - fill_;
      // Complete rows are moved out on each pass, so the buffer can only be full here if it is
      // shorter than one stream row. Without this check the loop would take 0 bytes forever.
      if (room == 0) return PIC_RUN_TOO_LONG;
      size_t take = count < room ? count : room;
      std::memset(buffer_.data() + fill_, value, take);
      fill_ += take;
      count -= take;
      size_t used = 0;
      for (; fill_ - used >= stream_row_; used += stream_row_)
        if (int r = place_row(buffer_.data() + used); r != 0) return r;
      if (used) {
        // The start of an unfinished row moves to the front; the two ranges may overlap, hence
        // memmove.
        std::memmove(buffer_.data(), buffer_.data() + used, fill_ - used);
        fill_ -= used;
      }
    }
  }
  // The packed size counts from the block's header, so this finds the next block even when
  // expansion stopped early. A block ending exactly at the end of the file is accepted although
  // the seek fails.
  if (in_.input_seek(block_at + packed_size, 0) < 0 && block_at + packed_size != in_.size()) return PIC_END_OF_FILE;
  return 0;
}

int PictorDecoder::run() {
  if (int r = read_header(); r != 0) return r;
  uint8_t count[2];
  if (in_.input_read(count, 2) != 2) return PIC_END_OF_FILE;
  const uint32_t blocks = uint32_t(count[0] | count[1] << 8);
  // The progress counts blocks.
  out_.begin(width_, height_, colour_bits_, int(row_bytes_), blocks ? blocks : 1);
  // Has to follow begin() and precede the blocks, whose rows overwrite the blank ones. A file with
  // no blocks ends as a blank picture, not as an error.
  if (int r = prefill(); r != 0) return r;
  buffer_.assign(PICTOR_ROW_BUFFER, 0);
  row_.assign(row_bytes_, 0);
  merged_.assign(size_t(width_), 0);
  for (uint32_t b = 0; b < blocks; b++) {
    if (int r = decode_block(); r != 0) return r;
    if (s_.progress.progress_step(b + 1)) return PV_ESCAPE;
  }
  return 0;
}

}  // namespace

// Bits 2, 1 and 0 add 128 to red, green and blue, and bits 5, 4 and 3 add 64. The value 20 (bits 4
// and 2) gives 128, 64, 0, and 63 gives 192 in all three. `out` needs room for three bytes an
// entry.
void ega_palette_to_rgb(uint8_t* out, const uint8_t* values, int count) {
  for (int i = 0; i < count; i++) {
    const unsigned v = values[i];
    out[3 * i] = uint8_t(128 * ((v >> 2) & 1) + 64 * ((v >> 5) & 1));
    out[3 * i + 1] = uint8_t(128 * ((v >> 1) & 1) + 64 * ((v >> 4) & 1));
    out[3 * i + 2] = uint8_t(128 * (v & 1) + 64 * ((v >> 3) & 1));
  }
}

int decode_pictor(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  PictorDecoder d(s);
  return d.run();
}

}  // namespace vxr::picture::pictor
