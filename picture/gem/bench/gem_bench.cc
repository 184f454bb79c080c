// The conversion of a 4096 x 8000 GEM IMG (the widest the viewer takes)
// against netpbm's gemtopnm on the same file, in one run.
#include "picture/gem/gem_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;

void BM_Gem4096x8000VersusGemtopnm(benchmark::State& state) {
  const std::string ppm = DIR.path + "/big.ppm", pic = DIR.path + "/big.img";
  static bool ready = [&] {
    bench::write_pattern_ppm(ppm, 4096, 8000, 250);
    return std::system(("ppmtopgm '" + ppm + "' | pamthreshold | pbmtogem > '" + pic + "' 2>/dev/null").c_str()) == 0;
  }();
  if (!ready) {
    state.SkipWithError("needs netpbm (pamthreshold, pbmtogem, gemtopnm)");
    return;
  }
  bench::compare_with_peer(state, pic, DIR.path, gem::decode_gem_img, "gemtopnm '" + pic + "'");
}
BENCHMARK(BM_Gem4096x8000VersusGemtopnm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
