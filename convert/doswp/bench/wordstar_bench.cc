// Both passes of the formatted view on large WordStar documents from the
// test kit: plain paragraphs justified by soft spaces, and the worst case
// of justification off before every paragraph with a note on every line
// (each soft space takes the paragraph back, each note is read again).
// Time per MB must stay flat from 1 MB to 10 MB. No peer reads WordStar.
#include <malloc.h>

#include "convert/doswp/tests/wordstar_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void BM_BothPasses(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const bool worst = state.range(1) != 0;
  // The bytes go with the statement: the passes' resident size must not
  // count ours.
  const vxr::wp::bench::BenchDocument file("big.ws", [&] {
    const std::string doc = vxr::conv::doswp::test::largeWordStarDocument(size, worst);
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  malloc_trim(0);  // and a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, "vxr_v_ws.vxp", "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}
BENCHMARK(BM_BothPasses)
    ->ArgNames({"mb", "worst"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
