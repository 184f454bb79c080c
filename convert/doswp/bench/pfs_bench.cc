// Both passes of the formatted view on a large Professional Write document
// of many indented paragraphs with soft line ends, where the reader's
// tab-stop rewrite looks back over its output. No peer reads the format.
#include <malloc.h>

#include "convert/doswp/tests/pfs_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void run(benchmark::State& state, const char* name, std::string (*make)(size_t), const char* variant) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const vxr::wp::bench::BenchDocument file(name, [&] {
    const std::string doc = make(size);
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, "vxr_vpfs.vxp", variant, "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}

void BM_PfsBothPasses(benchmark::State& state) {
  run(state, "big.pw", &vxr::conv::doswp::test::largePfsDocument, "/V0");
}
BENCHMARK(BM_PfsBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Every paragraph rewrites the tab stops: the time per MB must stay flat.
void BM_PfsTabRewriteBothPasses(benchmark::State& state) {
  run(state, "big.t4", &vxr::conv::doswp::test::largeType4Document, "/V4");
}
BENCHMARK(BM_PfsTabRewriteBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
