// A worksheet at the readers' limits (8192 rows by 256 columns of numbers)
// as WK1, WK3 and BIFF4: open with the pre-scan, then seek the last cell,
// as the viewer does for End. Memory stays the window and the cache.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dataview/excel/biff_reader.h"
#include "dataview/lotus/wks_reader.h"

namespace {

using namespace vxr::dataview;

void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Writes a four-byte header, type then body length, both low byte first, and then the body. The
// length must fit 16 bits because put16 keeps no more; a null body is fine when n is 0.
void record(std::vector<uint8_t>& b, unsigned type, const uint8_t* body, unsigned n) {
  put16(b, type);
  put16(b, n);
  b.insert(b.end(), body, body + n);
}

// Builds the file for a kind on first use and keeps it in a static, so later calls return the same
// bytes. At 11 bytes a cell, kind 0 comes to about 23 MB.
const std::vector<uint8_t>& sheet(int kind) {
  static std::vector<uint8_t> files[3];
  std::vector<uint8_t>& b = files[kind];
  if (!b.empty()) return b;
  if (kind == 0) {
    uint8_t bof[2] = {0x06, 0x04};
    record(b, 0, bof, 2);
  } else if (kind == 1) {
    uint8_t bof[26] = {0x00, 0x10, 4, 0, 0, 0, 0, 0, 0xFF, 0x1F, 0, 0xFF};
    record(b, 0, bof, 26);
  } else {
    uint8_t bof[6] = {0, 0, 0x10, 0, 0, 0};
    record(b, 0x0409, bof, 6);
  }
  for (int row = 0; row < 8192; ++row)
    for (int col = 0; col < 256; ++col) {
      uint8_t body[16] = {};
      if (kind == 0) {
        // Row and column go in low byte first: row 300 is stored as 0x2C, 0x01.
        body[0] = 0xFF, body[1] = uint8_t(col), body[3] = uint8_t(row), body[4] = uint8_t(row >> 8);
        body[5] = uint8_t(col), body[6] = uint8_t(row);
        record(b, 13, body, 7);
      } else if (kind == 1) {
        body[0] = uint8_t(row), body[1] = uint8_t(row >> 8), body[3] = uint8_t(col), body[4] = uint8_t(col << 1);
        record(b, 24, body, 6);
      } else {
        // The low two bits of the value tag it as an unscaled integer, so column 5 gives 5 << 2 |
        // 2 = 22. The cast to a byte makes values repeat every 64 columns.
        body[0] = uint8_t(row), body[1] = uint8_t(row >> 8), body[2] = uint8_t(col), body[6] = uint8_t(col << 2 | 2);
        record(b, 0x027E, body, 10);
      }
    }
  record(b, kind == 2 ? 0x000A : 1, nullptr, 0);
  return b;
}

void OpenAndShowTheLastCell(benchmark::State& state) {
  int kind = int(state.range(0));
  // Fetched before the timed loop, so building the sheet is not measured.
  const std::vector<uint8_t>& bytes = sheet(kind);
  for (auto _ : state) {
    // File and reader are made anew in each pass, so no pass profits from what an earlier reader
    // had loaded.
    MemoryFile f(bytes);
    SheetRecord r;
    if (kind < 2) {
      WksReader reader(f);
      if (!reader.open() || reader.prescan() != Prescan::OK) state.SkipWithError("not opened");
      benchmark::DoNotOptimize(reader.seek_cell(r, 0, 8191, 255));
    } else {
      BiffReader reader(f);
      if (!reader.open() || reader.prescan() != BiffPrescan::OK) state.SkipWithError("not opened");
      benchmark::DoNotOptimize(reader.seek_cell(r, 8191, 255));
    }
  }
  state.SetLabel(kind == 0 ? "WK1" : kind == 1 ? "WK3" : "BIFF4");
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(OpenAndShowTheLastCell)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
