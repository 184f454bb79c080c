/*
 * Checks the IFF decoder in two ways: against netpbm's ilbmtoppm on generated and corpus files,
 * and against expected bytes on files built here chunk by chunk. The builders nest: form() calls
 * chunk() for its parts, chunk() and form() write lengths with put32(), and bmhd() and ramp_cmap()
 * supply the contents. Files are written to the work directory and go through decode().
 * Comparisons that need netpbm are skipped when it is absent, while the hand-built expectations
 * still run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/iff/iff_decoder.h"
#include "picture/shell/tests/decoder_test.h"
#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"
#include "tests/support/shell.h"

using namespace vxr::picture;
using namespace vxr::picture::iff;
using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;
using vxr::test_support::have_tool;

namespace {

// Quotes a path for the shell; the path itself must hold no single quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }
Decoded decode(const fs::path& p, size_t memory = size_t(1) << 22) { return decode_file(p, decode_ilbm, work(), memory); }

// Ours against ilbmtoppm; two-colour pictures show colour 0 for set bits.
void expect_matches_peer(const fs::path& iff, const std::string& what) {
  Decoded d = decode(iff);
  ASSERT_EQ(d.result, 0) << what;
  Image peer = peer_image("ilbmtoppm " + q(iff));
  ASSERT_GT(peer.width, 0) << what << ": ilbmtoppm read nothing";
  // The decoder inverts one-plane rows, so palette entry 0 belongs to the set bits and entry 1,
  // three bytes on, to the clear ones.
  Image ours = d.header.storage == 1 ? to_rgb(d, d.header.palette, d.header.palette + 3) : to_rgb(d);
  EXPECT_EQ(first_difference(ours, peer), "") << what;
}

// IFF chunks by hand.
void put32(std::vector<uint8_t>& b, uint32_t v) {
  // Highest byte first: 20 is written as 00 00 00 14h.
  for (int i = 3; i >= 0; i--) b.push_back(uint8_t(v >> (8 * i)));
}
void chunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& data) {
  b.insert(b.end(), id, id + 4);
  put32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  // The pad byte is not counted in the length written above: 5 data bytes are stored with length 5
  // but take up 6.
  if (data.size() & 1) b.push_back(0);
}
// The decoder reads the size from bytes 0 to 3, planes from 8, masking from 9 and compression from
// 10. A size other than 20 cuts the chunk or extends it with zeros, which makes a BMHD that the
// decoder passes over.
std::vector<uint8_t> bmhd(int w, int h, int planes, int masking = 0, int compression = 0, size_t size = 20) {
  std::vector<uint8_t> b = {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h), 0, 0, 0, 0,
                            uint8_t(planes), uint8_t(masking), uint8_t(compression), 0, 0, 0, 1, 1,
                            uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)};
  b.resize(size, 0);
  return b;
}
// The length covers the 4 type bytes and the chunks, but not the outer id or the length itself. A
// form can be the data of another form's chunk only with its own first 8 bytes included, as the
// LIST case below does.
std::vector<uint8_t> form(const char* type, const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks,
                          const char* outer = "FORM") {
  std::vector<uint8_t> body(type, type + 4);
  for (const auto& [id, data] : chunks) chunk(body, id, data);
  std::vector<uint8_t> b(outer, outer + 4);
  put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
// Red and blue wrap at 256: entry 31 is 217, 224, 93, while entry 37 has red 259 - 256 = 3.
std::vector<uint8_t> ramp_cmap(int entries) {
  std::vector<uint8_t> c;
  for (int i = 0; i < entries; i++) c.insert(c.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3)});
  return c;
}

}  // namespace

TEST(IffPeer, PpmtoilbmFilesMatchIlbmtoppm) {
  if (!have_tool("ppmtoilbm") || !have_tool("ilbmtoppm")) GTEST_SKIP() << "needs netpbm";
  fs::path ppm = work() / "src.ppm", iff = work() / "src.iff";
  // The widths make padded and packed rows differ: 37 pixels take 6 bytes in the file but fit in
  // 5, and 24 pixels take 4 but fit in 3.
  struct Case { const char* what; int w, h, colours; const char* options; } cases[] = {
      {"one plane", 37, 21, 2, ""},
      {"5 planes, 320 x 200, ByteRun1", 320, 200, 32, "-compress"},
      {"24 pixels wide: 4-byte plane rows", 24, 9, 8, "-nocompress"},
      {"3 planes uncompressed, odd width", 45, 17, 7, "-nocompress"},
      {"8 planes", 130, 40, 200, "-compress -maxplanes 8"},
      {"24 planes refused", 20, 10, 200, "-compress"},
  };
  // The word "refused" in a case's text selects the expected outcome, so rewording a case can
  // change what it checks.
  for (const auto& c : cases) {
    write_ppm(ppm, pattern(c.w, c.h, c.colours, uint32_t(c.w + c.h)));
    ASSERT_TRUE(run("ppmtoilbm " + std::string(c.options) + " " + q(ppm) + " > " + q(iff))) << c.what;
    // More colours than 5 planes hold make a 24-plane picture, which the
    // converted picture's 8 colour bits cannot carry.
    if (std::strstr(c.what, "refused"))
      EXPECT_EQ(decode(iff).result, IFF_UNSUPPORTED) << c.what;
    else
      expect_matches_peer(iff, c.what);
  }
}

TEST(IffPeer, CorpusFileMatchesIlbmtoppm) {
  fs::path file = fs::path(VXR_CORPUS_DIR) / "iff" / "ilbm8lores.iff";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
  if (!have_tool("ilbmtoppm")) GTEST_SKIP() << "needs netpbm";
  expect_matches_peer(file, "ilbm8lores.iff");
}

TEST(IffDecoder, HandBuiltPictures) {
  // A chunky PBM of odd width: the rows as they stand, no pad byte.
  std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6};
  // Two rows of 3 pixels use up the 6 bytes exactly. Reading 4 bytes a row would run out of input
  // in the second row.
  spit(work() / "pbm.iff", form("PBM ", {{"BMHD", bmhd(3, 2, 8)}, {"CMAP", ramp_cmap(256)}, {"BODY", px}}));
  Decoded p = decode(work() / "pbm.iff");
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.rows, px);
  EXPECT_EQ(p.header.colour_bits, 8);
  if (have_tool("ilbmtoppm")) expect_matches_peer(work() / "pbm.iff", "PBM");

  // A mask plane after the two picture planes of every row is read past.
  std::vector<uint8_t> planes = {0xC0, 0, 0xA0, 0, 0xFF, 0xFF, /*row 2*/ 0x20, 0, 0x20, 0, 0xFF, 0xFF};
  spit(work() / "mask.iff", form("ILBM", {{"BMHD", bmhd(3, 2, 2, 1)}, {"CMAP", ramp_cmap(4)}, {"BODY", planes}}));
  Decoded m = decode(work() / "mask.iff");
  ASSERT_EQ(m.result, 0);
  // The first plane gives bit 0 and the second bit 1. In row 1, C0h is 110 and A0h is 101, so the
  // pixels are 3, 1, 2; in row 2 both planes are 001, which gives 0, 0, 3. The FFh mask bytes
  // leave no trace.
  EXPECT_EQ(m.rows, (std::vector<uint8_t>{3, 1, 2, 0, 0, 3}));
  if (have_tool("ilbmtoppm")) expect_matches_peer(work() / "mask.iff", "mask plane");

  // One plane: colour 1 pixels are clear bits, colour 0 set ones.
  spit(work() / "mono.iff", form("ILBM", {{"BMHD", bmhd(9, 1, 1)}, {"BODY", {0xF0, 0x80}}}));
  Decoded o = decode(work() / "mono.iff");
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.header.storage, 1);
  // The whole bytes are inverted, unused bits included: F0h becomes 0Fh, and 80h, which holds only
  // the ninth pixel, becomes 7Fh.
  EXPECT_EQ(o.rows, (std::vector<uint8_t>{0x0F, 0x7F}));

  // A CMAP of 96 bytes fills entries 0 to 31; the rest stay 0.
  spit(work() / "cmap.iff", form("ILBM", {{"CMAP", ramp_cmap(32)}, {"BMHD", bmhd(2, 1, 5)},
                                          {"BODY", std::vector<uint8_t>(10, 0)}}));
  Decoded c = decode(work() / "cmap.iff");
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.header.palette[3 * 31], 31 * 7);
  // This is the green byte of entry 32. The ramp would have put 255 - 32 = 223 there, so 0 shows
  // that the map stopped at its own length. The CMAP also stands before the BMHD here, an order
  // the decoder accepts.
  EXPECT_EQ(c.header.palette[3 * 32 + 1], 0);

  // A BMHD of 22 bytes is no header, a LIST holds its pictures in nested
  // FORMs: both give an empty picture. A header without a BODY gives blank rows.
  struct Empty { const char* what; std::vector<uint8_t> bytes; int width; } empties[] = {
      {"BMHD of 22 bytes", form("ILBM", {{"BMHD", bmhd(4, 2, 2, 0, 0, 22)}, {"BODY", std::vector<uint8_t>(8, 1)}}), 0},
      {"LIST", form("ILBM", {{"FORM", form("ILBM", {{"BMHD", bmhd(4, 2, 2)}})}}, "LIST"), 0},
      {"no BODY", form("ILBM", {{"BMHD", bmhd(4, 2, 2)}}), 4},
  };
  // 40 pixels take 6 bytes a plane, so 2 planes make 12 bytes a row and the BODY is complete: the
  // conversion can end early only through Esc.
  spit(work() / "tall.iff", form("ILBM", {{"BMHD", bmhd(40, 100, 2)}, {"BODY", std::vector<uint8_t>(100 * 12, 5)}}));
  expect_escape_leaves_nothing(decode_ilbm, work() / "tall.iff");

  for (const auto& e : empties) {
    spit(work() / "e.iff", e.bytes);
    Decoded d = decode(work() / "e.iff");
    ASSERT_EQ(d.result, 0) << e.what;
    EXPECT_EQ(d.header.width, e.width) << e.what;
    // Compares with total_bytes zeros, so a wrong row count fails as well as a row that is not
    // blank.
    EXPECT_EQ(d.rows, std::vector<uint8_t>(d.header.total_bytes, 0)) << e.what;
  }
}

TEST(IffDecoder, BadFilesFailCleanly) {
  // Long enough for the cases that must fail on their header, but short for 40 rows of 4 bytes: 64
  // bytes hold 16 rows, and row 17 meets the end of the file.
  auto body = std::vector<uint8_t>(64, 0x11);
  struct Case { const char* what; std::vector<uint8_t> bytes; int code; } cases[] = {
      {"not an IFF", {'R', 'I', 'F', 'F', 0, 0, 0, 8, 'W', 'A', 'V', 'E'}, IFF_NOT_AN_IFF},
      {"FORM length 0", {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'}, IFF_NOT_AN_IFF},
      {"24 planes", form("ILBM", {{"BMHD", bmhd(4, 2, 24)}, {"BODY", body}}), IFF_UNSUPPORTED},
      {"no planes", form("ILBM", {{"BMHD", bmhd(4, 2, 0)}, {"BODY", body}}), IFF_UNSUPPORTED},
      {"zero height", form("ILBM", {{"BMHD", bmhd(4, 0, 2)}, {"BODY", body}}), IFF_EMPTY_IMAGE},
      {"2001 wide", form("ILBM", {{"BMHD", bmhd(2001, 1, 1)}, {"BODY", body}}), IFF_TOO_WIDE},
      // Eight planes and the row's plane bytes pass the row limit at 1777 pixels.
      {"8 planes 1777 wide", form("ILBM", {{"BMHD", bmhd(1777, 1, 8)}, {"BODY", body}}), IFF_TOO_WIDE},
      {"short body", form("ILBM", {{"BMHD", bmhd(4, 40, 2)}, {"BODY", body}}), IFF_END_OF_FILE},
      {"short ByteRun1 body", form("ILBM", {{"BMHD", bmhd(4, 2, 2, 0, 1)}, {"BODY", {0x81, 0}}}), IFF_END_OF_FILE},
      {"5 planes in a PBM form", form("PBM ", {{"BMHD", bmhd(4, 2, 5)}, {"BODY", body}}), IFF_UNSUPPORTED},
      {"truncated chunk header", [] { auto v = form("ILBM", {{"CMAP", ramp_cmap(2)}}); v.resize(v.size() - 8); v.resize(v.size() + 2, 'B'); return v; }(),
       IFF_END_OF_FILE},
  };
  for (const auto& c : cases) {
    spit(work() / "bad.iff", c.bytes);
    // The code must be the same with 1 MiB of memory and with none, and neither run may leave the
    // temporary file behind.
    for (size_t memory : {size_t(1) << 20, size_t(0)}) {
      EXPECT_EQ(decode(work() / "bad.iff", memory).result, c.code) << c.what;
      EXPECT_FALSE(fs::exists(work() / "vxr_view.tmp")) << c.what;
    }
  }
}
