// Member names from the fuzzer, one a line, filed into a small pool: the
// tree must hold together whatever the names are, before and after the
// pool is compacted, and every text of it must stay in its buffer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zip/manager/tests/tree_fixture.h"
#include "zip/manager/tree_text.h"

using namespace vxr::zip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A small pool, so that running out of blocks is met too.
  static test::TreeFixture* f = nullptr;
  if (!f) f = new test::TreeFixture(0x1400, 0x400);
  release_node_pool(f->tree->pool);
  f->tree->pool.first_segment = 0;
  f->tree->pool.pool_paras = 0xFFFF;
  if (!f->set_up()) abort();
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  uint16_t ordinal = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    test::Member m{text.substr(pos, end - pos), uint32_t(ordinal * 31)};
    std::vector<uint8_t> e = test::central_entry(m);
    file_central_entry(*f->tree, e.data(), e.size(), ordinal++);
    pos = end + 1;
  }
  if (!check_node_pool(*f->tree).empty()) abort();
  walk_drive_nodes(*f->tree, ARCHIVE_DRIVE, [&](uint16_t n) {
    std::optional<std::string> p = node_path_text(*f->tree, n);
    if (p && p->size() >= PATH_BUFFER_SIZE) abort();
    if (tree_line_text(*f->tree, n).text.size() > 57) abort();
    return true;
  });
  uint16_t count = build_window_list(*f->tree, ListKind::ARCHIVE_MATCHING, 0);
  sort_window_list(*f->tree, count);
  if (!shrink_node_pool(*f->tree, count)) abort();
  if (!check_node_pool(*f->tree).empty()) abort();
  return 0;
}
