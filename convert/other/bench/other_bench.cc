// Both passes of the formatted view on large documents of the other
// converters from the test kit. No peer reads these formats.
#include <malloc.h>

#include "convert/other/tests/framework_builder.h"
#include "convert/other/tests/other_samples.h"
#include "convert/other/tests/qa_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void run(benchmark::State& state, const char* name, const std::string& doc, const char* program) {
  const vxr::wp::bench::BenchDocument file(name, std::vector<uint8_t>(doc.begin(), doc.end()));
  malloc_trim(0);  // a forked pass starts from what we hold now
  vxr::wp::bench::benchBothPasses(state, file, program, "/V0", "");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}

void BM_FrameworkBothPasses(benchmark::State& state) {
  run(state, "big.fw3", vxr::conv::other::test::largeFramework(static_cast<size_t>(state.range(0)) << 20),
      "vxr_vfrm.vxp");
}
BENCHMARK(BM_FrameworkBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Many small text frames whose heads are short texts in large frames: a
// head costs what is written of it, not its frame.
void BM_FrameworkSharedHeads(benchmark::State& state) {
  const auto frames = static_cast<size_t>(state.range(0));
  run(state, "heads.fw3", vxr::conv::other::test::sharedHeadsFramework(frames, 60000), "vxr_vfrm.vxp");
  state.counters.erase("seconds_per_mb");
}
BENCHMARK(BM_FrameworkSharedHeads)->ArgName("frames")->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Lines of 100 and of 100000 bytes: centring measures to the line end, so
// long lines must not cost more a megabyte.
void BM_QaBothPasses(benchmark::State& state) {
  run(state, "big.qa", vxr::conv::other::test::largeQa(static_cast<size_t>(state.range(0)) << 20, static_cast<size_t>(state.range(1))),
      "vxr_v_qa.vxp");
}
BENCHMARK(BM_QaBothPasses)->ArgNames({"mb", "line"})->Args({1, 100})->Args({10, 100})->Args({10, 100000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A text of stars: each '*' looks ahead for a command's end, and what it
// reads must stop at the next '*', so stars cost no more a megabyte.
void BM_QaStars(benchmark::State& state) {
  run(state, "stars.qa", vxr::conv::other::test::starredQa(static_cast<size_t>(state.range(0)) << 20), "vxr_v_qa.vxp");
}
BENCHMARK(BM_QaStars)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EnableBothPasses(benchmark::State& state) {
  run(state, "big.wpf", vxr::conv::other::test::largeEnable(static_cast<size_t>(state.range(0)) << 20), "vxr_v_en.vxp");
}
BENCHMARK(BM_EnableBothPasses)->ArgName("mb")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Paragraphs of 2000 bytes and of 2 MB: the wrap takes back at most a word
// and centring reads at most a line ahead, so long ones cost no more a megabyte.
void BM_RapidFileBothPasses(benchmark::State& state) {
  run(state, "big.rpf",
      vxr::conv::other::test::largeRapidFile(static_cast<size_t>(state.range(0)) << 20, static_cast<size_t>(state.range(1))),
      "vxr_vrap.vxp");
}
BENCHMARK(BM_RapidFileBothPasses)->ArgNames({"mb", "paragraph"})->Args({1, 2000})->Args({10, 2000})->Args({10, 2000000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
