// Throughput of each level on generated data, in memory (no file I/O).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "zip/deflate/deflate.h"

using namespace vxr::deflate;

namespace {

// The fixed seed gives the same text on every run, so figures from different builds can be
// compared. The last word may be cut to reach n bytes.
std::vector<uint8_t> make_text(size_t n) {
  static const char* words[] = {"the ", "archive ", "of ", "compress ", "and ", "window ", "member ",
                                "to ", "a ", "directory ", "in ", "block ", "is ", "distance\r\n"};
  std::vector<uint8_t> b;
  uint32_t s = 1;
  while (b.size() < n) {
    s = s * 1103515245 + 12345;
    // Picks by the upper half of s, as the low bits of such a generator repeat in short cycles; 14
    // must equal the number of words.
    const char* w = words[(s >> 16) % 14];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

class Input : public DeflateInput {
 public:
  explicit Input(const std::vector<uint8_t>& d) : d_(d) {}
  long read(uint8_t* buf, size_t n) override {
    // Once everything is read n becomes 0, and that zero return marks the end of input.
    n = std::min(n, d_.size() - pos_);
    std::memcpy(buf, d_.data() + pos_, n);
    pos_ += n;
    return long(n);
  }

 private:
  const std::vector<uint8_t>& d_;
  size_t pos_ = 0;
};

class Null : public DeflateSink {
 public:
  int write(const uint8_t*, size_t) override { return 0; }
};

void BM_Deflate(benchmark::State& state) {
  static const std::vector<uint8_t> text = make_text(8 << 20);
  auto d = Deflater::create();
  DeflateLevel level = DeflateLevel(state.range(0));
  uint64_t out = 0;
  for (auto _ : state) {
    // A new Input starts at byte 0 again, while the Deflater is made once, outside the timed loop.
    Input in(text);
    Null sink;
    out = d->deflate_file(level, text.size(), true, in, sink).compressed;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["ratio"] = double(out) / double(text.size());
}
BENCHMARK(BM_Deflate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
