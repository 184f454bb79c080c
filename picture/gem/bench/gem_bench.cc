// The conversion of a 4096 x 8000 GEM IMG (the widest the viewer takes)
// against netpbm's gemtopnm on the same file, in one run. The file is
// written here: pbmtogem writes bit strings of 256 bytes and more, which the
// format's count byte cannot hold, once a line passes 2040 pixels.
#include <fstream>
#include <vector>

#include "picture/gem/gem_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;
constexpr int WIDTH = 4096, ROWS = 8000;

// Each line: 64-byte bit strings of noise between solid runs of 64 bytes.
bool make_input(const std::string& pic) {
  std::ofstream f(pic, std::ios::binary);
  const uint8_t head[16] = {0, 1, 0, 8, 0, 1, 0, 1, 0, 85, 0, 85, WIDTH >> 8, WIDTH & 0xFF, ROWS >> 8, ROWS & 0xFF};
  f.write(reinterpret_cast<const char*>(head), sizeof head);
  uint32_t seed = 1;
  std::vector<uint8_t> line;
  for (int y = 0; y < ROWS; y++) {
    line.clear();
    for (int x = 0; x < WIDTH / 8; x += 128) {
      line.insert(line.end(), {0x80, 64});
      for (int k = 0; k < 64; k++) {
        seed = seed * 1103515245u + 12345u;
        line.push_back(uint8_t(seed >> 24));
      }
      line.push_back(uint8_t((y & 1 ? 0x80 : 0x00) | 64));
    }
    f.write(reinterpret_cast<const char*>(line.data()), std::streamsize(line.size()));
  }
  return bool(f);
}

void BM_Gem4096x8000VersusGemtopnm(benchmark::State& state) {
  const std::string pic = DIR.path + "/big.img";
  static bool ready = make_input(pic);
  if (!ready) {
    state.SkipWithError("cannot write the input");
    return;
  }
  bench::compare_with_peer(state, pic, DIR.path, gem::decode_gem_img, "gemtopnm '" + pic + "'");
}
BENCHMARK(BM_Gem4096x8000VersusGemtopnm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
