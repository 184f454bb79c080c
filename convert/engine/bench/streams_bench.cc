// Throughput of the engine's byte streams and the memory a long stream takes
// through a spilling virtual buffer.
//   build/bench/engine_bench --benchmark_counters_tabular=true
// CopyThroughEngine: a reader's plain copy, getByte to putByte, file to file
// (bar: 200 MB/s). VirtualBufferSpill: 100 MB in and out of one buffer that
// spills to disk; max_rss_mb is the process's peak (bar: under 32 MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "convert/engine/engine.h"

namespace {

using namespace vxr::conv;
namespace fs = std::filesystem;

// Owns a temporary directory for as long as the object lives: the constructor makes it, the
// destructor deletes it with everything inside.
struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vxr_engine_bench_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer.
    path = mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
  fs::path path;
};

const Folder& folder() {
  // Built on the first call and destroyed at normal program exit, so the files outlast the
  // benchmarks that share them.
  static Folder f;
  return f;
}

// Only the first call writes the file, so its size holds for the rest of the run. Whole 1 MiB
// blocks are written: 64 MiB takes 64 of them.
const std::string& input(size_t bytes) {
  static std::string path;
  if (path.empty()) {
    path = folder().file("input.bin");
    std::vector<char> block(1 << 20);
    // The fixed seed gives the same bytes on every run, which keeps results comparable.
    std::mt19937 rng(1);
    for (char& c : block) c = static_cast<char>(rng());
    std::ofstream out(path, std::ios::binary);
    for (size_t done = 0; done < bytes; done += block.size()) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return path;
}

double maxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux reports ru_maxrss in KiB, so the division gives MiB. It is a peak and never falls:
  // earlier benchmarks in the same process count too.
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void CopyThroughEngine(benchmark::State& state) {
  const size_t bytes = 64u << 20;
  const std::string in = input(bytes), out = folder().file("copy.tmp");
  for (auto _ : state) {
    Engine eng(profile::CC59);
    const int h = eng.files.openFile(in.c_str(), OPEN_READ);
    const int o = eng.files.openFile(out.c_str(), OPEN_CREATE);
    if (eng.io.openBuffers(h, o, static_cast<uint32_t>(state.range(0))) != 0) state.SkipWithError("no buffers");
    Streams& io = eng.io;
    // c is an int so that byte FFh stays distinct from the negative end value.
    for (int c; (c = io.getByte()) >= 0;) io.putByte(static_cast<uint8_t>(c));
    io.closeBuffers();
    eng.files.closeFile(o);
    eng.files.closeFile(h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(CopyThroughEngine)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

void VirtualBufferSpill(benchmark::State& state) {
  const uint32_t bytes = 100u << 20;
  for (auto _ : state) {
    Engine eng(profile::CC59);
    eng.options.targetName = folder().file("target.tmp");
    const int b = eng.buffers.createVirtualBuffer(static_cast<uint32_t>(state.range(0)));
    for (uint32_t i = 0; i < bytes; ++i) eng.buffers.putBufferByte(static_cast<int>(i * 7), b);
    uint32_t sum = 0;
    for (int c; (c = eng.buffers.getBufferByte(b)) >= 0;) sum += static_cast<uint32_t>(c);
    // Keeps the compiler from dropping the sum as unused.
    benchmark::DoNotOptimize(sum);
    eng.buffers.closeVirtualBuffer(b);
  }
  // Doubled because a pass writes each byte once and reads it once.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
  state.counters["max_rss_mb"] = maxRssMb();
}
BENCHMARK(VirtualBufferSpill)->Arg(4000)->Arg(65535)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
