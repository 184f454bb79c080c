// Both passes of the formatted view on large Office Writer, MultiMate and
// Samna Word documents of the test kit. No peer reads these formats.
#include <malloc.h>

#include "convert/doswp/tests/dosdocs_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void run(benchmark::State& state, const char* name, std::string (*make)(size_t), const char* program,
         const char* variant) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const vxr::wp::bench::BenchDocument file(name, [&] {
    const std::string doc = make(size);
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, program, variant, "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}

void BM_OfficeWriterBothPasses(benchmark::State& state) {
  run(state, "big.ow", &vxr::conv::doswp::test::largeOfficeWriterDocument, "vxr_voff.vxp", "/V1");
}
BENCHMARK(BM_OfficeWriterBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The page tables hold at most 9435 blocks: about 4.8 MB of text.
void BM_MultiMateBothPasses(benchmark::State& state) {
  run(state, "big.doc", &vxr::conv::doswp::test::largeMultiMateDocument, "vxr_v_mm.vxp", "/V3");
}
BENCHMARK(BM_MultiMateBothPasses)->ArgName("mb")->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SamnaBothPasses(benchmark::State& state) {
  run(state, "big.sam", &vxr::conv::doswp::test::largeSamnaDocument, "vxr_vsam.vxp", "/V0");
}
BENCHMARK(BM_SamnaBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
