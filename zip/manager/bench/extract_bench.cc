// Extracting a 200 MB archive of many files through the archive manager
// (vxr headless: tag all, Ctrl+E to a drive) against unzip -q -o of the
// same archive on the same machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace vxr;

namespace {

constexpr int FILES = 400;
// 400 files of 512 KiB make 204,800 KiB, so 200 MiB before compression.
constexpr size_t FILE_SIZE = 512 * 1024;

// One archive for both benchmarks: text-like files, deflated by zip.
struct Archive {
  test_support::TempDir dir;
  std::string zip, error;
  Archive() {
    if (!test_support::have_tool("zip") || !test_support::have_tool("unzip")) {
      error = "zip or unzip missing (Debian packages zip, unzip)";
      return;
    }
    static const char* WORDS[] = {"archive ", "member ", "deflate ", "tree ", "window ", "extract ", "the ", "of ",
                                  "\r\n", "1994 ", "directory ", "file "};
    std::string src = dir.file("src");
    fs::create_directories(src);
    // The fixed seed gives the same text on every run. The shift by 16 picks the high bits, since
    // the low bits of such a generator repeat after short periods. A file ends on a whole word, so
    // at most 9 bytes past FILE_SIZE.
    uint32_t x = 1;
    for (int f = 0; f < FILES; ++f) {
      std::string text;
      while (text.size() < FILE_SIZE) text += WORDS[((x = x * 1103515245 + 12345) >> 16) % std::size(WORDS)];
      char name[16];
      // F0000399.TXT is 12 characters and the terminator a 13th, within both the buffer and the
      // DOS 8+3 form.
      std::snprintf(name, sizeof name, "F%07d.TXT", f);
      std::ofstream(src + "/" + name, std::ios::binary) << text;
    }
    zip = dir.file("BIG.ZIP");
    test_support::shell_status("cd " + src + " && zip -q -1 " + zip + " *.TXT");
    fs::remove_all(src);
  }
};

// Built on the first call, before either timed loop starts, and then shared. A missing tool leaves
// error set, and each benchmark reports it as a skip.
Archive& archive() {
  static Archive a;
  return a;
}

void fresh(const std::string& out) {
  // Emptying the target makes each iteration create its files anew instead of meeting those of the
  // last one.
  fs::remove_all(out);
  fs::create_directories(out);
}

void BM_ManagerExtractsTheArchive(benchmark::State& state) {
  Archive& a = archive();
  if (!a.error.empty()) return state.SkipWithError(a.error.c_str());
  std::string out = a.dir.file("mgr");
  for (auto _ : state) {
    state.PauseTiming();
    fresh(out);
    state.ResumeTiming();
    // The figure covers the whole process: start, logging, tagging, extraction and the scripted
    // wait.
    int rc = test_support::shell_status(
        std::string(VXR_BIN_DIR) + "/vxr --work-dir " + a.dir.path() + " --drive D=" + out +
        " --keys-text 'key Ctrl+T; key Ctrl+E; key Enter; type \"D:\\\\\"; key Enter; key y; wait 1; key q' zip " +
        a.zip + " >/dev/null 2>&1");
    if (rc != 0) return state.SkipWithError("vxr failed");
  }
  // Counted after the loop, so it shows what the last iteration left without adding to the time.
  size_t files = 0;
  for (auto& e : fs::directory_iterator(out)) files += e.is_regular_file();
  state.counters["files"] = double(files);
}
// Real time, because the work is done in a child process that this process's CPU time would not
// show.
BENCHMARK(BM_ManagerExtractsTheArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_UnzipExtractsTheArchive(benchmark::State& state) {
  Archive& a = archive();
  if (!a.error.empty()) return state.SkipWithError(a.error.c_str());
  std::string out = a.dir.file("unzip");
  for (auto _ : state) {
    state.PauseTiming();
    fresh(out);
    state.ResumeTiming();
    test_support::shell_status("unzip -q -o " + a.zip + " -d " + out);
  }
}
BENCHMARK(BM_UnzipExtractsTheArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
