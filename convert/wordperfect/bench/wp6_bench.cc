// A 5 MB WordPerfect 6 document from the test kit (paragraphs with bold
// words, accented letters, soft and hard returns) through vxr_vwp6 and
// vxr_v_to, against wpd2text (both_passes.h).
#include "convert/wordperfect/bench/both_passes.h"
#include "convert/wordperfect/tests/wp6_builder.h"

namespace {

constexpr size_t DOCUMENT_SIZE = 5u << 20;

void BM_BothPassesAgainstWpd2text(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc("big.wpd", vxr::wp::test::largeWp6Document(DOCUMENT_SIZE));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwp6.vxp", "/V0");
}
BENCHMARK(BM_BothPassesAgainstWpd2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
