// The widest 8-bit WPG bitmap the viewer takes (2000 pixels) with 8000 rows
// against ImageMagick's convert on the same file.
#include <fstream>
#include <vector>

#include "picture/shell/bench/bench_decoder.h"
#include "picture/wpg/wpg_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;
constexpr int WIDTH = 2000, ROWS = 8000;

void put16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// Rows of short repeats and literals; the bitmap record has the two-word length.
bool make_input(const std::string& path) {
  std::vector<uint8_t> data;
  for (int v : {WIDTH, ROWS, 8, 75, 75}) put16(data, v);
  // A fixed seed gives the same file on each run, so timings compare.
  uint32_t seed = 1;
  for (int y = 0; y < ROWS; y++)
    for (int x = 0; x < WIDTH;) {
      seed = seed * 1103515245u + 12345u;
      // Gives 1 to 61 in steps of 4: above 0, which would start a row repeat, and within the seven
      // bits of a count.
      int n = 1 + int(seed >> 28) * 4;
      // Runs end with the row, as the decoder refuses one that passes it.
      if (x + n > WIDTH) n = WIDTH - x;
      if ((seed >> 16) & 1) {
        // A set high bit marks a repeat: a count of 5 is written as 85h, followed by the value.
        data.insert(data.end(), {uint8_t(0x80 | n), uint8_t(((x / 5) ^ (y / 7)) & 0xFF)});
      } else {
        data.push_back(uint8_t(n));
        for (int i = 0; i < n; i++) data.push_back(uint8_t((x + i) * 7 + y));
      }
      x += n;
    }
  std::vector<uint8_t> f = {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0};
  std::vector<uint8_t> map = {14, 0xFF};
  // Two words and 256 colours of 3 bytes make 772 bytes, too long for a one-byte length.
  put16(map, 4 + 768);
  put16(map, 0);
  put16(map, 256);
  for (int i = 0; i < 256; i++) map.insert(map.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
  f.insert(f.end(), map.begin(), map.end());
  f.insert(f.end(), {11, 0xFF});
  // The top bit announces a second word; the other 15 bits are the high part of the length.
  put16(f, int(0x8000 | (data.size() >> 16)));
  put16(f, int(data.size() & 0xFFFF));
  f.insert(f.end(), data.begin(), data.end());
  f.insert(f.end(), {16, 0});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
  return std::system("/usr/bin/convert -version > /dev/null 2>&1") == 0;
}

void BM_Wpg2000x8000VersusImageMagick(benchmark::State& state) {
  const std::string wpg = DIR.path + "/big.wpg";
  // Static, so repeated calls of the benchmark share one file.
  static bool ready = make_input(wpg);
  if (!ready) {
    state.SkipWithError("needs imagemagick");
    return;
  }
  bench::compare_with_peer(state, wpg, DIR.path, wpg::decode_wpg, "/usr/bin/convert '" + wpg + "' ppm:-");
}
BENCHMARK(BM_Wpg2000x8000VersusImageMagick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
