/*
 * Keeps an outline of items as fixed-size blocks in one DOS memory block and moves a cursor bar
 * over it. The items form one chain in tree order, a branch being an item and the run of deeper
 * items after it, so moves come down to links and level bytes. Texts lie in block chains drawn
 * from the same pool. Changes of structure end by rebuilding ordinals and tree-line words, except
 * the append used in loading, which leaves that to its caller. The view functions read the tree
 * without changing it, and cursor moves go by visible steps so that bar and window row stay
 * together.
 */
#include "menu/menu_tree.h"

#include <algorithm>

namespace vxr::menu {

namespace {

// Outline columns: vertical line, branch, last branch; blanks when plain.
struct TreeGlyphs {
  // The first byte fills the first of a column's three cells, the second the other two.
  uint8_t first, second;
};
constexpr TreeGlyphs LINE_GLYPH{0xB3, 0x20}, BRANCH_GLYPH{0xC3, 0xC4}, LAST_GLYPH{0xC0, 0xC4};

// Just a to z change; bytes above 7Fh, accented letters included, stay as they are.
uint8_t upper_437(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; }

}  // namespace

// The first opening records segment and size, and a later one succeeds only with the same pair.
// Each false return comes before the block lists are set up and leaves no DOS block held.
bool MenuTree::pool_open() {
  dos::Dos& dos = pool_.dos;
  // Asking for everything fails and reports the largest block.
  dos::Result<uint16_t> probe = dos.allocate(0xFFFF);
  if (probe.ok()) {
    dos.free_block(probe.value);
    return false;
  }
  // Two paragraphs make one block of 32 bytes, so an odd size gives up one: 2049 becomes 2048, or
  // 1024 blocks.
  uint16_t size = uint16_t(probe.value & ~1u);
  if (size < MENU_POOL_MIN_PARAS) return false;
  size = std::min(size, MENU_POOL_MAX_PARAS);
  dos::Result<uint16_t> block = dos.allocate(size);
  if (!block.ok()) return false;
  if (pool_.first_segment == 0) {
    pool_.first_segment = block.value;
    pool_.first_size = size;
  } else if (block.value != pool_.first_segment || size != pool_.first_size) {
    // The segments the menu was read into would no longer be its blocks.
    dos.free_block(block.value);
    return false;
  }
  pool_.block_segment = block.value;
  pool_.block_size = size;
  pool_.pool_paras = size;
  pool_.total_blocks = uint16_t(size / zip::POOL_BLOCK_PARAS);
  uint32_t start = mem::linear(block.value, 0);
  // KIND_FREE is 0, so clearing also marks the blocks as free.
  for (uint32_t i = 0; i < uint32_t(pool_.total_blocks) * 32; ++i) pool_.arena.wr8(start + i, 0);
  for (uint16_t k = 0; k < pool_.total_blocks; ++k)
    pool_.set_word(pool_.block_at(k), zip::PB_LINK,
                   k + 1 < pool_.total_blocks ? pool_.block_at(uint16_t(k + 1)) : 0);
  pool_.free_head = pool_.block_at(0);
  pool_.free_count = pool_.total_blocks;
  pool_.state = zip::PoolState::FULL;
  // At least 512 blocks are free here, so the root gets one without a test; its cleared bytes give
  // it level 0 and no links.
  root_ = *take_block(KIND_ITEM);
  tree_renumber();
  return true;
}

// The tree is not walked first: items and texts go with the pool as a whole, and item numbers a
// caller still holds mean nothing afterwards.
void MenuTree::pool_close() {
  zip::release_node_pool(pool_);
  root_ = 0;
}

// A free block may still carry its list link and old contents, so all 32 bytes are cleared before
// the kind is set. Callers rely on this for the flags, links and counts they do not write.
std::optional<uint16_t> MenuTree::take_block(uint8_t kind) {
  std::optional<uint16_t> b = zip::take_free_node(pool_);
  if (!b) return std::nullopt;
  for (uint16_t off = 0; off < 32; ++off) set_byte(*b, off, 0);
  set_byte(*b, MN_KIND, kind);
  return b;
}

void MenuTree::free_block(uint16_t b) { zip::free_node(pool_, b); }

// The count limit ends the walk even if the next links should form a ring.
std::vector<uint16_t> MenuTree::items() const {
  std::vector<uint16_t> out;
  for (uint16_t n = root_; n != 0 && out.size() < pool_.total_blocks; n = next(n)) out.push_back(n);
  return out;
}

// Parents come from the levels alone: an item's parent is the latest item one level up. Levels 0,
// 1, 2, 1 make the first item the parent of the fourth. The order must start with the root at
// level 0; later items must have level 1 or more and be at most one deeper than the item before
// them.
void MenuTree::relink(const std::vector<uint16_t>& order) {
  std::vector<uint16_t> open;  // the nearest item of each level so far
  for (size_t i = 0; i < order.size(); ++i) {
    uint16_t n = order[i];
    set_word(n, MN_PREV, i ? order[i - 1] : 0);
    set_word(n, MN_NEXT, i + 1 < order.size() ? order[i + 1] : 0);
    // A parent stands before its children, so its count is cleared here before the first child
    // adds to it.
    set_word(n, MN_CHILDREN, 0);
    uint8_t l = level(n);
    // Shrinking the list drops the deeper levels of a branch that has ended.
    open.resize(l + 1u);
    open[l] = n;
    if (i == 0) continue;
    uint16_t p = open[l - 1];
    set_word(n, MN_PARENT, p);
    set_word(p, MN_CHILDREN, uint16_t(children(p) + 1));
  }
  tree_renumber();
}

// The new item goes directly behind its parent in the chain, ahead of children already there. The
// item after it may be such a child or one outside the branch, and needs just its back link
// changed.
std::optional<uint16_t> MenuTree::node_add_first_child(uint16_t item) {
  std::optional<uint16_t> n = take_block(KIND_ITEM);
  if (!n) return std::nullopt;
  set_byte(*n, MN_LEVEL, uint8_t(level(item) + 1));
  uint16_t after = next(item);
  set_word(*n, MN_PARENT, item);
  set_word(*n, MN_PREV, item);
  set_word(*n, MN_NEXT, after);
  set_word(item, MN_NEXT, *n);
  if (after) set_word(after, MN_PREV, *n);
  set_word(item, MN_CHILDREN, uint16_t(children(item) + 1));
  tree_renumber();
  return n;
}

// The chain neighbour before item can be its parent or the end of the previous sibling's branch,
// so parent and predecessor are read separately.
std::optional<uint16_t> MenuTree::node_add_before(uint16_t item) {
  if (item == root_) return std::nullopt;
  std::optional<uint16_t> n = take_block(KIND_ITEM);
  if (!n) return std::nullopt;
  uint16_t p = parent(item), before = prev(item);
  set_byte(*n, MN_LEVEL, level(item));
  set_word(*n, MN_PARENT, p);
  set_word(*n, MN_PREV, before);
  set_word(*n, MN_NEXT, item);
  set_word(before, MN_NEXT, *n);
  set_word(item, MN_PREV, *n);
  set_word(p, MN_CHILDREN, uint16_t(children(p) + 1));
  tree_renumber();
  return n;
}

// The parent is sought backwards from last, past items as deep as the new one or deeper: for level
// 2 after levels 1, 2, 3 the search passes 3 and 2 and stops at 1. A level cannot be skipped, so
// level 3 directly after level 1 gives none.
std::optional<uint16_t> MenuTree::node_add_at_level(uint16_t last, uint8_t lvl) {
  if (lvl == 0) return std::nullopt;
  uint16_t p = last;
  for (uint32_t i = 0; p != 0 && level(p) != lvl - 1 && i < pool_.total_blocks; ++i) {
    // Nothing before an item shallower than the parent can be the parent.
    if (level(p) < lvl - 1) return std::nullopt;
    p = prev(p);
  }
  if (p == 0 || level(p) != lvl - 1) return std::nullopt;
  std::optional<uint16_t> n = take_block(KIND_ITEM);
  if (!n) return std::nullopt;
  uint16_t after = next(last);
  set_byte(*n, MN_LEVEL, lvl);
  set_word(*n, MN_PARENT, p);
  set_word(*n, MN_PREV, last);
  set_word(*n, MN_NEXT, after);
  set_word(last, MN_NEXT, *n);
  if (after) set_word(after, MN_PREV, *n);
  set_word(p, MN_CHILDREN, uint16_t(children(p) + 1));
  // The reader renumbers once, at the end of the load.
  return n;
}

bool MenuTree::node_delete(uint16_t item) {
  if (item == root_ || item == 0 || children(item) != 0) return false;
  // The text goes first, as the head of its chain is kept in the item's own block.
  text_free(item);
  uint16_t p = parent(item), before = prev(item), after = next(item);
  // There is a predecessor to write to, since the root was refused above.
  set_word(before, MN_NEXT, after);
  if (after) set_word(after, MN_PREV, before);
  set_word(p, MN_CHILDREN, uint16_t(children(p) - 1));
  free_block(item);
  tree_renumber();
  return true;
}

// In tree order the first item that is not deeper ends the branch, so a leaf is its own end.
uint16_t MenuTree::branch_end(uint16_t item) const {
  uint8_t l = level(item);
  uint16_t end = item;
  for (uint16_t n = next(item); n != 0 && level(n) > l; n = next(n)) end = n;
  return end;
}

// Going backwards from the end makes each item a leaf by the time its turn comes, which
// node_delete demands.
bool MenuTree::delete_branch(uint16_t item) {
  if (item == root_ || item == 0) return false;
  uint16_t x = branch_end(item);
  for (;;) {
    // Read before the delete, which gives the block back.
    uint16_t before = prev(x);
    if (!node_delete(x)) return false;
    if (x == item) return true;
    x = before;
  }
}

namespace {

// The branch [first, last] of order, cut out.
struct Cut {
  std::vector<uint16_t> branch, rest;
};

// The item at last is included. Links in the pool stay as they were until relink writes them.
Cut cut_branch(const std::vector<uint16_t>& order, size_t first, size_t last) {
  Cut c;
  c.branch.assign(order.begin() + long(first), order.begin() + long(last) + 1);
  c.rest.assign(order.begin(), order.begin() + long(first));
  c.rest.insert(c.rest.end(), order.begin() + long(last) + 1, order.end());
  return c;
}

// Gives order.size() when n is not in the list.
size_t index_of(const std::vector<uint16_t>& order, uint16_t n) {
  return size_t(std::find(order.begin(), order.end(), n) - order.begin());
}

}  // namespace

// The target is the nearest earlier item that is not deeper. If it is the previous sibling, the
// branch goes before it at the same level; if it is the parent, the branch leaves it and rises,
// levels 2 and 3 becoming 1 and 2. The root's first child stays, as nothing may stand before the
// root.
bool MenuTree::move_branch_up(uint16_t item) {
  if (item == root_) return false;
  std::vector<uint16_t> order = items();
  size_t i = index_of(order, item), j = index_of(order, branch_end(item));
  uint8_t l = level(item);
  size_t k = i;
  while (k > 0 && level(order[k - 1]) > l) --k;
  if (k == 0) return false;
  uint16_t target = order[k - 1];
  if (target == root_ || !visible(target)) return false;
  // The branch becomes the target's previous sibling.
  int delta = int(level(target)) - int(l);
  Cut c = cut_branch(order, i, j);
  for (uint16_t n : c.branch) set_byte(n, MN_LEVEL, uint8_t(level(n) + delta));
  size_t at = index_of(c.rest, target);
  c.rest.insert(c.rest.begin() + long(at), c.branch.begin(), c.branch.end());
  relink(c.rest);
  return true;
}

// The item after the branch is the next sibling or one nearer the root. Levels follow it: a branch
// of levels 3 and 4 in front of a level 1 item becomes 1 and 2 and lands behind that item's whole
// branch.
bool MenuTree::move_branch_down(uint16_t item) {
  if (item == root_) return false;
  std::vector<uint16_t> order = items();
  size_t i = index_of(order, item), j = index_of(order, branch_end(item));
  if (j + 1 >= order.size()) return false;
  uint16_t target = order[j + 1];  // the first later item outside the branch
  if (!visible(target)) return false;
  // The branch becomes the target's next sibling.
  int delta = int(level(target)) - int(level(item));
  if (level(target) == 0) return false;
  uint16_t target_end = branch_end(target);
  Cut c = cut_branch(order, i, j);
  for (uint16_t n : c.branch) set_byte(n, MN_LEVEL, uint8_t(level(n) + delta));
  // Looked up again because the cut shifted later positions. Moving A past B and its child C
  // leaves root, B, C; the position is 3 and the result root, B, C, A.
  size_t at = index_of(c.rest, target_end) + 1;
  c.rest.insert(c.rest.begin() + long(at), c.branch.begin(), c.branch.end());
  relink(c.rest);
  return true;
}

// Level 1 is refused, as it would reach the root's level. Later siblings keep the old parent: with
// P holding X, Y and Z, moving X left gives P, Y, Z, X, with X now at P's level.
bool MenuTree::move_branch_left(uint16_t item) {
  if (item == root_ || level(item) < 2) return false;
  uint16_t p = parent(item);
  std::vector<uint16_t> order = items();
  size_t i = index_of(order, item), j = index_of(order, branch_end(item));
  Cut c = cut_branch(order, i, j);
  for (uint16_t n : c.branch) set_byte(n, MN_LEVEL, uint8_t(level(n) - 1));
  // Past the later siblings: after what is left of the parent's branch.
  size_t at = index_of(c.rest, p) + 1;
  while (at < c.rest.size() && level(c.rest[at]) > level(p)) ++at;
  c.rest.insert(c.rest.begin() + long(at), c.branch.begin(), c.branch.end());
  relink(c.rest);
  return true;
}

// The chain order stays the same: one level deeper, right behind the previous sibling's branch,
// the item already stands as that sibling's last child. New levels and a relink are therefore
// enough.
bool MenuTree::move_branch_right(uint16_t item) {
  if (item == root_ || level(item) >= MAX_RIGHT_LEVEL) return false;
  uint16_t before = prev(item);
  // The nearest earlier item of the same or a lower level.
  uint16_t target = before;
  while (target != 0 && level(target) > level(item)) target = prev(target);
  // Only a previous sibling can take the branch as its last child.
  if (target == 0 || level(target) != level(item) || (flags(target) & MN_FOLDED)) return false;
  // Found before the levels change, because branch_end compares against the item's own level.
  uint16_t end = branch_end(item);
  for (uint16_t n = item;; n = next(n)) {
    set_byte(n, MN_LEVEL, uint8_t(level(n) + 1));
    if (n == end) break;
  }
  relink(items());
  return true;
}

void MenuTree::text_free(uint16_t item) {
  uint16_t b = word(item, MN_TEXT);
  for (uint32_t i = 0; b != 0 && i < pool_.total_blocks; ++i) {
    // The link is read while the block still belongs to the item.
    uint16_t after = word(b, TB_NEXT);
    free_block(b);
    b = after;
  }
  // Both words go to 0 together, since write_stream counts MN_TEXT_COUNT blocks as available.
  set_word(item, MN_TEXT, 0);
  set_word(item, MN_TEXT_COUNT, 0);
}

// Blocks are joined at full length and the padding is cut afterwards. For Hi, NUL, dir, NUL, NUL
// the scan goes from 3 to 7, meets the lone NUL and returns 8 bytes. An item without blocks gives
// an empty string.
std::string MenuTree::text_read(uint16_t item) const {
  std::string raw;
  uint16_t b = word(item, MN_TEXT);
  for (uint32_t i = 0; b != 0 && i < pool_.total_blocks; ++i) {
    // The room is offsets 8 to 30; byte 31 holds the block's kind.
    for (uint16_t k = 0; k < TB_ROOM; ++k) raw += char(byte(b, uint16_t(TB_TEXT + k)));
    b = word(b, TB_NEXT);
  }
  // The stream ends at its lone NUL: description, then lines up to an empty one.
  size_t pos = raw.find('\0');
  if (pos == std::string::npos) return raw;
  for (++pos; pos < raw.size();) {
    size_t end = raw.find('\0', pos);
    if (end == std::string::npos) return raw;
    if (end == pos) return raw.substr(0, end + 1);
    pos = end + 1;
  }
  return raw;
}

bool MenuTree::write_stream(uint16_t item, std::string_view stream) {
  // Rounds up: 23 bytes need one block, 24 need two. An empty stream needs none and leaves the
  // item without text.
  size_t need = (stream.size() + TB_ROOM - 1) / TB_ROOM;
  // The item's own blocks count too, because they are given back before new ones are taken. After
  // this test take_block has enough blocks.
  if (need > size_t(pool_.free_count) + word(item, MN_TEXT_COUNT)) return false;
  text_free(item);
  uint16_t last = 0;
  for (size_t k = 0; k < need; ++k) {
    uint16_t b = *take_block(KIND_TEXT);
    set_word(b, TB_OWNER, item);
    set_word(b, TB_PREV, last);
    if (last)
      set_word(last, TB_NEXT, b);
    else
      set_word(item, MN_TEXT, b);
    // What the stream does not fill in the last block stays 0 from take_block.
    for (uint16_t i = 0; i < TB_ROOM && k * TB_ROOM + i < stream.size(); ++i)
      set_byte(b, uint16_t(TB_TEXT + i), uint8_t(stream[k * TB_ROOM + i]));
    last = b;
  }
  set_word(item, MN_TEXT_COUNT, uint16_t(need));
  return true;
}

ItemText MenuTree::item_text(uint16_t item) const {
  ItemText t;
  std::string raw = text_read(item);
  size_t pos = raw.find('\0');
  t.description = raw.substr(0, pos);
  if (pos == std::string::npos) return t;
  for (++pos; pos < raw.size();) {
    size_t end = raw.find('\0', pos);
    if (end == std::string::npos || end == pos) break;
    std::string line = raw.substr(pos, end - pos);
    t.lines.push_back(line == std::string(1, EMPTY_LINE) ? std::string() : line);
    pos = end + 1;
  }
  return t;
}

// An empty line would read as the end mark, so EMPTY_LINE is stored for it: description A with the
// lines dir and an empty one gives A, NUL, dir, NUL, FEh, NUL, NUL. The strings must hold no NUL
// of their own, which would split them on reading.
bool MenuTree::set_item_text(uint16_t item, const ItemText& text) {
  std::string stream = text.description;
  stream += '\0';
  for (const std::string& l : text.lines) {
    stream += l.empty() ? std::string(1, EMPTY_LINE) : l;
    stream += '\0';
  }
  stream += '\0';
  return write_stream(item, stream);
}

// Walks backwards, so later siblings have drawn their lines before an item is reached. For root, A
// (1), B (2), C (1): C gets bit 1 as last child and bit 0 runs over A, B and C; B then gets bits 1
// and 2. The words end as A 1, B 7, C 3.
void MenuTree::tree_renumber() {
  std::vector<uint16_t> order = items();
  for (size_t i = 0; i < order.size(); ++i) {
    set_word(order[i], MN_LINES, 0);
    set_word(order[i], MN_ORDINAL, uint16_t(i));
  }
  size_t i = order.size();
  while (i > 1) {
    uint16_t x = order[--i];
    uint8_t l = level(x);
    // Level 14 uses bits 13 and 14, which still fit the 16-bit word.
    if (l == 0 || l > TREE_LINE_LEVELS) continue;
    uint16_t bit = uint16_t(1u << (l - 1));
    // No later sibling's line has reached x, so it is the last child. Bit l is free for this mark,
    // as lines through an item of level l use lower bits.
    if (!(word(x, MN_LINES) & bit)) set_word(x, MN_LINES, uint16_t(word(x, MN_LINES) | (1u << l)));
    // The line of column l runs from the parent down to x.
    uint16_t p = parent(x);
    for (size_t k = i; k > 0 && order[k] != p; --k)
      set_word(order[k], MN_LINES, uint16_t(word(order[k], MN_LINES) | bit));
    // Earlier siblings right before x are marked already.
    while (i > 1 && level(order[i - 1]) == l) --i;
  }
}

std::string MenuTree::row_text(uint16_t item, size_t width, bool blank_lines) const {
  auto glyph = [&](TreeGlyphs g) {
    std::string s(3, ' ');
    if (!blank_lines) {
      s[0] = char(g.first);
      s[1] = s[2] = char(g.second);
    }
    return s;
  };
  std::string row(1, (flags(item) & MN_FOLDED) ? '+' : ' ');
  uint8_t l = level(item);
  uint16_t lines = word(item, MN_LINES);
  // A column left of the item's own tests bit k - 1 for a passing line; the item's own column
  // tests bit k for the last-branch glyph. From level 14 on, twelve columns are followed by three
  // dots.
  for (unsigned k = 1; k <= l && k <= DRAWN_COLUMNS; ++k) {
    if (k == DRAWN_COLUMNS && l > DRAWN_COLUMNS) {
      row += "...";
    } else if (k < l) {
      row += (k - 1 < 16 && (lines >> (k - 1)) & 1) ? glyph(LINE_GLYPH) : std::string(3, ' ');
    } else {
      row += (k < 16 && (lines >> k) & 1) ? glyph(LAST_GLYPH) : glyph(BRANCH_GLYPH);
    }
  }
  row += item_text(item).description;
  if (row.size() > width) row.resize(width);
  row.resize(width, ' ');
  return row;
}

// ---- The outline view

namespace {

// A single row at row 1 counts as a normal window.
bool fixed_bar(const OutlineView& v) { return v.first_row == v.last_row && v.first_row > 1; }

}  // namespace

// On the first row just the item changes, which scrolls the outline under the bar.
bool view_up(const MenuTree& t, OutlineView& v) {
  std::optional<uint16_t> p = t.nodes().node_prev_visible(v.current);
  if (!p) return false;
  v.current = *p;
  if (v.row > v.first_row) --v.row;
  return true;
}

bool view_down(const MenuTree& t, OutlineView& v) {
  std::optional<uint16_t> n = t.nodes().node_next_visible(v.current);
  if (!n) return false;
  v.current = *n;
  if (v.row < v.last_row) ++v.row;
  return true;
}

void view_home(const MenuTree& t, OutlineView& v) {
  while (view_up(t, v)) {
  }
}

void view_end(const MenuTree& t, OutlineView& v) {
  while (view_down(t, v)) {
  }
}

// With rows 3 to 20 and the bar on 10, the first call climbs to row 3; the next goes 17 items
// further, so the old top item ends up on row 20.
void view_page_up(const MenuTree& t, OutlineView& v) {
  if (v.row == v.first_row) {
    for (uint16_t i = 0; i < v.page_step() && view_up(t, v); ++i) {
    }
    return;
  }
  while (v.row > v.first_row && view_up(t, v)) {
  }
}

void view_page_down(const MenuTree& t, OutlineView& v) {
  if (v.row == v.last_row) {
    for (uint16_t i = 0; i < v.page_step() && view_down(t, v); ++i) {
    }
    return;
  }
  while (v.row < v.last_row && view_down(t, v)) {
  }
}

// A level 1 item stays put, so this does not lead to the root. Stepping keeps the bar row right on
// the way.
void view_parent(const MenuTree& t, OutlineView& v) {
  if (t.level(v.current) < 2) return;
  uint16_t p = t.parent(v.current);
  while (v.current != p && view_up(t, v)) {
  }
}

void view_right(const MenuTree& t, OutlineView& v) {
  if (v.current == t.root()) {
    view_down(t, v);
    return;
  }
  uint16_t n = t.next(v.current);
  if (n != 0 && t.level(n) >= 2) view_down(t, v);
}

namespace {

// Moves the bar to item by visible steps (it is visible, and before or after).
void view_go(const MenuTree& t, OutlineView& v, uint16_t item) {
  // The ordinals must be current, so tree_renumber has to have run since the last change of
  // structure.
  bool forward = t.word(item, MN_ORDINAL) > t.word(v.current, MN_ORDINAL);
  while (v.current != item && (forward ? view_down(t, v) : view_up(t, v))) {
  }
}

}  // namespace

// The search starts behind the current item and wraps to the one after the root, so repeating a
// letter goes round its matches.
bool view_letter(const MenuTree& t, OutlineView& v, uint8_t letter) {
  uint8_t want = upper_437(letter);
  uint16_t first = t.next(t.root());
  if (first == 0) return false;
  uint16_t n = v.current;
  // From the root the walk does not meet its start again, since it wraps behind it; the count ends
  // it then.
  for (uint32_t i = 0; i <= t.total_blocks(); ++i) {
    n = t.next(n);
    if (n == 0) n = first;
    if (n == v.current) return false;
    if (!t.visible(n)) continue;
    std::string d = t.item_text(n).description;
    if (!d.empty() && upper_437(uint8_t(d[0])) == want) {
      view_go(t, v, n);
      return true;
    }
  }
  return false;
}

// Deeper items are passed over on the way. From the root, both directions step down by one.
bool view_tab(const MenuTree& t, OutlineView& v, bool back) {
  if (v.current == t.root()) return view_down(t, v);
  uint8_t l = t.level(v.current);
  uint16_t n = v.current;
  for (;;) {
    std::optional<uint16_t> m = back ? t.nodes().node_prev_visible(n) : t.nodes().node_next_visible(n);
    if (!m) return false;
    n = *m;
    if (t.level(n) <= l) break;
  }
  view_go(t, v, n);
  return true;
}

// The root gives 0 and the first visible item below it 1; view_apply turns the number back into
// the same item.
uint16_t view_cursor_line(const MenuTree& t, const OutlineView& v) {
  uint16_t count = 0;
  for (uint16_t n = t.root(); n != 0 && n != v.current; n = t.next(n))
    if (t.visible(n)) ++count;
  return count;
}

void view_apply(const MenuTree& t, OutlineView& v, uint16_t count, uint16_t row) {
  v.current = t.root();
  v.row = v.first_row;
  for (uint16_t i = 0; i < count && view_down(t, v); ++i) {
  }
  // Walking down has moved the row too, so the wanted row is set afterwards.
  v.row = std::clamp(row, v.first_row, v.last_row);
  view_settle(t, v);
}

void view_settle(const MenuTree& t, OutlineView& v) {
  while (v.current != t.root() && !t.visible(v.current)) v.current = t.parent(v.current);
  if (v.current == 0) v.current = t.root();
  // With first row 3 and two visible items above the current one, a bar that is not fixed is then
  // held to row 5 at most.
  v.row = std::clamp(v.row, v.first_row, v.last_row);
  // A normal window shows no blank rows above the first item.
  if (!fixed_bar(v)) v.row = uint16_t(std::min<uint32_t>(v.row, v.first_row + view_cursor_line(t, v)));
}

}  // namespace vxr::menu
