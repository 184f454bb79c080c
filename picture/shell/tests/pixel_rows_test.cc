/*
 * Checks the PackBits decoder and the helpers that spread packed samples and bit planes into one
 * byte per pixel. The decoder reads from a PictureInput, so its test data goes through a real
 * file; the pixel helpers work directly on small arrays.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "picture/shell/packbits.h"
#include "picture/shell/pixel_rows.h"
#include "picture/shell/tests/test_dir.h"

using namespace vxr::picture;

namespace {

// Makes one decoder call per count on the same open input, so a call that stops at the wrong byte
// spoils the next one's result.
std::vector<uint8_t> unpack(const std::vector<uint8_t>& data, const std::vector<size_t>& counts) {
  auto path = testing_support::test_dir("packbits") / "in.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  PictureInput in;
  EXPECT_EQ(in.input_open(path.string()), 0);
  std::vector<uint8_t> out;
  for (size_t c : counts) {
    std::vector<uint8_t> buf(c, 0xEE);
    // Cutting the buffer to the returned count makes a short result visible as missing bytes
    // instead of EEh filler.
    buf.resize(unpack_packbits(in, buf.data(), c));
    out.insert(out.end(), buf.begin(), buf.end());
  }
  return out;
}

}  // namespace

TEST(PackBits, RunsLiteralsNoOpsAndCuts) {
  // A control byte n up to 7Fh copies n + 1 bytes, and one above 80h repeats the next byte 257 - n
  // times: FEh gives 3 and 81h gives 128. In "cut repeat" FDh stands for four 4s; two are kept and
  // the rest dropped, so the second call starts at 00h.
  struct Case { const char* what; std::vector<uint8_t> data; std::vector<size_t> counts; std::vector<uint8_t> want; } cases[] = {
      {"literal and repeat", {0x02, 1, 2, 3, 0xFE, 9}, {6}, {1, 2, 3, 9, 9, 9}},
      {"80h does nothing", {0x80, 0x00, 7}, {1}, {7}},
      {"the longest repeat", {0x81, 5}, {128}, std::vector<uint8_t>(128, 5)},
      // A literal cut at the count is read past, so the next call starts in step.
      {"cut literal", {0x03, 1, 2, 3, 4, 0xFF, 6}, {2, 2}, {1, 2, 6, 6}},
      {"cut repeat", {0xFD, 4, 0x00, 8}, {2, 1}, {4, 4, 8}},
      {"input ends", {0x05, 1, 2}, {6}, {1, 2}},
      {"repeat without its byte", {0xFE}, {3}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(unpack(c.data, c.counts), c.want) << c.what;
}

TEST(PixelRows, SamplesAndPlanes) {
  uint8_t out[8];
  const uint8_t two[] = {0b00011011, 0b11000000};
  unpack_samples(two, 2, 5, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0, 1, 2, 3, 3}));
  const uint8_t four[] = {0x1F, 0xA0};
  unpack_samples(four, 4, 3, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 15, 10}));
  const uint8_t three[] = {0b10100111, 0b01000000};  // 5, 1, 6, 4 across the byte
  unpack_samples(three, 3, 4, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{5, 1, 6, 4}));

  // Three planes of 10 pixels, two bytes apart: plane 0 is bit 0.
  const uint8_t planes[] = {0b10000000, 0b01000000, 0b11000000, 0b00000000, 0b00000001, 0b11000000};
  uint8_t px[10];
  // Pixel 0 is set in planes 0 and 1, giving 1 + 2 = 3; pixel 9 is set in planes 0 and 2, giving 1
  // + 4 = 5.
  gather_planes(planes, 2, 3, 10, px);
  EXPECT_EQ(std::vector<uint8_t>(px, px + 10), (std::vector<uint8_t>{3, 2, 0, 0, 0, 0, 0, 4, 4, 5}));
  uint8_t row[] = {0x0F, 0xF0};
  invert_bytes(row, 2);
  EXPECT_EQ(row[0], 0xF0);
  EXPECT_EQ(row[1], 0x0F);
}
