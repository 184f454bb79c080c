// Both passes of the formatted view on large DCA documents from the test
// kit: an RFT stream and a Final-Form Text. No peer reads either format.
#include <malloc.h>

#include "convert/other/tests/dca_samples.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void run(benchmark::State& state, const char* name, const std::string& doc, const char* program) {
  const vxr::wp::bench::BenchDocument file(name, std::vector<uint8_t>(doc.begin(), doc.end()));
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, program, "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}

void BM_RftStreamBothPasses(benchmark::State& state) {
  run(state, "big.rft", vxr::conv::other::test::largeRftStream(static_cast<size_t>(state.range(0)) << 20), "vxr_v_dc.vxp");
}
void BM_FinalFormTextBothPasses(benchmark::State& state) {
  run(state, "big.fft", vxr::conv::other::test::largeFinalFormText(static_cast<size_t>(state.range(0)) << 20),
      "vxr_vfft.vxp");
}
BENCHMARK(BM_RftStreamBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FinalFormTextBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
