/*
 * Checks the GIF decoder in two ways: pictures made by other tools must come out pixel for pixel
 * as giftopnm shows them, and small GIFs built byte by byte pin row order, bit packing, failure
 * codes and the use of the temporary file. Either way a GIF lands in the running test's folder,
 * goes through convert_picture into a store, and is read back as a header and rows. For the peer
 * comparison those rows become RGB through the palette.
 */
#include <gtest/gtest.h>

#include "picture/shell/tests/test_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/gif/gif_decoder.h"
#include "picture/shell/conversion.h"
#include "picture/shell/host_file.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::gif;
namespace fs = std::filesystem;

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool operator==(const Image&) const = default;
};

// Each test has a folder of its own: CTest runs them side by side.
fs::path work() {
  return testing_support::test_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
}

std::vector<uint8_t> slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using vxr::test_support::have_tool;

// True only when the shell ends with status 0. The redirect goes at the end of the command, so in
// a pipe it silences only the last program, and the status is that program's too.
bool run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

// A binary PPM (P6, maxval 255).
bool parse_ppm(const std::vector<uint8_t>& b, Image& img) {
  size_t p = 0;
  auto token = [&]() {
    while (p < b.size() && (isspace(b[p]) || b[p] == '#')) {
      if (b[p] == '#')
        while (p < b.size() && b[p] != '\n') p++;
      else
        p++;
    }
    std::string t;
    while (p < b.size() && !isspace(b[p])) t += char(b[p++]);
    return t;
  };
  if (token() != "P6") return false;
  img.width = std::stoi(token());
  img.height = std::stoi(token());
  if (token() != "255") return false;
  // Exactly one white space byte separates the maxval from the pixels. Calling token() again here
  // would eat pixel bytes that happen to look like white space or #.
  p++;
  img.rgb.assign(b.begin() + long(p), b.end());
  return img.rgb.size() == size_t(img.width) * size_t(img.height) * 3;
}

// Returns the peer's picture, or one of width 0 when the pipe fails, which expect_matches_peer
// checks. giftopnm picks PBM, PGM or PPM by the colours it finds, and ppmtoppm turns them all into
// the P6 form that parse_ppm reads.
Image giftopnm(const fs::path& gif) {
  fs::path out = work() / "peer.ppm";
  Image img;
  if (run("giftopnm '" + gif.string() + "' | ppmtoppm > '" + out.string() + "'")) parse_ppm(slurp(out), img);
  return img;
}

void write_ppm(const fs::path& p, int w, int h, const std::vector<uint8_t>& rgb) {
  std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<uint8_t> b(head.begin(), head.end());
  b.insert(b.end(), rgb.begin(), rgb.end());
  spit(p, b);
}

// A picture of `colours` colours with runs and noise, so strings repeat and vary.
std::vector<uint8_t> pattern(int w, int h, int colours, uint32_t seed) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      seed = seed * 1103515245u + 12345u;
      // About a third of the pixels get noise. Without it, x = 6 and y = 4 give c = 2 + 2 = 4 and
      // the bytes 148, 211 and 145. Since 37 is odd, each c below 256 has its own red value, so
      // different indices are different colours.
      int c = ((x / 3 + y / 2) + ((seed >> 16) % 3 == 0 ? int(seed >> 20) : 0)) % colours;
      uint8_t* px = &rgb[(size_t(y) * w + x) * 3];
      px[0] = uint8_t(c * 37);
      px[1] = uint8_t(255 - c * 11);
      px[2] = uint8_t(c * 97 + 13);
    }
  return rgb;
}

struct Decoded {
  int result = 0;
  ConvertedPictureHeader header;
  std::vector<uint8_t> rows;
  int on_disk = 0;
};

// Runs one conversion and copies the result out of the store. The rows stay empty on failure, so
// check result first. A memory of 0 puts the store on disk; the default of 4 MiB keeps the small
// test pictures in memory.
Decoded decode(const fs::path& gif, size_t memory = 1 << 22, ConsoleHooks hooks = {}) {
  Decoded d;
  fs::path tmp = work() / "vxr_view.tmp";
  // A file left by an earlier decode in the same test would spoil the checks that a failed
  // conversion leaves none.
  fs::remove(tmp);
  ConvertedPictureStore store;
  ProgressBox box(hooks, 7);
  d.result = convert_picture(gif.string(), tmp.string(), vxr::picture::gif::decode_picture, store, box, memory);
  d.on_disk = store.on_disk();
  if (d.result != 0) return d;
  EXPECT_EQ(store.temp_open_for_display(tmp.string()), 0);
  uint8_t head[CP_HEADER_SIZE];
  EXPECT_EQ(store.temp_read(head, sizeof head), sizeof head);
  d.header.unpack(head);
  d.rows.resize(d.header.total_bytes);
  EXPECT_EQ(store.temp_read(d.rows.data(), d.rows.size()), d.rows.size());
  store.temp_finish();
  if (store.on_disk()) fs::remove(tmp);
  return d;
}

// The converted picture's pixels through its palette; 1-bit rows have ink
// (set bits) for colour 0.
Image to_image(const Decoded& d) {
  Image img{d.header.width, d.header.height, {}};
  img.rgb.reserve(size_t(img.width) * img.height * 3);
  for (int y = 0; y < img.height; y++)
    for (int x = 0; x < img.width; x++) {
      const uint8_t* row = d.rows.data() + size_t(y) * d.header.bytes_per_row;
      // Packed rows hold the leftmost pixel in the top bit: x = 10 is bit 5 of byte 1. Any other
      // storage holds one index per byte.
      int index = d.header.storage == 1 ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 1) : row[x];
      img.rgb.insert(img.rgb.end(), d.header.palette + 3 * index, d.header.palette + 3 * index + 3);
    }
  return img;
}

void expect_matches_peer(const fs::path& gif, const std::string& what) {
  Decoded d = decode(gif);
  ASSERT_EQ(d.result, 0) << what;
  Image peer = giftopnm(gif);
  ASSERT_GT(peer.width, 0) << what << ": giftopnm read nothing";
  Image ours = to_image(d);
  EXPECT_EQ(ours.width, peer.width) << what;
  EXPECT_EQ(ours.height, peer.height) << what;
  EXPECT_TRUE(ours.rgb == peer.rgb) << what;
}

}  // namespace

TEST(GifPeer, NetpbmAndImageMagickFilesMatchGiftopnm) {
  if (!have_tool("giftopnm") || !have_tool("pamtogif")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  struct Case { const char* what; int w, h, colours; const char* options; } cases[] = {
      {"plain 256 colours", 97, 61, 200, ""},
      {"interlaced", 64, 37, 40, "-interlace"},
      {"no clear codes", 300, 300, 256, "-noclear"},
      {"16 colours", 33, 20, 16, ""},
      {"two colours", 9, 7, 2, ""},
      {"two colours interlaced", 45, 13, 2, "-interlace"},
      {"comment extension", 20, 20, 5, "-comment='a comment'"},
      {"one row", 50, 1, 7, "-interlace"},
  };
  for (const auto& c : cases) {
    fs::path ppm = work() / "src.ppm", gif = work() / "src.gif";
    write_ppm(ppm, c.w, c.h, pattern(c.w, c.h, c.colours, uint32_t(c.w * 31 + c.h)));
    ASSERT_TRUE(run(std::string("pamtogif ") + c.options + " '" + ppm.string() + "' > '" + gif.string() + "'"))
        << c.what;
    expect_matches_peer(gif, c.what);
  }
  // The netpbm cases have run by now, so this skip drops only the ImageMagick half.
  if (!have_tool("/usr/bin/convert")) GTEST_SKIP() << "needs ImageMagick (Debian package imagemagick)";
  fs::path ppm = work() / "im.ppm", gif = work() / "im.gif";
  write_ppm(ppm, 120, 90, pattern(120, 90, 180, 7));
  ASSERT_TRUE(run("/usr/bin/convert '" + ppm.string() + "' '" + gif.string() + "'"));
  expect_matches_peer(gif, "ImageMagick");
  ASSERT_TRUE(run("/usr/bin/convert '" + ppm.string() + "' -interlace GIF '" + gif.string() + "'"));
  expect_matches_peer(gif, "ImageMagick interlaced");
}

TEST(GifPeer, GifbuildLocalTableTwoImagesAndExtensions) {
  if (!have_tool("gifbuild") || !have_tool("giftopnm")) GTEST_SKIP() << "needs gifbuild and giftopnm (Debian packages giflib-tools netpbm)";
  // The global table has 4 entries and the first image brings a local one of 8, so 3 colour bits
  // and a first red of 200 instead of 255 show that the local table was used. The second image
  // covers the same area in other colours and must not show.
  fs::path text = work() / "two.txt", gif = work() / "two.gif";
  std::ofstream(text) << "screen width 6\nscreen height 3\nscreen colors 4\nscreen background 0\n"
                         "screen map\n rgb 255 255 255 is w\n rgb 0 0 0 is k\n rgb 1 2 3 is x\n rgb 4 5 6 is y\nend\n"
                         "image # 1\nimage left 0\nimage top 0\n"
                         "image map\n rgb 200 10 10 is r\n rgb 10 200 10 is g\n rgb 10 10 200 is b\n"
                         " rgb 90 90 90 is d\n rgb 1 1 1 is e\n rgb 2 2 2 is f\n rgb 3 3 3 is h\n rgb 4 4 4 is i\nend\n"
                         "image bits 6 by 3\nrgbdef\nbdrgbh\nhhhrrr\n"
                         "comment\nbetween the images\nend\n"
                         "image # 2\nimage left 0\nimage top 0\nimage bits 6 by 3\nwwwwww\nkkkkkk\nwkwkwk\n";
  ASSERT_TRUE(run("gifbuild '" + text.string() + "' > '" + gif.string() + "'"));
  Decoded d = decode(gif);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.header.colour_bits, 3) << "the local table decides";
  EXPECT_EQ(d.header.palette[0], 200);
  EXPECT_EQ(d.header.palette[3 * 8], 0) << "entries past the local table are 0";
  expect_matches_peer(gif, "gifbuild, first image only");
}

TEST(GifPeer, CorpusFilesMatchGiftopnm) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "gif";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("giftopnm")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    Decoded d = decode(e.path());
    if (d.result == GIF_TOO_WIDE) continue;
    expect_matches_peer(e.path(), e.path().filename().string());
    n++;
  }
  EXPECT_GT(n, 0);
  // No exact code is asked for, only one below -6, so 0 and PV_ESCAPE, which is -1, both count as
  // wrong here.
  for (const auto& e : fs::directory_iterator(fs::path(VXR_CORPUS_DIR) / "gif-malformed"))
    EXPECT_LT(decode(e.path()).result, -6) << e.path();
}

namespace {

// A GIF written by hand: 8-bit codes of min code size `mcs`, packed LSB first.
std::vector<uint8_t> hand_gif(int w, int h, int table_entries, bool interlaced, int mcs,
                              const std::vector<int>& codes, int code_width) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
  // The size field holds bits for a table of 2 << bits entries: 4 entries give 1 and 2 entries
  // give 0. table_entries has to be 0 or a power of two from 2 to 256, or the declared size
  // differs from what is written.
  int bits = 0;
  while ((2 << bits) < table_entries) bits++;
  b.push_back(table_entries ? uint8_t(0x80 | bits) : 0);
  b.push_back(0);
  b.push_back(0);
  for (int i = 0; i < table_entries; i++) b.insert(b.end(), {uint8_t(i * 50), uint8_t(i * 20), uint8_t(i)});
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                     uint8_t(interlaced ? 0x40 : 0), uint8_t(mcs)});
  std::vector<uint8_t> data;
  uint32_t acc = 0;
  int n = 0;
  for (int c : codes) {
    // n is below 8 here, so a code goes in above the bits left over. With the 3-bit codes 4, 2, 4
    // the accumulator becomes 4, then 0x14, then 0x114; the byte 0x14 leaves and one bit of value
    // 1 stays.
    acc |= uint32_t(c) << n;
    n += code_width;
    while (n >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  if (n) data.push_back(uint8_t(acc));
  // GIF data travels in blocks with a length byte, so of 255 bytes at most, and a block of length
  // 0 ends them. The 60 x 40 picture below makes 1801 bytes, which is seven full blocks and one of
  // 16.
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t len = std::min<size_t>(255, data.size() - i);
    b.push_back(uint8_t(len));
    b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + len));
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// Codes of a 4-colour picture with code width 3 for every pixel (clears keep it at 3 bits).
std::vector<int> literal_codes(const std::vector<int>& pixels) {
  // With a minimum code size of 2, 4 is the clear code and 5 the end code: pixels 2, 1 become 4,
  // 2, 4, 1, 4, 5. The first code after a clear adds no table entry, so the width never rises to 4
  // bits.
  std::vector<int> codes = {4};
  for (int p : pixels) {
    codes.push_back(p);
    codes.push_back(4);
  }
  codes.push_back(5);
  return codes;
}

}  // namespace

TEST(GifDecoder, InterlacedRowsArriveInPassOrder) {
  // Five rows, row r marked by the pixel pair (r / 3 + 1, r % 3 + 1); the data
  // holds them in pass order. With the store on disk, the file after each
  // row's progress tick tells which row came.
  std::vector<int> pixels;
  // Interlacing sends every eighth row from 0, then every eighth from 4, every fourth from 2, and
  // last the odd rows; five rows give 0, 4, 2, 1, 3. Row 4 is marked 2, 2. Both markers are at
  // least 1, so a written row never looks like zero bytes.
  for (int r : {0, 4, 2, 1, 3}) pixels.insert(pixels.end(), {r / 3 + 1, r % 3 + 1});
  fs::path gif = work() / "lace.gif", tmp = work() / "vxr_view.tmp";
  spit(gif, hand_gif(2, 5, 4, true, 2, literal_codes(pixels), 3));
  std::vector<int> order;
  ConsoleHooks hooks;
  hooks.read_key_if_ready = [&]() {
    auto file = slurp(tmp);
    for (int r = 0; r < 5; r++) {
      size_t at = CP_HEADER_SIZE + size_t(r) * 2;
      // Row 4 arrives second and stretches the file over rows 1 to 3, so the file's length alone
      // does not prove that a row was written.
      bool written = at + 1 < file.size() && file[at] != 0;
      if (written && std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
    }
    return -1;
  };
  Decoded d = decode(gif, 0, hooks);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(order, (std::vector<int>{0, 4, 2, 1, 3}));
  for (int r = 0; r < 5; r++) {
    EXPECT_EQ(d.rows[size_t(r) * 2], r / 3 + 1) << r;
    EXPECT_EQ(d.rows[size_t(r) * 2 + 1], r % 3 + 1) << r;
  }
}

TEST(GifDecoder, TwoColourRowsArePackedWithInkForColourZero) {
  // 9 pixels wide: 2 bytes a row; colour 0 pixels are set bits.
  std::vector<int> pixels = {0, 1, 1, 0, 1, 1, 1, 1, 0, /*row 2*/ 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The pixels are only 0 and 1, yet GIF has no minimum code size below 2, so clear and end are
  // still 4 and 5.
  std::vector<int> codes = {4};
  for (int p : pixels) codes.insert(codes.end(), {p, 4});
  codes.push_back(5);
  fs::path gif = work() / "mono.gif";
  spit(gif, hand_gif(9, 2, 2, false, 2, codes, 3));
  Decoded d = decode(gif);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.header.storage, 1);
  EXPECT_EQ(d.header.colour_bits, 1);
  EXPECT_EQ(d.header.bytes_per_row, 2);
  EXPECT_EQ(d.header.total_bytes, 4u);
  ASSERT_EQ(d.rows.size(), 4u);
  // Row 0 starts 0 1 1 0 1 1 1 1, and ink at the zeros gives binary 10010000.
  EXPECT_EQ(d.rows[0], 0x90);
  EXPECT_EQ(d.rows[1], 0xFF) << "pixel 8 is ink; the padding bits come out set";
  EXPECT_EQ(d.rows[2], 0x00);
  EXPECT_EQ(d.rows[3], 0x7F);
}

TEST(GifDecoder, WrappersAndEdges) {
  std::vector<int> px(6, 2);
  auto plain = hand_gif(3, 2, 4, false, 2, literal_codes(px), 3);
  // MacBinary: 128 bytes with a zero first byte in front.
  std::vector<uint8_t> mac(128, 0);
  mac[1] = 5;
  mac.insert(mac.end(), plain.begin(), plain.end());
  spit(work() / "plain.gif", plain);
  spit(work() / "mac.gif", mac);
  Decoded a = decode(work() / "plain.gif"), b = decode(work() / "mac.gif");
  ASSERT_EQ(a.result, 0);
  ASSERT_EQ(b.result, 0);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.rows, (std::vector<uint8_t>(6, 2)));

  // No colour table anywhere: a grey ramp over the code size.
  spit(work() / "grey.gif", hand_gif(3, 2, 0, false, 2, literal_codes(px), 3));
  Decoded g = decode(work() / "grey.gif");
  ASSERT_EQ(g.result, 0);
  EXPECT_EQ(g.header.colour_bits, 2);
  // Code size 2 gives four greys in steps of 255 / 3 = 85, so index 2 is 170 and index 3 is 255.
  EXPECT_EQ(g.header.palette[3 * 2], 170);
  EXPECT_EQ(g.header.palette[3 * 3 + 2], 255);

  // The trailer with no image: an empty picture, no failure.
  spit(work() / "empty.gif", {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B});
  Decoded e = decode(work() / "empty.gif");
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(e.header.width, 0);

  // Data that ends without the end code once every row is in.
  auto no_end = literal_codes(px);
  // Drops the 5, so the data stops at a clear code after the sixth pixel.
  no_end.pop_back();
  spit(work() / "noend.gif", hand_gif(3, 2, 4, false, 2, no_end, 3));
  EXPECT_EQ(decode(work() / "noend.gif").rows, a.rows);
}

TEST(GifDecoder, BadFilesFailCleanly) {
  std::vector<int> px(6, 1);
  auto good = hand_gif(3, 2, 4, false, 2, literal_codes(px), 3);
  // The 0x99 lands on byte 25, past 13 header bytes and 12 table bytes, in place of the image mark
  // 0x2C. Cutting 5 bytes leaves 3 of the 6 data bytes the block announces. After 4 and 1 the next
  // free code is 6, so 7 cannot exist yet, and right after a clear even 6 cannot.
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"not a GIF", {'P', 'N', 'G', 0, 0, 0, 0, 0}, GIF_NOT_A_GIF},
      {"MacBinary without a GIF", std::vector<uint8_t>(200, 0), GIF_NOT_A_GIF},
      {"unknown block", [&] { auto v = good; v[13 + 12] = 0x99; return v; }(), GIF_UNKNOWN_BLOCK},
      {"2001 pixels wide", hand_gif(2001, 1, 4, false, 2, {4, 5}, 3), GIF_TOO_WIDE},
      {"32768 rows tall", hand_gif(3, 32768, 4, false, 2, {4, 5}, 3), GIF_TOO_TALL},
      {"65535 rows tall", hand_gif(3, 65535, 4, false, 2, {4, 5}, 3), GIF_TOO_TALL},
      {"zero height", hand_gif(3, 0, 4, false, 2, {4, 5}, 3), GIF_EMPTY_IMAGE},
      {"code beyond the table", hand_gif(3, 2, 4, false, 2, {4, 1, 7, 5}, 3), GIF_BAD_CODE},
      {"first code unknown", hand_gif(3, 2, 4, false, 2, {4, 6, 5}, 3), GIF_BAD_CODE},
      {"code size 9", hand_gif(3, 2, 4, false, 9, {4, 5}, 3), GIF_BAD_CODE},
      {"truncated data", std::vector<uint8_t>(good.begin(), good.end() - 5), GIF_END_OF_FILE},
      {"data ends early", hand_gif(3, 2, 4, false, 2, {4, 1, 4, 1}, 3), GIF_END_OF_FILE},
      {"truncated table", std::vector<uint8_t>(good.begin(), good.begin() + 16), GIF_END_OF_FILE},
  };
  for (const auto& c : cases) {
    fs::path p = work() / "bad.gif";
    spit(p, c.bytes);
    fs::path tmp = work() / "vxr_view.tmp";
    for (size_t memory : {size_t(1) << 20, size_t(0)}) {
      Decoded d = decode(p, memory);
      EXPECT_EQ(d.result, c.code) << c.what;
      EXPECT_FALSE(fs::exists(tmp)) << c.what << ": a failed conversion leaves no file";
    }
  }
  // An empty file reports PV_INPUT_OPEN, not GIF_NOT_A_GIF, although it exists.
  spit(work() / "zero.gif", {});
  EXPECT_EQ(decode(work() / "zero.gif").result, PV_INPUT_OPEN);
}

TEST(GifDecoder, SpillsToTheTemporaryFileAndEscapeLeavesNothing) {
  std::vector<int> px(size_t(60) * 40, 3);
  auto bytes = hand_gif(60, 40, 4, false, 2, literal_codes(px), 3);
  spit(work() / "big.gif", bytes);
  Decoded inmem = decode(work() / "big.gif");
  // The rows take 60 * 40 = 2400 bytes, well within the default memory but more than 1024, so only
  // this call needs the file.
  Decoded spilled = decode(work() / "big.gif", 1024);
  ASSERT_EQ(spilled.result, 0);
  EXPECT_EQ(inmem.on_disk, 0);
  EXPECT_EQ(spilled.on_disk, 1);
  EXPECT_EQ(spilled.rows, inmem.rows);

  // Esc at the first progress tick: -1 and no temporary file.
  ConsoleHooks esc;
  esc.read_key_if_ready = [] { return 0x011B; };
  // The first size holds all the rows, 1024 only a part of them and 0 none.
  for (size_t memory : {size_t(1) << 20, size_t(1024), size_t(0)}) {
    Decoded d = decode(work() / "big.gif", memory, esc);
    EXPECT_EQ(d.result, PV_ESCAPE);
    EXPECT_FALSE(fs::exists(work() / "vxr_view.tmp")) << memory;
  }
  ConsoleHooks other;
  other.read_key_if_ready = [] { return 0x1C0D; };  // other keys are dropped
  EXPECT_EQ(decode(work() / "big.gif", 1 << 20, other).result, 0);
}
