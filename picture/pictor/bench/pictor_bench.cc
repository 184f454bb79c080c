// Pictor pictures have no peer: the conversion's own time on the widest
// 8-bit picture the rows take (2000 pixels) with 8000 rows, and on a 16-colour
// planar picture of the same size, whose planes are merged by reading rows back.
#include <fstream>

#include "picture/pictor/pictor_decoder.h"
#include "picture/pictor/tests/pictor_fixture.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;
using namespace vxr::picture::pictor::fixture;

namespace {

const bench::BenchDir DIR;
constexpr int WIDTH = 2000, ROWS = 8000;

std::string make_input(int bits, int planes, const char* name) {
  PictorPicture p = make_picture(WIDTH, ROWS, bits, planes, 'M');
  for (int i = 0; i < (bits == 8 ? 768 : 48); i++) p.palette.push_back(uint8_t(i % 64));
  p.rows_per_block = bits == 8 ? 32 : 200;  // blocks of at most 64 KB unpacked
  const size_t row = bits == 8 ? WIDTH : (WIDTH + 7) / 8;
  uint32_t seed = 1;
  for (int n = 0; n < ROWS * planes; n++) {
    Bytes r(row);
    for (size_t x = 0; x < row; x++) {
      seed = seed * 1103515245u + 12345u;
      r[x] = (x / 6) % 3 == 0 ? uint8_t(n) : uint8_t(seed >> 24);
    }
    p.rows.push_back(r);
  }
  std::string path = DIR.path + "/" + name;
  Bytes b = build(p);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return path;
}

void BM_Pictor2000x8000EightBits(benchmark::State& state) {
  static std::string pic = make_input(8, 1, "chunky.pic");
  bench::compare_with_peer(state, pic, DIR.path, pictor::decode_pictor, "");
}
void BM_Pictor2000x8000FourPlanes(benchmark::State& state) {
  static std::string pic = make_input(1, 4, "planes.pic");
  bench::compare_with_peer(state, pic, DIR.path, pictor::decode_pictor, "");
}
BENCHMARK(BM_Pictor2000x8000EightBits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pictor2000x8000FourPlanes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
