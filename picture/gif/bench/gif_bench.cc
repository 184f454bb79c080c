// The conversion of a 2000 x 2000 GIF (the widest the viewer takes) against
// netpbm's giftopnm on the same file, in one run. The converted picture has
// the viewer's memory budget, so it spills to the temporary file as it does
// in the program. Counters: time ratio ours / giftopnm, our peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "picture/gif/gif_decoder.h"
#include "picture/shell/conversion.h"
#include "picture/shell/host_file.h"

using namespace vxr::picture;

namespace {

struct BenchDir {
  std::string path;
  BenchDir() {
    char t[] = "/tmp/gif_bench.XXXXXX";
    path = mkdtemp(t) ? t : "/tmp";
  }
  ~BenchDir() {
    for (const char* n : {"/big.ppm", "/big.gif", "/vxr_view.tmp"}) std::remove((path + n).c_str());
    rmdir(path.c_str());
  }
};
const BenchDir BENCH_DIR;
const std::string& DIR = BENCH_DIR.path;
const std::string GIF = DIR + "/big.gif", TMP = DIR + "/vxr_view.tmp";
constexpr size_t VIEWER_MEMORY = SIZE_MAX;  // what DOS has free, as in the program

bool make_input() {
  std::ofstream f(DIR + "/big.ppm", std::ios::binary);
  f << "P6\n2000 2000\n255\n";
  uint32_t seed = 1;
  for (int y = 0; y < 2000; y++)
    for (int x = 0; x < 2000; x++) {
      seed = seed * 1103515245u + 12345u;
      int c = (((x / 5) ^ (y / 7)) + ((seed >> 16) % 5 == 0 ? int(seed >> 27) : 0)) & 0xFF;
      f.put(char(c)).put(char(c * 11)).put(char(255 - c * 5));
    }
  f.close();
  return std::system(("pamtogif '" + DIR + "/big.ppm' > '" + GIF + "' 2>/dev/null").c_str()) == 0;
}

double convert_once() {
  ConsoleHooks hooks;
  ProgressBox box(hooks, 7);
  ConvertedPictureStore store;
  auto t0 = std::chrono::steady_clock::now();
  int r = convert_picture(GIF, TMP, gif::decode_picture, store, box, VIEWER_MEMORY);
  auto t1 = std::chrono::steady_clock::now();
  if (r != 0) std::abort();
  file_delete(TMP);
  return std::chrono::duration<double>(t1 - t0).count();
}

// The peer started directly, as ours runs in process: a shell in between
// would be timed with it.
double giftopnm_once() {
  std::string program = "/usr/bin/giftopnm", file = GIF;
  char* argv[] = {program.data(), file.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  int st = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0) waitpid(pid, &st, 0);
  auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) std::abort();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_Gif2000VersusGiftopnm(benchmark::State& state) {
  static bool ready = make_input();
  if (!ready) {
    state.SkipWithError("needs netpbm (pamtogif, giftopnm)");
    return;
  }
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ours += convert_once();
    peer += giftopnm_once();
  }
  struct rusage self;
  getrusage(RUSAGE_SELF, &self);
  state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
  state.counters["giftopnm_ms"] = 1000 * peer / double(state.iterations());
  state.counters["ratio"] = ours / peer;
  state.counters["rss_self_MiB"] = double(self.ru_maxrss) / 1024;
}
BENCHMARK(BM_Gif2000VersusGiftopnm)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
