// The picture tests: each format's signature and facts, the edge cases of
// their rules, and the real samples of every format the viewer hands on,
// with their sizes as ImageMagick reads them.
#include "viewer/picture_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"

using namespace vxr::viewer;
namespace fs = std::filesystem;

namespace {

// Built from a braced list of two chars, so a zero byte is kept as data; le16(320) gives 40 01.
std::string le16(int v) { return {char(v & 255), char((v >> 8) & 255)}; }
// Low half first, then high: le32(100000), which is 186A0h, gives A0 86 01 00.
std::string le32(uint32_t v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); }
std::string be16(int v) { return {char((v >> 8) & 255), char(v & 255)}; }
// Only ever lengthens: a string already past n comes back whole, a shorter one gets zero bytes at
// its end.
std::string pad(std::string s, size_t n) {
  s.resize(std::max(s.size(), n), '\0');
  return s;
}

// Returns the format number, 0 when no format matches. Callers that want only the number, or only
// the call itself, leave f null and the facts go to a local.
int detect(const std::string& bytes, PictureFacts* f = nullptr) {
  // A copy of exactly this length, so a read past it is caught under the sanitizer.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  PictureFacts local;
  return detect_picture_format(copy.data(), int(copy.size()), f ? f : &local);
}

// The header size lands at byte 14, width at 18, height at 22 and bits a pixel at 28. The layout
// stays the same whatever header says, so bmp(12, 8) differs from bmp(40, 8) in that one field.
std::string bmp(int header, int bits) {
  return pad("BM" + le32(0) + le32(0) + le32(54) + le32(uint32_t(header)) + le32(320) + le32(200) + le16(1) +
                 le16(bits),
             60);
}

// Six bytes of header with the entry count, then 16 bytes for each entry, of which only the first
// three (width, height, colors) are set.
std::string icon(std::vector<std::array<int, 3>> entries) {
  std::string s = le16(0) + le16(1) + le16(int(entries.size()));
  for (auto& e : entries) s += pad(std::string{char(e[0]), char(e[1]), char(e[2])}, 16);
  return s;
}

}  // namespace

// Literals holding zero bytes carry an explicit length, or they would end at the first zero.
// Expected facts follow from the bytes: the PCX corners 0 and 99 give 99 - 0 + 1 = 100 across,
// five IFF planes give 32 colors, and the TIFF with no height tag is expected to report 1.
TEST(PictureFormat, SignaturesAndFacts) {
  struct Case {
    std::string bytes;
    int number, width, height, colors;
  } cases[] = {
      {bmp(40, 8), 2, 320, 200, 256},
      {bmp(40, 24), 0, 0, 0, 0},   // more than 8 bits a pixel
      {bmp(12, 8), 0, 0, 0, 0},    // the older header
      {pad(std::string("\x00\x01\x00\x08\x00\x01", 6) + pad("", 6) + be16(640) + be16(400), 16), 3, 640, 400, 2},
      {pad("II" + le16(42) + le32(8) + le16(2) + le16(256) + le16(3) + le32(1) + le16(77) + le16(0) + le16(258) +
               le16(3) + le32(1) + le16(4) + le16(0),
           40),
       1, 77, 1, 16},
      {pad("MM" + be16(42), 8), 1, 1, 1, 1},  // no directory within the window
      {pad(std::string("\xC5\xD0\xD3\xC6", 4) + pad("", 16) + le32(100000), 40), 1, 1, 1, 1},  // preview past the window
      {pad(std::string(65, ' ') + "PNTG", 128), 4, 576, 720, 2},
      {pad(std::string("\xFFWPC", 4) + le16(16) + le16(0), 16) + std::string("\x0F\x02\x01\x00", 4) +
           std::string("\x0B\x06", 2) + le16(50) + le16(30) + le16(4),
       8, 50, 30, 16},
      {pad(std::string("\xFFWPC", 4) + le16(16) + le16(0), 16) + std::string("\x0F\x40", 2), 0, 0, 0, 0},  // walks out
      {pad("FORM" + std::string("\0\0\0\x30ILBM", 8) + "BMHD" + std::string("\0\0\0\x14", 4) + be16(320) + be16(256) +
               pad("", 4) + "\x05",
           60),
       9, 320, 256, 32},
      {pad("GIF89a" + le16(10) + le16(10) + std::string("\x80\x00\x00", 3) + std::string(6, 'c') + "!\xF9\x04xxxx" +
               std::string(1, '\0') + "," + le16(0) + le16(0) + le16(9) + le16(7),
           40),
       10, 9, 7, 2},
      {pad("GIF89a" + le16(10) + le16(10) + std::string("\x00\x00\x31", 3), 20), 0, 0, 0, 0},  // byte 12 not 0
      {pad(le16(0x1234) + le16(320) + le16(200) + pad("", 4) + "\x31", 20), 7, 320, 200, 16},
      {pad("DanM" + le16(576) + le16(720), 32), 5, 576, 720, 2},
      {pad(std::string("\x0A\x05\x01\x08", 4) + le16(0) + le16(0) + le16(99) + le16(49), 128), 6, 100, 50, 256},
      {pad(std::string("\x0A\x04\x01\x08", 4), 128), 0, 0, 0, 0},  // version 4
      {icon({{32, 32, 16}}), 11, 32, 32, 16},
      {icon({{16, 16, 2}, {32, 32, 8}}), 11, 32, 32, 8},
      {icon({{48, 48, 16}}), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PictureFacts f;
    EXPECT_EQ(detect(c.bytes, &f), c.number) << testing::PrintToString(c.bytes);
    // A refused picture has no facts to compare; the zeros in its row are fillers.
    if (c.number == 0) continue;
    EXPECT_EQ(f.width, c.width) << c.number;
    EXPECT_EQ(f.height, c.height) << c.number;
    EXPECT_EQ(f.colors, c.colors) << c.number;
  }
  EXPECT_STREQ(find_picture_format(10)->code, "gif");
  EXPECT_STREQ(find_picture_format(6)->title, "PCX/PCC Graphics");
  EXPECT_EQ(find_picture_format(12), nullptr);
  EXPECT_TRUE(is_picture_extension("GIF"));
  EXPECT_TRUE(is_picture_extension("mpt"));
  EXPECT_FALSE(is_picture_extension("dat"));
  EXPECT_TRUE(is_drawing_extension("DXF"));
}

// Every prefix of the samples and random bytes: no read past the window.
TEST(PictureFormat, ShortAndRandomWindows) {
  // A fixed seed, so a failing window comes up again on the next run.
  std::mt19937 rng(23);
  // Flag byte 87h announces a color table of 256 entries, 768 bytes, far past the 60 bytes given
  // here.
  std::string base = pad("GIF89a" + le16(10) + le16(10) + std::string("\x87\x00\x00", 3), 60);
  for (size_t n = 0; n <= base.size(); ++n) detect(base.substr(0, n));
  for (int i = 0; i < 20000; ++i) {
    std::string s(rng() % 300, '\0');
    for (char& c : s) c = char(rng());
    static const char* heads[] = {"BM", "II*", "MM", "\xFFWPC", "FORM", "GIF89a", "\x34\x12", "\x0A\x05\x01", "\0\0\x01"};
    std::string h = heads[rng() % 9];
    detect(h + s);
  }
}

// The real samples: the number of their format, and the size ImageMagick reads.
TEST(PictureFormat, RealSamples) {
  const std::string corpus = VXR_CORPUS_DIR;
  if (!fs::exists(corpus)) GTEST_SKIP() << "no sample corpus";
  const bool peer = vxr::test_support::have_tool("identify");
  // Where sized is false, only the format number is checked, not the size.
  struct Folder { const char* name; int number; bool sized; } folders[] = {
      {"gif", 10, true}, {"bmp", 2, true}, {"pcx", 6, true}, {"tiff", 1, true}, {"ico", 11, false},
      {"iff", 9, true}, {"msp", 5, true}, {"wpg", 8, false}, {"macpaint", 4, false},
  };
  int seen = 0;
  for (const Folder& folder : folders) {
    if (!fs::exists(corpus + "/" + folder.name)) continue;
    for (const auto& e : fs::directory_iterator(corpus + "/" + folder.name)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes(4096, '\0');
      in.read(bytes.data(), 4096);
      // A file shorter than 4096 bytes is cut to what was read, so the zero filling is not taken
      // for picture data.
      bytes.resize(size_t(in.gcount()));
      PictureFacts f;
      const int number = detect(bytes, &f);
      if (number == 0) continue;  // OS/2 bitmaps, 24-bit pictures and the like are not handed on
      EXPECT_EQ(number, folder.number) << e.path();
      ++seen;
      // A width of 1 is also what detection reports when the header lies past the window, so it is
      // not compared.
      if (!peer || !folder.sized || f.width <= 1) continue;
      // [0] asks for the first frame only, as an animation would otherwise print a line for each.
      const std::string size = vxr::test_support::shell_output(
          "identify -format '%w %h\\n' '" + e.path().string() + "[0]' 2>/dev/null | head -1");
      std::istringstream words(size);
      int w = 0, h = 0;
      // No size printed means identify could not read the sample; its number has been checked
      // already.
      if (!(words >> w >> h)) continue;
      EXPECT_EQ(f.width, w) << e.path();
      // A bitmap stored top row first has a negative height, while identify prints it positive.
      EXPECT_EQ(std::abs(f.height), h) << e.path();
    }
  }
  // Absent folders and refused samples are passed over silently, so this floor keeps a nearly
  // empty corpus from passing.
  EXPECT_GE(seen, 20);
  if (!peer) GTEST_SKIP() << "sizes not checked: needs imagemagick";
}
