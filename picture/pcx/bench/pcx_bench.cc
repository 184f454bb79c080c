// The conversion of a 2000 x 8000 8-bit PCX (the widest the viewer takes)
// against netpbm's pcxtoppm on the same file, in one run.
#include "picture/pcx/pcx_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;

void BM_Pcx2000x8000VersusPcxtoppm(benchmark::State& state) {
  const std::string ppm = DIR.path + "/big.ppm", pic = DIR.path + "/big.pcx";
  static bool ready = [&] {
    bench::write_pattern_ppm(ppm, 2000, 8000, 250);
    return std::system(("ppmtopcx -8bit '" + ppm + "' > '" + pic + "' 2>/dev/null").c_str()) == 0;
  }();
  if (!ready) {
    state.SkipWithError("needs netpbm (ppmtopcx, pcxtoppm)");
    return;
  }
  bench::compare_with_peer(state, pic, DIR.path, pcx::decode_pcx, "pcxtoppm '" + pic + "'");
}
BENCHMARK(BM_Pcx2000x8000VersusPcxtoppm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
