#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture/pictor/pictor_decoder.h"
#include "picture/pictor/tests/pictor_fixture.h"
#include "picture/shell/tests/decoder_test.h"
#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"

using namespace vxr::picture;
using namespace vxr::picture::pictor;
using namespace vxr::picture::pictor::fixture;
using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;

namespace {

Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22) {
  return decode_file(p, decode_pictor, work(), memory);
}
Decoded decode_bytes(const Bytes& b, size_t memory = size_t(1) << 22) {
  spit(work() / "p.pic", b);
  return decode(work() / "p.pic", memory);
}

// Pixel values 0 .. (1 << bits) - 1 in a pattern with runs.
std::vector<Bytes> index_rows(int w, int h, int bits) {
  std::vector<Bytes> rows;
  for (int y = 0; y < h; y++) {
    Bytes r(static_cast<size_t>(w));
    for (int x = 0; x < w; x++) r[size_t(x)] = uint8_t(((x / 5) + (y / 3) * 7 + (x * y) % 3) & ((1 << bits) - 1));
    rows.push_back(r);
  }
  return rows;
}

// The file's plane rows of an index picture: bottom row first, plane 0 first.
std::vector<Bytes> plane_rows(const std::vector<Bytes>& rows, int planes) {
  std::vector<Bytes> out;
  for (int p = 0; p < planes; p++)
    for (size_t k = rows.size(); k-- > 0;) {
      Bytes packed((rows[k].size() + 7) / 8, 0);
      for (size_t x = 0; x < rows[k].size(); x++)
        if (rows[k][x] >> p & 1) packed[x / 8] |= uint8_t(0x80 >> (x & 7));
      out.push_back(packed);
    }
  return out;
}

Bytes flat(const std::vector<Bytes>& rows) {
  Bytes b;
  for (const Bytes& r : rows) b.insert(b.end(), r.begin(), r.end());
  return b;
}

}  // namespace

TEST(PictorDecoder, FourPlanesMergeIntoPixelValues) {
  // 320 x 200, four planes of 200 rows each; EGA palette values.
  auto rows = index_rows(320, 200, 4);
  PictorPicture p = make_picture(320, 200, 1, 4);
  p.palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  p.rows = plane_rows(rows, 4);
  p.rows_per_block = 37;  // blocks end inside a plane
  // In memory, and on disk from the start, where planes are read back from the file.
  for (size_t memory : {size_t(1) << 22, size_t(0)}) {
    Decoded d = decode_bytes(build(p), memory);
    ASSERT_EQ(d.result, 0) << memory;
    EXPECT_EQ(d.header.colour_bits, 4);
    EXPECT_EQ(d.header.storage, 8);
    EXPECT_EQ(d.header.bytes_per_row, 320);
    EXPECT_EQ(d.rows, flat(rows)) << memory;
    if (memory == 0) {
      EXPECT_NE(d.on_disk, 0);
    }
    // EGA values: 20 is brown (128, 64, 0); 63 is the brightest white the table gives.
    EXPECT_EQ(Bytes(d.header.palette + 18, d.header.palette + 21), (Bytes{128, 64, 0}));
    EXPECT_EQ(Bytes(d.header.palette + 45, d.header.palette + 48), (Bytes{192, 192, 192}));
  }
  // The progress counts blocks: Esc is taken after the first.
  spit(work() / "esc.pic", build(p));
  expect_escape_leaves_nothing(decode_pictor, work() / "esc.pic");
}

TEST(PictorDecoder, ChunkyMonoAndPackedPictures) {
  // VGA 256 colours: "M" palettes are 6-bit values, times 4; rows bottom up.
  auto rows = index_rows(61, 9, 8);
  PictorPicture v = make_picture(61, 9, 8, 1, 'M');
  for (int i = 0; i < 768; i++) v.palette.push_back(uint8_t(i % 64));
  v.rows.assign(rows.rbegin(), rows.rend());
  Decoded d = decode_bytes(build(v));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, flat(rows));
  EXPECT_EQ(d.header.palette[63], 252);
  EXPECT_EQ(d.header.colour_bits, 8);

  // One bit: packed rows inverted, so colour 0 pixels are the set bits.
  PictorPicture m = make_picture(9, 2, 1, 1);
  m.rows = {{0xF0, 0x80}, {0x0F, 0x00}};  // bottom row first
  d = decode_bytes(build(m));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, (Bytes{0xF0, 0xFF, 0x0F, 0x7F}));

  // Two bits a pixel in one plane (CGA): spread to a byte a pixel.
  PictorPicture c = make_picture(5, 1, 2, 1);
  c.rows = {{0b00011011, 0b11000000}};
  d = decode_bytes(build(c));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, (Bytes{0, 1, 2, 3, 3}));
  EXPECT_EQ(d.header.colour_bits, 2);

  // Sixteen colours without a palette: the EGA's own colours.
  PictorPicture e = make_picture(4, 1, 4, 1);
  e.rows = {{0x01, 0x23}};
  d = decode_bytes(build(e));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(Bytes(d.header.palette + 3, d.header.palette + 6), (Bytes{0, 0, 128}));
}

TEST(PictorDecoder, RunsAndBlocksThatEndEarly) {
  // A run with count byte 0 and a 16-bit count of 1000, then literals.
  Bytes b = {0x34, 0x12, 100, 0, 11, 0, 0, 0, 0, 0, 0x08, 0xFF, 'M', 0, 0, 0, 0, 1, 0};
  Bytes data = {0xEE, 0, 0xE8, 0x03, 7};  // marker EEh: 1000 sevens
  for (int i = 0; i < 100; i++) data.push_back(uint8_t(i));
  Bytes block = {uint8_t(5 + data.size()), 0, 0x4C, 0x04, 0xEE};  // 1100 bytes
  block.insert(block.end(), data.begin(), data.end());
  b.insert(b.end(), block.begin(), block.end());
  Decoded d = decode_bytes(b);
  ASSERT_EQ(d.result, 0);
  ASSERT_EQ(d.rows.size(), 1100u);
  // Rows bottom up: the last row of the file's data is the picture's top row.
  EXPECT_EQ(Bytes(d.rows.begin(), d.rows.begin() + 100), Bytes([] { Bytes r; for (int i = 0; i < 100; i++) r.push_back(uint8_t(i)); return r; }()));
  EXPECT_EQ(Bytes(d.rows.begin() + 100, d.rows.end()), Bytes(1000, 7));

  // Blocks that stop after 3 of 8 rows: the top rows keep the blank.
  auto rows = index_rows(16, 8, 8);
  PictorPicture p = make_picture(16, 8, 8, 1, 'M');
  p.rows.assign(rows.rbegin(), rows.rbegin() + 3);
  d = decode_bytes(build(p));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(Bytes(d.rows.begin(), d.rows.begin() + 5 * 16), Bytes(5 * 16, 0));
  EXPECT_EQ(Bytes(d.rows.begin() + 5 * 16, d.rows.end()), flat({rows[5], rows[6], rows[7]}));
  // The same for one bit: blank rows are colour 0, all set bits.
  PictorPicture m = make_picture(8, 3, 1, 1);
  m.rows = {{0x0F}};
  d = decode_bytes(build(m));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, (Bytes{0xFF, 0xFF, 0xF0}));
}

TEST(PictorDecoder, BlocksPastTheLastRowAreSkipped) {
  // One block of a 64 KB run, its packed size 0 so that each of the 65535
  // blocks the count promises reads it again: expanding them all would take
  // minutes; the 4 x 2 picture is whole after the first.
  Bytes b = {0x34, 0x12, 4, 0, 2, 0, 0, 0, 0, 0, 0x08, 0xFF, 'M', 0, 0, 0, 0, 0xFF, 0xFF};
  Bytes block = {0, 0, 0xFF, 0xFF, 0xEE, 0xEE, 0, 0xFF, 0xFF, 7};
  b.insert(b.end(), block.begin(), block.end());
  Decoded d = decode_bytes(b);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, Bytes(8, 7));
}

TEST(PictorDecoder, BadFilesFailCleanly) {
  PictorPicture good = make_picture(8, 2, 8, 1, 'M');
  good.rows = {Bytes(8, 1), Bytes(8, 2)};
  Bytes ok = build(good);
  auto with = [&](size_t at, std::initializer_list<uint8_t> v) {
    Bytes b = ok;
    std::copy(v.begin(), v.end(), b.begin() + long(at));
    return b;
  };
  struct Case { const char* what; Bytes bytes; int code; } cases[] = {
      {"wrong magic", with(0, {0x35}), PIC_NOT_A_PICTOR},
      {"palette of 769 bytes", with(15, {0x01, 0x03}), PIC_NOT_A_PICTOR},
      {"4097 wide", with(2, {0x01, 0x10}), PIC_TOO_WIDE},
      {"zero height", with(4, {0, 0}), PIC_EMPTY_IMAGE},
      {"two planes of 4 bits", with(10, {0x14}), PIC_UNSUPPORTED},
      {"short header", Bytes(ok.begin(), ok.begin() + 10), PIC_NOT_A_PICTOR},
      {"short palette", with(15, {0x10, 0x00}), PIC_END_OF_FILE},
      {"short block header", Bytes(ok.begin(), ok.begin() + 21), PIC_END_OF_FILE},
      {"input ends inside a block", Bytes(ok.end() - 3, ok.end()) /* replaced below */, PIC_END_OF_FILE},
      {"more blocks than the file has", with(17, {2}), PIC_END_OF_FILE},
  };
  cases[8].bytes = Bytes(ok.begin(), ok.end() - 3);
  for (const auto& c : cases) {
    for (size_t memory : {size_t(1) << 20, size_t(0)}) {
      EXPECT_EQ(decode_bytes(c.bytes, memory).result, c.code) << c.what;
      EXPECT_FALSE(fs::exists(work() / "vxr_view.tmp")) << c.what;
    }
  }
}
