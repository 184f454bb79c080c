// Trees of nodes in memory blocks, one node a block named by its segment,
// in tree (preorder) order with a depth byte and fold flags; the 26 drive
// records with their root nodes; the walks and the folding of branches that
// the tree windows use.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/memory/arena.h"

namespace vxr::lib {

// Node layout (offsets in the block).
inline constexpr uint16_t TN_PARENT = 0x02;    // for a root: its drive record
inline constexpr uint16_t TN_PREV = 0x04;      // 0: the first node of the tree
inline constexpr uint16_t TN_NEXT = 0x06;      // 0: the last
inline constexpr uint16_t TN_FLAGS = 0x08;
inline constexpr uint16_t TN_NAME = 0x09;      // 11 bytes, 8+3
inline constexpr uint16_t TN_CHILDREN = 0x14;
inline constexpr uint16_t TN_DEPTH = 0x1E;
inline constexpr uint16_t TN_DRIVE = 0x1F;     // drive + 1 (roots); FFh in the templates
inline constexpr uint16_t TREE_NODE_PARAS = 2;
inline constexpr uint8_t TN_FOLDED = 0x20, TN_HIDDEN = 0x40, TN_ROOT = 0x80;
inline constexpr uint8_t TN_TEMPLATE_DRIVE = 0xFF;

// Drive records: 26 of 82 bytes in the module's data.
inline constexpr size_t DRIVE_COUNT = 26;
inline constexpr size_t DRIVE_RECORD_SIZE = 82;
inline constexpr size_t DR_NUMBER = 0, DR_NUMBER1 = 1, DR_LETTER = 2, DR_STATE = 3, DR_ROOT = 4,
                        DR_CURRENT = 8, DR_TOP = 0x0C, DR_FURTHER = 0x10;

// Gives a block of the paragraphs asked for (its segment), or none.
using NodeAllocator = std::function<std::optional<uint16_t>(uint16_t paragraphs)>;

class TreeNodes {
 public:
  explicit TreeNodes(mem::Arena& arena) : a_(arena) {}

  uint16_t word(uint16_t node, uint16_t off) const;
  void set_word(uint16_t node, uint16_t off, uint16_t v);
  uint8_t byte(uint16_t node, uint16_t off) const { return a_.rd8(mem::linear(node, off)); }
  void set_byte(uint16_t node, uint16_t off, uint8_t v) { a_.wr8(mem::linear(node, off), v); }

  bool node_is_first(uint16_t n) const { return word(n, TN_PREV) == 0; }
  uint16_t node_prev(uint16_t n) const { return word(n, TN_PREV); }
  uint16_t node_next(uint16_t n) const { return word(n, TN_NEXT); }
  uint16_t node_parent(uint16_t n) const { return word(n, TN_PARENT); }
  uint8_t node_level(uint16_t n) const { return byte(n, TN_DEPTH); }
  uint16_t tree_root(uint16_t n) const;
  uint16_t node_tree_owner(uint16_t n) const { return node_parent(tree_root(n)); }
  // None (the carry) when no visible node is there.
  std::optional<uint16_t> node_prev_visible(uint16_t n) const;
  std::optional<uint16_t> node_next_visible(uint16_t n) const;

  // Folds an open branch or opens a folded one (a node without children is
  // left alone); then the window is redrawn.
  void tree_toggle_branch(uint16_t n);
  // Opens everything below when anything there is folded or hidden; else
  // folds each child branch.
  void tree_fold_children(uint16_t n);
  std::function<void()> redraw;

 private:
  void fold(uint16_t n);
  mem::Arena& a_;
};

struct DriveRecords {
  std::array<std::array<uint8_t, DRIVE_RECORD_SIZE>, DRIVE_COUNT> records{};
  uint16_t file_template = 0, directory_template = 0;

  uint8_t* drive_entry(uint8_t drive) { return drive < DRIVE_COUNT ? records[drive].data() : nullptr; }
  uint16_t root(uint8_t drive) const {
    return uint16_t(records[drive][DR_ROOT] | (records[drive][DR_ROOT + 1] << 8));
  }
};

// The 26 roots ("A:\" and so on) and the two template blocks. False (the
// carry) when memory runs out.
bool make_drive_roots(TreeNodes& nodes, DriveRecords& drives, const NodeAllocator& allocate);

}  // namespace vxr::lib
