/*
 * Checks decode_pcx in two ways. The peer tests make files with ppmtopcx, or take them from the
 * corpus, and compare the decoded picture with pcxtoppm's, skipping when the tools or files are
 * absent. The decoder tests build small files with hand_pcx, whose every byte is known, to pin
 * down palette choice, plane order, cut data and the failure codes. Files pass through the shared
 * work directory, where later cases overwrite earlier ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/pcx/pcx_decoder.h"
#include "picture/shell/tests/decoder_test.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::pcx;
using namespace vxr::picture::testing_support;
using vxr::test_support::have_tool;
namespace fs = std::filesystem;

namespace {

Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22, const ConsoleHooks& hooks = {}) {
  return decode_with(decode_pcx, p, memory, hooks);
}

// A failed ASSERT leaves only this helper, so a caller's loop goes on to its next file; `what`
// tells the cases apart. The width check reports a peer that gave no picture before the pixels are
// compared.
void expect_matches_pcxtoppm(const fs::path& pcx, const std::string& what) {
  Decoded d = decode(pcx);
  ASSERT_EQ(d.result, 0) << what;
  Image peer = peer_image("pcxtoppm '" + pcx.string() + "'");
  ASSERT_GT(peer.width, 0) << what << ": pcxtoppm read nothing";
  EXPECT_EQ(first_difference(to_image(d), peer), "") << what;
}

// A PCX by hand: the 128-byte header and the data as given.
std::vector<uint8_t> hand_pcx(int version, int bits, int planes, int w, int h, int plane_bytes,
                              const std::vector<uint8_t>& data) {
  // xmin and ymin stay 0, so the fields at 8 and 10 hold the last column and row: a width of 2 is
  // stored as 1.
  std::vector<uint8_t> b(128, 0);
  b[0] = 10;
  b[1] = uint8_t(version);
  // The format's mark for run-length encoding; decode_pcx does not look at it.
  b[2] = 1;
  b[3] = uint8_t(bits);
  b[8] = uint8_t(w - 1);
  b[9] = uint8_t((w - 1) >> 8);
  b[10] = uint8_t(h - 1);
  b[11] = uint8_t((h - 1) >> 8);
  for (int i = 0; i < 48; i++) b[16 + size_t(i)] = uint8_t(100 + i);  // header palette: entry i = 100 + 3i ...
  b[65] = uint8_t(planes);
  b[66] = uint8_t(plane_bytes);
  b[67] = uint8_t(plane_bytes >> 8);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace

TEST(PcxPeer, PpmtopcxFilesMatchPcxtoppm) {
  if (!have_tool("ppmtopcx") || !have_tool("pcxtoppm")) GTEST_SKIP() << "needs netpbm";
  // Between them the cases reach every layout of the decoder: one bit, planes, packed samples and
  // whole bytes. The sizes are mostly odd, so that rows end inside a byte.
  struct Case { const char* what; int w, h, colours; const char* options; bool bitmap; } cases[] = {
      {"one bit", 45, 13, 2, "", true},
      {"640 x 480, 16 colours in 4 planes", 640, 480, 16, "", false},
      {"320 x 200 at 8 bits with the 0Ch palette", 320, 200, 200, "", false},
      {"8 bits forced", 33, 7, 12, "-8bit", false},
      {"2 planes", 19, 5, 4, "-planes=2", false},
      {"3 planes", 21, 6, 8, "-planes=3", false},
      {"4 colours packed", 23, 9, 4, "-packed", false},
      {"16 colours packed", 27, 8, 16, "-packed", false},
  };
  for (const auto& c : cases) {
    fs::path src = work() / (c.bitmap ? "src.pbm" : "src.ppm"), pcx = work() / "src.pcx";
    Image img = pattern(c.w, c.h, c.colours, uint32_t(c.w + c.h));
    // The one-bit case goes through a PBM, the others through a PPM.
    c.bitmap ? write_pbm(src, img) : write_ppm(src, img);
    ASSERT_TRUE(run(std::string("ppmtopcx ") + c.options + " '" + src.string() + "' > '" + pcx.string() + "'"))
        << c.what;
    expect_matches_pcxtoppm(pcx, c.what);
  }
  // Version 3 takes the fixed palette: pcxtoppm's standard one but for entry
  // 1, which is white there.
  fs::path planar = work() / "v3.pcx";
  write_ppm(work() / "src.ppm", pattern(40, 9, 16, 4));
  ASSERT_TRUE(run("ppmtopcx '" + (work() / "src.ppm").string() + "' > '" + planar.string() + "'"));
  auto v3 = slurp(planar);
  // Byte 1 is the version. With 3 there the decoder ignores the palette ppmtopcx wrote in the
  // header and takes its fixed one, while rows and indexes stay as they were.
  v3[1] = 3;
  spit(planar, v3);
  Decoded d = decode(planar);
  ASSERT_EQ(d.result, 0);
  Image ours = to_image(d), std_peer = peer_image("pcxtoppm -stdpalette '" + planar.string() + "'");
  ASSERT_EQ(std_peer.width, 40);
  // Counts the pixels of entry 1. Were there none, the one entry where the two palettes differ
  // would go untested and the loop would still pass.
  int blue = 0;
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 40; x++) {
      size_t at = (size_t(y) * 40 + size_t(x)) * 3;
      // The choice goes by index, not by colour, since the peer shows this entry as white and
      // white is also the colour of entry 15.
      if (pixel_index(d, x, y) == 1) {
        EXPECT_EQ(std::vector<uint8_t>(ours.rgb.begin() + long(at), ours.rgb.begin() + long(at) + 3), (std::vector<uint8_t>{0, 0, 170}));
        blue++;
      } else {
        EXPECT_TRUE(std::equal(ours.rgb.begin() + long(at), ours.rgb.begin() + long(at) + 3, std_peer.rgb.begin() + long(at))) << x << "," << y;
      }
    }
  EXPECT_GT(blue, 0);

  fs::path src = work() / "src.ppm", pcx = work() / "deep.pcx";
  // Eight bits in three planes match neither branch of read_geometry, so the file is refused
  // before any row is read.
  write_ppm(src, pattern(20, 4, 50, 1));
  ASSERT_TRUE(run("ppmtopcx -24bit '" + src.string() + "' > '" + pcx.string() + "'"));
  EXPECT_EQ(decode(pcx).result, PCX_UNSUPPORTED) << "24 bits: 8 bits in three planes";
}

TEST(PcxPeer, CorpusFiles) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "pcx";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("pcxtoppm")) GTEST_SKIP() << "needs netpbm";
  for (const char* name : {"odd_stride.pcx", "pil184.pcx"}) expect_matches_pcxtoppm(dir / name, name);
  for (const char* name : {"kif_bw.pcx", "kif_rgb-gimp-2.8.10.pcx", "tika_testPCX.pcx"})
    EXPECT_EQ(decode(dir / name).result, PCX_UNSUPPORTED) << name;
  // Plane lines of 12 bytes cannot hold 88 pixels of 8 bits.
  EXPECT_EQ(decode(dir / "01r_00.pcx").result, PCX_BAD_SIZE);
  // Data for 116 of 289 rows: the picture keeps its height, the rest blank.
  Decoded cut = decode(fs::path(VXR_CORPUS_DIR) / "pcx-malformed" / "lo_hang-1.pcx");
  ASSERT_EQ(cut.result, 0);
  EXPECT_EQ(cut.header.height, 289);
  EXPECT_EQ(cut.header.colour_bits, 3);
  // Three planes give one byte a pixel, so a row of 94 pixels is 94 bytes and the check starts at
  // byte 117 * 94 = 10998.
  size_t from = size_t(117) * 94;
  EXPECT_EQ(std::vector<uint8_t>(cut.rows.begin() + long(from), cut.rows.end()), std::vector<uint8_t>(cut.rows.size() - from, 0));
}

TEST(PcxDecoder, PalettesByVersion) {
  // Two pixels of 8 bits a row, two rows: runs C2h 05h and a count of 0 (C0h) that produces nothing.
  std::vector<uint8_t> data = {0xC0, 0x09, 0xC2, 0x05, 0x07, 0x08};
  // One mark byte and 256 entries of three bytes. Each byte holds its own position, cut to eight
  // bits, so the reds of entries 0 and 1 are 1 and 4.
  std::vector<uint8_t> mark(769, 0);
  mark[0] = 0x0C;
  for (int i = 1; i < 769; i++) mark[size_t(i)] = uint8_t(i);
  // In the header palette of hand_pcx entry 0 has red 100 and entry 1 red 103. The last case is a
  // file of 134 bytes, where seeking back from the end fails and the fixed colours are taken.
  struct Case { const char* what; int version, bits; std::vector<uint8_t> tail; int red0, red1; } cases[] = {
      {"version 3: the fixed palette", 3, 8, {}, 0, 0},
      {"version 2: the header's", 2, 8, {}, 100, 103},
      {"version 5 with the 0Ch mark", 5, 8, mark, 1, 4},
      {"version 5 without the mark", 5, 8, std::vector<uint8_t>(769, 1), 100, 103},
      {"version 5, too short for a mark", 5, 8, {}, 0, 0},
  };
  for (const auto& c : cases) {
    auto b = hand_pcx(c.version, c.bits, 1, 2, 2, 2, data);
    b.insert(b.end(), c.tail.begin(), c.tail.end());
    spit(work() / "pal.pcx", b);
    Decoded d = decode(work() / "pal.pcx");
    ASSERT_EQ(d.result, 0) << c.what;
    // The indexes must be the same in every case, as the palette is chosen after the rows are
    // written.
    EXPECT_EQ(d.rows, (std::vector<uint8_t>{5, 5, 7, 8})) << c.what;
    EXPECT_EQ(d.header.palette[0], c.red0) << c.what;
    EXPECT_EQ(d.header.palette[3], c.red1) << c.what;
    // Both reds of 0 would also fit a palette left at zero; the blue of entry 9, which is 255 in
    // the fixed palette, tells the two apart.
    if (c.version == 3) {
      EXPECT_EQ(d.header.palette[3 * 9 + 2], 255) << c.what;
    }
  }
}

TEST(PcxDecoder, PlanesAndTruncatedData) {
  // 4 planes of one byte: pixel j takes bit 7 - j of plane k as bit k.
  auto b = hand_pcx(5, 1, 4, 8, 3, 1, {0xC1, 0xF0, 0xC1, 0xCC, 0xAA, 0x01, 0x00, 0xC1, 0xFF, 0x00, 0x00});
  spit(work() / "planes.pcx", b);
  // The result must not depend on the memory given, even when it is none.
  for (size_t memory : {size_t(1) << 20, size_t(0)}) {
    Decoded d = decode(work() / "planes.pcx", memory);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.header.colour_bits, 4);
    EXPECT_EQ(d.header.height, 3);
    EXPECT_EQ(std::vector<uint8_t>(d.rows.begin(), d.rows.begin() + 8), (std::vector<uint8_t>{7, 3, 5, 1, 6, 2, 4, 8}));
    EXPECT_EQ(std::vector<uint8_t>(d.rows.begin() + 8, d.rows.end()), (std::vector<uint8_t>{2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "the row the data does not finish stays blank";
  }
}

TEST(PcxDecoder, BadHeadersFailCleanly) {
  // Four pixels by two rows at 8 bits, with four bytes a line; the value 1 is below C0h and so
  // needs no run.
  auto good = hand_pcx(5, 8, 1, 4, 2, 4, std::vector<uint8_t>(8, 1));
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    auto b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  // Each case is meant to pass the checks that come before its own. For 2001 pixels the plane
  // bytes are raised to 2001 as well, or the line would be found too short first. Eight planes of
  // FBh = 251 bytes make a line of 2008, over the limit of 2000, while the row stays at 4 bytes.
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 100), PCX_NOT_A_PCX},
      {"manufacturer", with(0, {11}), PCX_NOT_A_PCX},
      {"xmin above xmax", with(4, {9, 0}), PCX_BAD_SIZE},
      {"ymin above ymax", with(6, {5, 0}), PCX_BAD_SIZE},
      {"height 32768", with(10, {0xFF, 0x7F}), PCX_BAD_SIZE},
      {"4097 wide", with(8, {0x00, 0x10, 0, 0, 0, 0, 0, 0}), PCX_TOO_WIDE},
      {"8 bits, 2001 wide", [&] { auto b = with(8, {0xD0, 0x07}); b[66] = 0xD1; b[67] = 0x07; return b; }(), PCX_TOO_WIDE},
      {"8 bits in 3 planes", with(65, {3}), PCX_UNSUPPORTED},
      {"1 bit in 9 planes", [&] { auto b = with(3, {1}); b[65] = 9; return b; }(), PCX_UNSUPPORTED},
      {"no planes", with(65, {0}), PCX_UNSUPPORTED},
      {"3 bits a pixel", with(3, {3}), PCX_UNSUPPORTED},
      {"plane lines too short", with(66, {3, 0}), PCX_BAD_SIZE},
      {"lines over 2000 bytes", [&] { auto b = with(3, {1}); b[65] = 8; b[66] = 0xFB; b[67] = 0; return b; }(), PCX_LINE_TOO_LONG},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.pcx", c.bytes);
    EXPECT_EQ(decode(work() / "bad.pcx").result, c.code) << c.what;
  }
  // Esc at the first progress tick.
  ConsoleHooks esc;
  // The hook reports a waiting key on every call, so the decoder's first look at the keyboard
  // already finds Esc.
  esc.read_key_if_ready = [] { return 0x011B; };
  spit(work() / "good.pcx", good);
  EXPECT_EQ(decode(work() / "good.pcx", 1 << 20, esc).result, PV_ESCAPE);
}
