// The widest 8-plane ILBM the viewer's rows take (1776 pixels) with 8000
// rows, ByteRun1, against netpbm's ilbmtoppm on the same file.
#include <fstream>

#include "picture/iff/iff_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;
constexpr int WIDTH = 1776, ROWS = 8000;

// Every colour follows from c alone, so there are at most 256 and 8 planes can hold them without
// loss.
bool make_input(const std::string& iff) {
  std::string ppm = DIR.path + "/big.ppm";
  std::ofstream f(ppm, std::ios::binary);
  f << "P6\n" << WIDTH << " " << ROWS << "\n255\n";
  uint32_t seed = 1;
  for (int y = 0; y < ROWS; y++)
    for (int x = 0; x < WIDTH; x++) {
      seed = seed * 1103515245u + 12345u;
      // x / 5 stays the same for five pixels, and about one pixel in five has up to 31 added, so
      // ByteRun1 meets both repeats and changes.
      int c = (((x / 5) ^ (y / 7)) + ((seed >> 16) % 5 == 0 ? int(seed >> 27) : 0)) & 0xFF;
      f.put(char(c)).put(char(c * 11)).put(char(255 - c * 5));
    }
  // Flushes the stream, so that ppmtoilbm finds the whole picture on disk.
  f.close();
  return std::system(("ppmtoilbm -compress -maxplanes 8 '" + ppm + "' > '" + iff + "' 2>/dev/null").c_str()) == 0;
}

void BM_Ilbm1776x8000VersusIlbmtoppm(benchmark::State& state) {
  const std::string iff = DIR.path + "/big.iff";
  // Static, so the file is made once even if the benchmark function is called again.
  static bool ready = make_input(iff);
  if (!ready) {
    state.SkipWithError("needs netpbm (ppmtoilbm, ilbmtoppm)");
    return;
  }
  bench::compare_with_peer(state, iff, DIR.path, iff::decode_ilbm, "ilbmtoppm '" + iff + "'");
}
BENCHMARK(BM_Ilbm1776x8000VersusIlbmtoppm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
