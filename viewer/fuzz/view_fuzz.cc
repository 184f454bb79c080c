// Any file through the file window: every mode, mask and tab width, and a
// run of moves chosen by the first bytes; no read past the window, the top
// line always inside the table, search marks inside their lines, and every
// move ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "viewer/file_view.h"
#include "viewer/search.h"

using namespace vxr::viewer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t mode = data[0] % 5, flags = data[1], moves = data[2];
  const std::string file(reinterpret_cast<const char*>(data + 3), size - 3);
  auto v = std::make_unique<FileView>();
  v->mode = ViewMode(mode);
  v->settings.mask = (flags & 1) ? MASK_7BIT : MASK_NONE;
  v->settings.ascii_tab = (flags & 2) ? 4 : 8;
  v->settings.wrap_tab = (flags & 4) ? 1 : 4;
  v->settings.width = (flags & 8) ? 62 : 80;
  v->rows = 1 + (flags >> 4);
  v->file_size = file.size();
  v->read = [&file](uint64_t at, uint8_t* buf, int count) {
    if (at > file.size()) return -1;
    size_t n = std::min(size_t(count), file.size() - size_t(at));
    std::memcpy(buf, file.data() + at, n);
    return int(n);
  };
  // The file's first bytes serve as a search text too.
  v->search_pattern = prepare_pattern(file.substr(0, moves % 9));
  load_window(*v);
  bool (*const steps[])(FileView&) = {line_up, line_down, page_up, page_down, go_top, go_end, reposition};
  for (int i = 0; i < moves; ++i) {
    steps[(moves + i * 7) % 7](*v);
    if (v->top < 0 || (v->table.count > 0 && v->top >= v->table.count)) std::abort();
    position_bar(*v);
    for (int k = 0; k < v->table.count; ++k) {
      const LineEntry& e = v->table.lines[k];
      if (e.mark_start < 0) continue;
      const int length = int(std::strlen(v->table.line_text(k)));
      if (e.mark_start > e.mark_end || e.mark_end > length) std::abort();
    }
  }
  return 0;
}
