// Any bytes as the two files: the loader and the comparison must keep their
// limits and leave a consistent row table. The first byte picks the options,
// the second where the input splits into file 1 and file 2.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "compare/comparison.h"
#include "compare/file_loader.h"

using namespace vxr::compare;

namespace {

std::string memory_file(const uint8_t* data, size_t size, int& fd) {
  fd = memfd_create("qdx-fuzz", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) std::abort();
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  CompareSettings s;
  uint8_t o = data[0];
  s.compress_white = o & 1;
  s.case_sensitive = !(o & 2);
  s.compress_blank = o & 4;
  s.sync_polarity = o & 8;
  s.resync_window = (o & 16) ? 500 : 100;
  s.matching_count = uint16_t(1 + (o >> 5));
  size_t split = 2 + (size - 2) * data[1] / 255;
  static AzPool pool;
  CompareFile files[2];
  LineIndex index[2];
  int fds[2];
  files[0].path = memory_file(data + 2, split - 2, fds[0]);
  files[1].path = memory_file(data + split, size - split, fds[1]);
  bool loaded = true;
  for (int i = 0; i < 2; ++i) {
    loaded = loaded && load_file_lines(pool, files[i], s) == Failure::NONE;
    if (loaded) index[i].build(files[i]);
  }
  if (loaded) {
    auto t = std::make_unique<DiffLineTables>();
    CompareOutcome out = compare_files(index[0], index[1], s, *t);
    if (out.last_row >= ROW_LIMIT) std::abort();
    for (int r = 0; r <= out.last_row; ++r) {
      // An unflagged row shows two real, equal lines.
      uint16_t a = t->file1_line[r], b = t->file2_line[r];
      if (t->flags[r] & ROW_DIFFERS) continue;
      if (a >= index[0].count() || b >= index[1].count() || !index[0].equal(a, index[1], b)) std::abort();
    }
  }
  for (CompareFile& f : files) release_file_storage(pool, f);
  close(fds[0]);
  close(fds[1]);
  return 0;
}
