// The search walk over a 1 GB file with one hit at its end (the pages the
// viewer's search goes through, each window formatted and its lines
// searched), against `grep -c -i` over the same file in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "viewer/file_view.h"
#include "viewer/search.h"

namespace {

using namespace vxr::viewer;

constexpr off_t SIZE = off_t(1) << 30;

// Returns the path of the new file, which the caller must unlink, or an empty string if none could
// be created.
std::string make_file() {
  char path[] = "/tmp/vxr_search_benchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  std::string block;
  const std::string line = "a line of text in a very large file, no hit\r\n";
  while (block.size() < (1 << 20)) block += line;
  // Lines are 45 bytes, so the cut leaves 31 bytes of the last one, which run on into the next
  // block. 1024 such blocks make exactly 1 GB.
  block.resize(size_t(1) << 20);
  off_t at = 0;
  for (; at + off_t(block.size()) <= SIZE; at += off_t(block.size()))
    if (pwrite(fd, block.data(), block.size(), at) < 0) break;
  // Laid over the last 29 bytes, so the size stays the same. The leading line break is needed
  // because the write lands inside a filler line.
  const std::string hit = "\r\nthe one NEEDLE at the end\r\n";
  if (pwrite(fd, hit.data(), hit.size(), SIZE - off_t(hit.size())) < 0) {}
  close(fd);
  return path;
}

// Looks only at the lines on the visible page, not at the whole formatted window; a negative
// mark_start counts as no hit.
bool page_has_hit(const FileView& v) {
  for (int i = 0; i < v.rows && v.top + i < v.table.count; ++i)
    if (v.table.lines[v.top + i].mark_start >= 0) return true;
  return false;
}

void BM_SearchOneGigabyteAgainstGrep(benchmark::State& state) {
  const std::string path = make_file();
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  int fd = open(path.c_str(), O_RDONLY);
  double walk_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto v = std::make_unique<FileView>();
    v->file_size = uint64_t(SIZE);
    v->search_pattern = prepare_pattern("needle");
    v->read = [fd](uint64_t at, uint8_t* buf, int count) { return int(pread(fd, buf, size_t(count), off_t(at))); };
    load_window(*v);
    while (!page_has_hit(*v)) {
      // Both moves are made in every round, and the walk gives up only when neither gets any
      // further.
      const bool a = line_down(*v), b = page_down(*v);
      if (!a && !b) break;
    }
    benchmark::DoNotOptimize(v->top);
    walk_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  close(fd);
  const auto g0 = std::chrono::steady_clock::now();
  const int grep = std::system(("grep -c -i needle " + path + " >/dev/null").c_str());
  const double grep_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - g0).count();
  unlink(path.c_str());
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["viewer_MB_s"] = double(SIZE) / 1e6 / walk_s;
  // grep exits with 0 only when it found a line, so without a hit its two counters are left out.
  if (grep == 0) {
    state.counters["grep_MB_s"] = double(SIZE) / 1e6 / grep_s;
    // Above 1 the viewer is faster: 1 s for grep against 2 s for the walk gives 0.5.
    state.counters["speed_vs_grep"] = grep_s / walk_s;
  }
  // Linux reports ru_maxrss in kilobytes. RUSAGE_SELF leaves out the grep child process.
  state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024;
}
BENCHMARK(BM_SearchOneGigabyteAgainstGrep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
