// The application menu in memory: an outline tree of items in a pool of
// 32-byte blocks from one DOS memory block, each item's description and
// script in a chain of text blocks, the tree-line bits of the outline and
// the moves of whole branches.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/tree_node.h"
#include "zip/manager/node_pool.h"

namespace vxr::menu {

inline constexpr uint16_t MENU_POOL_MIN_PARAS = 1024;  // 512 blocks
inline constexpr uint16_t MENU_POOL_MAX_PARAS = 5660;  // 2830 blocks
inline constexpr uint16_t ADD_RESERVE_BLOCKS = 100;
inline constexpr uint8_t MAX_ADD_LEVEL = 8;      // an item below it is at most level 9
inline constexpr uint8_t MAX_RIGHT_LEVEL = 8;    // Right only below this level
inline constexpr uint8_t TREE_LINE_LEVELS = 14;  // deeper items have no tree-line bits
inline constexpr uint8_t DRAWN_COLUMNS = 13;

// MenuNode: the library's tree node layout, and the menu's own words.
inline constexpr uint16_t MN_PARENT = lib::TN_PARENT;
inline constexpr uint16_t MN_PREV = lib::TN_PREV;
inline constexpr uint16_t MN_NEXT = lib::TN_NEXT;
inline constexpr uint16_t MN_FLAGS = lib::TN_FLAGS;
inline constexpr uint16_t MN_CHILDREN = lib::TN_CHILDREN;
inline constexpr uint16_t MN_TEXT_COUNT = 0x16;
inline constexpr uint16_t MN_TEXT = 0x18;
inline constexpr uint16_t MN_LINES = 0x1A;
inline constexpr uint16_t MN_ORDINAL = 0x1C;
inline constexpr uint16_t MN_LEVEL = lib::TN_DEPTH;
inline constexpr uint16_t MN_KIND = 0x1F;
inline constexpr uint8_t KIND_FREE = 0x00, KIND_ITEM = 0x01, KIND_TEXT = 0xFF;
inline constexpr uint8_t MN_FOLDED = lib::TN_FOLDED, MN_HIDDEN = lib::TN_HIDDEN;

// Text block.
inline constexpr uint16_t TB_OWNER = 0x02, TB_PREV = 0x04, TB_NEXT = 0x06, TB_TEXT = 0x08;
inline constexpr uint16_t TB_ROOM = 23;

// An empty script line as the item's text holds it.
inline constexpr char EMPTY_LINE = '\xFE';

// An item's text: its description and script lines (an empty line is "").
struct ItemText {
  std::string description;
  std::vector<std::string> lines;
  bool operator==(const ItemText&) const = default;
};

class MenuTree {
 public:
  explicit MenuTree(dos::Dos& dos) : pool_(dos), nodes_(dos.arena()) {}
  ~MenuTree() { pool_close(); }
  MenuTree(const MenuTree&) = delete;
  MenuTree& operator=(const MenuTree&) = delete;

  // The largest DOS block, rounded down to an even size, at least 1024
  // paragraphs, at most 5660 of it used; then the root item. After the
  // first time the block must come back where it was, of the same size.
  bool pool_open();
  void pool_close();
  bool is_open() const { return pool_.state != zip::PoolState::NONE; }
  uint16_t free_blocks() const { return pool_.free_count; }
  uint16_t total_blocks() const { return pool_.total_blocks; }

  uint16_t root() const { return root_; }
  lib::TreeNodes& nodes() { return nodes_; }
  const lib::TreeNodes& nodes() const { return nodes_; }
  uint16_t word(uint16_t n, uint16_t off) const { return nodes_.word(n, off); }
  uint8_t byte(uint16_t n, uint16_t off) const { return nodes_.byte(n, off); }
  void set_byte(uint16_t n, uint16_t off, uint8_t v) { nodes_.set_byte(n, off, v); }
  uint8_t level(uint16_t n) const { return byte(n, MN_LEVEL); }
  uint8_t flags(uint16_t n) const { return byte(n, MN_FLAGS); }
  uint16_t next(uint16_t n) const { return word(n, MN_NEXT); }
  uint16_t prev(uint16_t n) const { return word(n, MN_PREV); }
  uint16_t parent(uint16_t n) const { return n == root_ ? 0 : word(n, MN_PARENT); }
  uint16_t children(uint16_t n) const { return word(n, MN_CHILDREN); }
  bool visible(uint16_t n) const { return !(flags(n) & MN_HIDDEN); }
  // The items in tree order, root first.
  std::vector<uint16_t> items() const;

  // Structure. Each returns the new item, or none when no block is free
  // (or, for node_add_at_level, when no parent of that level is there).
  std::optional<uint16_t> node_add_first_child(uint16_t item);
  std::optional<uint16_t> node_add_before(uint16_t item);
  std::optional<uint16_t> node_add_at_level(uint16_t last, uint8_t level);
  // Only a leaf that is not the root.
  bool node_delete(uint16_t item);
  // The item with its whole branch, deepest last item first.
  bool delete_branch(uint16_t item);
  uint16_t branch_end(uint16_t item) const;

  // Moves of a branch; false when the rules leave it where it is.
  bool move_branch_up(uint16_t item);
  bool move_branch_down(uint16_t item);
  bool move_branch_left(uint16_t item);
  bool move_branch_right(uint16_t item);

  // The item's text stream: description, NUL, lines (an empty one as FEh),
  // NUL each, and a lone NUL. Writing fails, leaving the old text, when
  // the free blocks cannot hold it.
  bool write_stream(uint16_t item, std::string_view stream);
  std::string text_read(uint16_t item) const;
  void text_free(uint16_t item);
  ItemText item_text(uint16_t item) const;
  bool set_item_text(uint16_t item, const ItemText& text);

  // Ordinals and tree-line words.
  void tree_renumber();

  // One outline row: fold mark, tree columns, description, blanks to width
  // (bytes of code page 437).
  std::string row_text(uint16_t item, size_t width, bool blank_lines) const;

 private:
  std::optional<uint16_t> take_block(uint8_t kind);
  void free_block(uint16_t b);
  // Puts the items back in the order given (levels set already): links,
  // parents and child counts follow from it; then renumbers.
  void relink(const std::vector<uint16_t>& order);
  void set_word(uint16_t n, uint16_t off, uint16_t v) { nodes_.set_word(n, off, v); }

  zip::NodePool pool_;
  lib::TreeNodes nodes_;
  uint16_t root_ = 0;
};

// The outline window: its rows (1-based, within the window), the item on
// the bar and the item on the first row. With a fixed bar both rows are
// the same and the outline scrolls under it.
struct OutlineView {
  uint16_t current = 0, top = 0;
  uint16_t row = 1, first_row = 1, last_row = 1;
  uint16_t page_step() const { return uint16_t(last_row - first_row); }
};

// The cursor rules; each returns false when nothing moved.
bool view_up(const MenuTree& t, OutlineView& v);
bool view_down(const MenuTree& t, OutlineView& v);
void view_home(const MenuTree& t, OutlineView& v);
void view_end(const MenuTree& t, OutlineView& v);
void view_page_up(const MenuTree& t, OutlineView& v);
void view_page_down(const MenuTree& t, OutlineView& v);
void view_parent(const MenuTree& t, OutlineView& v);
void view_right(const MenuTree& t, OutlineView& v);
bool view_letter(const MenuTree& t, OutlineView& v, uint8_t letter);
// Tab and Shift+Tab: the next (previous) visible item as near the root.
bool view_tab(const MenuTree& t, OutlineView& v, bool back);
// Visible items above the current one.
uint16_t view_cursor_line(const MenuTree& t, const OutlineView& v);
// The view on the root, then down over count visible items, the bar row
// put at row (clamped to the window).
void view_apply(const MenuTree& t, OutlineView& v, uint16_t count, uint16_t row);
// Keeps the current item visible (after a fold) and the top consistent.
void view_settle(const MenuTree& t, OutlineView& v);

}  // namespace vxr::menu
