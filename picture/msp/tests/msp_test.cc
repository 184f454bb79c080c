/*
 * Checks decode_msp against Pillow and against bytes worked out by hand. The peer tests put a
 * picture in the work directory as an MSP file, decode it and compare its RGB pixels with what
 * Pillow reads from the same file; they skip when Python cannot import PIL. Version-two files come
 * from second_version, an encoder kept here. The last test needs no outside tool: it patches one
 * small file to reach the failure codes, the mixed key and the Esc path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture/msp/msp_decoder.h"
#include "picture/shell/tests/decoder_test.h"

using namespace vxr::picture;
using namespace vxr::picture::msp;
using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;

namespace {

Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22, const ConsoleHooks& hooks = {}) {
  return decode_with(decode_msp, p, memory, hooks);
}

// Pillow reads and writes both versions; netpbm and ImageMagick neither.
const char* PYTHON = "/usr/bin/python3";
bool have_pillow() { return run(std::string(PYTHON) + " -c 'import PIL.Image'"); }

// Converting to RGB first makes Pillow write three bytes a pixel even for a two-colour picture,
// the same form to_rgb gives. The path sits between single quotes in the shell command, so it must
// not hold one itself.
Image pillow_image(const fs::path& msp) {
  return peer_image(std::string(PYTHON) + " -c 'import sys; from PIL import Image; "
                    "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.stdout.buffer, \"PPM\")' '" +
                    msp.string() + "'");
}

// Low byte first: 640 (0280h) is stored as 80 02. Both bytes must already exist in b, as nothing
// is grown here.
void put16(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A second-version file: the header, the table of row lengths and each row
// packed in runs of equal bytes (0, count, value) and literal stretches.
std::vector<uint8_t> second_version(const Image& img) {
  int w = img.width, h = img.height, bpr = (w + 7) / 8;
  // Rows begin after the table of two-byte lengths: for 480 rows at 32 + 960 = 992.
  std::vector<uint8_t> b(32 + 2 * size_t(h), 0);
  std::copy_n("LinS", 4, b.begin());
  put16(b, 4, w);
  put16(b, 6, h);
  for (int y = 0; y < h; y++) {
    std::vector<uint8_t> row(size_t(bpr), 0);  // set bits are white
    // Only the red sample is looked at, which is enough for black and white. Pixel 10 lands in
    // byte 1 as bit 20h.
    for (int x = 0; x < w; x++)
      if (img.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3] != 0) row[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
    size_t start = b.size();
    for (size_t i = 0; i < row.size();) {
      size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 255) run++;
      // A run takes three bytes, so two equal bytes are left to a literal. Counts stop at 255
      // because they fill one byte; a longer run goes on in the next packet.
      if (run >= 3) {
        b.insert(b.end(), {0, uint8_t(run), row[i]});
        i += run;
        continue;
      }
      // The stretch ends where three equal bytes begin. Here the run at i is shorter than three,
      // so at least one byte is taken; a count of 0 would read as the start of a run.
      size_t lit = 0;
      while (i + lit < row.size() && lit < 255 && !(i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] &&
                                                    row[i + lit] == row[i + lit + 2]))
        lit++;
      b.push_back(uint8_t(lit));
      b.insert(b.end(), row.begin() + long(i), row.begin() + long(i + lit));
      i += lit;
    }
    put16(b, 32 + 2 * size_t(y), int(b.size() - start));
  }
  // Pillow checks the header: its sixteen words XOR to 0.
  int sum = 0;
  for (size_t i = 0; i < 32; i += 2) sum ^= b[i] | b[i + 1] << 8;
  // Word 24 was still 0 while summing, so storing the sum there brings the XOR of all sixteen
  // words to 0.
  put16(b, 24, sum);
  return b;
}

}  // namespace

TEST(MspPeer, FirstAndSecondVersionsMatchPillow) {
  if (!have_pillow()) GTEST_SKIP() << "needs python3-pil";
  // Pillow writes the first version: stored rows after the header.
  fs::path pbm = work() / "src.pbm", one = work() / "one.msp";
  write_pbm(pbm, pattern(75, 20, 2, 4));
  ASSERT_TRUE(run(std::string(PYTHON) + " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2], \"MSP\")' '" +
                  pbm.string() + "' '" + one.string() + "'"));
  // 75 pixels round up to 10 bytes a row, with five spare bits at the end of each.
  ASSERT_EQ(slurp(one).size(), 32 + 20 * 10u);
  Decoded d = decode(one);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(first_difference(to_rgb(d), pillow_image(one)), "") << "first version";
  // The second version, 640 x 480: 80 bytes a row, rows from 32 + 960.
  Image big = pattern(640, 480, 2, 6);
  fs::path two = work() / "two.msp";
  spit(two, second_version(big));
  d = decode(two);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.header.bytes_per_row, 80);
  EXPECT_EQ(first_difference(to_rgb(d), pillow_image(two)), "") << "second version";
}

TEST(MspPeer, CorpusFile) {
  fs::path msp = fs::path(VXR_CORPUS_DIR) / "msp" / "hopper.msp";
  if (!fs::exists(msp)) GTEST_SKIP() << "no corpus";
  if (!have_pillow()) GTEST_SKIP() << "needs python3-pil";
  Decoded d = decode(msp);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(first_difference(to_rgb(d), pillow_image(msp)), "");
}

TEST(MspDecoder, RunsShortFilesAndBadHeaders) {
  // 128 pixels, 2 rows: the run 00 10 FF gives sixteen FFh, written as
  // sixteen 00h; a literal of 3 bytes then a run of 13 zeros.
  std::vector<uint8_t> b(32 + 4, 0);
  std::copy_n("LinS", 4, b.begin());
  put16(b, 4, 128);
  put16(b, 6, 3);
  // Three table entries, all left 0: the expected rows below do not follow from the stored
  // lengths.
  b.resize(32 + 6);
  b.insert(b.end(), {0x00, 0x10, 0xFF, 0x03, 0x01, 0x02, 0x03, 0x00, 0x0D, 0x00});
  spit(work() / "runs.msp", b);
  Decoded d = decode(work() / "runs.msp");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.header.height, 2) << "the third row is missing: a picture of two rows";
  std::vector<uint8_t> want(16, 0x00);
  // Literal bytes come out inverted too: 01 02 03 become FE FD FC, and the 13 zeros that fill up
  // the row become FFh.
  want.insert(want.end(), {0xFE, 0xFD, 0xFC});
  want.insert(want.end(), 13, 0xFF);
  EXPECT_EQ(d.rows, want);

  // Patches a copy, so each case differs from the good file only at the bytes named. The patch
  // must fit inside the file.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    auto v = b;
    std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
    return v;
  };
  // The numbers are low byte first: 01 10 is 4097, and a height of 00 10 is 4096 rows, whose table
  // of 8192 bytes cannot fit in a file of 48. The last case keeps 00 10 but loses the run's value.
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"short header", std::vector<uint8_t>(b.begin(), b.begin() + 20), MSP_NOT_A_PICTURE},
      {"unknown key", with(0, {'L', 'X'}), MSP_NOT_A_PICTURE},
      {"width 0", with(4, {0, 0}), MSP_BAD_SIZE},
      {"4097 wide", with(4, {0x01, 0x10}), MSP_TOO_WIDE},
      {"row table past the end", with(6, {0x00, 0x10}), MSP_NO_ROWS},
      {"a first row cut short", std::vector<uint8_t>(b.begin(), b.begin() + 32 + 6 + 2), MSP_NO_ROWS},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.msp", c.bytes);
    EXPECT_EQ(decode(work() / "bad.msp").result, c.code) << c.what;
  }
  // Mixed keys are the second version's rows.
  spit(work() / "mixed.msp", with(0, {'D', 'a', 'n', 'S'}));
  EXPECT_EQ(decode(work() / "mixed.msp").rows, want);
  ConsoleHooks esc;
  esc.read_key_if_ready = [] { return 0x011B; };
  EXPECT_EQ(decode(work() / "runs.msp", size_t(1) << 20, esc).result, PV_ESCAPE);
}
