// Both passes of the formatted view on a large Total Word document from the
// test kit, the whole-file marker search included. No peer reads it.
#include <malloc.h>

#include "convert/doswp/tests/volkswriter_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void BM_TotalWordBothPasses(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const vxr::wp::bench::BenchDocument file("big.doc", [&] {
    const std::string doc = vxr::conv::doswp::test::largeTotalWordDocument(size);
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, "vxr_vvk3.vxp", "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}
BENCHMARK(BM_TotalWordBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
