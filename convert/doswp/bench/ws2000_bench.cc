// Both passes of the formatted view on a large WordStar 2000 document from
// the test kit: centred lines, heads, notes and attributes through held
// output on every few lines. No peer reads the format.
#include <malloc.h>

#include "convert/doswp/tests/ws2000_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void BM_WordStar2000BothPasses(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const vxr::wp::bench::BenchDocument file("big.ws2", [&] {
    const std::string doc = vxr::conv::doswp::test::ws2LargeDocument(size);
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  malloc_trim(0);
  vxr::wp::bench::benchBothPasses(state, file, "vxr_vws2.vxp", "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}
BENCHMARK(BM_WordStar2000BothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
