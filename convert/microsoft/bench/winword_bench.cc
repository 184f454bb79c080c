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

// A run per character (bold and plain by turns) and thousands of pieces:
// the time grows with the text, as the sizes and piece counts show.
void BM_WinWordRunPerCharacter(benchmark::State& state) {
  const auto build = [&] {  // the builder record and its runs are gone before the passes fork
    vxr::conv::ms::test::WinWordSpec spec{
        .text = paragraphs("The quick brown fox jumps over the lazy dog again and again.\r")
                    .substr(0, static_cast<size_t>(state.range(0))),
        .fonts = {"Arial"}};
    for (uint32_t at = 0; at < spec.text.size(); ++at) spec.runs.emplace_back(at, at + 1, at % 2);
    return bytes(vxr::conv::ms::test::buildWinWord(spec));
  };
  const vxr::wp::bench::BenchDocument doc("runs.doc", build());
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwfw.vxp", "/V0", "/usr/bin/antiword", "antiword");
}
BENCHMARK(BM_WinWordRunPerCharacter)->Arg(256 << 10)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WinWordPieces(benchmark::State& state) {
  vxr::conv::ms::test::WinWordSpec spec{
      .text = paragraphs("The quick brown fox jumps over the lazy dog again and again.\r").substr(0, 1 << 20),
      .fonts = {"Arial"},
      .fastSaved = true,
      .pieces = static_cast<size_t>(state.range(0))};
  const vxr::wp::bench::BenchDocument doc("pieces.doc", bytes(vxr::conv::ms::test::buildWinWord(spec)));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwfw.vxp", "/V0", "");  // antiword reads no fast-saved file
}
BENCHMARK(BM_WinWordPieces)->Arg(2)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MacWordBothPasses(benchmark::State& state) {
  const vxr::wp::bench::BenchDocument doc(
      "big.doc", bytes(vxr::conv::ms::test::buildMacWord(
                     paragraphs("The quick brown fox jumps over the lazy dog, caf\x8E and more text again.\r"), true)));
  vxr::wp::bench::benchBothPasses(state, doc, "vxr_vwm4.vxp", "/V0", "/usr/bin/mwaw2text", "libmwaw-tools");
}
BENCHMARK(BM_MacWordBothPasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
