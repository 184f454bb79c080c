/*
 * Checks the menu's storage pool, the outline tree kept in it and the cursor that moves over the
 * tree. A test builds an outline from pairs of level and text, finds items by their text, changes
 * the tree, and compares the drawn outline or the block counts. The cursor tests keep a separate
 * view value that refers to items of the tree, so a change to the tree has to be followed by
 * settling the view.
 */
#include <gtest/gtest.h>

#include "menu/tests/menu_fixture.h"

namespace vxr::menu {
namespace {

using test::MenuFixture;

// Leaves exactly paras free in one block (and nothing larger).
void leave_free(dos::Dos& dos, uint16_t paras) {
  // A request for 0xFFFF paragraphs is meant to fail; the failed call reports the size of the
  // largest free block.
  dos::Result<uint16_t> probe = dos.allocate(0xFFFF);
  ASSERT_FALSE(probe.ok());
  ASSERT_GT(probe.value, paras);
  // The extra paragraph pays for the memory control block that DOS puts before each block. With
  // 40000 free and 1024 wanted, 38975 are taken, one goes to the header and 1024 remain.
  ASSERT_TRUE(dos.allocate(uint16_t(probe.value - paras - 1)).ok());
}

TEST(MenuPool, SizeFollowsTheLargestBlock) {
  struct Case {
    uint16_t free_paras;
    bool opens;
    uint16_t blocks;
  };
  // A pool block takes two paragraphs, 32 bytes, so 1024 paragraphs give 512 blocks and the odd
  // one of 2001 is left over. Below 1024 the pool does not open, and 7000 gives no more than the
  // 2830 blocks of 5660.
  for (Case c : {Case{1023, false, 0}, Case{1024, true, 512}, Case{1025, true, 512}, Case{2001, true, 1000},
                 Case{5660, true, 2830}, Case{7000, true, 2830}}) {
    MenuFixture f;
    // Memory has to be cut down before the pool opens, because opening fixes its size.
    leave_free(*f.dos, c.free_paras);
    EXPECT_EQ(f.tree->pool_open(), c.opens) << c.free_paras;
    EXPECT_EQ(f.tree->total_blocks(), c.blocks) << c.free_paras;
    if (c.opens) {
      EXPECT_EQ(f.tree->free_blocks(), c.blocks - 1);  // the root
    }
  }
}

TEST(MenuPool, ASecondOpenMustFindTheSamePlace) {
  MenuFixture f;
  ASSERT_TRUE(f.tree->pool_open());
  f.tree->pool_close();
  ASSERT_TRUE(f.tree->pool_open());
  f.tree->pool_close();
  // Something else took the bottom of memory in between.
  ASSERT_TRUE(f.dos->allocate(16).ok());
  // The 16 paragraphs now taken would push the pool to another address, so the open is refused
  // although plenty of memory is left.
  EXPECT_FALSE(f.tree->pool_open());
}

TEST(MenuTree, TreeLinesOfTheOutline) {
  MenuFixture f;
  ASSERT_TRUE(f.build("Menu", {{1, "A"}, {2, "A1"}, {2, "A2"}, {3, "A2x"}, {1, "B"}, {2, "B1"}}));
  EXPECT_EQ(f.dump(),
            " Menu\n"
            " +--A\n"
            " |  +--A1\n"
            " |  `--A2\n"
            " |     `--A2x\n"
            " `--B\n"
            "    `--B1\n");
  // Blank tree lines keep the columns.
  EXPECT_EQ(f.tree->row_text(f.item("A2"), 12, true), "       A2   ");
  // Ordinals follow the outline from the root as 0: A 1, A1 2, A2 3, A2x 4, B 5, B1 6.
  EXPECT_EQ(f.tree->word(f.item("B1"), MN_ORDINAL), 6);
}

TEST(MenuTree, DeepItemsShowDotsInTheLastColumn) {
  MenuFixture f;
  std::vector<std::pair<int, std::string>> rows;
  for (int l = 1; l <= 15; ++l) rows.push_back({l, "L" + std::to_string(l)});
  ASSERT_TRUE(f.build("R", rows));
  // Text of level n starts at column 1 + 3n, up to level 13. L14 would start at column 43 but is
  // drawn at 40, where L13 has its text, and the dots at 37 replace the branch line.
  std::string row14 = f.tree->row_text(f.item("L14"), 60, false);
  EXPECT_EQ(row14.substr(1 + 12 * 3, 3), "...");
  EXPECT_EQ(row14.substr(1 + 13 * 3, 3), "L14");
  std::string row13 = f.tree->row_text(f.item("L13"), 60, false);
  EXPECT_EQ(row13.substr(1 + 12 * 3, 3), "\xC0\xC4\xC4");
}

TEST(MenuTree, TextBlocksHoldTwentyThreeBytes) {
  MenuFixture f;
  ASSERT_TRUE(f.build("R", {}));
  uint16_t r = f.tree->root();
  uint16_t before = f.tree->free_blocks();
  // 23 text bytes and two NULs make 25, two more than one block holds.
  ASSERT_TRUE(f.tree->set_item_text(r, {std::string(23, 'x'), {}}));
  // 23 text bytes, then NUL and the end's NUL in a second block.
  EXPECT_EQ(f.tree->word(r, MN_TEXT_COUNT), 2);
  EXPECT_EQ(f.tree->free_blocks(), before - 1);  // "R" had one block
  uint16_t second = f.tree->word(f.tree->word(r, MN_TEXT), TB_NEXT);
  EXPECT_EQ(f.tree->byte(second, TB_TEXT), 0);
  EXPECT_EQ(f.tree->byte(second, 31), KIND_TEXT);
  ItemText t{"Editor", {"C:", "", "CD \\WP"}};
  ASSERT_TRUE(f.tree->set_item_text(r, t));
  EXPECT_EQ(f.tree->item_text(r), t);
  // An empty line is stored as the byte FE, since a bare NUL there would read as the end of the
  // text. The length of 20 is given because the literal contains NULs.
  EXPECT_EQ(f.tree->text_read(r), std::string("Editor\0C:\0\xFE\0CD \\WP\0\0", 20));
}

TEST(MenuTree, TextThatDoesNotFitLeavesTheOldOne) {
  MenuFixture f;
  leave_free(*f.dos, 1024);
  ASSERT_TRUE(f.build("R", {{1, "A"}}));
  uint16_t a = f.item("A");
  ItemText big{"big", {std::string(126, 'y')}};
  // One line of 126 and 99 lines of 120, with the description and the NULs, come to 12111 bytes.
  // At 23 to a block that is 527 blocks, more than the whole pool of 512.
  big.lines.resize(100, std::string(120, 'z'));
  EXPECT_FALSE(f.tree->set_item_text(a, big));
  EXPECT_EQ(f.tree->item_text(a).description, "A");
}

TEST(MenuTree, DeletingABranchTakesEveryItemOfIt) {
  MenuFixture f;
  ASSERT_TRUE(f.build("R", {{1, "A"}, {2, "A1"}, {3, "A1a"}, {3, "A1b"}, {2, "A2"}, {3, "A2a"}, {1, "B"}}));
  uint16_t before = f.tree->free_blocks();
  EXPECT_FALSE(f.tree->node_delete(f.item("A")));  // it has children
  EXPECT_FALSE(f.tree->delete_branch(f.tree->root()));
  ASSERT_TRUE(f.tree->delete_branch(f.item("A")));
  EXPECT_EQ(f.dump(), " R\n `--B\n");
  EXPECT_EQ(f.tree->free_blocks(), before + 12);  // six items and a text block each
  EXPECT_EQ(f.tree->children(f.tree->root()), 1);
}

TEST(MenuTree, AddingFirstChildAndBefore) {
  MenuFixture f;
  ASSERT_TRUE(f.build("R", {{1, "A"}, {1, "B"}}));
  // A new item is linked into the tree first and gets its text in a second call.
  std::optional<uint16_t> c = f.tree->node_add_first_child(f.item("A"));
  ASSERT_TRUE(c);
  f.tree->set_item_text(*c, {"A0", {}});
  std::optional<uint16_t> d = f.tree->node_add_before(f.item("B"));
  ASSERT_TRUE(d);
  f.tree->set_item_text(*d, {"AB", {}});
  EXPECT_EQ(f.dump(), " R\n +--A\n |  `--A0\n +--AB\n `--B\n");
  EXPECT_EQ(f.tree->children(f.tree->root()), 3);
  // The root has no siblings, so nothing can be put before it.
  EXPECT_FALSE(f.tree->node_add_before(f.tree->root()));
}

TEST(MenuTree, BranchMoves) {
  struct Case {
    const char* name;
    const char* item;
    int move;  // 0 up, 1 down, 2 left, 3 right
    bool moves;
    const char* after;
  };
  // Up and down step past a sibling, or leave the parent at its edge: A1 goes up to stand before
  // A, and A2 goes down to stand after B, the parent's next sibling. Left puts an item right after
  // its old parent. Right makes it the last child of the sibling before it. The branch below the
  // item moves along in each case.
  const std::vector<std::pair<int, std::string>> outline = {{1, "A"}, {2, "A1"}, {2, "A2"}, {3, "A2x"}, {1, "B"}};
  const Case cases[] = {
      {"up past a sibling", "A2", 0, true, " R\n +--A\n |  +--A2\n |  |  `--A2x\n |  `--A1\n `--B\n"},
      {"up out of the parent", "A1", 0, true, " R\n +--A1\n +--A\n |  `--A2\n |     `--A2x\n `--B\n"},
      {"up before the root", "A", 0, false, nullptr},
      {"down past a sibling", "A1", 1, true, " R\n +--A\n |  +--A2\n |  |  `--A2x\n |  `--A1\n `--B\n"},
      {"down out of the parent", "A2", 1, true, " R\n +--A\n |  `--A1\n +--B\n `--A2\n    `--A2x\n"},
      {"down at the end", "B", 1, false, nullptr},
      {"left from level 2", "A1", 2, true, " R\n +--A\n |  `--A2\n |     `--A2x\n +--A1\n `--B\n"},
      {"left on level 1", "A", 2, false, nullptr},
      {"right under the sibling", "A2", 3, true, " R\n +--A\n |  `--A1\n |     `--A2\n |        `--A2x\n `--B\n"},
      {"right of a first child", "A1", 3, false, nullptr},
      {"right under level-1 sibling", "B", 3, true, " R\n `--A\n    +--A1\n    +--A2\n    |  `--A2x\n    `--B\n"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, since a move changes the outline the next case starts from.
    MenuFixture f;
    ASSERT_TRUE(f.build("R", outline));
    std::string before = f.dump();
    uint16_t n = f.item(c.item);
    bool moved = c.move == 0   ? f.tree->move_branch_up(n)
                 : c.move == 1 ? f.tree->move_branch_down(n)
                 : c.move == 2 ? f.tree->move_branch_left(n)
                               : f.tree->move_branch_right(n);
    EXPECT_EQ(moved, c.moves) << c.name;
    // A null outline stands for a refused move, which must leave the tree exactly as it was.
    EXPECT_EQ(f.dump(), c.after ? c.after : before) << c.name;
  }
}

TEST(MenuTree, RightIsRefusedUnderAFoldedSibling) {
  MenuFixture f;
  ASSERT_TRUE(f.build("R", {{1, "A"}, {2, "A1"}, {1, "B"}}));
  // A folded item shows a plus in the first column. B would vanish from view if it moved under A.
  f.tree->nodes().tree_toggle_branch(f.item("A"));
  EXPECT_FALSE(f.tree->move_branch_right(f.item("B")));
  EXPECT_EQ(f.dump(), " R\n++--A\n `--B\n");
}

TEST(MenuView, CursorRules) {
  MenuFixture f;
  ASSERT_TRUE(f.build("R", {{1, "Alpha"}, {2, "apple"}, {2, "Axe"}, {1, "Beta"}, {2, "Bx"}, {1, "Gamma"}}));
  const MenuTree& t = *f.tree;
  // The bar may stand on rows 1 to 3. Reaching Axe, the fourth line of the outline, scrolls it by
  // one, which is why Alpha is on row 1 afterwards.
  OutlineView v{t.root(), 0, 1, 1, 3};
  EXPECT_FALSE(view_up(t, v));
  view_right(t, v);  // from the root: one down
  EXPECT_EQ(v.current, f.item("Alpha"));
  view_right(t, v);  // the next item is level 2
  EXPECT_EQ(v.current, f.item("apple"));
  view_right(t, v);
  EXPECT_EQ(v.current, f.item("Axe"));
  view_right(t, v);  // the next item is level 1: stays
  EXPECT_EQ(v.current, f.item("Axe"));
  EXPECT_EQ(v.row, 3);
  view_parent(t, v);
  EXPECT_EQ(v.current, f.item("Alpha"));
  EXPECT_EQ(v.row, 1);
  EXPECT_TRUE(view_tab(t, v, false));
  EXPECT_EQ(v.current, f.item("Beta"));
  EXPECT_TRUE(view_tab(t, v, true));
  EXPECT_EQ(v.current, f.item("Alpha"));
  // Letters: upper case compared, wrapping, the root never a target.
  EXPECT_TRUE(view_letter(t, v, 'a'));
  EXPECT_EQ(v.current, f.item("apple"));
  EXPECT_TRUE(view_letter(t, v, 'A'));
  EXPECT_EQ(v.current, f.item("Axe"));
  EXPECT_TRUE(view_letter(t, v, 'a'));
  EXPECT_EQ(v.current, f.item("Alpha"));
  EXPECT_FALSE(view_letter(t, v, 'R'));
  view_end(t, v);
  EXPECT_EQ(v.current, f.item("Gamma"));
  // Lines count from 0 at the root, so the seventh line is 6.
  EXPECT_EQ(view_cursor_line(t, v), 6);
  view_page_up(t, v);  // the bar goes to the first row first
  EXPECT_EQ(v.row, 1);
  EXPECT_EQ(v.current, f.item("Beta"));
  view_page_up(t, v);  // then a page step
  EXPECT_EQ(v.current, f.item("apple"));
  view_home(t, v);
  EXPECT_EQ(v.current, t.root());
}

TEST(MenuView, FixedBarStaysOnItsRow) {
  MenuFixture f;
  ASSERT_TRUE(f.build("R", {{1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}, {1, "E"}}));
  const MenuTree& t = *f.tree;
  // First and last row are both 4, so the bar cannot move and the outline slides past it.
  OutlineView v{t.root(), 0, 4, 4, 4};
  for (int i = 0; i < 5; ++i) {
    view_down(t, v);
    EXPECT_EQ(v.row, 4);
  }
  view_up(t, v);
  EXPECT_EQ(v.row, 4);
  view_apply(t, v, 2, 9);
  EXPECT_EQ(v.current, f.item("B"));
  EXPECT_EQ(v.row, 4);
}

TEST(MenuView, FoldingHidesAndTheBarFollows) {
  MenuFixture f;
  ASSERT_TRUE(f.build("R", {{1, "A"}, {2, "A1"}, {1, "B"}}));
  const MenuTree& t = *f.tree;
  OutlineView v{f.item("A1"), 0, 3, 1, 10};
  f.tree->nodes().tree_toggle_branch(f.item("A"));
  // The bar was on A1, which the fold has just hidden. Settling moves it to the parent and up one
  // row.
  view_settle(t, v);
  EXPECT_EQ(v.current, f.item("A"));
  EXPECT_EQ(v.row, 2);
  EXPECT_EQ(f.dump(), " R\n++--A\n `--B\n");
}

}  // namespace
}  // namespace vxr::menu
