// The cost of a module hop: vxr running a chain of 100 hops of a module that
// chains to itself (spawn, attach, detach, result), against the floor of
// spawning /bin/true as often.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

int spawn_wait(std::vector<std::string> argv) {
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), environ) != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

constexpr int HOPS = 100;

void BM_VxrChain100(benchmark::State& state) {
  // Table 3: probe 10h (chain to itself), byte 1 = hops left after the first.
  std::vector<std::string> argv = {std::string(VXR_BIN_DIR) + "/vxr", "--keys-text", "", "--t3", "1063",
                                   "testmod_b.vxp"};
  for (auto _ : state) {
    if (spawn_wait(argv) != 0) {
      state.SkipWithError("vxr failed");
      break;
    }
  }
  // Seconds of wall time a hop.
  state.counters["per_hop"] =
      benchmark::Counter(HOPS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VxrChain100)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SpawnTrue100(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < HOPS; ++i) spawn_wait({"/bin/true"});
  state.counters["per_spawn"] =
      benchmark::Counter(HOPS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpawnTrue100)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
