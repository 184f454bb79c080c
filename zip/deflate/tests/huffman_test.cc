/*
 * Compares the code builder's results with fixed tables of expected lengths, codes and run-length
 * items. The Fibonacci test has no such table: it measures the longest length and the share of
 * code space used, which must come out exactly full. The text check is tested here too, by its
 * verdict on buffers filled to either side of its thresholds.
 */
#include "zip/deflate/huffman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip/deflate/text_check.h"

namespace vxr::deflate {
namespace {

// Sums the code space taken, in units where the whole is 2^16: a symbol of length l takes 2^(16 -
// l). Lengths 1, 2, 2 give 32768 + 16384 + 16384 = 65536, a complete code.
uint64_t kraft(const std::vector<uint8_t>& len) {
  uint64_t s = 0;
  for (uint8_t l : len)
    if (l) s += uint64_t(1) << (16 - l);
  return s;
}

TEST(Huffman, CanonicalCodesAsTheFormatAssignsThem) {
  // The format's own example: A-H with lengths 3 3 3 3 3 2 4 4.
  uint8_t len[8] = {3, 3, 3, 3, 3, 2, 4, 4};
  uint16_t code[8];
  assign_codes(len, 8, code);
  // One code of length 2, five of length 3: the first codes are 0 for length 2, (0 + 1) * 2 = 2
  // for length 3 and (2 + 5) * 2 = 14, or 0b1110, for length 4.
  const unsigned want[8] = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
  for (int i = 0; i < 8; ++i) {
    unsigned rev = 0;
    // assign_codes stores codes bit-reversed for sending, so they are turned back before
    // comparing: B is stored as 0b110 and becomes 0b011.
    for (unsigned b = 0; b < len[i]; ++b) rev |= ((code[i] >> b) & 1u) << (len[i] - 1 - b);
    EXPECT_EQ(rev, want[i]) << i;
  }
}

TEST(Huffman, LengthsFromFrequencies) {
  // In the last case the unlimited lengths are 3, 3, 2, 1. Capping at 2 leaves one leaf at 1 and
  // three at 2, a space of 32768 + 3 * 16384 = 81920. One round moves the shorter leaf down beside
  // a capped one, which gives four leaves at 2 and exactly 65536.
  struct Case {
    const char* name;
    std::vector<uint32_t> freq;
    unsigned limit;
    std::vector<uint8_t> want;  // empty: check the properties only
  } cases[] = {
      {"none used", {0, 0, 0, 0}, 15, {0, 0, 0, 0}},
      {"one used", {0, 0, 9, 0}, 15, {0, 0, 1, 0}},
      {"two used", {5, 0, 0, 1}, 15, {1, 0, 0, 1}},
      {"skewed", {1, 1, 2, 4, 8}, 15, {4, 4, 3, 2, 1}},
      {"uniform 256", std::vector<uint32_t>(256, 3), 15, std::vector<uint8_t>(256, 8)},
      // Equal frequencies: the lower symbol gets the longer code.
      {"ties", {2, 2, 2}, 15, {2, 2, 1}},
      {"limited to 2", {1, 1, 2, 4}, 2, {2, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> len(c.freq.size());
    build_lengths(c.freq.data(), unsigned(c.freq.size()), c.limit, len.data());
    EXPECT_EQ(len, c.want) << c.name;
  }
}

// Fibonacci frequencies make the deepest possible tree; the limit holds and
// the code stays complete, with no more frequent symbol given a longer code.
TEST(Huffman, LimitHoldsOnFibonacciFrequencies) {
  for (unsigned limit : {15u, 7u}) {
    // The unlimited tree is a chain of depth n - 1, so 18 against a limit of 7 and 39 against 15:
    // the cap is needed in both rounds. The 40th Fibonacci number, 102334155, still fits 32 bits.
    unsigned n = limit == 7 ? 19 : 40;
    std::vector<uint32_t> f(n);
    f[0] = f[1] = 1;
    for (unsigned i = 2; i < n; ++i) f[i] = f[i - 1] + f[i - 2];
    std::vector<uint8_t> len(n);
    build_lengths(f.data(), n, limit, len.data());
    unsigned longest = 0;
    for (uint8_t l : len) longest = std::max<unsigned>(longest, l);
    EXPECT_EQ(longest, limit);
    EXPECT_EQ(kraft(len), uint64_t(1) << 16);
    for (unsigned i = 1; i < n; ++i) EXPECT_LE(len[i], len[i - 1]) << i;
  }
}

// How a sequence of lengths is sent: plain lengths and repeat codes.
TEST(Huffman, RunLengthCodedLengths) {
  // Eleven 7s show the rule for a remainder: the first goes plainly, a 16x6 covers six of the ten
  // left, and the last four, being more than 3, become 16x4.
  struct Case {
    std::vector<uint8_t> seq;
    std::string want;  // items: "L" a plain length, "16xN", "17xN", "18xN"
  } cases[] = {
      {{8, 8, 8, 8}, "8 8 8 8"},                 // repeated 3 times: plainly
      {{8, 8, 8, 8, 8}, "8 16x4"},
      {{5, 5, 5, 5, 5, 5, 5}, "5 16x6"},
      {{5, 5, 5, 5, 5, 5, 5, 5}, "5 16x6 5"},
      {std::vector<uint8_t>(10, 7), "7 16x6 7 7 7"},     // a remainder of 3 goes plainly
      {std::vector<uint8_t>(11, 7), "7 16x6 16x4"},
      {std::vector<uint8_t>(14, 7), "7 16x6 16x6 7"},
      {{0}, "0"},
      {{0, 0}, "0 0"},
      {{0, 0, 0}, "17x3"},
      {std::vector<uint8_t>(10, 0), "17x10"},
      {std::vector<uint8_t>(11, 0), "18x11"},
      {std::vector<uint8_t>(137, 0), "18x137"},
      {std::vector<uint8_t>(138, 0), "18x137 0"},     // split after 137
      {std::vector<uint8_t>(140, 0), "18x137 17x3"},
      {std::vector<uint8_t>(145, 0), "18x137 17x8"},
      {std::vector<uint8_t>(150, 0), "18x137 18x13"},
      {std::vector<uint8_t>(160, 0), "18x137 18x23"},
      {{3, 0, 0, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0}, "3 0 0 4 16x5 17x4"},
  };
  for (const auto& c : cases) {
    // One item per length is enough room, since an item covers at least one length.
    std::vector<LengthItem> items(c.seq.size());
    unsigned k = run_length_code(c.seq.data(), unsigned(c.seq.size()), items.data());
    std::string got;
    for (unsigned i = 0; i < k; ++i) {
      if (!got.empty()) got += ' ';
      got += std::to_string(items[i].sym);
      if (items[i].sym >= REP_PREV) got += "x" + std::to_string(items[i].rep);
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(TextCheck, WeightedSample) {
  using B = std::vector<uint8_t>;
  // Builds n bytes of fill with k of them, starting at from, set to b; from + k must not exceed n.
  auto with = [](size_t n, uint8_t fill, size_t k, uint8_t b, size_t from = 0) {
    B v(n, fill);
    for (size_t i = 0; i < k; ++i) v[from + i] = b;
    return v;
  };
  struct Case {
    const char* name;
    B data;
    bool text;
  } cases[] = {
      {"empty", {}, true},
      {"one control byte", {0}, true},
      {"plain text", B(5000, 'e'), true},
      {"255 weight-1 bytes", with(4000, 'a', 255, 0x01), true},
      {"256 weight-1 bytes", with(4000, 'a', 256, 0x01), false},
      {"25 Ctrl-Z", with(4000, 'a', 25, 0x1A), true},
      {"26 Ctrl-Z", with(4000, 'a', 26, 0x1A), false},
      {"CR LF tab are text", with(4000, 'a', 3000, '\n'), true},
      {"128 high bytes of weight 2", with(4000, 'a', 128, 0x80), false},
      {"127 high bytes of weight 2", with(4000, 'a', 127, 0x80), true},
      {"binary past the sample", with(4000, 'a', 1000, 0x00, 2048), true},
      // A big first buffer is sampled from 10240 on, past any header.
      {"header in a big buffer", with(12288, 'a', 2000, 0x00), true},
      {"binary at 10240", with(12288, 'a', 300, 0x00, 10240), false},
      {"header in a smaller buffer", with(12287, 'a', 300, 0x00), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_text_buffer(c.data.data(), c.data.size()), c.text) << c.name;
  // A short buffer is sampled whole, less an odd last byte.
  B odd(255, 0x01);
  odd.push_back('a');
  odd.push_back(0x1A);
  EXPECT_TRUE(is_text_buffer(odd.data(), odd.size()));
  // At 257 bytes the trailing Ctrl-Z was the odd byte left out. One more byte makes the length
  // even, so the Ctrl-Z now counts on top of the 255 and tips the verdict.
  odd.push_back('a');
  EXPECT_FALSE(is_text_buffer(odd.data(), odd.size()));
}

}  // namespace
}  // namespace vxr::deflate
