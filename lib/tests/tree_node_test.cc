/*
 * Builds small trees directly in arena memory and checks walking, folding and the creation of
 * drive roots, then checks wildcard names as plain string functions. Nodes are named by segment
 * and linked in tree order, and the fold and hide flags decide which ones a visible walk stops at.
 * In the folding test each call starts from the flags the previous one left, so the order of calls
 * matters.
 */
#include "lib/tree_node.h"

#include <gtest/gtest.h>

#include "lib/wildcard_name.h"

using namespace vxr;
using namespace vxr::lib;

namespace {

// R { A { A1 { A1x }, A2 }, B } in tree order, one block each.
struct Tree {
  // Declared before t, so it is built first and outlives the TreeNodes made from it.
  mem::Arena arena;
  std::unique_ptr<TreeNodes> t;
  uint16_t R = 0x3000, A = 0x3002, A1 = 0x3004, A1x = 0x3006, A2 = 0x3008, B = 0x300A;
  Tree() {
    EXPECT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    t = std::make_unique<TreeNodes>(arena);
    struct N {
      uint16_t seg, parent;
      uint8_t depth;
      uint16_t children;
    } nodes[] = {{R, 0, 0, 2}, {A, R, 1, 2}, {A1, A, 2, 1}, {A1x, A1, 3, 0}, {A2, A, 2, 0}, {B, R, 1, 0}};
    for (size_t i = 0; i < 6; ++i) {
      const N& n = nodes[i];
      t->set_word(n.seg, TN_PARENT, n.parent);
      // The links run through the whole tree, not between siblings: A1x is followed by A2, one
      // level up, and 0 marks both ends.
      t->set_word(n.seg, TN_PREV, i ? nodes[i - 1].seg : 0);
      t->set_word(n.seg, TN_NEXT, i < 5 ? nodes[i + 1].seg : 0);
      t->set_byte(n.seg, TN_DEPTH, n.depth);
      t->set_word(n.seg, TN_CHILDREN, n.children);
      t->set_byte(n.seg, TN_FLAGS, i ? 0 : TN_ROOT);
    }
  }
  // The flags of the six nodes as "fh" letters per node ('-' for clear).
  std::string flags() {
    // A folded node stays visible itself: with A folded, A reads "f-" and its descendants read
    // "-h".
    std::string s;
    for (uint16_t n : {R, A, A1, A1x, A2, B}) {
      uint8_t f = t->byte(n, TN_FLAGS);
      s += f & TN_FOLDED ? 'f' : '-';
      s += f & TN_HIDDEN ? 'h' : '-';
      s += ' ';
    }
    return s;
  }
};

}  // namespace

TEST(TreeNode, Walks) {
  Tree tr;
  TreeNodes& t = *tr.t;
  EXPECT_TRUE(t.node_is_first(tr.R));
  EXPECT_EQ(t.tree_root(tr.A1x), tr.R);
  EXPECT_EQ(t.node_parent(tr.A2), tr.A);
  EXPECT_EQ(t.node_level(tr.A1x), 3);
  EXPECT_EQ(*t.node_next_visible(tr.A2), tr.B);
  EXPECT_FALSE(t.node_next_visible(tr.B));  // the last visible node
  EXPECT_FALSE(t.node_prev_visible(tr.R));
  // Folding A hides A1, A1x and A2, so the walk steps from A straight to B and back.
  t.tree_toggle_branch(tr.A);
  EXPECT_EQ(*t.node_next_visible(tr.A), tr.B);
  EXPECT_EQ(*t.node_prev_visible(tr.B), tr.A);
  EXPECT_FALSE(t.node_next_visible(tr.B));
}

TEST(TreeNode, FoldingAndOpening) {
  Tree tr;
  TreeNodes& t = *tr.t;
  int redraws = 0;
  t.redraw = [&] { ++redraws; };
  t.tree_toggle_branch(tr.A1);
  EXPECT_EQ(tr.flags(), "-- -- f- -h -- -- ");
  t.tree_toggle_branch(tr.A);  // the sub-branch's fold is forgotten
  EXPECT_EQ(tr.flags(), "-- f- -h -h -h -- ");
  t.tree_toggle_branch(tr.A);  // opened again: every node of the branch shows
  EXPECT_EQ(tr.flags(), "-- -- -- -- -- -- ");
  t.tree_toggle_branch(tr.B);  // no children: left alone
  EXPECT_EQ(tr.flags(), "-- -- -- -- -- -- ");
  // Four toggles give four redraws, so the one on childless B redraws too although no flag
  // changed.
  EXPECT_EQ(redraws, 4);
  // One folded child below: everything opens; pressed again, each child folds.
  t.tree_toggle_branch(tr.A1);
  t.tree_fold_children(tr.A);
  EXPECT_EQ(tr.flags(), "-- -- -- -- -- -- ");
  t.tree_fold_children(tr.A);
  EXPECT_EQ(tr.flags(), "-- -- f- -h -- -- ");
  // The fold sits on A1, a grandchild of R, and it still makes this call open everything.
  t.tree_fold_children(tr.R);
  EXPECT_EQ(tr.flags(), "-- -- -- -- -- -- ");
  // With nothing folded, the call folds A, whose descendants become hidden. B has no children and
  // stays unfolded.
  t.tree_fold_children(tr.R);
  EXPECT_EQ(tr.flags(), "-- f- -h -h -h -- ");
}

TEST(TreeNode, DriveRoots) {
  mem::Arena arena;
  ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
  TreeNodes t(arena);
  DriveRecords d;
  uint16_t next = 0x4000;
  int left = 28;
  // Hands out consecutive segment numbers without reserving memory, and returns nullopt once the
  // budget in left is used up.
  NodeAllocator alloc = [&](uint16_t paras) -> std::optional<uint16_t> {
    if (left-- <= 0) return std::nullopt;
    uint16_t s = next;
    next = uint16_t(next + paras);
    return s;
  };
  ASSERT_TRUE(make_drive_roots(t, d, alloc));
  // Roots and records are indexed from 0, so C is 2, while the stored drive numbers count from 1
  // and hold 3.
  uint16_t c = d.root(2);
  EXPECT_EQ(d.drive_entry(2)[DR_LETTER], 'C');
  EXPECT_EQ(d.drive_entry(2)[DR_NUMBER1], 3);
  EXPECT_EQ(t.byte(c, TN_NAME), 'C');
  EXPECT_EQ(t.byte(c, TN_NAME + 1), ':');
  EXPECT_EQ(t.byte(c, TN_NAME + 2), '\\');
  EXPECT_EQ(t.byte(c, TN_FLAGS), TN_ROOT);
  EXPECT_EQ(t.byte(c, TN_DRIVE), 3);
  // The owner is the byte offset of the drive's record, not its index.
  EXPECT_EQ(t.node_tree_owner(c), 2 * DRIVE_RECORD_SIZE);
  EXPECT_EQ(t.byte(d.directory_template, TN_DRIVE), TN_TEMPLATE_DRIVE);
  EXPECT_EQ(d.drive_entry(26), nullptr);
  // Ten blocks run out partway through, and the failure is reported by the return value.
  left = 10;
  DriveRecords short_of_memory;
  EXPECT_FALSE(make_drive_roots(t, short_of_memory, alloc));
}

// A "?" takes the source character at its position, or nothing past the end, and "*" takes the
// rest of that part. For "X*.T?" on REPORT.TXT, X replaces R, "*" adds EPORT, T is literal and "?"
// takes the X, giving XEPORT.TX. A pattern without a dot drops the extension, and the parts are
// cut to 8 and 3 characters.
TEST(WildcardName, Expand) {
  struct Case {
    const char *source, *pattern, *target;
  } cases[] = {
      {"REPORT.TXT", "*.BAK", "REPORT.BAK"}, {"XYZ.DOC", "A?C.*", "AYC.DOC"},
      {"REPORT.TXT", "*.*", "REPORT.TXT"},   {"REPORT.TXT", "????.*", "REPO.TXT"},
      {"AB.C", "????????.???", "AB.C"},      {"README", "*.OLD", "README.OLD"},
      {"README", "*.*", "README"},           {"REPORT.TXT", "NEW", "NEW"},
      {"REPORT.TXT", "X*.T?", "XEPORT.TX"}, {"REPORT.TXT", "*", "REPORT"},
      {"A.B", "LONGERTHAN8.LONG", "LONGERTH.LON"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_wildcard_name(c.source, c.pattern), c.target) << c.pattern;
}

// The result is true when the spec is refused, so good specs expect false. A trailing dot passes,
// but an empty spec, a second dot or a part over 8 or 3 characters does not.
TEST(WildcardName, CheckSpec) {
  for (const char* ok : {"*.*", "*.TXT", "REPORT.TXT", "A?C.*", "????????.???", "README", "X."})
    EXPECT_FALSE(check_wildcard_spec(ok)) << ok;
  for (const char* bad : {"", "TOOLONGNAME.TXT", "A.TOOL", "A.B.C", "..", "123456789"})
    EXPECT_TRUE(check_wildcard_spec(bad)) << bad;
}
