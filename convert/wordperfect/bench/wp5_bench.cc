// A 5 MB WordPerfect 5.1 document from the test kit (paragraphs with bold
// words, accented letters, tabs, centred headings, a page every 50 lines)
// through vxr_vwp5 and vxr_v_to, against wpd2text (both_passes.h).
#include "convert/wordperfect/bench/both_passes.h"
#include "convert/wordperfect/tests/wp5_builder.h"

namespace {

constexpr size_t DOCUMENT_SIZE = 5u << 20;

vxr::wp::test::Bytes document() {
  vxr::wp::test::Wp5File f;
  f.fontNames({"Times New Roman", "Helvetica"});
  f.body = vxr::wp::test::largeBody(DOCUMENT_SIZE);
  return f.build();
}

void BM_BothPassesAgainstWpd2text(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc("big.wp", document());
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwp5.vxp", "/V1");
}
BENCHMARK(BM_BothPassesAgainstWpd2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
