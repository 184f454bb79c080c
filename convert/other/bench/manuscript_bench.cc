// Both passes of the formatted view on a large Manuscript document (its two
// passes through the temporary file, then the output pass), beside a
// single-pass reader (Final-Form Text) on the same size. No peer reads the
// format.
#include <malloc.h>

#include "convert/other/tests/dca_samples.h"
#include "convert/other/tests/manuscript_samples.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void run(benchmark::State& state, const char* name, const std::string& doc, const char* program) {
  const vxr::wp::bench::BenchDocument file(name, std::vector<uint8_t>(doc.begin(), doc.end()));
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, program, "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}

void BM_ManuscriptBothPasses(benchmark::State& state) {
  run(state, "big.man", vxr::conv::other::test::largeManuscript(static_cast<size_t>(state.range(0)) << 20), "vxr_v_lm.vxp");
}
void BM_ManuscriptOneKeptBlock(benchmark::State& state) {
  run(state, "kept.man",
      vxr::conv::other::test::largeManuscript(static_cast<size_t>(state.range(0)) << 20,
                                              vxr::conv::other::test::LargeShape::ONE_KEPT_BLOCK),
      "vxr_v_lm.vxp");
}
void BM_ManuscriptOneBalancedSection(benchmark::State& state) {
  run(state, "columns.man",
      vxr::conv::other::test::largeManuscript(static_cast<size_t>(state.range(0)) << 20,
                                              vxr::conv::other::test::LargeShape::ONE_BALANCED_SECTION),
      "vxr_v_lm.vxp");
}
void BM_SinglePassReaderSameSize(benchmark::State& state) {
  run(state, "big.fft", vxr::conv::other::test::largeFinalFormText(static_cast<size_t>(state.range(0)) << 20),
      "vxr_vfft.vxp");
}
BENCHMARK(BM_ManuscriptBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ManuscriptOneKeptBlock)->ArgName("mb")->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ManuscriptOneBalancedSection)->ArgName("mb")->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SinglePassReaderSameSize)->ArgName("mb")->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
