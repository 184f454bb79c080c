// The conversion of a 4096 x 8000 second-version Microsoft Paint picture
// (the widest the viewer takes) against Pillow reading the same file: no
// netpbm or ImageMagick program reads the format.
#include <fstream>
#include <vector>

#include "picture/msp/msp_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;
constexpr int WIDTH = 4096, ROWS = 8000, BPR = WIDTH / 8;

bool make_input(const std::string& msp) {
  std::ofstream m(msp, std::ios::binary);
  std::vector<uint8_t> head(32 + 2 * ROWS, 0);
  head[0] = 'L', head[1] = 'i', head[2] = 'n', head[3] = 'S';
  head[4] = uint8_t(WIDTH), head[5] = uint8_t(WIDTH >> 8), head[6] = uint8_t(ROWS), head[7] = uint8_t(ROWS >> 8);
  // Runs of 16 equal bytes and 16 literal ones, in turn: 8 + 3 + 17 bytes a
  // 32-byte stretch, the same length for every row.
  constexpr int PACKED_ROW = BPR / 32 * (3 + 17);
  for (int y = 0; y < ROWS; y++) head[32 + 2 * size_t(y)] = uint8_t(PACKED_ROW), head[33 + 2 * size_t(y)] = uint8_t(PACKED_ROW >> 8);
  int sum = 0;  // the header's words XOR to 0
  for (size_t i = 0; i < 32; i += 2) sum ^= head[i] | head[i + 1] << 8;
  head[24] = uint8_t(sum), head[25] = uint8_t(sum >> 8);
  m.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  uint32_t seed = 1;
  std::vector<uint8_t> packed;
  for (int y = 0; y < ROWS; y++) {
    packed.clear();
    for (int x = 0; x < BPR; x += 32) {
      seed = seed * 1103515245u + 12345u;
      packed.insert(packed.end(), {0, 16, uint8_t(seed >> 24)});
      packed.push_back(16);
      for (int k = 0; k < 16; k++) {
        seed = seed * 1103515245u + 12345u;
        packed.push_back(uint8_t(seed >> 24));
      }
    }
    m.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
  }
  return bool(m);
}

void BM_Msp4096x8000VersusPillow(benchmark::State& state) {
  const std::string msp = DIR.path + "/big.msp";
  static bool ready = make_input(msp) && std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
  if (!ready) {
    state.SkipWithError("needs python3-pil");
    return;
  }
  bench::compare_with_peer(state, msp, DIR.path, msp::decode_msp,
                           "/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).load()' '" +
                               msp + "'");
}
BENCHMARK(BM_Msp4096x8000VersusPillow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
