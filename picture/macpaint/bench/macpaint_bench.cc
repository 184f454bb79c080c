// A batch of 50 MacPaint pictures (each the fixed 576 x 720) against
// netpbm's macptopbm on the same files, in one run.
#include <vector>

#include "picture/macpaint/macpaint_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;
constexpr int PICTURES = 50;

std::vector<std::string> make_pictures() {
  std::vector<std::string> pictures;
  std::string ppm = DIR.path + "/p.ppm";
  bench::write_pattern_ppm(ppm, 576, 720, 250);
  for (int i = 0; i < PICTURES; i++) {
    std::string mac = DIR.path + "/p" + std::to_string(i) + ".mac";
    // The digit runs from 2 to 8, so thresholds go from 0.2 to 0.8 and repeat every 7 pictures. It
    // has to stay a single digit: 10 would read as 0.10.
    std::string cmd = "ppmtopgm '" + ppm + "' | pamthreshold -simple -threshold=0." + std::to_string(2 + i % 7) +
                      " | pamtopnm | pbmtomacp > '" + mac + "' 2>/dev/null";
    // One failed command drops the whole list, and the benchmark takes an empty list as missing
    // tools.
    if (std::system(cmd.c_str()) != 0) return {};
    pictures.push_back(mac);
  }
  return pictures;
}

void BM_MacPaintBatchVersusMacptopbm(benchmark::State& state) {
  // Static, so the files are made once even if the function is entered again, and outside the
  // timed loop.
  static const std::vector<std::string> pictures = make_pictures();
  if (pictures.empty()) {
    state.SkipWithError("needs netpbm (pamthreshold, pbmtomacp, macptopbm)");
    return;
  }
  double ours = 0, peer = 0;
  for (auto _ : state)
    for (const std::string& mac : pictures) {
      ours += bench::time_conversion(mac, DIR.path, macpaint::decode_macpaint);
      peer += bench::time_command("macptopbm '" + mac + "'");
    }
  double n = double(state.iterations());
  // Milliseconds for a whole batch of 50 pictures, not for one; a ratio below 1 means ours took
  // less time.
  state.counters["ours_ms"] = 1000 * ours / n;
  state.counters["peer_ms"] = 1000 * peer / n;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_MacPaintBatchVersusMacptopbm)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
