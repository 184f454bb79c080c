// 5 MB Word for Windows 2.0 and Word for the Macintosh 5.0 documents from
// the test kit (paragraphs with accented letters and quotes) through their
// converter and vxr_v_to (both_passes.h), and antiword or mwaw2text on the
// same file.
#include <string>

#include "convert/microsoft/tests/winword_builder.h"
#include "convert/wordperfect/bench/both_passes.h"

namespace {

constexpr size_t TEXT_SIZE = 5u << 20;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string paragraphs(const std::string& paragraph) {
  std::string t;
  while (t.size() < TEXT_SIZE) t += paragraph;
  return t;
}

void BM_WinWordBothPasses(benchmark::State& state) {
  // Temporaries only: the benchmark's own memory is back to small when the
  // passes are forked.
  const vxr::wp::bench::BenchDocument doc(
      "big.doc", bytes(vxr::conv::ms::test::buildWinWord(
                     {.text = paragraphs("The quick brown fox jumps over the lazy dog, caf\xE9 and \x93quotes\x94 again.\r"),
                      .fonts = {"Arial"}})));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwfw.vxp", "/V0", "/usr/bin/antiword", "antiword");
}
BENCHMARK(BM_WinWordBothPasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MacWordBothPasses(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc(
      "big.doc", bytes(vxr::conv::ms::test::buildMacWord(
                     paragraphs("The quick brown fox jumps over the lazy dog, caf\x8E and more text again.\r"), true)));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwm4.vxp", "/V0", "/usr/bin/mwaw2text", "libmwaw-tools");
}
BENCHMARK(BM_MacWordBothPasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
