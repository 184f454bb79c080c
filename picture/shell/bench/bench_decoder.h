// What the decoders' benchmarks share: a folder for the run's files, one
// timed conversion with the viewer's memory, and one timed peer command on
// the same input. Each benchmark reports both times and their ratio.
#pragma once
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "picture/shell/conversion.h"
#include "picture/shell/host_file.h"

namespace vxr::picture::bench {

struct BenchDir {
  std::string path;
  BenchDir() {
    char t[] = "/tmp/pic_bench.XXXXXX";
    path = mkdtemp(t) ? t : "/tmp";
  }
  ~BenchDir() {
    std::error_code ec;
    if (path != "/tmp") std::filesystem::remove_all(path, ec);
  }
};

// Seconds for one conversion into `dir`/vxr_view.tmp; -1 when it failed.
inline double time_conversion(const std::string& picture, const std::string& dir, DecoderEntry decoder) {
  ConsoleHooks hooks;
  ProgressBox box(hooks, 7);
  ConvertedPictureStore store;
  const std::string tmp = dir + "/vxr_view.tmp";
  auto t0 = std::chrono::steady_clock::now();
  int r = convert_picture(picture, tmp, decoder, store, box, SIZE_MAX);  // what DOS has free, as in the program
  auto t1 = std::chrono::steady_clock::now();
  file_delete(tmp);
  return r == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// Seconds for a shell command; -1 when it failed.
inline double time_command(const std::string& command) {
  auto t0 = std::chrono::steady_clock::now();
  int st = std::system((command + " > /dev/null 2>&1").c_str());
  auto t1 = std::chrono::steady_clock::now();
  return st == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// Times ours against the peer (an empty command: no peer) for every iteration.
inline void compare_with_peer(benchmark::State& state, const std::string& picture, const std::string& dir,
                              DecoderEntry decoder, const std::string& peer_command) {
  double ours = 0, peer = 0;
  for (auto _ : state) {
    double a = time_conversion(picture, dir, decoder);
    double b = peer_command.empty() ? 0 : time_command(peer_command);
    if (a < 0 || b < 0) {
      state.SkipWithError(a < 0 ? "the conversion failed" : "the peer failed");
      return;
    }
    ours += a;
    peer += b;
  }
  struct rusage self;
  getrusage(RUSAGE_SELF, &self);
  double n = double(state.iterations());
  state.counters["ours_ms"] = 1000 * ours / n;
  if (!peer_command.empty()) {
    state.counters["peer_ms"] = 1000 * peer / n;
    state.counters["ratio"] = ours / peer;
  }
  state.counters["rss_self_MiB"] = double(self.ru_maxrss) / 1024;
}

// A PPM of `w` x `h` pixels of up to `colours` colours in blocks and noise,
// the input a peer's writer turns into the benchmark's picture.
inline void write_pattern_ppm(const std::string& path, int w, int h, int colours) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  std::string row(size_t(w) * 3, '\0');
  uint32_t seed = 1;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      seed = seed * 1103515245u + 12345u;
      int c = (((x / 5) ^ (y / 7)) + ((seed >> 16) % 5 == 0 ? int(seed >> 27) : 0)) % colours;
      row[size_t(x) * 3] = char(c);
      row[size_t(x) * 3 + 1] = char(c * 11);
      row[size_t(x) * 3 + 2] = char(255 - c * 5);
    }
    f.write(row.data(), std::streamsize(row.size()));
  }
}

}  // namespace vxr::picture::bench
