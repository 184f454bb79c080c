/*
 * Tests decode_tiff from two sides. Generated and corpus files are decoded and compared pixel by
 * pixel with tifftopnm's reading, and files assembled byte by byte are checked against rows and
 * result codes known in advance. decode() is the common way in, expect_matches_peer does the
 * comparing, and build_tiff and eps_around assemble the files. Tests that need netpbm or the
 * corpus skip themselves without it. Cases reuse fixed file names in the work() folder, so each
 * one writes its file just before decoding it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "picture/shell/tests/decoder_test.h"
#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"
#include "picture/tiff/tiff_decoder.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::tiff;
using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;
using vxr::test_support::have_tool;

namespace {


// Quotes a path for the shell, so that a space in it does not split the argument.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// The default memory limit is 4 MiB; the refusal tests pass their own, down to 0.
Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22) { return decode_file(p, decode_tiff, work(), memory); }

// The darker and the lighter colour of a two-colour peer picture: ink and paper.
void ink_and_paper(const Image& peer, uint8_t ink[3], uint8_t paper[3]) {
  // Both colours start as the first pixel, so a picture of a single colour gives the same ink and
  // paper.
  std::memcpy(ink, peer.rgb.data(), 3);
  std::memcpy(paper, peer.rgb.data(), 3);
  // Integer brightness with weights that add up to 100: black gives 0 and white 25500.
  auto lum = [](const uint8_t* p) { return 30 * p[0] + 59 * p[1] + 11 * p[2]; };
  for (size_t i = 0; i < peer.rgb.size(); i += 3) {
    if (lum(&peer.rgb[i]) < lum(ink)) std::memcpy(ink, &peer.rgb[i], 3);
    if (lum(&peer.rgb[i]) > lum(paper)) std::memcpy(paper, &peer.rgb[i], 3);
  }
}

// Our converted picture against tifftopnm's reading of `tif` (`peer_file`
// when the peer reads another file, the TIFF inside an EPS).
void expect_matches_peer(const fs::path& tif, const std::string& what, const fs::path& peer_file = {}) {
  Decoded d = decode(tif);
  // An ASSERT in this helper returns from the helper only, so a caller's loop goes on to its next
  // case.
  ASSERT_EQ(d.result, 0) << what;
  Image peer = peer_image("tifftopnm " + q(peer_file.empty() ? tif : peer_file));
  ASSERT_GT(peer.width, 0) << what << ": tifftopnm read nothing";
  Image ours;
  // Two-colour rows are painted in the peer's own darker and lighter colour, so the comparison is
  // about which pixels are ink. Inverted rows still show up as a difference.
  if (d.header.storage == 1) {
    uint8_t ink[3], paper[3];
    ink_and_paper(peer, ink, paper);
    ours = to_rgb(d, ink, paper);
  } else {
    ours = to_rgb(d);
  }
  EXPECT_EQ(first_difference(ours, peer), "") << what;
}

// A TIFF file by hand: the entries in the order given, their arrays after
// the directory; `data` sits at offset 8, so a strip at 8 + k starts k bytes in.
struct Entry {
  // build_tiff writes SHORT values in two bytes and values of other types in four; the count field
  // comes from the number of values.
  uint16_t tag, type;
  std::vector<uint32_t> values;
};
enum : uint16_t { SHORT = 3, LONG = 4 };

// Lays the file out as an 8-byte header, the data, the directory and then the arrays too long for
// their entries. Nothing is validated or sorted, which lets a test describe a broken directory.
std::vector<uint8_t> build_tiff(bool mm, const std::vector<Entry>& entries, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  auto put = [&](std::vector<uint8_t>& v, uint32_t x, int n) {
    // Writes the low n bytes of x in the file's byte order: 42 in two bytes is 00 2A for MM and 2A
    // 00 for II.
    for (int i = 0; i < n; i++) v.push_back(uint8_t(mm ? x >> (8 * (n - 1 - i)) : x >> (8 * i)));
  };
  b.insert(b.end(), {uint8_t(mm ? 'M' : 'I'), uint8_t(mm ? 'M' : 'I')});
  put(b, 42, 2);
  uint32_t ifd = uint32_t(8 + data.size());
  put(b, ifd, 4);
  b.insert(b.end(), data.begin(), data.end());
  std::vector<uint8_t> extra;
  // The arrays start after the 2-byte entry count, 12 bytes for each entry and the 4-byte link to
  // the next directory. With 30 data bytes and 6 entries the directory is at 38 and the arrays at
  // 38 + 2 + 72 + 4 = 116.
  uint32_t extra_at = ifd + 2 + uint32_t(entries.size()) * 12 + 4;
  put(b, uint32_t(entries.size()), 2);
  for (const Entry& e : entries) {
    int size = e.type == SHORT ? 2 : 4;
    put(b, e.tag, 2);
    put(b, e.type, 2);
    put(b, uint32_t(e.values.size()), 4);
    std::vector<uint8_t> field;
    for (uint32_t v : e.values) put(field, v, size);
    // Values of up to four bytes stand in the entry itself: two SHORTs fit, while three LONGs take
    // 12 bytes and go to the arrays.
    if (field.size() <= 4) {
      // Padding goes after the value in both byte orders, so a single SHORT 3 in an MM file reads
      // 00 03 00 00.
      field.resize(4, 0);
      b.insert(b.end(), field.begin(), field.end());
    } else {
      // The offset has to be taken before the append, while extra's size is still this array's
      // start.
      put(b, extra_at + uint32_t(extra.size()), 4);
      extra.insert(extra.end(), field.begin(), field.end());
    }
  }
  // A next-directory offset of 0 marks this directory as the last.
  put(b, 0, 4);
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

// An EPS binary header with the TIFF preview at `tiff_at` (0 for none).
std::vector<uint8_t> eps_around(const std::vector<uint8_t>& tiff, uint32_t tiff_at) {
  const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
  std::vector<uint8_t> b = {0xC5, 0xD0, 0xD3, 0xC6};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
  };
  // The header is 30 bytes: a 4-byte signature, six 32-bit fields and a 2-byte checksum. The TIFF
  // follows it directly and the PostScript comes after the TIFF.
  uint32_t ps_at = 30 + uint32_t(tiff.size());
  put32(ps_at);
  put32(uint32_t(ps.size()));
  // Position and length of a metafile preview, both 0 because there is none.
  put32(0);
  put32(0);
  // Written as given, while the length below is the real one, so a test can give a zero offset
  // with data still present.
  put32(tiff_at);
  put32(uint32_t(tiff.size()));
  // A checksum field of FFFF means that no checksum is supplied.
  b.insert(b.end(), {0xFF, 0xFF});
  b.insert(b.end(), tiff.begin(), tiff.end());
  b.insert(b.end(), ps.begin(), ps.end());
  return b;
}

}  // namespace

TEST(TiffPeer, NetpbmAndLibtiffFilesMatchTifftopnm) {
  if (!have_tool("pamtotiff") || !have_tool("tifftopnm")) GTEST_SKIP() << "needs netpbm";
  bool tiffcp = have_tool("tiffcp");
  fs::path ppm = work() / "src.ppm", tif = work() / "src.tif", mm = work() / "mm.tif";
  // to_pnm reduces the colour source to the wanted kind of picture and options are pamtotiff's.
  // Several sizes leave a short last strip or a partly filled last byte: 40 rows in strips of 7
  // end with a strip of 5, and 157 one-bit pixels use only 5 bits of their twentieth byte.
  struct Case { const char* what; int w, h, colours; const char* to_pnm; const char* options; } cases[] = {
      {"1-bit min-is-white", 157, 41, 2, "ppmtopgm | pgmtopbm -threshold", "-miniswhite"},
      {"1-bit min-is-black, PackBits, strips of 7", 13, 40, 2, "ppmtopgm | pgmtopbm -threshold",
       "-minisblack -packbits -rowsperstrip=7"},
      {"8-bit grey 7 mod 8 wide", 23, 19, 200, "ppmtopgm", "-minisblack"},
      {"8-bit grey min-is-white, PackBits", 31, 25, 200, "ppmtopgm", "-miniswhite -packbits -rowsperstrip=4"},
      {"4-bit grey", 33, 17, 16, "ppmtopgm | pamdepth 15", ""},
      {"2-bit grey", 9, 9, 4, "ppmtopgm | pamdepth 3", "-packbits"},
      {"palette 4 bits", 45, 30, 16, "cat", "-indexbits=4"},
      {"palette 8 bits, strips of 5", 120, 43, 180, "cat", "-indexbits=8 -packbits -rowsperstrip=5"},
      {"palette 2 bits", 11, 7, 3, "cat", "-indexbits=2"},
      {"palette 1 bit", 20, 6, 2, "cat", "-indexbits=1"},
  };
  for (const auto& c : cases) {
    write_ppm(ppm, pattern(c.w, c.h, c.colours, uint32_t(c.w * 7 + c.h)));
    ASSERT_TRUE(run("cat " + q(ppm) + " | " + c.to_pnm + " | pamtotiff " + c.options + " > " + q(tif))) << c.what;
    expect_matches_peer(tif, c.what);
    if (!tiffcp) continue;
    // The same picture big-endian.
    ASSERT_TRUE(run("tiffcp -B " + q(tif) + " " + q(mm))) << c.what;
    expect_matches_peer(mm, std::string(c.what) + ", MM");
  }
  // Reached after the loop, so the comparisons of the files as pamtotiff wrote them have been made
  // even when the test reports itself skipped.
  if (!tiffcp) GTEST_SKIP() << "needs libtiff-tools for the big-endian copies";
}

TEST(TiffPeer, CorpusFilesMatchOrAreRefused) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "tiff";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("tifftopnm")) GTEST_SKIP() << "needs netpbm";
  // What the viewer cannot show: CCITT, LZW and JPEG data, colour pictures,
  // 16-bit samples, wider than its rows allow.
  const std::map<std::string, int> refused = {
      {"compression.tif", TIFF_UNSUPPORTED},
      {"hopper.tif", TIFF_UNSUPPORTED},
      {"imagetiff_fax4.tiff", TIFF_UNSUPPORTED},
      {"imagetiff_issue_69_packbits.tiff", TIFF_UNSUPPORTED},
      {"imagetiff_quad-lzw-compat.tiff", TIFF_UNSUPPORTED},
      {"imagetiff_seq-1c-1b-fax3-71f6a21a.tiff", TIFF_UNSUPPORTED},
      {"imagetiff_seq-1c-1b-fax3-lsb-71f6a21a.tiff", TIFF_UNSUPPORTED},
      {"imagetiff_seq-3c-8b-lzw-8743c999.tiff", TIFF_UNSUPPORTED},
      {"libtiff_testfax3_bug54_1dnoEOL.tif", TIFF_UNSUPPORTED},
      {"libtiff_testfax4.tiff", TIFF_UNSUPPORTED},
      {"pil168.tif", TIFF_UNSUPPORTED},
  };
  int shown = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    auto it = refused.find(name);
    // A file named in the table must give exactly that code. Other files in the folder must match
    // the peer, so a newly added file is expected to decode unless it is listed.
    if (it != refused.end()) {
      EXPECT_EQ(decode(e.path()).result, it->second) << name;
      continue;
    }
    expect_matches_peer(e.path(), name);
    shown++;
  }
  // Keeps the test from passing on a folder that is empty or holds only refused files.
  EXPECT_GE(shown, 4);
  // Malformed files need no particular code, only a result below -6; success, which is 0, fails
  // the check.
  for (const auto& e : fs::directory_iterator(fs::path(VXR_CORPUS_DIR) / "tiff-malformed"))
    EXPECT_LT(decode(e.path()).result, -6) << e.path();
}

TEST(TiffPeer, EpsPreviews) {
  fs::path dir = fs::path(VXR_CORPUS_DIR) / "eps";
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
  if (!have_tool("tifftopnm")) GTEST_SKIP() << "needs netpbm";
  // The preview cut out of the file is what the peer reads.
  auto eps = slurp(dir / "1.eps");
  // The header fields read below reach up to byte 27, so the size is checked first.
  ASSERT_GT(eps.size(), 30u);
  // Little-endian position of the preview at bytes 20 to 23, and its length at 24 to 27, the same
  // places eps_around writes them. The top byte is widened to unsigned before the shift, as a
  // value of 0x80 or more would not fit an int.
  uint32_t at = uint32_t(eps[20] | eps[21] << 8 | eps[22] << 16 | uint32_t(eps[23]) << 24);
  uint32_t len = uint32_t(eps[24] | eps[25] << 8 | eps[26] << 16 | uint32_t(eps[27]) << 24);
  // Must hold before the copy below, whose iterators would otherwise run past the end of the
  // file's bytes.
  ASSERT_LE(size_t(at) + len, eps.size());
  spit(work() / "preview.tif", std::vector<uint8_t>(eps.begin() + at, eps.begin() + at + len));
  // The decoder gets the whole EPS and has to find the preview itself; the peer gets just the
  // cut-out TIFF.
  expect_matches_peer(dir / "1.eps", "1.eps", work() / "preview.tif");
  // A plain EPS without the binary header is not a picture of this viewer.
  EXPECT_EQ(decode(dir / "lo_fdo13433-4.eps").result, TIFF_NOT_A_TIFF);
}

TEST(TiffDecoder, HandBuiltDirectories) {
  // 10 x 3 grey, one byte a pixel: rows 0..2 hold 10*r + x.
  std::vector<uint8_t> px;
  for (int r = 0; r < 3; r++)
    for (int x = 0; x < 10; x++) px.push_back(uint8_t(10 * r + x));
  auto rows_of = [&](const Decoded& d) { return d.rows; };
  // Tags 256 and 257 are width and height, 258 is bits per sample and 262 with value 1 means black
  // is zero. The strip tags are left to each case: 273 for offsets and 278 for rows per strip.
  const std::vector<Entry> base = {{256, SHORT, {10}}, {257, SHORT, {3}}, {258, SHORT, {8}}, {262, SHORT, {1}}};
  auto with = [&](std::vector<Entry> more) {
    std::vector<Entry> e = base;
    e.insert(e.end(), more.begin(), more.end());
    return e;
  };
  // Rows are 10 bytes and the data starts at 8, so offsets 8, 18 and 28 are rows 0, 1 and 2. With
  // two rows per strip, {8, 28} puts rows 0 and 1 in the first strip and row 2 in the second. Each
  // pixel value names its row and column, so a strip read from the wrong place changes the result.
  struct Case { const char* what; bool mm; std::vector<Entry> entries; std::vector<uint8_t> want; } cases[] = {
      {"one strip", false, with({{273, LONG, {8}}}), px},
      {"MM, two SHORT strip offsets inline", true, with({{273, SHORT, {8, 28}}, {278, SHORT, {2}}}), px},
      {"three LONG strips in a table", true, with({{273, LONG, {8, 18, 28}}, {278, LONG, {1}}}), px},
      // Several strips without a rows-per-strip tag: the first strip has every row.
      {"no rows per strip", false, with({{273, LONG, {8, 8}}}), px},
      // The last strip is short of rows: those rows come out blank.
      {"strips that end early", false, with({{273, LONG, {8, 18}}, {278, SHORT, {1}}}),
       [&] { auto v = px; std::fill(v.begin() + 20, v.end(), 0); return v; }()},
      {"a strip beyond the file", false, with({{273, LONG, {8, 900}}, {278, SHORT, {2}}}),
       [&] { auto v = px; std::fill(v.begin() + 20, v.end(), 0); return v; }()},
  };
  for (const auto& c : cases) {
    spit(work() / "h.tif", build_tiff(c.mm, c.entries, px));
    Decoded d = decode(work() / "h.tif");
    ASSERT_EQ(d.result, 0) << c.what;
    EXPECT_EQ(d.header.width, 10) << c.what;
    // One byte a pixel and no padding: 10 pixels make a row of 10 bytes.
    EXPECT_EQ(d.header.bytes_per_row, 10) << c.what;
    EXPECT_EQ(d.header.colour_bits, 8) << c.what;
    EXPECT_EQ(rows_of(d), c.want) << c.what;
  }

  // A grey response curve turns black-is-zero into white-is-zero.
  spit(work() / "g.tif", build_tiff(false, with({{273, LONG, {8}}, {291, SHORT, {1}}}), px));
  Decoded g = decode(work() / "g.tif");
  ASSERT_EQ(g.result, 0);
  // The palette has three bytes per entry, so these are the first components of entries 0 and 255:
  // grey 0 must come out white and grey 255 black.
  EXPECT_EQ(g.header.palette[0], 255);
  EXPECT_EQ(g.header.palette[3 * 255], 0);

  // Bilevel, 9 wide: two bytes a row; black-is-zero rows are inverted so set bits are black.
  std::vector<uint8_t> bits = {0xF0, 0x80, 0x0F, 0x00};
  // There is no bits-per-sample tag here, so the default of one bit applies.
  spit(work() / "b.tif", build_tiff(false, {{256, SHORT, {9}}, {257, SHORT, {2}}, {262, SHORT, {1}}, {273, LONG, {8}}},
                                    bits));
  Decoded b = decode(work() / "b.tif");
  ASSERT_EQ(b.result, 0);
  EXPECT_EQ(b.header.storage, 1);
  EXPECT_EQ(b.header.bytes_per_row, 2);
  // Whole bytes are inverted, the seven unused bits of each second byte included: F0 80 becomes 0F
  // 7F, and 0F 00 becomes F0 FF.
  EXPECT_EQ(b.rows, (std::vector<uint8_t>{0x0F, 0x7F, 0xF0, 0xFF}));

  // The same picture as an EPS preview; a preview offset of 0 is no picture.
  auto tif = build_tiff(false, with({{273, LONG, {8}}}), px);
  // The preview starts right after the 30-byte header. Its inner offsets count from its own start,
  // so strip offset 8 is byte 38 of the EPS.
  spit(work() / "p.eps", eps_around(tif, 30));
  Decoded e = decode(work() / "p.eps");
  ASSERT_EQ(e.result, 0);
  EXPECT_EQ(e.rows, px);
  spit(work() / "z.eps", eps_around(tif, 0));
  EXPECT_EQ(decode(work() / "z.eps").result, TIFF_BAD_EPS);

  // 100 rows of 40 one-byte pixels, 4000 bytes in a single strip.
  std::vector<uint8_t> tall(size_t(40) * 100, 3);
  spit(work() / "t.tif", build_tiff(false, {{256, SHORT, {40}}, {257, SHORT, {100}}, {258, SHORT, {8}}, {273, LONG, {8}}}, tall));
  expect_escape_leaves_nothing(decode_tiff, work() / "t.tif");
}

TEST(TiffDecoder, RefusalsAndLimits) {
  std::vector<uint8_t> px(64, 1);
  // Takes the list by value and adds a strip offset as the last entry, so the cases name only the
  // tags they are about.
  auto make = [&](std::vector<Entry> e) {
    e.push_back({273, LONG, {8}});
    return build_tiff(false, e, px);
  };
  // The truncated directory loses its last 10 bytes: the 4-byte link and the final 6 bytes of the
  // strip entry. The short colour map has 3 values where 2-bit samples need 3 * 4 = 12.
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"not a TIFF", {'P', 'K', 3, 4, 0, 0, 0, 0}, TIFF_NOT_A_TIFF},
      {"version 43", [] { std::vector<uint8_t> v = {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}; return v; }(), TIFF_NOT_A_TIFF},
      {"directory past the end", {'I', 'I', 42, 0, 0xFF, 0, 0, 0}, TIFF_END_OF_FILE},
      {"truncated directory", [&] { auto v = make({{256, SHORT, {4}}, {257, SHORT, {4}}}); v.resize(v.size() - 10); return v; }(),
       TIFF_END_OF_FILE},
      {"LZW", make({{256, SHORT, {4}}, {257, SHORT, {4}}, {259, SHORT, {5}}}), TIFF_UNSUPPORTED},
      {"three samples", make({{256, SHORT, {4}}, {257, SHORT, {4}}, {277, SHORT, {3}}}), TIFF_UNSUPPORTED},
      {"16-bit samples", make({{256, SHORT, {4}}, {257, SHORT, {4}}, {258, SHORT, {16}}}), TIFF_UNSUPPORTED},
      {"no width", make({{257, SHORT, {4}}}), TIFF_EMPTY_IMAGE},
      {"4097 wide", make({{256, SHORT, {4097}}, {257, SHORT, {1}}}), TIFF_TOO_WIDE},
      // Rows of one byte a pixel stop at 1231 pixels, two-colour rows at 3120.
      {"8-bit 1232 wide", make({{256, SHORT, {1232}}, {257, SHORT, {1}}, {258, SHORT, {8}}}), TIFF_TOO_WIDE},
      {"1-bit 3121 wide", make({{256, SHORT, {3121}}, {257, SHORT, {1}}}), TIFF_TOO_WIDE},
      {"colour map too short", make({{256, SHORT, {4}}, {257, SHORT, {4}}, {258, SHORT, {2}}, {320, SHORT, {1, 2, 3}}}),
       TIFF_END_OF_FILE},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.tif", c.bytes);
    // The code must be the same under a limit of 1 MiB and of 0, and neither run may leave a
    // converted file behind.
    for (size_t memory : {size_t(1) << 20, size_t(0)}) {
      EXPECT_EQ(decode(work() / "bad.tif", memory).result, c.code) << c.what;
      EXPECT_FALSE(fs::exists(work() / "vxr_view.tmp")) << c.what;
    }
  }
  for (int w : {1231, 3120}) {
    // The widest rows accepted, 1231 bytes and 3120 / 8 = 390 bytes. Both are longer than the
    // whole 126-byte file, so these cases also show that missing pixel data is no reason for
    // refusal.
    spit(work() / "ok.tif", make({{256, SHORT, {uint32_t(w)}}, {257, SHORT, {1}}, {258, SHORT, {w == 1231 ? 8u : 1u}}}));
    EXPECT_EQ(decode(work() / "ok.tif").result, 0) << w;
  }
}
