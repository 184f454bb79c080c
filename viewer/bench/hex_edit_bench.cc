// The hex editor on a 1 GB file: open at the start, End, change the last
// byte, save. One window read per move and one write of the changed byte,
// whatever the file's size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "viewer/hex_edit.h"

namespace {

using namespace vxr::viewer;

void BM_EndEditAndSaveOnOneGigabyte(benchmark::State& state) {
  char path[] = "/tmp/vxr_hexx_benchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  const off_t size = off_t(1) << 30;
  if (ftruncate(fd, size) != 0) state.SkipWithError("cannot size the file");
  int n = 0;
  for (auto _ : state) {
    auto e = std::make_unique<HexEdit>();
    e->file_size = uint64_t(size);
    e->read = [fd](uint64_t at, uint8_t* buf, int count) { return int(pread(fd, buf, size_t(count), off_t(at))); };
    e->write = [fd](uint64_t at, const uint8_t* bytes, int count) {
      return int(pwrite(fd, bytes, size_t(count), off_t(at)));
    };
    read_hex_window(*e, 0);
    cursor_end(*e);
    switch_pane(*e);
    type_character(*e, uint8_t('A' + n++ % 26));  // a change every time, so every save writes
    if (save_changes(*e) != SaveResult::SAVED) state.SkipWithError("the save failed");
  }
  close(fd);
  unlink(path);
}
BENCHMARK(BM_EndEditAndSaveOnOneGigabyte)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
