// The DCA core: table A and the code-page-850 pairs against the C library's
// EBCDIC converters (with the reviewed list of deliberate differences), and
// the control scanner and parameter walker at the ends of their bytes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>
#include <vector>

#include "convert/other/dca_core.h"

namespace vxr::conv::other::dca {
namespace {

// One byte through iconv, or -1 when the converter has no character for it.
int convertByte(const char* to, uint8_t byte) {
  iconv_t cd = iconv_open(to, "IBM500");
  if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
  char in[1] = {static_cast<char>(byte)}, out[8];
  char *from = in, *into = out;
  size_t left = 1, room = sizeof out;
  const size_t r = iconv(cd, &from, &left, &into, &room);
  iconv_close(cd);
  return r == static_cast<size_t>(-1) || room != sizeof out - 1 ? -1 : static_cast<uint8_t>(out[0]);
}

TEST(DcaCore, TableAIsCodePage500WithTenNearCharacters) {
  if (convertByte("IBM437", 0xC1) == -2) GTEST_SKIP() << "the C library has no IBM500 converter (libc-bin)";
  const std::set<int> nearCharacters = {0x41, 0x6A, 0xB3, 0xB4, 0xB5, 0xB6, 0xCA, 0xE1, 0xFA, 0xFF};
  std::set<int> differing;
  for (int b = 0x40; b <= 0xFF; ++b) {
    if (TABLE_A[b] == EBCDIC_NO_CHARACTER) continue;
    if (convertByte("IBM437", static_cast<uint8_t>(b)) != TABLE_A[b]) differing.insert(b);
  }
  EXPECT_EQ(differing, nearCharacters);
  for (int b = 0; b < 0x40; ++b) EXPECT_EQ(TABLE_A[b], b);
  EXPECT_EQ(translateEbcdic(0x4A), '[');
  EXPECT_EQ(TABLE_B[0x4E], 0xA9);
  EXPECT_EQ(TABLE_A[0x4E], '+');
}

TEST(DcaCore, TheCodePage850PairsFillTableAsGaps) {
  if (convertByte("IBM850", 0xC1) == -2) GTEST_SKIP() << "the C library has no IBM500 converter (libc-bin)";
  std::set<int> pairs, differing;
  for (int b = 0; b < 256; ++b) {
    const int c = cp850Character(static_cast<uint8_t>(b));
    if (c < 0) continue;
    pairs.insert(b);
    EXPECT_EQ(TABLE_A[b], EBCDIC_NO_CHARACTER) << b;
    if (convertByte("IBM850", static_cast<uint8_t>(b)) != c) differing.insert(b);
  }
  EXPECT_EQ(pairs.size(), CP850_PAIRS);
  // The reviewed list: for these two the pairs keep a character of their own.
  EXPECT_EQ(differing, (std::set<int>{0xBF, 0xDA}));
}

TEST(DcaCore, ColoursControlsAndParametersStayInTheirBytes) {
  EXPECT_EQ(colourOfIndex(2), (Colour{4, 255, 0, 0}));
  EXPECT_EQ(colourOfIndex(16), (Colour{6, 127, 64, 0}));
  for (int black : {0, 8, 17, 255}) EXPECT_EQ(colourOfIndex(black), (Colour{0, 0, 0, 0}));

  const uint8_t bytes[] = {0x2B, 0xD1, 0x06, 0x01, 0x01, 0x54, 0x01, 0x03, 0x40};
  Control c = scanControl({bytes, sizeof bytes});
  EXPECT_EQ(c.kind, 0xD1);
  EXPECT_EQ(c.function, 0x01);
  EXPECT_EQ(c.length, 8u);
  EXPECT_EQ(c.whole.wordOr(4, 0), 340);
  c = scanControl({bytes, 5});  // cut by its run
  EXPECT_EQ(c.length, 5u);
  EXPECT_FALSE(c.whole.word(4).has_value());
  const uint8_t shortCount[] = {0x2B, 0xD1, 0x00, 0x8A, 0x40};
  EXPECT_EQ(scanControl({shortCount, sizeof shortCount}).length, 4u);

  struct Walk {
    std::vector<uint8_t> run;
    std::vector<int> types;
  };
  const Walk walks[] = {
      {{3, 1, 9, 2, 2, 4, 5, 0xAA, 0xBB}, {1, 2, 5}},
      {{3, 1, 9, 0, 7, 3, 2, 1}, {1}},  // a length 0 ends the walk
      {{3, 1, 9, 9, 2, 1}, {1}},        // one running past the end is not visited
      {{1}, {}},
  };
  for (const Walk& w : walks) {
    std::vector<int> seen;
    walkParameters(Bytes{w.run.data(), w.run.size()}, [&](uint8_t type, Bytes p) {
      EXPECT_EQ(p.size, p.data[0]);
      seen.push_back(type);
      return true;
    });
    EXPECT_EQ(seen, w.types);
  }
}

}  // namespace
}  // namespace vxr::conv::other::dca
