#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/gem/gem_decoder.h"
#include "picture/shell/tests/decoder_test.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::gem;
using namespace vxr::picture::testing_support;
using vxr::test_support::have_tool;
namespace fs = std::filesystem;

namespace {

Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22, const ConsoleHooks& hooks = {}) {
  return decode_with(decode_gem_img, p, memory, hooks);
}

// A GEM IMG by hand: the 8-word header and the line data as given.
std::vector<uint8_t> hand_img(int width, int height, int pattern_length, const std::vector<uint8_t>& data,
                              int planes = 1, int header_words = 8) {
  std::vector<uint8_t> b = {0, 1, 0, uint8_t(header_words), 0, uint8_t(planes), 0, uint8_t(pattern_length), 0, 85, 0, 85,
                            uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height)};
  b.resize(16 + data.size());
  std::copy(data.begin(), data.end(), b.begin() + 16);
  return b;
}

}  // namespace

TEST(GemPeer, PbmtogemFilesMatchGemtopnm) {
  if (!have_tool("pbmtogem") || !have_tool("gemtopnm")) GTEST_SKIP() << "needs netpbm";
  struct Case { const char* what; int w, h; uint32_t seed; } cases[] = {
      {"5 wide", 5, 3, 1}, {"33 wide", 33, 17, 2}, {"640 x 480", 640, 480, 3}, {"1000 wide", 1000, 40, 4},
  };
  for (const auto& c : cases) {
    fs::path pbm = work() / "src.pbm", img = work() / "src.img";
    write_pbm(pbm, pattern(c.w, c.h, 2, c.seed));
    ASSERT_TRUE(run("pbmtogem '" + pbm.string() + "' > '" + img.string() + "'")) << c.what;
    Decoded d = decode(img);
    ASSERT_EQ(d.result, 0) << c.what;
    EXPECT_EQ(d.header.colour_bits, 1);
    Image peer = peer_image("gemtopnm '" + img.string() + "'");
    ASSERT_GT(peer.width, 0) << c.what;
    EXPECT_EQ(first_difference(to_rgb(d), peer), "") << c.what;
  }
  // Blank and solid rows: solid runs and, for the same rows again, replications.
  fs::path pbm = work() / "bands.pbm", img = work() / "bands.img";
  Image bands = pattern(64, 30, 2, 5);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 64; x++)
      if (y % 10 < 6) std::fill_n(&bands.rgb[(size_t(y) * 64 + size_t(x)) * 3], 3, y % 10 < 3 ? 0 : 255);
  write_pbm(pbm, bands);
  ASSERT_TRUE(run("pbmtogem '" + pbm.string() + "' > '" + img.string() + "'"));
  Decoded d = decode(img);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(first_difference(to_rgb(d), peer_image("gemtopnm '" + img.string() + "'")), "");
}

TEST(GemDecoder, RunsPatternsAndReplication) {
  // 10 bytes a row. Line 1: replicated 3 times: solid 85h (five FFh) and 05h (five 00h).
  // Line 2: a pattern run of 5 x 2 bytes. Line 3: a bit string of 10 bytes.
  // Line 4: a run that passes the row: a row of zeros.
  std::vector<uint8_t> data = {0x00, 0x00, 0xFF, 0x03, 0x85, 0x05, 0x00, 0x05, 0xAB, 0xCD, 0x80, 10};
  for (int i = 0; i < 10; i++) data.push_back(uint8_t(i + 1));
  data.insert(data.end(), {0x89, 0x89});
  spit(work() / "runs.img", hand_img(80, 6, 2, data));
  for (size_t memory : {size_t(1) << 20, size_t(0)}) {
    Decoded d = decode(work() / "runs.img", memory);
    ASSERT_EQ(d.result, 0);
    ASSERT_EQ(d.header.height, 6);
    ASSERT_EQ(d.header.bytes_per_row, 10);
    std::vector<uint8_t> solid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    for (int r = 0; r < 3; r++) EXPECT_EQ(std::vector<uint8_t>(d.rows.begin() + r * 10, d.rows.begin() + r * 10 + 10), solid) << r;
    std::vector<uint8_t> pattern_row;
    for (int i = 0; i < 5; i++) pattern_row.insert(pattern_row.end(), {0xAB, 0xCD});
    EXPECT_EQ(std::vector<uint8_t>(d.rows.begin() + 30, d.rows.begin() + 40), pattern_row);
    EXPECT_EQ(d.rows[40], 1);
    EXPECT_EQ(d.rows[49], 10);
    EXPECT_EQ(std::vector<uint8_t>(d.rows.begin() + 50, d.rows.end()), std::vector<uint8_t>(10, 0));
  }
  // A replication past the height stops at the height; a file that ends
  // early leaves the rest blank.
  spit(work() / "many.img", hand_img(8, 3, 1, {0x00, 0x00, 0xFF, 0xFF, 0x81, 0x81}));
  Decoded d = decode(work() / "many.img");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  spit(work() / "cut.img", hand_img(8, 4, 1, {0x81}));
  d = decode(work() / "cut.img");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, (std::vector<uint8_t>{0xFF, 0, 0, 0}));
}

TEST(GemDecoder, AStoreThatFailsPartWayIsAFailure) {
  // 100 rows of 100 bytes by replication, more than the memory block, and no
  // spill file can be made: a failure, not a picture of the rows that fitted.
  spit(work() / "tall.img", hand_img(800, 100, 1, {0x00, 0x00, 0xFF, 100, 0xE4, 0xA4}));
  ConsoleHooks hooks;
  ProgressBox box(hooks, 7);
  ConvertedPictureStore store;
  std::string tmp = (work() / "no such folder" / "vxr_view.tmp").string();
  EXPECT_EQ(convert_picture((work() / "tall.img").string(), tmp, decode_gem_img, store, box, 4096), GEM_WRITE_FAILED);
  EXPECT_FALSE(fs::exists(tmp));
}

TEST(GemDecoder, BadHeadersFailCleanly) {
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"short header", std::vector<uint8_t>(10, 0), GEM_NOT_AN_IMAGE},
      {"four planes", hand_img(8, 1, 1, {0x81}, 4), GEM_NOT_AN_IMAGE},
      {"an extended header", hand_img(8, 1, 1, {0x81}, 1, 11), GEM_NOT_AN_IMAGE},
      {"width 0", hand_img(0, 1, 1, {0x81}), GEM_BAD_SIZE},
      {"no lines", hand_img(8, 0, 1, {}), GEM_BAD_SIZE},
      {"height 32768", hand_img(8, 0x8000, 1, {}), GEM_BAD_SIZE},
      {"4097 wide", hand_img(4097, 1, 1, {}), GEM_TOO_WIDE},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.img", c.bytes);
    EXPECT_EQ(decode(work() / "bad.img").result, c.code) << c.what;
  }
  ConsoleHooks esc;
  esc.read_key_if_ready = [] { return 0x011B; };
  spit(work() / "one.img", hand_img(8, 1, 1, {0x81}));
  EXPECT_EQ(decode(work() / "one.img", size_t(1) << 20, esc).result, PV_ESCAPE);
}
