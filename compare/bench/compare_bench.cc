// Two 12,000-line files with 500 scattered differences: loading and comparing
// them in process, the whole qdx program up to its first screen (headless,
// ended by Esc), and GNU diff on the same pair. The qdx run reports its time
// as a ratio to diff's ("x_diff").
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/file_loader.h"

using namespace vxr::compare;

namespace {

struct BenchPair {
  std::string dir, a, b;
  BenchPair() {
    char tmpl[] = "/tmp/qdx-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    a = dir + "/a.txt";
    b = dir + "/b.txt";
    std::mt19937 rng(12000);
    std::ofstream fa(a), fb(b);
    const int LINES = 12000, DIFFS = 500;
    // One difference every 24 lines on average, each 1-3 lines replaced,
    // inserted or deleted.
    std::vector<int> at;
    for (int d = 0; d < DIFFS; ++d) at.push_back(12 + d * (LINES - 24) / DIFFS + int(rng() % 8));
    size_t next = 0;
    for (int i = 0; i < LINES; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "%05d the quick brown fox %04x", i, unsigned(rng() & 0xFFFF));
      if (next < at.size() && i == at[next]) {
        int kind = int(rng() % 3);
        if (kind != 1) fa << line << "\n";
        if (kind != 2) fb << "changed " << i << " jumps over\n";
        ++next;
        continue;
      }
      fa << line << "\n";
      fb << line << "\n";
    }
  }
  ~BenchPair() { std::filesystem::remove_all(dir); }
};

const BenchPair& pair() {
  static BenchPair p;
  return p;
}

int run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  std::vector<char*> av, ev;
  for (const std::string& s : argv) av.push_back(const_cast<char*>(s.c_str()));
  av.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  for (std::string& s : env) ev.push_back(s.data());
  ev.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), ev.data()) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  return status;
}

double seconds_per_run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int n) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) run(argv, env);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_LoadAndCompare(benchmark::State& state) {
  const BenchPair& p = pair();
  CompareSettings s;
  auto tables = std::make_unique<DiffLineTables>();
  uint16_t diffs = 0;
  for (auto _ : state) {
    AzPool pool;
    CompareFile f[2];
    LineIndex index[2];
    f[0].path = p.a;
    f[1].path = p.b;
    for (int i = 0; i < 2; ++i) {
      if (load_file_lines(pool, f[i], s) != Failure::NONE) state.SkipWithError("load failed");
      index[i].build(f[i]);
    }
    diffs = compare_files(index[0], index[1], s, *tables).differences;
    benchmark::DoNotOptimize(diffs);
  }
  state.counters["diffs"] = diffs;
}
BENCHMARK(BM_LoadAndCompare)->Unit(benchmark::kMillisecond);

void BM_GnuDiff(benchmark::State& state) {
  const BenchPair& p = pair();
  for (auto _ : state) run({"diff", p.a, p.b}, {});
}
BENCHMARK(BM_GnuDiff)->Unit(benchmark::kMillisecond);

// The program: start, load, compare, set the screen up, draw, Esc.
void BM_QdxFirstScreen(benchmark::State& state) {
  const BenchPair& p = pair();
  const std::string qdx = std::string(VXR_BIN_DIR) + "/qdx";
  // The wait lets the screen be drawn before Esc arrives (virtual time).
  const std::vector<std::string> env = {"VXR_KEYS=wait 1; key Esc"};
  for (auto _ : state) run({qdx, p.a, p.b}, env);
  double diff = seconds_per_run({"diff", p.a, p.b}, {}, 20);
  double qdx_time = seconds_per_run({qdx, p.a, p.b}, env, 20);
  state.counters["x_diff"] = qdx_time / diff;
}
BENCHMARK(BM_QdxFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
