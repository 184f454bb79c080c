// Both passes of the formatted view on a large XyWrite document from the
// test kit (wrapping paragraphs with modes; kind 1 with styles used by turns
// and right tabs; kind 2 all inside one comment) against wps2text on the
// same file.
#include <malloc.h>

#include "convert/doswp/tests/xywrite_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

void BM_XyWriteBothPasses(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const vxr::wp::bench::BenchDocument file("big.xy", [&] {
    const auto kind = static_cast<vxr::conv::doswp::test::XyLarge>(state.range(1));
    const std::string doc = vxr::conv::doswp::test::xyLargeDocument(size, kind);
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  malloc_trim(0);
  vxr::wp::bench::benchBothPasses(state, file, "vxr_v_xy.vxp", "/V0", "/usr/bin/wps2text");
  state.counters["seconds_per_mb"] = state.counters["ours_s"] / static_cast<double>(state.range(0));
}
BENCHMARK(BM_XyWriteBothPasses)
    ->ArgNames({"mb", "kind"})
    ->ArgsProduct({{1, 10}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
