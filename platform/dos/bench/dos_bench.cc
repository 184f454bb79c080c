// Throughput of 64 KiB reads and writes through the layer against raw
// read/write on the same file, and case-insensitive open in a directory of
// 10,000 entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

using namespace vxr;
using namespace vxr::dos;

namespace {

constexpr size_t BLOCK = 64 * 1024;
constexpr size_t FILE_BLOCKS = 256;  // 16 MiB, then start over

// The destructor's body removes the directory first; then members go in reverse order, so the Dos
// object is destroyed before the arena it was built on.
struct Bench {
  std::string dir;
  mem::Arena arena;
  std::unique_ptr<Dos> dos;
  Bench() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char t[] = "/tmp/vxrbenchXXXXXX";
    dir = mkdtemp(t);
    arena.create(mem::ArenaMode::HEADLESS);
    DosConfig cfg;
    // Drive C: is the same temporary directory the raw benchmarks use, so both sides work on one
    // file system.
    cfg.drives = "C=" + dir;
    cfg.linux_cwd = dir;
    dos = std::make_unique<Dos>(arena, cfg);
  }
  ~Bench() { std::filesystem::remove_all(dir); }
};

// Built on first use and shared by all the benchmarks, so files made by one are still there for
// the next.
Bench& bench() {
  static Bench b;
  return b;
}

// The baseline for BM_DosWrite. The offset returns to 0 before blocks 0, 256, 512 and so on, which
// holds the file at 16 MiB: the first pass extends it and later passes overwrite it.
void BM_RawWrite(benchmark::State& state) {
  std::vector<char> buf(BLOCK, 'w');
  int fd = open((bench().dir + "/RAW.BIN").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  size_t n = 0;
  for (auto _ : state) {
    if (n++ % FILE_BLOCKS == 0) lseek(fd, 0, SEEK_SET);
    benchmark::DoNotOptimize(write(fd, buf.data(), BLOCK));
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations() * BLOCK));
}

// Same block size and rewind pattern as BM_RawWrite, so the difference between the two is the cost
// of the layer.
void BM_DosWrite(benchmark::State& state) {
  std::vector<char> buf(BLOCK, 'w');
  Dos& dos = *bench().dos;
  uint16_t h = dos.create("C:\\DOS.BIN", 0).value;
  size_t n = 0;
  for (auto _ : state) {
    if (n++ % FILE_BLOCKS == 0) dos.seek(h, 0, SEEK_FROM_START);
    benchmark::DoNotOptimize(dos.write(h, buf.data(), BLOCK));
  }
  dos.close(h);
  state.SetBytesProcessed(int64_t(state.iterations() * BLOCK));
}

// Called ahead of the timed loops, so that laying down the 16 MiB does not count as reading.
void fill(const std::string& path) {
  std::vector<char> buf(BLOCK, 'r');
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  for (size_t i = 0; i < FILE_BLOCKS; ++i) benchmark::DoNotOptimize(write(fd, buf.data(), BLOCK));
  close(fd);
}

void BM_RawRead(benchmark::State& state) {
  std::vector<char> buf(BLOCK);
  fill(bench().dir + "/RAWR.BIN");
  int fd = open((bench().dir + "/RAWR.BIN").c_str(), O_RDONLY);
  size_t n = 0;
  for (auto _ : state) {
    // The file holds exactly 256 blocks; going back before block 256 means that no read meets the
    // end of the file.
    if (n++ % FILE_BLOCKS == 0) lseek(fd, 0, SEEK_SET);
    benchmark::DoNotOptimize(read(fd, buf.data(), BLOCK));
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations() * BLOCK));
}

void BM_DosRead(benchmark::State& state) {
  std::vector<char> buf(BLOCK);
  fill(bench().dir + "/DOSR.BIN");
  Dos& dos = *bench().dos;
  uint16_t h = dos.open("C:\\DOSR.BIN", OPEN_READ).value;
  size_t n = 0;
  for (auto _ : state) {
    if (n++ % FILE_BLOCKS == 0) dos.seek(h, 0, SEEK_FROM_START);
    benchmark::DoNotOptimize(dos.read(h, buf.data(), BLOCK));
  }
  dos.close(h);
  state.SetBytesProcessed(int64_t(state.iterations() * BLOCK));
}

// Names in mixed case, opened by their upper-case DOS form: the exact-case
// stat misses and the directory's listing answers.
void BM_CaseInsensitiveOpen(benchmark::State& state) {
  // Mixed case on the Linux side is the point here: "Big" and "File7.Txt" are later asked for as
  // "BIG" and "FILE7.TXT". Without O_TRUNC, files that already exist are simply opened and closed
  // again, so repeating the setup is harmless.
  std::string big = bench().dir + "/Big";
  std::filesystem::create_directories(big);
  for (int i = 0; i < 10000; ++i) close(open((big + "/File" + std::to_string(i) + ".Txt").c_str(), O_CREAT | O_WRONLY, 0644));
  Dos& dos = *bench().dos;
  usleep(50000);  // let the directory's time settle so the listing may be kept
  int i = 0;
  for (auto _ : state) {
    // Building the name is timed here and in BM_RawOpen alike, so it weighs on both results. After
    // 10,000 opens the names start over.
    std::string name = "C:\\BIG\\FILE" + std::to_string(i++ % 10000) + ".TXT";
    auto h = dos.open(name, OPEN_READ);
    if (!h.ok()) state.SkipWithError("open failed");
    dos.close(h.value);
  }
}

// The baseline for BM_CaseInsensitiveOpen: the same files, opened by their exact Linux names with
// no search for a match.
void BM_RawOpen(benchmark::State& state) {
  std::string big = bench().dir + "/Big";
  std::filesystem::create_directories(big);
  for (int i = 0; i < 10000; ++i) close(open((big + "/File" + std::to_string(i) + ".Txt").c_str(), O_CREAT | O_WRONLY, 0644));
  int i = 0;
  for (auto _ : state) {
    std::string name = big + "/File" + std::to_string(i++ % 10000) + ".Txt";
    close(open(name.c_str(), O_RDONLY));
  }
}

// Files made one after another in one directory: each create looks the name
// up (a miss) and then adds it to the directory's listing in place.
void BM_CreateInOneDirectory(benchmark::State& state) {
  Dos& dos = *bench().dos;
  // Numbers the directories, so that the iterations of one call do not share one. The mkdir and
  // the closes fall inside the timed loop as well.
  int round = 0;
  for (auto _ : state) {
    std::string dir = "C:\\FILL" + std::to_string(round++);
    dos.mkdir(dir);
    for (int i = 0; i < state.range(0); ++i) {
      auto h = dos.create(dir + "\\F" + std::to_string(i) + ".DAT", 0);
      dos.close(h.value);
    }
  }
  // An item is one file made, so the rates for 1,000 and 10,000 files can be compared directly; a
  // lower rate at 10,000 would show creates slowing as the directory grows.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_CreateInOneDirectory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite);
BENCHMARK(BM_DosWrite);
BENCHMARK(BM_RawRead);
BENCHMARK(BM_DosRead);
BENCHMARK(BM_RawOpen);
BENCHMARK(BM_CaseInsensitiveOpen);
BENCHMARK_MAIN();
