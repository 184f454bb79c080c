// A batch of 200 icons of 64 x 64 pixels in 16 colours (the largest the
// viewer takes) against netpbm's winicontopam on the same files, in one run.
#include <vector>

#include "picture/icon/icon_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;
constexpr int ICONS = 200;

// Returns no icons at all if one conversion fails, so the benchmark never times a partial batch.
// The last pattern argument runs through 16, 15 and 14 with i, and i.ppm is overwritten each time.
std::vector<std::string> make_icons() {
  std::vector<std::string> icons;
  for (int i = 0; i < ICONS; i++) {
    std::string ppm = DIR.path + "/i.ppm", ico = DIR.path + "/i" + std::to_string(i) + ".ico";
    bench::write_pattern_ppm(ppm, 64, 64, 16 - i % 3);
    if (std::system(("ppmtowinicon '" + ppm + "' > '" + ico + "' 2>/dev/null").c_str()) != 0) return {};
    icons.push_back(ico);
  }
  return icons;
}

void BM_Icons64VersusWinicontopam(benchmark::State& state) {
  // Made once and kept, as the library may call this function more than once.
  static const std::vector<std::string> icons = make_icons();
  if (icons.empty()) {
    state.SkipWithError("needs netpbm (ppmtowinicon, winicontopam)");
    return;
  }
  double ours = 0, peer = 0;
  for (auto _ : state)
    for (const std::string& ico : icons) {
      ours += bench::time_conversion(ico, DIR.path, icon::decode_icon);
      peer += bench::time_command("winicontopam '" + ico + "'");
    }
  double n = double(state.iterations());
  // One iteration covers the whole batch, so 0.5 s summed over 2 iterations gives 250 ms for 200
  // icons. A ratio below 1 means the decoder was faster.
  state.counters["ours_ms"] = 1000 * ours / n;
  state.counters["peer_ms"] = 1000 * peer / n;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_Icons64VersusWinicontopam)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
