// 5 MB Word for DOS and Works documents from the test kits (paragraphs of a
// few lines, a character run every 40 bytes, a paragraph run a paragraph, so
// property pages all along) through their converter and vxr_v_to, against
// wps2text (both_passes.h).
#include "convert/microsoft/tests/worddos_fixtures.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

constexpr size_t TEXT_SIZE = 5u << 20;
const std::string WPS2TEXT = "/usr/bin/wps2text";

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

void BM_WordDosBothPassesAgainstWps2text(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc("big.doc", bytes(vxr::conv::ms::test::largeWordDos(TEXT_SIZE)));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_v_mw.vxp", "/V0", WPS2TEXT);
}
BENCHMARK(BM_WordDosBothPassesAgainstWps2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorksBothPassesAgainstWps2text(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc("big.wps", bytes(vxr::conv::ms::test::largeWorks(TEXT_SIZE)));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwor.vxp", "/V0", WPS2TEXT);
}
BENCHMARK(BM_WorksBothPassesAgainstWps2text)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
