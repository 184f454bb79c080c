// The widest 8-bit TIFF the viewer takes (1231 pixels) with 8000 rows,
// uncompressed and PackBits, against netpbm's tifftopnm on the same files.
#include <fstream>

#include "picture/shell/bench/bench_decoder.h"
#include "picture/tiff/tiff_decoder.h"

using namespace vxr::picture;

namespace {

// Both benchmarks work in this folder and write big.pgm there anew.
const bench::BenchDir DIR;
constexpr int WIDTH = 1231, ROWS = 8000;

// Writes a binary PGM of 9,848,000 grey pixels and has pamtotiff convert it. False means the shell
// command failed, for example because the tool is not installed.
bool make_input(const std::string& options, const std::string& tif) {
  std::string pgm = DIR.path + "/big.pgm";
  std::ofstream f(pgm, std::ios::binary);
  f << "P5\n" << WIDTH << " " << ROWS << "\n255\n";
  uint32_t seed = 1;
  for (int y = 0; y < ROWS; y++)
    for (int x = 0; x < WIDTH; x++) {
      // The fixed starting seed makes the picture identical on every run, so timings can be
      // compared.
      seed = seed * 1103515245u + 12345u;
      // Patches 5 pixels wide and 7 high, with 0 to 31 added to about one pixel in five, give
      // PackBits both runs and literals to handle.
      f.put(char(((x / 5) ^ (y / 7)) + ((seed >> 16) % 5 == 0 ? int(seed >> 27) : 0)));
    }
  // Closing flushes the last pixels to disk before pamtotiff opens the file.
  f.close();
  return std::system(("pamtotiff " + options + " '" + pgm + "' > '" + tif + "' 2>/dev/null").c_str()) == 0;
}

void run(benchmark::State& state, const std::string& options, const std::string& name) {
  const std::string tif = DIR.path + "/" + name;
  if (!make_input(options, tif)) {
    state.SkipWithError("needs netpbm (pamtotiff, tifftopnm)");
    return;
  }
  bench::compare_with_peer(state, tif, DIR.path, tiff::decode_tiff, "tifftopnm '" + tif + "'");
}

void BM_Tiff1231x8000VersusTifftopnm(benchmark::State& state) { run(state, "-minisblack", "plain.tif"); }
void BM_Tiff1231x8000PackBitsVersusTifftopnm(benchmark::State& state) {
  run(state, "-minisblack -packbits", "packed.tif");
}
BENCHMARK(BM_Tiff1231x8000VersusTifftopnm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tiff1231x8000PackBitsVersusTifftopnm)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
