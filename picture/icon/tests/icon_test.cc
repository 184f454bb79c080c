#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/icon/icon_decoder.h"
#include "picture/shell/tests/decoder_test.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::icon;
using namespace vxr::picture::testing_support;
using vxr::test_support::have_tool;
namespace fs = std::filesystem;

namespace {

Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22, const ConsoleHooks& hooks = {}) {
  return decode_with(decode_icon, p, memory, hooks);
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The viewer shows an icon's indices through the fixed palette; the peer
// shows the file's colours. Through the file's own colour table the two
// pictures must be the same.
void expect_matches_winicontopam(const fs::path& ico, int image, const std::string& what) {
  Decoded d = decode(ico);
  ASSERT_EQ(d.result, 0) << what;
  EXPECT_EQ(d.header.palette[3], 128) << what << ": the fixed palette";
  auto file = slurp(ico);
  size_t offset = le32(file, 6 + 16 * size_t(image) + 12);
  int entries = file[6 + 16 * size_t(image) + 2] == 2 ? 2 : 16;
  std::memset(d.header.palette, 0, sizeof d.header.palette);
  for (int i = 0; i < entries; i++)
    for (int c = 0; c < 3; c++) d.header.palette[3 * i + c] = file[offset + 40 + 4 * size_t(i) + 2 - size_t(c)];
  Image peer = peer_image("winicontopam -image=" + std::to_string(image) + " '" + ico.string() +
                          "' | pamchannel -tupletype=RGB 0 1 2 | pamtopnm");
  ASSERT_GT(peer.width, 0) << what << ": winicontopam read nothing";
  EXPECT_EQ(first_difference(to_image(d), peer), "") << what;
}

// An icon by hand: entries of (side, colours), each image a 40-byte header,
// a table of 2 or 16 entries and rows whose bytes are the file row's number.
std::vector<uint8_t> hand_icon(const std::vector<std::pair<int, int>>& entries, int rows_kept = 64) {
  std::vector<uint8_t> b = {0, 0, 1, 0, uint8_t(entries.size()), 0};
  size_t at = 6 + 16 * entries.size();
  std::vector<uint8_t> images;
  for (auto [side, colours] : entries) {
    bool two = colours == 2;
    size_t row = two ? size_t((side + 31) / 32) * 4 : size_t(side) / 2;
    std::vector<uint8_t> e(16, 0);
    e[0] = e[1] = uint8_t(side);
    e[2] = uint8_t(colours);
    uint32_t offset = uint32_t(at + images.size());
    for (int k = 0; k < 4; k++) e[12 + size_t(k)] = uint8_t(offset >> (8 * k));
    b.insert(b.end(), e.begin(), e.end());
    std::vector<uint8_t> image(40 + (two ? 8 : 64), 0);
    for (int r = 0; r < side && r < rows_kept; r++) image.insert(image.end(), row, uint8_t(r + 1));
    images.insert(images.end(), image.begin(), image.end());
  }
  b.insert(b.end(), images.begin(), images.end());
  return b;
}

}  // namespace

TEST(IconPeer, PpmtowiniconFilesMatchWinicontopam) {
  if (!have_tool("ppmtowinicon") || !have_tool("winicontopam")) GTEST_SKIP() << "needs netpbm";
  struct Case { const char* what; int side, colours; } cases[] = {
      {"16 x 16, 2 colours", 16, 2}, {"32 x 32, 2 colours", 32, 2}, {"16 x 16, 16 colours", 16, 16},
      {"32 x 32, 16 colours", 32, 16}, {"64 x 64, 16 colours", 64, 16},
  };
  for (const auto& c : cases) {
    fs::path ppm = work() / "src.ppm", ico = work() / "src.ico";
    write_ppm(ppm, pattern(c.side, c.side, c.colours, uint32_t(c.side * c.colours)));
    ASSERT_TRUE(run("ppmtowinicon '" + ppm.string() + "' > '" + ico.string() + "'")) << c.what;
    expect_matches_winicontopam(ico, 0, c.what);
  }
  // A 2-colour and a 16-colour image: the 16-colour one is shown.
  write_ppm(work() / "a.ppm", pattern(16, 16, 2, 1));
  write_ppm(work() / "b.ppm", pattern(32, 32, 16, 2));
  fs::path two = work() / "two.ico";
  ASSERT_TRUE(run("ppmtowinicon '" + (work() / "a.ppm").string() + "' '" + (work() / "b.ppm").string() + "' > '" +
                  two.string() + "'"));
  Decoded d = decode(two);
  EXPECT_EQ(d.header.width, 32);
  EXPECT_EQ(d.header.colour_bits, 4);
  expect_matches_winicontopam(two, 1, "the 16-colour image of two");
}

TEST(IconPeer, CorpusFiles) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "ico";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("winicontopam")) GTEST_SKIP() << "needs netpbm";
  expect_matches_winicontopam(dir / "black_and_white.ico", 0, "black_and_white.ico");
  // 256 colours, 24 and 32 bits, and a 48-pixel image: no entry the viewer takes.
  for (const char* name : {"hopper.ico", "imagers_bmp-24bpp-mask.ico", "python.ico"})
    EXPECT_EQ(decode(dir / name).result, ICON_UNSUPPORTED) << name;
}

TEST(IconDecoder, EntriesRowsAndTruncation) {
  // No 16-colour entry: the last is shown. An 8-colour image is read as 16.
  spit(work() / "last.ico", hand_icon({{32, 2}, {16, 8}}));
  Decoded d = decode(work() / "last.ico");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.header.width, 16);
  EXPECT_EQ(d.header.bytes_per_row, 16);
  EXPECT_EQ(d.header.colour_bits, 4);
  // File row j (bottom-up) holds bytes j + 1: pixel 1 is its low nibble.
  for (int y = 0; y < 16; y++) EXPECT_EQ(pixel_index(d, 1, y), (16 - y) & 15) << y;

  // 16 x 16 in 2 colours: 4 bytes read a row, 2 kept, inverted.
  spit(work() / "mono.ico", hand_icon({{16, 2}}));
  d = decode(work() / "mono.ico");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.header.bytes_per_row, 2);
  EXPECT_EQ(d.rows[0], uint8_t(~16));
  EXPECT_EQ(d.rows[31], uint8_t(~1));

  // A truncated image keeps its size; the top rows it lacks are blank.
  spit(work() / "cut.ico", hand_icon({{32, 16}}, 20));
  for (size_t memory : {size_t(1) << 20, size_t(0)}) {
    d = decode(work() / "cut.ico", memory);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.header.height, 32);
    for (int y = 0; y < 32; y++) EXPECT_EQ(pixel_index(d, 1, y), y < 12 ? 0 : (32 - y) & 15) << y;
  }
}

TEST(IconDecoder, BadIconsFailCleanly) {
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"short header", {0, 0, 1}, ICON_NOT_AN_ICON},
      {"a cursor (type 2)", {0, 0, 2, 0, 1, 0}, ICON_NOT_AN_ICON},
      {"no images", {0, 0, 1, 0, 0, 0}, ICON_NOT_AN_ICON},
      {"no directory", {0, 0, 1, 0, 1, 0, 16, 16}, ICON_NOT_AN_ICON},
      {"48 pixels", hand_icon({{48, 16}}), ICON_UNSUPPORTED},
      {"256 colours before a good entry", [] { auto b = hand_icon({{16, 16}, {16, 16}}); b[6 + 2] = 0; return b; }(), ICON_UNSUPPORTED},
      {"rows past the end", [] { auto b = hand_icon({{16, 16}}); b[6 + 13] = 0x40; return b; }(), ICON_NO_ROWS},
      {"no whole row", [] { auto b = hand_icon({{16, 16}}, 0); return b; }(), ICON_NO_ROWS},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.ico", c.bytes);
    EXPECT_EQ(decode(work() / "bad.ico").result, c.code) << c.what;
  }
}
