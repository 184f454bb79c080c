/*
 * Keeps each tree as a chain of arena blocks in preorder, so a branch is the run of nodes after
 * its top node that have a greater depth. Folding relies on this: it follows the next links,
 * compares depths and rewrites the flags, and the visible-node walks then skip what it hid.
 * TreeNodes itself holds just the arena reference and the redraw callback; the links and flags
 * live in the blocks.
 */
#include "lib/tree_node.h"

namespace vxr::lib {

namespace {

void put_word(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Walks a tree no longer than its segment count allows: a damaged chain
// that loops ends.
constexpr uint32_t WALK_LIMIT = 0x10000;

}  // namespace

uint16_t TreeNodes::word(uint16_t node, uint16_t off) const {
  // Words are stored low byte first, and the high byte's offset wraps at 16 bits, within the
  // segment.
  return uint16_t(a_.rd8(mem::linear(node, off)) | (a_.rd8(mem::linear(node, uint16_t(off + 1))) << 8));
}

void TreeNodes::set_word(uint16_t node, uint16_t off, uint16_t v) {
  a_.wr8(mem::linear(node, off), uint8_t(v));
  a_.wr8(mem::linear(node, uint16_t(off + 1)), uint8_t(v >> 8));
}

uint16_t TreeNodes::tree_root(uint16_t n) const {
  // The climb stops at the node with no predecessor, not at a zero parent, because a root's parent
  // word holds its drive record's offset. For drive C that is 2 * 82 = 164.
  for (uint32_t i = 0; i < WALK_LIMIT && !node_is_first(n); ++i) n = node_parent(n);
  return n;
}

std::optional<uint16_t> TreeNodes::node_prev_visible(uint16_t n) const {
  for (uint32_t i = 0; i < WALK_LIMIT && (n = node_prev(n)) != 0; ++i)
    if (!(byte(n, TN_FLAGS) & TN_HIDDEN)) return n;
  return std::nullopt;
}

std::optional<uint16_t> TreeNodes::node_next_visible(uint16_t n) const {
  for (uint32_t i = 0; i < WALK_LIMIT && (n = node_next(n)) != 0; ++i)
    if (!(byte(n, TN_FLAGS) & TN_HIDDEN)) return n;
  return std::nullopt;
}

void TreeNodes::fold(uint16_t n) {
  if (word(n, TN_CHILDREN) == 0) return;
  // The toggled bit sets the state of the whole branch, and the node itself becomes visible.
  // Descendants lose their own fold marks either way, so opening shows every level below instead
  // of restoring earlier folds.
  uint8_t flags = uint8_t((byte(n, TN_FLAGS) ^ TN_FOLDED) & ~TN_HIDDEN);
  set_byte(n, TN_FLAGS, flags);
  bool folded = flags & TN_FOLDED;
  uint8_t depth = node_level(n);
  uint16_t m = n;
  for (uint32_t i = 0; i < WALK_LIMIT && (m = node_next(m)) != 0 && node_level(m) > depth; ++i) {
    uint8_t f = uint8_t(byte(m, TN_FLAGS) & ~(TN_FOLDED | TN_HIDDEN));
    set_byte(m, TN_FLAGS, uint8_t(folded ? f | TN_HIDDEN : f));
  }
}

void TreeNodes::tree_toggle_branch(uint16_t n) {
  fold(n);
  if (redraw) redraw();
}

void TreeNodes::tree_fold_children(uint16_t n) {
  uint8_t depth = node_level(n);
  int marked = 0;
  uint16_t m = n;
  for (uint32_t i = 0; i < WALK_LIMIT && (m = node_next(m)) != 0 && node_level(m) > depth; ++i)
    if (byte(m, TN_FLAGS) & (TN_FOLDED | TN_HIDDEN)) ++marked;
  m = n;
  // Neither case changes the flags of n itself.
  if (marked) {
    for (uint32_t i = 0; i < WALK_LIMIT && (m = node_next(m)) != 0 && node_level(m) > depth; ++i)
      set_byte(m, TN_FLAGS, uint8_t(byte(m, TN_FLAGS) & ~(TN_FOLDED | TN_HIDDEN)));
  } else {
    // Folding a child hides what is below it, so the walk meets only children.
    for (uint32_t i = 0; i < WALK_LIMIT; ++i) {
      std::optional<uint16_t> v = node_next_visible(m);
      if (!v || node_level(*v) <= depth) break;
      m = *v;
      fold(m);
    }
  }
  if (redraw) redraw();
}

bool make_drive_roots(TreeNodes& nodes, DriveRecords& drives, const NodeAllocator& allocate) {
  for (uint8_t d = 0; d < DRIVE_COUNT; ++d) {
    std::optional<uint16_t> root = allocate(TREE_NODE_PARAS);
    if (!root) return false;
    // Zeroing makes the root a complete one-node tree: no previous or next node, no children,
    // depth 0.
    for (uint16_t off = 0; off < TREE_NODE_PARAS * 16; ++off) nodes.set_byte(*root, off, 0);
    uint8_t* r = drives.records[d].data();
    drives.records[d].fill(0);
    r[DR_NUMBER] = d;
    r[DR_NUMBER1] = uint8_t(d + 1);
    r[DR_LETTER] = uint8_t('A' + d);
    put_word(r + DR_ROOT, *root);
    put_word(r + DR_CURRENT, *root);
    put_word(r + DR_CURRENT + 2, 1);
    put_word(r + DR_TOP, *root);
    put_word(r + DR_TOP + 2, 1);
    put_word(r + DR_FURTHER, *root);
    // The root's parent word names its drive record (its offset in the table).
    nodes.set_word(*root, TN_PARENT, uint16_t(d * DRIVE_RECORD_SIZE));
    nodes.set_byte(*root, TN_FLAGS, TN_ROOT);
    const char name[11] = {char('A' + d), ':', '\\', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (uint16_t i = 0; i < 11; ++i) nodes.set_byte(*root, uint16_t(TN_NAME + i), uint8_t(name[i]));
    nodes.set_byte(*root, TN_DRIVE, uint8_t(d + 1));
  }
  for (uint16_t* t : {&drives.file_template, &drives.directory_template}) {
    std::optional<uint16_t> seg = allocate(TREE_NODE_PARAS);
    if (!seg) return false;
    for (uint16_t off = 0; off < TREE_NODE_PARAS * 16; ++off) nodes.set_byte(*seg, off, 0);
    nodes.set_byte(*seg, TN_DRIVE, TN_TEMPLATE_DRIVE);
    *t = *seg;
  }
  return true;
}

}  // namespace vxr::lib
