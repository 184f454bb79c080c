// Both passes of the formatted view on a large Professional Write document
// of many indented paragraphs with soft line ends, where the reader's
// tab-stop rewrite looks back over its output. No peer reads the format.
#include <malloc.h>

#include "convert/doswp/tests/pfs_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void BM_PfsBothPasses(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const vxr::wp::bench::BenchDocument file("big.pw", [&] {
    const std::string doc = vxr::conv::doswp::test::largePfsDocument(size);
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, "vxr_vpfs.vxp", "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}
BENCHMARK(BM_PfsBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
