// Our inflate and CRC-32 against zlib's on the same streams, in memory:
// compare the bytes per second of each pair.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>

#include "zip/engine/crc32.h"
#include "zip/engine/decoders.h"
#include "zip/engine/tests/test_support.h"

using namespace vxr::zip;
using namespace vxr::zip::test;

namespace {

// Drops the bytes and counts them, so storing the output adds nothing to the decoder's time.
struct CountingSink : ByteSink {
  size_t n = 0;
  void put(const uint8_t*, size_t len) override { n += len; }
};

// Both samples are built on the first call and kept, so the paired benchmarks work on the same
// bytes.
const Bytes& input(int kind) {
  static Bytes text = sample_data(32u << 20, 0, 3), bin = sample_data(32u << 20, 1, 4);
  return kind ? bin : text;
}

// kind indexes the array and must be 0 or 1. The benchmarks call this before their loop, which
// keeps the compression out of the timing.
const Bytes& stream(int kind) {
  static Bytes z[2] = {zlib_deflate(input(0), 6), zlib_deflate(input(1), 6)};
  return z[kind];
}

void BM_InflateOurs(benchmark::State& state) {
  const Bytes& z = stream(int(state.range(0)));
  // Allocated once and reused by each pass, outside the timed loop.
  auto ws = std::make_unique<DecoderWorkspace>();
  for (auto _ : state) {
    MemorySource src(z, 63488);
    CountingSink sink;
    benchmark::DoNotOptimize(inflate_member(src, sink, nullptr, *ws));
  }
  // Counts uncompressed bytes, as the zlib benchmark does, so the two rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input(int(state.range(0))).size()));
}

void BM_InflateZlib(benchmark::State& state) {
  const Bytes& z = stream(int(state.range(0)));
  std::vector<uint8_t> out(65536);
  for (auto _ : state) {
    z_stream s{};
    inflateInit2(&s, -15);
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = uInt(z.size());
    int r;
    // Each round overwrites the same 64 KB buffer; the loop ends at the end of the stream or on an
    // error.
    do {
      s.next_out = out.data();
      s.avail_out = uInt(out.size());
      r = inflate(&s, Z_NO_FLUSH);
    } while (r == Z_OK);
    inflateEnd(&s);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input(int(state.range(0))).size()));
}

void BM_Crc32Ours(benchmark::State& state) {
  const Bytes& in = input(1);
  // Starts from the raw register and leaves out the final inversion that zlib's crc32() does
  // itself, so the two values are complements of each other.
  for (auto _ : state) benchmark::DoNotOptimize(crc32_update(0xFFFFFFFFu, in.data(), in.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void BM_Crc32Zlib(benchmark::State& state) {
  const Bytes& in = input(1);
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, in.data(), uInt(in.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

}  // namespace

// Argument 0 is the text sample and 1 the binary one.
BENCHMARK(BM_InflateOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
