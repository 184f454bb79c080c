// A DOS of its own with a menu tree on it, for the tests: outlines made
// from (level, description) rows, rows drawn with the tree lines in ASCII.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "menu/menu_file.h"
#include "menu/menu_tree.h"
#include "platform/dos/dos.h"

namespace vxr::menu::test {

struct MenuFixture {
  explicit MenuFixture(uint16_t memory_paras = 0x8000, uint16_t image_paras = 0x400) {
    arena.create(mem::ArenaMode::HEADLESS);
    dos::DosConfig cfg;
    cfg.drives = "C=/tmp";
    cfg.linux_cwd = "/tmp";
    cfg.memory_paras = memory_paras;
    dos = std::make_unique<dos::Dos>(arena, cfg);
    dos->resize_block(dos->psp(), image_paras);
    tree = std::make_unique<MenuTree>(*dos);
  }

  // Items in tree order below the root (the root's description first).
  bool build(const std::string& root, const std::vector<std::pair<int, std::string>>& rows) {
    if (!tree->is_open() && !tree->pool_open()) return false;
    tree->set_item_text(tree->root(), {root, {}});
    uint16_t last = tree->root();
    for (const auto& [level, text] : rows) {
      std::optional<uint16_t> n = tree->node_add_at_level(last, uint8_t(level));
      if (!n) return false;
      tree->set_item_text(*n, {text, {}});
      last = *n;
    }
    tree->tree_renumber();
    return true;
  }

  uint16_t item(const std::string& description) const {
    for (uint16_t n : tree->items())
      if (tree->item_text(n).description == description) return n;
    return 0;
  }

  // Rows of the visible items, B3h "|", C3h "+", C0h "`", C4h "-".
  std::string dump(size_t width = 40) const {
    std::string out;
    for (uint16_t n : tree->items()) {
      if (!tree->visible(n)) continue;
      std::string r = tree->row_text(n, width, false);
      for (char& c : r) {
        switch (uint8_t(c)) {
          case 0xB3: c = '|'; break;
          case 0xC3: c = '+'; break;
          case 0xC0: c = '`'; break;
          case 0xC4: c = '-'; break;
          default: break;
        }
      }
      while (!r.empty() && r.back() == ' ') r.pop_back();
      out += r + "\n";
    }
    return out;
  }

  mem::Arena arena;
  std::unique_ptr<dos::Dos> dos;
  std::unique_ptr<MenuTree> tree;
};

// A byte source over a vector.
inline ByteSource bytes_source(const std::vector<uint8_t>& v) {
  auto pos = std::make_shared<size_t>(0);
  return [&v, pos]() -> int { return *pos < v.size() ? v[(*pos)++] : -1; };
}

}  // namespace vxr::menu::test
