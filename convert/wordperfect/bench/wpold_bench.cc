// 5 MB documents of WordPerfect 4 and of the Macintosh versions 1.0 and 2.x
// from the test kits (paragraphs with bold words, accented letters, returns)
// through their converter and vxr_v_to, against wpd2text (both_passes.h).
#include "convert/wordperfect/bench/both_passes.h"
#include "convert/wordperfect/tests/wp4_builder.h"
#include "convert/wordperfect/tests/wpmac_builder.h"

namespace {

constexpr size_t DOCUMENT_SIZE = 5u << 20;

void BM_Wp4BothPassesAgainstWpd2text(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc("big.wp", vxr::wp::test::largeWp4Document(DOCUMENT_SIZE));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwp4.vxp", "/V1");
}
BENCHMARK(BM_Wp4BothPassesAgainstWpd2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Mac1BothPassesAgainstWpd2text(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc("big.wpd", vxr::wp::test::largeMac1Document(DOCUMENT_SIZE));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwp1.vxp", "/V1");
}
BENCHMARK(BM_Mac1BothPassesAgainstWpd2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Mac2BothPassesAgainstWpd2text(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc("big.wpd", vxr::wp::test::largeMac2Document(DOCUMENT_SIZE));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwp2.vxp", "/V1");
}
BENCHMARK(BM_Mac2BothPassesAgainstWpd2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
