/*
 * Runs decode_bmp on bitmap files and checks the header, rows and result code that come back. The
 * peer tests compare its pixels with bmptopnm's on files from netpbm, ImageMagick and a corpus,
 * and are skipped where a tool or the corpus is absent. The decoder tests need no tools: hand_bmp
 * builds a bitmap in memory, spit stores it in the work folder and decode reads it back. Names
 * there are reused from case to case, so a file must be decoded before the next one overwrites it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/bmp/bmp_decoder.h"
#include "picture/shell/tests/decoder_test.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::bmp;
using namespace vxr::picture::testing_support;
using vxr::test_support::have_tool;
namespace fs = std::filesystem;

namespace {

// The default of 4 MiB is ample for small pictures; tests pass 2048 or 0 to make the rows spill to
// a temporary file.
Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22, const ConsoleHooks& hooks = {}) {
  return decode_with(decode_bmp, p, memory, hooks);
}

// Our picture, cut to the file's own width (the padding columns are shown
// too), against bmptopnm's.
void expect_matches_bmptopnm(const fs::path& bmp, const std::string& what) {
  // A failed ASSERT leaves just this helper, so a caller's loop still goes on to its next case.
  Decoded d = decode(bmp);
  ASSERT_EQ(d.result, 0) << what;
  Image peer = peer_image("bmptopnm '" + bmp.string() + "'");
  ASSERT_GT(peer.width, 0) << what << ": bmptopnm read nothing";
  EXPECT_GE(d.header.width, peer.width) << what;
  // The decoder rounds the width up to whole 32-bit words, which hold 32, 8 or 4 pixels: 33 pixels
  // at 1 bit become 64.
  EXPECT_EQ(d.header.width % (d.header.colour_bits == 1 ? 32 : d.header.colour_bits == 4 ? 8 : 4), 0) << what;
  Image ours = crop(to_image(d), peer.width, peer.height);
  EXPECT_EQ(first_difference(ours, peer), "") << what;
}

// Stores the low byte first, as BMP fields are: 8000h becomes 00 80. Bits above the low 16 are
// dropped, which put32 relies on for its first half.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

// A bitmap by hand: the 40-byte header, `entries` colour table entries
// (entry i = (i, 2i, 3i) in red, green, blue) and rows of `row_bytes`
// bytes, file row i filled with the byte i + 1.
std::vector<uint8_t> hand_bmp(int w, int h, int bits, int entries, uint32_t used, int row_bytes, int rows) {
  // The table follows 14 bytes of file header and 40 of information header, so 16 entries put the
  // rows at 118. The vector starts as zeros, which leaves the reserved words and the compression
  // field valid without being set.
  size_t table = 54 + size_t(entries) * 4;
  std::vector<uint8_t> b(table + size_t(row_bytes) * size_t(rows));
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, uint32_t(table));
  put32(b, 14, 40);
  put32(b, 18, uint32_t(w));
  put32(b, 22, uint32_t(h));
  put16(b, 26, 1);
  put16(b, 28, uint32_t(bits));
  // With 0 here the decoder reads all 2^bits entries, so the table built must then have that many.
  put32(b, 46, used);
  // The file order is blue, green, red: entry 15 is stored as 45, 30, 15, 0.
  for (int i = 0; i < entries; i++) {
    b[54 + 4 * size_t(i)] = uint8_t(3 * i);
    b[55 + 4 * size_t(i)] = uint8_t(2 * i);
    b[56 + 4 * size_t(i)] = uint8_t(i);
  }
  // Filling from 1 tells a stored row from a blank one. `rows` may be less than the header's
  // height, which gives a truncated file.
  for (int r = 0; r < rows; r++)
    for (int k = 0; k < row_bytes; k++) b[table + size_t(r) * size_t(row_bytes) + size_t(k)] = uint8_t(r + 1);
  return b;
}

}  // namespace

TEST(BmpPeer, PpmtobmpFilesMatchBmptopnm) {
  if (!have_tool("ppmtobmp") || !have_tool("bmptopnm")) GTEST_SKIP() << "needs netpbm";
  struct Case { const char* what; int w, h, colours, bpp; } cases[] = {
      {"100 x 50 at 8 bits", 100, 50, 200, 8},
      {"33 pixels at 1 bit: 64 wide", 33, 9, 2, 1},
      {"10 pixels at 4 bits: 16 wide", 10, 7, 16, 4},
      {"odd width at 8 bits", 127, 3, 90, 8},
      {"4 bits, few colours", 61, 20, 5, 4},
      {"8 bits, two colours", 17, 4, 2, 8},
  };
  for (const auto& c : cases) {
    fs::path ppm = work() / "src.ppm", bmp = work() / "src.bmp";
    write_ppm(ppm, pattern(c.w, c.h, c.colours, uint32_t(c.w * 7 + c.h)));
    ASSERT_TRUE(run("ppmtobmp -windows -bpp=" + std::to_string(c.bpp) + " '" + ppm.string() + "' > '" +
                    bmp.string() + "'"))
        << c.what;
    expect_matches_bmptopnm(bmp, c.what);
  }
  // A two-colour table in either order: the darker colour is the ink.
  for (const char* map : {"P3 2 1 255 0 0 0 255 255 255", "P3 2 1 255 255 255 255 0 0 0"}) {
    fs::path bmp = work() / "mono.bmp", mapfile = work() / "map.ppm";
    // The unnamed stream is closed at the end of this statement, so the map is on disk before
    // ppmtobmp reads it.
    std::ofstream(mapfile) << map << "\n";
    write_pbm(work() / "src.pbm", pattern(40, 6, 2, 3));
    ASSERT_TRUE(run("ppmtobmp -bpp=1 -mapfile='" + mapfile.string() + "' '" + (work() / "src.pbm").string() +
                    "' > '" + bmp.string() + "'"));
    Decoded d = decode(bmp);
    ASSERT_EQ(d.result, 0) << map;
    // With white first in the file, the decoder swaps the two entries and keeps the bits; with
    // black first it keeps the table and inverts the bits. Either way entry 0 ends up black.
    EXPECT_EQ(d.header.palette[0], 0) << map << ": ink is palette entry 0";
    expect_matches_bmptopnm(bmp, map);
  }
}

TEST(BmpPeer, ImageMagickWindowsBitmapsAndItsRefusals) {
  if (!have_tool("/usr/bin/convert") || !have_tool("bmptopnm")) GTEST_SKIP() << "needs imagemagick and netpbm";
  fs::path ppm = work() / "im.ppm", bmp = work() / "im.bmp";
  write_ppm(ppm, pattern(90, 33, 150, 5));
  ASSERT_TRUE(run("/usr/bin/convert '" + ppm.string() + "' -type Palette -compress None BMP3:'" + bmp.string() + "'"));
  expect_matches_bmptopnm(bmp, "BMP3 palette");
  // The code expected is that of the first check to fail: the header size is tested before the bit
  // count and the compression.
  struct Refused { const char* what; const char* options; int code; } refused[] = {
      {"RLE8", "-type Palette -compress RLE BMP3:", BMP_UNSUPPORTED},
      {"24 bits", "-type TrueColor BMP3:", BMP_UNSUPPORTED},
      {"124-byte header", "-type Palette BMP:", BMP_BAD_HEADER},
      {"12-byte header", "-type Palette BMP2:", BMP_BAD_HEADER},
  };
  for (const auto& r : refused) {
    ASSERT_TRUE(run("/usr/bin/convert '" + ppm.string() + "' " + r.options + "'" + bmp.string() + "'")) << r.what;
    EXPECT_EQ(decode(bmp).result, r.code) << r.what;
  }
}

TEST(BmpPeer, CorpusFiles) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "bmp";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("bmptopnm")) GTEST_SKIP() << "needs netpbm";
  // What the viewer takes matches bmptopnm; RLE, OS/2 headers, top-down rows
  // and the bitmap array are refused.
  for (const char* name : {"pal1.bmp", "pal8.bmp"}) expect_matches_bmptopnm(dir / name, name);
  for (const char* name : {"badrle.bmp", "hopper_rle8.bmp", "imagers_pal4rlecut.bmp", "pal4rle.bmp", "pal8rle.bmp"})
    EXPECT_EQ(decode(dir / name).result, BMP_UNSUPPORTED) << name;
  for (const char* name : {"imagers_Core_4_Bit.bmp", "pal8os2sp.bmp"})
    EXPECT_EQ(decode(dir / name).result, BMP_BAD_HEADER) << name;
  // A negative height is read as an unsigned number far above 7FFFh, so it counts as a size out of
  // range.
  EXPECT_EQ(decode(dir / "pal8topdown.bmp").result, BMP_TOO_LARGE);
  EXPECT_EQ(decode(dir / "tika_testOS2BitmapArray.bmp").result, BMP_NOT_A_BMP);
  // The truncated copy of pal1.bmp: all 64 rows, those it holds at the
  // bottom as in the whole file, the rest blank.
  Decoded whole = decode(dir / "pal1.bmp"), cut = decode(dir / "shortfile.bmp");
  ASSERT_EQ(cut.result, 0);
  ASSERT_EQ(cut.header.height, 64);
  // The rows of this 1-bit file start at 62: 54 bytes of headers and two table entries of 4. The
  // division drops a partial last row, as the decoder does.
  size_t bpr = size_t(cut.header.bytes_per_row), there = (fs::file_size(dir / "shortfile.bmp") - 62) / bpr;
  size_t blank = (64 - there) * bpr;
  EXPECT_EQ(std::vector<uint8_t>(cut.rows.begin(), cut.rows.begin() + long(blank)), std::vector<uint8_t>(blank, 0));
  EXPECT_TRUE(std::equal(cut.rows.begin() + long(blank), cut.rows.end(), whole.rows.begin() + long(blank)));
  // The decoder's own failure codes run from -20 down and pass this bound; success (0) and Esc
  // (-1) do not.
  for (const auto& e : fs::directory_iterator(fs::path(VXR_CORPUS_DIR) / "bmp-malformed"))
    EXPECT_LT(decode(e.path()).result, -6) << e.path();
}

TEST(BmpDecoder, ColourTableAndRowsAsTheFileHasThem) {
  // A 4-bit bitmap that uses 16 colours: the rows come from the data offset,
  // after the table, and the table gives the colours.
  auto four = hand_bmp(10, 3, 4, 16, 16, 8, 3);
  spit(work() / "four.bmp", four);
  Decoded d = decode(work() / "four.bmp");
  ASSERT_EQ(d.result, 0);
  // Ten pixels need two words of 8 pixels each, so the six padding pixels count as width.
  EXPECT_EQ(d.header.width, 16);
  EXPECT_EQ(d.header.colour_bits, 4);
  // A row takes 8 bytes in the file but 16 here, since 4-bit pixels are unpacked to a byte each.
  EXPECT_EQ(d.header.bytes_per_row, 16);
  // The top line y = 0 is the last file row, i = 2, whose bytes are 03h: even pixels 0, odd pixels
  // 3.
  for (int y = 0; y < 3; y++)  // file row i (bottom-up) holds bytes i + 1: pixels 0 and i + 1
    for (int x = 0; x < 16; x++) EXPECT_EQ(pixel_index(d, x, y), x % 2 ? 3 - y : 0) << x << "," << y;
  EXPECT_EQ(d.header.palette[3 * 15], 15);
  EXPECT_EQ(d.header.palette[3 * 15 + 2], 45);

  // An 8-bit bitmap with a table of three entries: the rest of the palette is 0.
  auto eight = hand_bmp(4, 2, 8, 3, 3, 4, 2);
  spit(work() / "eight.bmp", eight);
  d = decode(work() / "eight.bmp");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.header.colour_bits, 8);
  // The file's second row, filled with 2, is the upper one.
  EXPECT_EQ(d.rows, (std::vector<uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(d.header.palette[3 * 2 + 2], 6);
  EXPECT_EQ(d.header.palette[3 * 3], 0);

  // A 1-bit bitmap whose table is (black, dark): entry 0 is darker, so the rows are inverted.
  auto one = hand_bmp(32, 1, 1, 2, 0, 4, 1);
  // Offset 62 is the first row byte, after a table of two entries; the other three bytes stay 01h.
  // Entry 1 is (1, 2, 3) with brightness 30 + 118 + 33 = 181 against 0, so nothing is swapped and
  // 0Fh becomes F0h, 01h becomes FEh.
  one[62] = 0x0F;
  spit(work() / "one.bmp", one);
  d = decode(work() / "one.bmp");
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.rows, (std::vector<uint8_t>{0xF0, 0xFE, 0xFE, 0xFE}));
}

TEST(BmpDecoder, TruncatedAndSpilledBitmapsKeepTheirHeight) {
  // 40 rows promised, 25 there: the bottom 25 rows hold them, the top 15 are blank.
  auto b = hand_bmp(200, 40, 8, 2, 2, 200, 25);
  spit(work() / "cut.bmp", b);
  // The picture takes 40 x 200 = 8000 bytes: it fits the first size, exceeds the second and has no
  // memory at all with the third.
  for (size_t memory : {size_t(1) << 20, size_t(2048), size_t(0)}) {
    Decoded d = decode(work() / "cut.bmp", memory);
    ASSERT_EQ(d.result, 0) << memory;
    ASSERT_EQ(d.header.height, 40);
    for (int y = 0; y < 40; y++) EXPECT_EQ(d.rows[size_t(y) * 200 + 7], y < 15 ? 0 : 40 - y) << memory << " row " << y;
  }
  // Esc at the first progress tick: -1 and no temporary file.
  ConsoleHooks esc;
  // Esc as a BIOS key code: scan code 01h, character 1Bh.
  esc.read_key_if_ready = [] { return 0x011B; };
  for (size_t memory : {size_t(1) << 20, size_t(0)}) EXPECT_EQ(decode(work() / "cut.bmp", memory, esc).result, PV_ESCAPE);
}

TEST(BmpDecoder, BadBitmapsFailCleanly) {
  auto good = hand_bmp(8, 2, 8, 4, 4, 8, 2);
  // Changes one field in a copy of a valid bitmap, so that nothing else can cause the refusal.
  // `width` is the field's size in bytes, 2 or 4.
  auto with = [&](size_t at, uint32_t v, int width = 4) {
    auto b = good;
    if (width == 2) put16(b, at, v); else put32(b, at, v);
    return b;
  };
  // Several cases sit just past a limit. The short header has 54 of the 55 bytes the decoder reads
  // first; 2001 pixels at 8 bits round up to 2004, over 2000 bytes a row; 4097 at 1 bit round up
  // to 4128, over 4096 pixels. The last case holds 5 bytes of an 8-byte row.
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 54), BMP_NOT_A_BMP},
      {"not BM", with(0, 0x4142, 2), BMP_NOT_A_BMP},
      {"reserved word", with(6, 1, 2), BMP_BAD_HEADER},
      {"header of 12 bytes", with(14, 12), BMP_BAD_HEADER},
      {"header of 108 bytes", with(14, 108), BMP_BAD_HEADER},
      {"width 0", with(18, 0), BMP_TOO_LARGE},
      {"height 32768", with(22, 0x8000), BMP_TOO_LARGE},
      {"top-down", with(22, uint32_t(-2)), BMP_TOO_LARGE},
      {"8 bits, 2001 wide", with(18, 2001), BMP_TOO_LARGE},
      {"1 bit, 4097 wide", [&] { auto b = with(18, 4097); put16(b, 28, 1); return b; }(), BMP_TOO_LARGE},
      {"24 bits", with(28, 24, 2), BMP_UNSUPPORTED},
      {"RLE8", with(30, 1), BMP_UNSUPPORTED},
      {"RLE4", [&] { auto b = with(30, 2); put16(b, 28, 4); return b; }(), BMP_UNSUPPORTED},
      {"table cut short", std::vector<uint8_t>(good.begin(), good.begin() + 60), BMP_BAD_PALETTE},
      {"data offset past the end", with(10, 5000), BMP_NO_ROWS},
      {"no whole row", std::vector<uint8_t>(good.begin(), good.begin() + 54 + 16 + 5), BMP_NO_ROWS},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.bmp", c.bytes);
    // The code must not depend on where the rows would have been kept.
    for (size_t memory : {size_t(1) << 20, size_t(0)}) EXPECT_EQ(decode(work() / "bad.bmp", memory).result, c.code) << c.what;
  }
}
