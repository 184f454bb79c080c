// Menu files from the fuzzer, read into a small pool and as an import: the
// tree must hold together, and writing it back and reading that again must
// give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "menu/tests/menu_fixture.h"

using namespace vxr::menu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test::MenuFixture* f = nullptr;
  if (!f) {
    f = new test::MenuFixture(0x880, 0x400);  // a pool of about 1100 paragraphs
  }
  f->tree->pool_close();
  if (!f->tree->pool_open()) abort();
  std::vector<uint8_t> in(data, data + size);
  LoadResult r = menu_file_load(*f->tree, test::bytes_source(in), f->tree->root(), 0, false);
  std::vector<uint16_t> items = f->tree->items();
  if (items.size() != r.items + (r.items == 0)) abort();
  for (size_t i = 1; i < items.size(); ++i) {
    uint16_t p = f->tree->parent(items[i]);
    if (f->tree->level(p) + 1 != f->tree->level(items[i])) abort();
  }
  if (r.version == MENU_VERSION) {
    std::vector<uint8_t> out = menu_file_bytes(*f->tree, r.header);
    f->tree->pool_close();
    if (!f->tree->pool_open()) abort();
    LoadResult again = menu_file_load(*f->tree, test::bytes_source(out), f->tree->root(), 0, false);
    if (r.complete() && (!again.complete() || menu_file_bytes(*f->tree, again.header) != out)) abort();
  }
  // The same bytes as an import under an item of a small menu.
  f->tree->pool_close();
  if (!f->tree->pool_open()) abort();
  f->build("R", {{1, "A"}});
  std::optional<uint16_t> n = f->tree->node_add_first_child(f->item("A"));
  if (n) menu_file_load(*f->tree, test::bytes_source(in), *n, f->tree->level(*n), true);
  return 0;
}
