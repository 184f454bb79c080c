// Every level's stream inflates with zlib to the input, over kinds of data
// and sizes around the window's and the blocks' edges.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "zip/deflate/tests/test_support.h"
#include "zip/deflate/text_check.h"

namespace vxr::deflate::test {
namespace {

void expect_round_trip(const Bytes& data, bool text, const std::string& what, size_t chunk = 0) {
  for (DeflateLevel level : ALL_LEVELS) {
    Compressed c = compress(data, level, text, nullptr, chunk);
    ASSERT_EQ(c.result.status, 0) << what << " " << level_name(level);
    EXPECT_EQ(c.result.compressed, c.stream.size());
    EXPECT_EQ(c.result.consumed, data.size());
    Bytes back;
    ASSERT_TRUE(inflate_raw(c.stream, back)) << what << " " << level_name(level);
    ASSERT_TRUE(back == data) << what << " " << level_name(level);
  }
}

TEST(RoundTrip, KindsOfData) {
  struct Case {
    const char* name;
    Bytes data;
    bool text;
  } cases[] = {
      {"empty", {}, true},
      {"one byte", {'A'}, true},
      {"two bytes", {0, 0}, false},
      {"four equal", {7, 7, 7, 7}, false},
      {"one repeated byte", repeated(1 << 20, 0), false},
      {"english", english_like(3 << 20, 11), true},
      {"binary", binary_like(2 << 20, 12), false},
      {"random", random_bytes(1 << 20, 13), false},
      {"mixed", mixed(4 << 20, 14), false},
      {"text taken as binary", english_like(1 << 20, 15), false},
      {"binary taken as text", binary_like(1 << 20, 16), true},
  };
  for (const auto& c : cases) expect_round_trip(c.data, c.text, c.name);
}

TEST(RoundTrip, RealFiles) {
  int found = 0;
  for (const char* path : {"/bin/sh", "/usr/bin/env", "/usr/include/stdio.h", "/etc/services"}) {
    Bytes data = read_file(path);
    if (data.empty()) continue;
    ++found;
    expect_round_trip(data, is_text_buffer(data.data(), std::min<size_t>(data.size(), 63488)), path);
  }
  if (!found) GTEST_SKIP() << "no system files to read";
}

// Sizes on either side of the first window (history + step + 258), of the
// window after each level's first slides, of 64 KB, and of the sub-block and
// five-sub-block block of random data (3617 literals fill a sub-block).
// One compressor's memory serves every file of a run: a file gives the same
// stream after others, at any level, as on a fresh compressor.
TEST(RoundTrip, FilesAfterFilesAreUnchanged) {
  const Bytes files[] = {english_like(300000, 21), mixed(200000, 22), english_like(70000, 21),
                         random_bytes(50000, 23), binary_like(400000, 24), {}, english_like(5000, 21)};
  auto shared = Deflater::create();
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < std::size(files); ++i) {
      const DeflateLevel level = ALL_LEVELS[(i + size_t(round)) % std::size(ALL_LEVELS)];
      MemoryInput in(files[i], 0);
      VectorSink sink;
      ASSERT_EQ(shared->deflate_file(level, files[i].size(), i % 2 == 0, in, sink).status, 0);
      EXPECT_EQ(sink.bytes, compress(files[i], level, i % 2 == 0).stream) << "file " << i << " round " << round;
    }
  }
}

TEST(RoundTrip, SizesAroundEdges) {
  std::vector<size_t> sizes = {3616, 3617, 3618, 18084, 18085, 18086, 36170, 65535, 65536, 65537};
  for (size_t step : {2048u, 10240u, 20480u})
    for (size_t k = 0; k < 3; ++k)
      for (long d = -1; d <= 1; ++d) sizes.push_back(33026 + k * step + d);
  for (size_t n : sizes) {
    expect_round_trip(random_bytes(n, uint32_t(n)), false, "random " + std::to_string(n));
    expect_round_trip(english_like(n, uint32_t(n)), true, "english " + std::to_string(n));
  }
}

// The window's reading does not depend on how the input hands out bytes.
TEST(RoundTrip, ReadSizesDoNotChangeTheStream) {
  Bytes data = mixed(300000, 21);
  for (DeflateLevel level : ALL_LEVELS) {
    Bytes whole = compress(data, level, false).stream;
    for (size_t chunk : {1u, 7u, 258u, 4096u, 40000u})
      EXPECT_EQ(compress(data, level, false, nullptr, chunk).stream, whole)
          << level_name(level) << " chunk " << chunk;
  }
}

// A file that grows after its size was taken is compressed to that size.
TEST(RoundTrip, StopsAtTheFileSize) {
  Bytes data = english_like(100000, 22);
  auto d = Deflater::create();
  MemoryInput in(data);
  VectorSink sink;
  DeflateResult r = d->deflate_file(DeflateLevel::NORMAL, 60000, true, in, sink);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.consumed, 60000u);
  Bytes back;
  ASSERT_TRUE(inflate_raw(sink.bytes, back));
  EXPECT_TRUE(back == Bytes(data.begin(), data.begin() + 60000));
  // ... and one that shrank, to what it still has.
  MemoryInput in2(data);
  VectorSink sink2;
  r = d->deflate_file(DeflateLevel::NORMAL, 500000, true, in2, sink2);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.consumed, data.size());
  ASSERT_TRUE(inflate_raw(sink2.bytes, back));
  EXPECT_TRUE(back == data);
}

TEST(RoundTrip, ErrorsComeBackAsTheirCodes) {
  Bytes data = english_like(200000, 23);
  auto d = Deflater::create();
  for (DeflateLevel level : ALL_LEVELS) {
    for (long at : {0L, 1000L, 150000L}) {
      MemoryInput in(data, 4096);
      in.fail_at = at;
      VectorSink sink;
      EXPECT_EQ(d->deflate_file(level, data.size(), true, in, sink).status, MemoryInput::FAIL_CODE);
    }
    for (long after : {0L, 2048L, 10000L}) {
      MemoryInput in(data);
      VectorSink sink;
      sink.fail_after = after;
      EXPECT_EQ(d->deflate_file(level, data.size(), true, in, sink).status, VectorSink::FAIL_CODE);
    }
    // The same record compresses the next file as if it were new.
    EXPECT_EQ(compress(data, level, true).stream, [&] {
      MemoryInput in(data);
      VectorSink sink;
      d->deflate_file(level, data.size(), true, in, sink);
      return sink.bytes;
    }());
  }
}

TEST(RoundTrip, OutputGoesOutIn2048BytePieces) {
  Bytes data = random_bytes(50000, 24);
  auto d = Deflater::create();
  MemoryInput in(data);
  VectorSink sink;
  ASSERT_EQ(d->deflate_file(DeflateLevel::FAST, data.size(), false, in, sink).status, 0);
  ASSERT_GT(sink.pieces.size(), 2u);
  for (size_t i = 0; i + 1 < sink.pieces.size(); ++i) EXPECT_EQ(sink.pieces[i], 2048u);
  EXPECT_LE(sink.pieces.back(), 2048u);
}

// 1 GB of mixed data at each level, streamed in and out; memory stays flat.
// The input is made of 1 MB pieces of mixed data taken from a small pool in a
// fixed order (the window is 32 KB, so repeats a megabyte apart compress as
// new data); the inflated stream is checked by its length and CRC-32.
constexpr size_t PIECE = size_t(1) << 20;
constexpr unsigned POOL = 8;

const std::vector<Bytes>& piece_pool() {
  static const std::vector<Bytes> pool = [] {
    std::vector<Bytes> p;
    for (uint32_t i = 0; i < POOL; ++i) p.push_back(mixed(PIECE, i + 1));
    return p;
  }();
  return pool;
}

class GeneratedInput : public DeflateInput {
 public:
  explicit GeneratedInput(uint64_t size) : left_(size) {}
  long read(uint8_t* buf, size_t n) override {
    size_t done = 0;
    while (done < n && left_) {
      if (pos_ == PIECE) {
        pos_ = 0;
        ++piece_;
      }
      const Bytes& p = piece_pool()[(piece_ * 5 + piece_ / POOL) % POOL];
      size_t k = std::min({n - done, PIECE - pos_, size_t(left_)});
      std::memcpy(buf + done, p.data() + pos_, k);
      crc = crc32(crc, buf + done, uInt(k));
      pos_ += k;
      done += k;
      left_ -= k;
    }
    return long(done);
  }
  uLong crc = crc32(0, nullptr, 0);

 private:
  uint64_t left_;
  uint64_t piece_ = 0;
  size_t pos_ = 0;
};

class InflatingSink : public DeflateSink {
 public:
  InflatingSink() { inflateInit2(&z_, -15); }
  ~InflatingSink() override { inflateEnd(&z_); }
  int write(const uint8_t* data, size_t n) override {
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = uInt(n);
    while (z_.avail_in && !ended && !bad) {
      z_.next_out = buf_;
      z_.avail_out = sizeof buf_;
      int rc = inflate(&z_, Z_NO_FLUSH);
      size_t got = sizeof buf_ - z_.avail_out;
      crc = crc32(crc, buf_, uInt(got));
      out_bytes += got;
      if (rc == Z_STREAM_END) ended = true;
      else if (rc != Z_OK && rc != Z_BUF_ERROR) bad = true;
    }
    return 0;
  }
  uint64_t out_bytes = 0;
  uLong crc = crc32(0, nullptr, 0);
  bool ended = false, bad = false;

 private:
  z_stream z_{};
  uint8_t buf_[65536];
};

long max_rss_kb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

class OneGigabyte : public ::testing::TestWithParam<DeflateLevel> {};

TEST_P(OneGigabyte, RoundTripsInFlatMemory) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  GTEST_SKIP() << "the 1 GB round trip runs in the optimised build";
#endif
  const DeflateLevel level = GetParam();
  auto d = Deflater::create();
  {
    GeneratedInput warm(PIECE);
    InflatingSink sink;
    ASSERT_EQ(d->deflate_file(level, PIECE, false, warm, sink).status, 0);
  }
  const long before = max_rss_kb();
  const uint64_t size = uint64_t(1) << 30;
  GeneratedInput in(size);
  InflatingSink sink;
  DeflateResult r = d->deflate_file(level, size, false, in, sink);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.consumed, size);
  EXPECT_TRUE(sink.ended && !sink.bad);
  EXPECT_EQ(sink.out_bytes, size);
  EXPECT_EQ(sink.crc, in.crc);
  std::printf("%s: %llu -> %llu, max RSS %ld KB\n", level_name(level), (unsigned long long)size,
              (unsigned long long)r.compressed, max_rss_kb());
  EXPECT_LT(max_rss_kb() - before, 4 * 1024) << "memory grew with the input";
}

INSTANTIATE_TEST_SUITE_P(Levels, OneGigabyte, ::testing::ValuesIn(ALL_LEVELS),
                         [](const auto& info) { return std::string(level_name(info.param)); });

}  // namespace
}  // namespace vxr::deflate::test
