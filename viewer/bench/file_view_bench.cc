// End on a 1 GB file: one window read near the end and the steps down to
// the last page, whatever the file's size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "viewer/file_view.h"

namespace {

using namespace vxr::viewer;

void BM_GoEndOnOneGigabyte(benchmark::State& state) {
  char path[] = "/tmp/vxr_view_benchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  const off_t size = off_t(1) << 30;
  std::string line = "a line of text in a very large file\r\n";
  for (off_t at = size - 64 * 1024; at < size; at += off_t(line.size()))
    if (pwrite(fd, line.data(), line.size(), at) < 0) break;
  if (ftruncate(fd, size) != 0) state.SkipWithError("cannot size the file");
  for (auto _ : state) {
    auto v = std::make_unique<FileView>();
    v->file_size = uint64_t(size);
    v->read = [fd](uint64_t at, uint8_t* buf, int count) { return int(pread(fd, buf, size_t(count), off_t(at))); };
    load_window(*v);
    go_end(*v);
    benchmark::DoNotOptimize(v->top);
  }
  close(fd);
  unlink(path);
}
BENCHMARK(BM_GoEndOnOneGigabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
