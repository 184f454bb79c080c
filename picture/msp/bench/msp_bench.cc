// The conversion of a 4096 x 8000 second-version Microsoft Paint picture
// (the widest the viewer takes). No Debian tool reads the format faster than
// Pillow's interpreter start, so the peer here is netpbm reading the same
// rows as a PBM: the cost of a plain bitmap of that size.
#include <fstream>
#include <vector>

#include "picture/msp/msp_decoder.h"
#include "picture/shell/bench/bench_decoder.h"

using namespace vxr::picture;

namespace {

const bench::BenchDir DIR;
constexpr int WIDTH = 4096, ROWS = 8000, BPR = WIDTH / 8;

bool make_input(const std::string& msp, const std::string& pbm) {
  std::ofstream m(msp, std::ios::binary), p(pbm, std::ios::binary);
  p << "P4\n" << WIDTH << " " << ROWS << "\n";
  std::vector<uint8_t> head(32 + 2 * ROWS, 0);
  head[0] = 'L', head[1] = 'i', head[2] = 'n', head[3] = 'S';
  head[4] = uint8_t(WIDTH), head[5] = uint8_t(WIDTH >> 8), head[6] = uint8_t(ROWS), head[7] = uint8_t(ROWS >> 8);
  m.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  uint32_t seed = 1;
  std::vector<uint8_t> row(BPR);
  for (int y = 0; y < ROWS; y++) {
    // Runs of 16 equal bytes and 16 literal ones, in turn.
    std::vector<uint8_t> packed;
    for (int x = 0; x < BPR; x += 32) {
      seed = seed * 1103515245u + 12345u;
      uint8_t v = uint8_t(seed >> 24);
      packed.insert(packed.end(), {0, 16, v});
      std::fill_n(row.begin() + x, 16, v);
      packed.push_back(16);
      for (int k = 0; k < 16; k++) {
        seed = seed * 1103515245u + 12345u;
        row[size_t(x + 16 + k)] = uint8_t(seed >> 24);
        packed.push_back(row[size_t(x + 16 + k)]);
      }
    }
    m.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    for (uint8_t& b : row) b ^= 0xFF;
    p.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
  return bool(m) && bool(p);
}

void BM_Msp4096x8000VersusPbm(benchmark::State& state) {
  const std::string msp = DIR.path + "/big.msp", pbm = DIR.path + "/big.pbm";
  static bool ready = make_input(msp, pbm);
  if (!ready) {
    state.SkipWithError("cannot write the input");
    return;
  }
  bench::compare_with_peer(state, msp, DIR.path, msp::decode_msp, "pamtopnm '" + pbm + "'");
}
BENCHMARK(BM_Msp4096x8000VersusPbm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
