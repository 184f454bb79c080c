// What the stream must look like, checked through the trace: the decisions
// that round trips cannot see.
#include <gtest/gtest.h>

#include <algorithm>

#include "zip/deflate/tests/test_support.h"

namespace vxr::deflate::test {
namespace {

struct Traced {
  Compressed c;
  CollectTrace t;
};

Traced run(const Bytes& data, DeflateLevel level, bool text) {
  Traced r;
  r.c = compress(data, level, text, &r.t);
  EXPECT_EQ(r.c.result.status, 0);
  Bytes back;
  EXPECT_TRUE(inflate_raw(r.c.stream, back) && back == data);
  return r;
}

struct Sample {
  const char* name;
  Bytes data;
  bool text;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> s = {
      {"english", english_like(600000, 31), true},
      {"small english", english_like(9000, 32), true},
      {"binary", binary_like(600000, 33), false},
      {"mixed", mixed(900000, 34), false},
      {"random", random_bytes(120000, 35), false},
      {"run", repeated(100000, 'r'), true},
  };
  return s;
}

unsigned initial_limit(DeflateLevel level, bool text, size_t size) {
  if (!text) return 16384;
  if (level == DeflateLevel::FAST) return 1024;
  return size < 16384 ? 512 : 256;
}

TEST(Structure, SuperFastNeverEmitsAThreeByteMatch) {
  for (const auto& s : samples()) {
    Traced r = run(s.data, DeflateLevel::SUPER_FAST, s.text);
    for (const Token& t : r.t.tokens)
      if (t.len) {
        ASSERT_GE(t.len, 4u) << s.name << " at " << t.pos;
      }
  }
}

TEST(Structure, OneMegabyteOfOneByte) {
  Bytes data = repeated(1 << 20, 0x55);
  for (DeflateLevel level : ALL_LEVELS) {
    Traced r = run(data, level, false);
    EXPECT_LT(r.c.stream.size(), 5000u) << level_name(level);
    size_t matches = 0;
    for (const Token& t : r.t.tokens) {
      if (!t.len) continue;
      ++matches;
      // The chain levels find the byte just before; super fast puts no
      // position inside a match into a bucket, so it reaches back to the
      // start of the previous match.
      if (level == DeflateLevel::SUPER_FAST) EXPECT_LE(t.dist, 258u);
      else ASSERT_EQ(t.dist, 1u) << level_name(level) << " at " << t.pos;
    }
    EXPECT_GT(matches, 4000u);
  }
}

TEST(Structure, RandomDataIsStoredOnlyWhereTheEstimateIsMade) {
  Bytes data = random_bytes(200000, 36);
  for (DeflateLevel level : ALL_LEVELS) {
    Traced r = run(data, level, false);
    bool chains_estimate = level == DeflateLevel::NORMAL || level == DeflateLevel::MAXIMUM;
    for (const BlockInfo& b : r.t.blocks) {
      if (chains_estimate) EXPECT_EQ(b.type, BlockType::STORED) << level_name(level);
      else EXPECT_EQ(b.type, BlockType::DYNAMIC) << level_name(level);
    }
  }
}

// "QZX" at 0 and again d bytes on, between bytes that repeat nothing else.
Bytes three_byte_repeat(size_t d, size_t total) {
  Bytes b;
  const char* filler = "abcdefghijklmnoprstuvwy";  // no q, z, x
  uint32_t s = 12345;
  auto fill = [&](size_t n) {
    for (size_t i = 0; i < n; ++i) {
      s = s * 1103515245 + 12345;
      b.push_back(uint8_t(filler[(s >> 16) % 23]));
    }
  };
  b.insert(b.end(), {'Q', 'Z', 'X'});
  fill(d - 3);
  b.insert(b.end(), {'Q', 'Z', 'X'});
  fill(total - b.size());
  return b;
}

const Token* token_at(const std::vector<Token>& tokens, uint64_t pos) {
  for (const Token& t : tokens)
    if (t.pos == pos) return &t;
  return nullptr;
}

TEST(Structure, ThreeByteRepeatFartherThanTheLimitStaysLiteral) {
  struct Case {
    DeflateLevel level;
    size_t distance, size;
    bool matched;
  } cases[] = {
      {DeflateLevel::NORMAL, 600, 2000, false},    // limit 512 below 16 KB
      {DeflateLevel::NORMAL, 500, 2000, true},
      {DeflateLevel::NORMAL, 300, 20000, false},   // limit 256 from 16 KB on
      {DeflateLevel::NORMAL, 250, 20000, true},
      {DeflateLevel::MAXIMUM, 600, 2000, false},
      {DeflateLevel::FAST, 600, 2000, true},       // limit 1024
      {DeflateLevel::FAST, 1100, 2000, false},
  };
  for (const Case& c : cases) {
    Bytes data = three_byte_repeat(c.distance, c.size);
    Traced r = run(data, c.level, true);
    const Token* t = token_at(r.t.tokens, c.distance);
    ASSERT_NE(t, nullptr);
    if (c.matched) {
      EXPECT_EQ(t->len, 3u) << level_name(c.level) << " " << c.distance;
      EXPECT_EQ(t->dist, c.distance);
    } else {
      EXPECT_EQ(t->len, 0u) << level_name(c.level) << " " << c.distance;
    }
  }
}

// Every 3-byte match respects the limit in force when it was made, and the
// limit after each block follows from the saving so far.
TEST(Structure, ThreeByteDistanceLimitAdapts) {
  bool changed = false;
  for (const auto& s : samples()) {
    for (DeflateLevel level : {DeflateLevel::NORMAL, DeflateLevel::MAXIMUM, DeflateLevel::FAST}) {
      Traced r = run(s.data, level, s.text);
      unsigned limit = initial_limit(level, s.text, s.data.size());
      size_t b = 0;
      for (size_t i = 0; i < r.t.tokens.size(); ++i) {
        while (b < r.t.blocks.size() && r.t.tokens_before_block[b] <= i) limit = r.t.blocks[b++].three_byte_limit;
        const Token& t = r.t.tokens[i];
        if (t.len == 3) {
          ASSERT_LE(t.dist, limit) << s.name << " " << level_name(level) << " at " << t.pos;
        }
      }
      for (const BlockInfo& bi : r.t.blocks) {
        uint64_t c = bi.bit_end / 8, rd = bi.bytes_read;
        if (c > 42949672) c /= 128, rd /= 128;
        uint64_t q = 100 * c / rd;
        unsigned p = q >= 100 ? 0 : unsigned(100 - q);
        unsigned want = s.text ? 1u << (12 - 7 * p / 100) : 1u << (15 - 3 * p / 100);
        EXPECT_EQ(bi.three_byte_limit, want) << s.name << " " << level_name(level);
        changed = changed || want != initial_limit(level, s.text, s.data.size());
      }
    }
  }
  EXPECT_TRUE(changed);
}

// Sub-blocks close at 4071 packed bytes; at most five make a block; at the
// maximum level a sub-block whose mix differs sharply from the previous one
// closes the block before it, and nothing else does.
TEST(Structure, SubBlocksAndTheEarlySplit) {
  size_t splits = 0;
  for (const auto& s : samples()) {
    for (DeflateLevel level : ALL_LEVELS) {
      Traced r = run(s.data, level, s.text);
      const auto& subs = r.t.subs;
      struct Expect {
        bool split;
        unsigned subs;
        size_t after_sub;  // sub-blocks traced before the block
      };
      std::vector<Expect> want;
      unsigned store = 0;
      uint64_t l0 = 0, m0 = 0;
      size_t full = 0;
      for (size_t i = 0; i < subs.size(); ++i) {
        if (subs[i].bytes < 4071) break;  // the file's last, partial one
        ASSERT_LE(subs[i].bytes, 4075u);
        ++full;
        uint64_t l1 = subs[i].literals, m1 = subs[i].matched;
        if (level == DeflateLevel::MAXIMUM && store > 0 &&
            ((7 * m1 < 4 * m0 && 4 * l1 > 7 * l0) || (4 * m1 > 7 * m0 && 7 * l1 < 4 * l0)) && m1 > l1 / 32) {
          want.push_back({true, store, i + 1});
          store = 0;
        }
        ++store;
        l0 = l1;
        m0 = m1;
        if (store == 5) {
          want.push_back({false, 5, i + 1});
          store = 0;
        }
      }
      ASSERT_GE(full + 1, subs.size()) << "a partial sub-block before the end";
      // Packing the tokens again: a sub-block closes as soon as it reaches
      // 4071 bytes, counting 1 a literal, 3 a match, 2 a group of 16.
      {
        size_t k = 0;
        uint32_t bytes = 0, lit = 0, matched = 0, count = 0;
        for (const Token& t : r.t.tokens) {
          if (count++ % 16 == 0) bytes += 2;
          bytes += t.len ? 3 : 1;
          (t.len ? matched : lit) += t.len ? t.len : 1;
          if (bytes >= 4071) {
            ASSERT_LT(k, subs.size());
            EXPECT_EQ(subs[k].bytes, bytes);
            EXPECT_EQ(subs[k].literals, lit);
            EXPECT_EQ(subs[k].matched, matched);
            ++k;
            bytes = lit = matched = count = 0;
          }
        }
        EXPECT_EQ(k, full);
      }
      want.push_back({false, unsigned(store + (subs.size() > full ? 1 : 0)), subs.size()});
      ASSERT_EQ(r.t.blocks.size(), want.size()) << s.name << " " << level_name(level);
      size_t sub = 0;
      for (size_t k = 0; k < want.size(); ++k) {
        const BlockInfo& b = r.t.blocks[k];
        EXPECT_EQ(b.early_split, want[k].split) << s.name << " " << level_name(level) << " block " << k;
        EXPECT_EQ(b.sub_blocks, want[k].subs);
        EXPECT_EQ(r.t.subs_before_block[k], want[k].after_sub);
        EXPECT_EQ(b.final, k + 1 == want.size());
        // The block's counts are its sub-blocks' counts.
        uint64_t lit = 0, matched = 0;
        for (unsigned j = 0; j < b.sub_blocks; ++j, ++sub) lit += subs[sub].literals, matched += subs[sub].matched;
        EXPECT_EQ(b.literals, lit);
        EXPECT_EQ(b.matched, matched);
        splits += b.early_split;
      }
    }
  }
  EXPECT_GT(splits, 0u) << "no sample made the maximum level split a block";
}

// The block type follows from the block's counts and, where it is made, the
// size estimate of its dynamic form.
TEST(Structure, BlockTypeFollowsTheCounts) {
  size_t seen[3] = {};
  std::vector<Sample> more = samples();
  more.push_back({"tiny", english_like(200, 37), true});
  more.push_back({"short binary", binary_like(290, 38), false});
  for (const auto& s : more) {
    for (DeflateLevel level : ALL_LEVELS) {
      Traced r = run(s.data, level, s.text);
      for (const BlockInfo& b : r.t.blocks) {
        uint32_t n = b.literals + b.matched;
        bool plain = level == DeflateLevel::FAST || level == DeflateLevel::SUPER_FAST ||
                     (level == DeflateLevel::MAXIMUM ? b.matches >= 4 && b.matched >= b.literals / 32
                                                     : b.matches >= 2 && b.matched >= b.literals / 64);
        BlockType want = plain ? (n >= 300 ? BlockType::DYNAMIC : BlockType::FIXED)
                               : (b.estimate >= uint64_t(n) + 32 ? BlockType::STORED : BlockType::DYNAMIC);
        EXPECT_EQ(b.type, want) << s.name << " " << level_name(level);
        EXPECT_EQ(b.estimate != 0, !plain);
        if (b.type == BlockType::STORED) {
          EXPECT_EQ(b.bit_end % 8, 0u);
        }
        seen[unsigned(b.type)]++;
      }
    }
  }
  EXPECT_GT(seen[0], 0u);
  EXPECT_GT(seen[1], 0u);
  EXPECT_GT(seen[2], 0u);
}

// The edges of the choice: 300 bytes make a dynamic block where 299 make a
// fixed one, and an estimate of exactly n + 32 bytes means stored where
// n + 31 still means dynamic.
TEST(Structure, BlockTypeEdges) {
  for (DeflateLevel level : {DeflateLevel::FAST, DeflateLevel::SUPER_FAST}) {
    EXPECT_EQ(run(random_bytes(299, 40), level, false).t.blocks.at(0).type, BlockType::FIXED);
    EXPECT_EQ(run(random_bytes(300, 40), level, false).t.blocks.at(0).type, BlockType::DYNAMIC);
  }
  bool at31 = false, at32 = false;
  for (size_t n = 20; n < 1500 && !(at31 && at32); ++n) {
    Traced r = run(random_bytes(n, uint32_t(n)), DeflateLevel::NORMAL, false);
    const BlockInfo& b = r.t.blocks.at(0);
    if (b.estimate == n + 31) {
      at31 = true;
      EXPECT_EQ(b.type, BlockType::DYNAMIC) << n;
    }
    if (b.estimate == n + 32) {
      at32 = true;
      EXPECT_EQ(b.type, BlockType::STORED) << n;
    }
  }
  EXPECT_TRUE(at31 && at32) << "no size hit the edge of the stored choice";
}

// Kraft sum of a code in units of 2^-15: a complete code makes 32768.
uint32_t kraft(const uint8_t* len, unsigned n, unsigned& used) {
  uint32_t sum = 0;
  used = 0;
  for (unsigned i = 0; i < n; ++i)
    if (len[i]) sum += 1u << (15 - len[i]), ++used;
  return sum;
}

// Literal frequencies that double from symbol to symbol push an unlimited
// code past 15 bits.
Bytes skewed(size_t n) {
  Bytes b;
  uint32_t s = 99;
  while (b.size() < n) {
    s = s * 1664525 + 1013904223;
    unsigned sym = 0;
    uint32_t v = s | 1;
    while (!(v & 1u << (31 - sym)) && sym < 22) ++sym;  // P(sym) ~ 2^-(sym+1)
    b.push_back(uint8_t(0x20 + sym * 7));
    b.push_back(uint8_t(s >> 8));  // noise keeps matches rare
  }
  return b;
}

TEST(Structure, CodeLengthsStayWithinTheirLimits) {
  std::vector<Sample> more = samples();
  more.push_back({"skewed", skewed(300000), false});
  unsigned longest = 0;
  for (const auto& s : more) {
    for (DeflateLevel level : ALL_LEVELS) {
      Traced r = run(s.data, level, s.text);
      for (const BlockInfo& b : r.t.blocks) {
        if (b.type != BlockType::DYNAMIC) continue;
        unsigned used;
        for (unsigned i = 0; i < 286; ++i) {
          ASSERT_LE(b.lit_lengths[i], 15u);
          longest = std::max<unsigned>(longest, b.lit_lengths[i]);
        }
        for (unsigned i = 0; i < 30; ++i) {
          ASSERT_LE(b.dist_lengths[i], 15u);
        }
        for (unsigned i = 0; i < 19; ++i) {
          ASSERT_LE(b.cl_lengths[i], 7u);
        }
        uint32_t k = kraft(b.lit_lengths, 286, used);
        EXPECT_TRUE(k == 32768 || (used == 1 && k == 16384)) << s.name;
        k = kraft(b.dist_lengths, 30, used);
        EXPECT_TRUE(k == 32768 || used <= 1) << s.name;
        k = kraft(b.cl_lengths, 19, used);
        EXPECT_EQ(k, 32768u) << s.name;
        EXPECT_GE(b.hlit, 257u);
        EXPECT_GE(b.hclen, 4u);
      }
    }
  }
  EXPECT_EQ(longest, 15u) << "no sample needed the 15-bit limit";
}

}  // namespace
}  // namespace vxr::deflate::test
