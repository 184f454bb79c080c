// The conversion of a 2000 x 8000 8-bit BMP (the widest the viewer takes)
// against netpbm's bmptopnm on the same file, in one run.
#include "picture/bmp/bmp_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;

void BM_Bmp2000x8000VersusBmptopnm(benchmark::State& state) {
  const std::string ppm = DIR.path + "/big.ppm", pic = DIR.path + "/big.bmp";
  static bool ready = [&] {
    bench::write_pattern_ppm(ppm, 2000, 8000, 250);
    return std::system(("ppmtobmp -bpp=8 '" + ppm + "' > '" + pic + "' 2>/dev/null").c_str()) == 0;
  }();
  if (!ready) {
    state.SkipWithError("needs netpbm (ppmtobmp, bmptopnm)");
    return;
  }
  bench::compare_with_peer(state, pic, DIR.path, bmp::decode_bmp, "bmptopnm '" + pic + "'");
}
BENCHMARK(BM_Bmp2000x8000VersusBmptopnm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
