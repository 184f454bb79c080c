/*
 * These tests build trees by filing archive member names through the fixture, then read them back
 * as drawn text, window lists and raw record words. Directories arise only as parents of filed
 * members, and a file record and its member record are tied by links held in pool blocks. After
 * filing, removing or compacting, check_node_pool walks the result and returns an empty string
 * when the links agree. Node numbers returned by lookups are used directly as pool indexes, so
 * they hold only until the record is removed or the pool is compacted.
 */
#include "zip/manager/archive_tree.h"

#include <gtest/gtest.h>

#include "zip/manager/tests/tree_fixture.h"
#include "zip/manager/tree_text.h"

using namespace vxr;
using namespace vxr::zip;
using vxr::zip::test::Member;
using vxr::zip::test::TreeFixture;

TEST(ArchiveTree, FilesMembersUnderTheirDirectoriesInNameOrder) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  // Eleven names go in but nine files come out: "docs/" and "b/c/." name directories only. DOCS is
  // therefore absent from the drawing below, while C is there because deep.dat lies in it.
  for (const char* n : {"z.txt", "a.txt", "m.txt", "a/x", "b/x", "a/x", "docs/", "b/c/deep.dat", "b/c/.",
                        "b/d/e.txt", "a.b/q"})
    f.file(n);
  EXPECT_TRUE(f.has_paths);
  EXPECT_EQ(f.dump_tree(),
            "*A:\\\n"
            " +--A\n"
            " +--A.B\n"
            " `--B\n"
            "    +--C\n"
            "    `--D\n");
  uint16_t count = build_window_list(*f.tree, ListKind::DIRECTORY_ALL, f.tree->root());
  EXPECT_EQ(f.dump_list(count), "A.TXT M.TXT Z.TXT");
  // The second A\X goes behind the first one.
  uint16_t a = *find_path_node(*f.tree, "A:\\A");
  count = build_window_list(*f.tree, ListKind::DIRECTORY_ALL, a);
  ASSERT_EQ(count, 2);
  // The list slots hold file records. AF_MEMBER leads from each to its member record, whose
  // ordinal tells the two X entries apart, since their names are equal.
  uint16_t first = f.tree->pool.list_slot(0), second = f.tree->pool.list_slot(1);
  EXPECT_LT(f.tree->word(f.tree->word(first, AF_MEMBER), MR_ORDINAL),
            f.tree->word(f.tree->word(second, AF_MEMBER), MR_ORDINAL));
  EXPECT_EQ(f.tree->totals.files, 9);
  EXPECT_EQ(check_node_pool(*f.tree), "");
  // Directory entries and "." file nothing.
  EXPECT_EQ(f.file("x/"), FileEntryResult::NOTHING);
  EXPECT_EQ(f.file("x/."), FileEntryResult::NOTHING);
  // The two calls above must not leave an empty X behind: a directory is made only once there is a
  // file to put in it.
  EXPECT_FALSE(find_path_node(*f.tree, "A:\\X"));
  // Parent steps, a leading slash or backslash and a drive letter each refuse the whole name, even
  // where the ".." comes after a valid part as in "a/../../evil".
  for (const char* bad : {"../evil", "a/../../evil", "/etc/passwd", "\\x", "c:/x"})
    EXPECT_EQ(f.file(bad), FileEntryResult::REFUSED) << bad;
}

TEST(ArchiveTree, TreeLinesDrawConnectorsAndCutDeepLevels) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file("a/b/f");
  f.file("a/c/f");
  f.file("d/f");
  EXPECT_EQ(f.dump_tree(),
            "*A:\\\n"
            " +--A\n"
            " |  +--B\n"
            " |  `--C\n"
            " `--D\n");
  // Builds a path of numbered levels ending in a file: deep(3) gives "L1/L2/L3/f".
  auto deep = [](int depth) {
    std::string p;
    for (int i = 0; i < depth; ++i) p += "L" + std::to_string(i + 1) + "/";
    return p + "f";
  };
  TreeFixture g;
  ASSERT_TRUE(g.set_up());
  g.file(deep(20));
  std::string dump = g.dump_tree();
  std::vector<std::string> lines;
  for (size_t s = 0, e; (e = dump.find('\n', s)) != std::string::npos; s = e + 1) lines.push_back(dump.substr(s, e - s));
  // The root's line plus one line for each of the 20 directories.
  ASSERT_EQ(lines.size(), 21u);
  // A level is indented by one blank and three columns for each level above it below the root, so
  // level 13 has 1 + 12 * 3 = 37 blanks before its connector. Deeper levels keep that indent and
  // show dots instead.
  EXPECT_EQ(lines[13], std::string(37, ' ') + "`--L13");                  // all 13 groups
  EXPECT_EQ(lines[14], std::string(37, ' ') + "...L14");                  // 12 groups and dots
  EXPECT_EQ(lines[20], std::string(37, ' ') + "...L20");
  uint16_t n14 = *find_path_node(*g.tree, "A:\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\L10\\L11\\L12\\L13\\L14");
  TreeLine t = tree_line_text(*g.tree, n14);
  // The padding is counted apart from the text; together they give the full width even for a line
  // whose connectors were cut.
  EXPECT_EQ(t.text.size() + t.blanks, 57u);
}

TEST(ArchiveTree, PathTextsAreRefusedWhenTheyDoNotFit) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file("docs/sub.dir/x.txt");
  uint16_t r = f.record("A:\\DOCS\\SUB.DIR\\X.TXT");
  ASSERT_NE(r, 0);
  EXPECT_EQ(*file_directory_path_text(*f.tree, r), "A:\\DOCS\\SUB.DIR");
  EXPECT_EQ(*node_path_text(*f.tree, f.tree->root()), "A:\\");
  // The title keeps only the file name of the archive's path and drops the drive from the
  // directory's path.
  EXPECT_EQ(*archive_path_title(*f.tree, "C:\\ARC\\X.ZIP", f.tree->word(r, AF_DIRECTORY)), "X.ZIP: \\DOCS\\SUB.DIR");
  // 28 levels of 8 characters: 3 + 28 * 9 - 1 = 254 characters and the NUL fit; one more level does not.
  std::string p;
  // Each name is exactly 8 characters. The letters start again at the 27th level, which is
  // harmless because equal names under different parents are different directories.
  for (int i = 0; i < 29; ++i) p += "DIRNAME" + std::string(1, char('A' + i % 26)) + "/";
  EXPECT_EQ(f.file(p + "f"), FileEntryResult::FILED);
  std::optional<uint16_t> deepest;
  walk_drive_nodes(*f.tree, ARCHIVE_DRIVE, [&](uint16_t n) {
    // Keeps the node with the highest level; in this single chain that is the 29th directory, and
    // its parent is the 28th, whose path is the longest that fits.
    if (!deepest || f.tree->nodes.node_level(n) > f.tree->nodes.node_level(*deepest)) deepest = n;
    return true;
  });
  EXPECT_FALSE(node_path_text(*f.tree, *deepest));
  EXPECT_EQ(node_path_text(*f.tree, f.tree->nodes.node_parent(*deepest))->size(), 254u);
  // A name that does not fit the tree path is refused as it comes.
  EXPECT_EQ(f.file(std::string(297, 'n')), FileEntryResult::REFUSED);
  // 296 characters is the longest name taken here, so the limit is on the raw name and not on its
  // 8.3 form.
  EXPECT_EQ(f.file(std::string(296, 'n')), FileEntryResult::FILED);
}

TEST(ArchiveTree, CompressionRatio) {
  // The ratio is the share saved, 1000 to 250 being 75. Growth gives 0, and the result stops at
  // 99, which is also the answer for an empty file. The hexadecimal pair saves 93.75 percent and
  // shows as 94, and 70000 checks sizes beyond 16 bits.
  struct {
    uint32_t size, compressed;
    uint8_t ratio;
  } cases[] = {{1000, 250, 75}, {250, 1000, 0}, {0, 0, 99}, {100, 0, 99}, {0x12345678, 0x01234567, 94},
               {1, 1, 0}, {70000, 35000, 50}};
  for (auto& c : cases) EXPECT_EQ(compression_ratio(c.size, c.compressed), c.ratio) << c.size << "/" << c.compressed;
}

TEST(ArchiveTree, RemovingTheLastFileLetsTheDirectoryGo) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file("a/b/x");
  f.file("a/y");
  uint16_t b = *find_path_node(*f.tree, "A:\\A\\B");
  f.tree->set_current_node(b);
  EXPECT_FALSE(remove_directory_if_empty(*f.tree, b));  // it holds X
  uint16_t x = f.record("A:\\A\\B\\X");
  // remove_member is given the file record, so it has to run while that record still exists; the
  // file record goes second.
  remove_member(*f.tree, x);
  remove_file_record(*f.tree, x);
  // Read after the file's own blocks went back, so that the difference below is the directory's
  // single block.
  uint16_t free_before = f.tree->pool.free_count;
  EXPECT_TRUE(remove_directory_if_empty(*f.tree, b));
  EXPECT_EQ(f.tree->pool.free_count, free_before + 1);
  // The current directory was the one removed, so the current node has to move to its parent
  // rather than name a freed block.
  EXPECT_EQ(f.tree->current_node(), *find_path_node(*f.tree, "A:\\A"));
  EXPECT_FALSE(remove_directory_if_empty(*f.tree, f.tree->root()));
  EXPECT_EQ(f.dump_tree(), "*A:\\\n `--A\n");
}

TEST(ArchiveTree, CompactionKeepsEveryChainAndTheWindowList) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  ArchiveTree& t = *f.tree;
  f.file("keep/a.txt");
  // A directory made and given back during the log leaves a free block
  // below the member records that follow.
  set_template_name(t, t.drives.directory_template, "GONE");
  uint16_t gone = *create_child_directory(t, t.root(), t.drives.directory_template);
  for (int i = 0; i < 20; ++i) f.file("dir" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt", i);
  // Giving the directory back only now leaves a hole below blocks in use, which compaction has to
  // close by moving records.
  EXPECT_TRUE(remove_directory_if_empty(t, gone));
  t.set_current_node(*find_path_node(t, "A:\\DIR3"));
  uint16_t count = build_window_list(t, ListKind::ARCHIVE_MATCHING, 0);
  // The snapshots are texts, not node numbers, because a record may have another number after
  // compaction.
  std::string tree = f.dump_tree(), members = f.dump_member_paths(), list = f.dump_list(count);
  uint16_t used = uint16_t(t.pool.total_blocks - t.pool.free_count);
  // The list length is passed in because the window list's slots hold record numbers too and must
  // follow the moved records.
  ASSERT_TRUE(shrink_node_pool(t, count));
  EXPECT_EQ(t.pool.total_blocks, used);
  EXPECT_EQ(t.pool.free_count, 0);
  EXPECT_EQ(check_node_pool(t), "");
  EXPECT_EQ(f.dump_tree(), tree);
  EXPECT_EQ(f.dump_member_paths(), members);
  EXPECT_EQ(f.dump_list(count), list);
  EXPECT_EQ(dotted_name(t, t.current_node()), "DIR3");
  EXPECT_EQ(t.pool.block_size, used * POOL_BLOCK_PARAS);
  // After the log the pool is full; a removed file frees its block for later use.
  EXPECT_EQ(f.file("late.txt"), FileEntryResult::OUT_OF_MEMORY);
  EXPECT_EQ(check_node_pool(t), "");
}

TEST(ArchiveTree, CheckerFindsBrokenLinks) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file("a/x");
  f.file("a/y");
  uint16_t y = f.record("A:\\A\\Y");
  // Y comes after X in the directory's chain, so its back link may not be zero; the checker has to
  // notice that the two directions disagree.
  f.tree->pool.set_word(y, AF_PREV, 0);
  EXPECT_NE(check_node_pool(*f.tree), "");
}

TEST(ArchiveTree, AFullPoolFilesSortsAndRefusesTheNextMember) {
  TreeFixture f;  // vxr's default memory, the module's image kept
  // Measured before set_up, which takes the pool out of this memory.
  uint16_t largest = f.dos->memory().largest_free().value;
  ASSERT_TRUE(f.set_up());
  // The size is rounded down to an even number of paragraphs, the kept part is taken off, and a
  // remainder too small for a block is lost.
  uint16_t blocks = uint16_t(((largest & ~1) - POOL_KEPT_PARAS) / POOL_BLOCK_PARAS);
  EXPECT_EQ(f.tree->pool.total_blocks, blocks);
  // 26 roots and 2 templates; a member takes a file and a member record,
  // and every 80 members share a directory.
  uint16_t expected = 0;
  while (28 + (expected + 1 + 79) / 80 + 2 * (expected + 1) <= blocks) ++expected;
  int filed = 0;
  for (;; ++filed) {
    // 7919 shares no factor with 1000, so the 80 names in a directory differ and arrive out of
    // order: m0, m919, m838. Sizes repeat after 977 members, which gives the sort equal keys.
    FileEntryResult r = f.file(Member{"d" + std::to_string(filed / 80) + "/m" + std::to_string(filed * 7919 % 1000) +
                                          ".dat", uint32_t(filed % 977)});
    if (r != FileEntryResult::FILED) break;
  }
  // Filing has to stop exactly where the block count says. For example, 81 members need a second
  // directory and take 28 + 2 + 162 = 192 blocks.
  ASSERT_EQ(filed, expected);
  EXPECT_GT(expected, 6000);
  // A member in an existing directory needs two blocks and one in a new directory three; both must
  // fail and leave the pool's links whole.
  EXPECT_EQ(f.file("d0/one.more"), FileEntryResult::OUT_OF_MEMORY);
  EXPECT_EQ(f.file("new/one.more"), FileEntryResult::OUT_OF_MEMORY);
  EXPECT_EQ(check_node_pool(*f.tree), "");
  uint16_t count = build_window_list(*f.tree, ListKind::ARCHIVE_MATCHING, 0);
  EXPECT_EQ(count, expected);
  f.tree->sort.set_criterion(SORT_SIZE);
  sort_window_list(*f.tree, count);
  for (uint16_t k = 1; k < count; ++k)
    ASSERT_LE(f.tree->record_size(f.tree->pool.list_slot(k - 1)), f.tree->record_size(f.tree->pool.list_slot(k)));
  // Several thousand entries must sort within the default depth budget.
  EXPECT_FALSE(f.tree->sort.budget_ran_out);
  EXPECT_EQ(check_node_pool(*f.tree), "");
  EXPECT_EQ(f.tree->totals.files, expected);
}
