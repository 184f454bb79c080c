#include "zip/manager/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "zip/manager/tests/tree_fixture.h"
#include "zip/manager/tree_text.h"

using namespace vxr;
using namespace vxr::zip;
using vxr::zip::test::Member;
using vxr::zip::test::TreeFixture;

namespace {

// Keys with identities: the sort compares keys only, so equal keys show
// where the partition put them.
struct Keys {
  std::vector<std::string> v;  // "2a": key 2, identity a
  SortableList list() {
    SortableList l;
    l.count = uint16_t(v.size());
    l.compare = [this](uint16_t i, uint16_t j) { return int(v[i][0]) - int(v[j][0]); };
    l.exchange = [this](uint16_t i, uint16_t j) { std::swap(v[i], v[j]); };
    return l;
  }
  std::string text() const {
    std::string s;
    for (auto& k : v) s += (s.empty() ? "" : " ") + k;
    return s;
  }
};

}  // namespace

TEST(ListSort, PartitionOrderIsPinned) {
  struct {
    std::vector<std::string> in;
    const char* out;
  } cases[] = {
      {{"2a", "1", "2b"}, "1 2a 2b"},
      {{"2a", "2b", "1"}, "1 2b 2a"},  // the pivot moves: not a stable sort
      {{"3", "1a", "2", "1b", "1c"}, "1c 1a 1b 2 3"},
      {{"5", "4", "3", "2", "1", "0"}, "0 1 2 3 4 5"},  // six: the middle goes to the end first
      {{"1a", "1b", "1c", "1d", "1e", "1f"}, "1a 1b 1f 1d 1e 1c"},  // equal keys: only the middle exchange moves one
      {{"9", "1", "8", "2", "7", "3", "6"}, "1 2 3 6 7 8 9"},
  };
  for (auto& c : cases) {
    Keys k{c.in};
    SortSettings s;
    quicksort_list(k.list(), s);
    EXPECT_EQ(k.text(), c.out);
    EXPECT_FALSE(s.budget_ran_out);
  }
}

TEST(ListSort, PastTheDepthBudgetTheListIsStillSortedWhole) {
  std::mt19937 rng(7);
  Keys k;
  for (int i = 0; i < 300; ++i) k.v.push_back(std::string(1, char('0' + rng() % 70)) + std::to_string(i));
  SortSettings s;
  quicksort_list(k.list(), s, 3);
  EXPECT_TRUE(s.budget_ran_out);
  EXPECT_TRUE(std::is_sorted(k.v.begin(), k.v.end(), [](auto& a, auto& b) { return a[0] < b[0]; }));
}

TEST(ListSort, ComparatorsFollowTheirFieldOrder) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  // name, size, date, time
  f.file(Member{"b/same.txt", 10, 0x1C21, 5});
  f.file(Member{"a/same.txt", 10, 0x1C21, 5});
  f.file(Member{"a/big.aaa", 500, 0x1C20, 0});
  f.file(Member{"a/zed.aaa", 500, 0x1C22, 0});
  f.file(Member{"a/old.zzz", 1, 0x1000, 9});
  ArchiveTree& t = *f.tree;
  auto sorted = [&](uint8_t criterion, bool ascending, bool path) {
    t.sort.set_criterion(criterion);
    if (t.sort.ascending() != ascending) t.sort.toggle_order();
    uint16_t n = build_window_list(t, ListKind::ARCHIVE_MATCHING, 0);
    if (path) sort_in_path_order(t, n);
    else sort_window_list(t, n);
    std::string s;
    for (uint16_t k = 0; k < n; ++k) {
      uint16_t r = t.pool.list_slot(k);
      s += (k ? " " : "") + node_path_text(t, t.word(r, AF_DIRECTORY))->substr(3) + "/" + dotted_name(t, r);
    }
    return s;
  };
  // Equal names: the directories' tree positions decide.
  EXPECT_EQ(sorted(SORT_NAME, true, false), "A/BIG.AAA A/OLD.ZZZ A/SAME.TXT B/SAME.TXT A/ZED.AAA");
  EXPECT_EQ(sorted(SORT_EXTENSION, true, false), "A/BIG.AAA A/ZED.AAA A/SAME.TXT B/SAME.TXT A/OLD.ZZZ");
  EXPECT_EQ(sorted(SORT_DATE, true, false), "A/OLD.ZZZ A/BIG.AAA A/SAME.TXT B/SAME.TXT A/ZED.AAA");
  EXPECT_EQ(sorted(SORT_SIZE, true, false), "A/OLD.ZZZ A/SAME.TXT B/SAME.TXT A/BIG.AAA A/ZED.AAA");
  // Descending reverses every step, names among equal sizes included.
  EXPECT_EQ(sorted(SORT_SIZE, false, false), "A/ZED.AAA A/BIG.AAA B/SAME.TXT A/SAME.TXT A/OLD.ZZZ");
  EXPECT_EQ(sorted(SORT_NAME, true, true), "A/BIG.AAA A/OLD.ZZZ A/SAME.TXT A/ZED.AAA B/SAME.TXT");
  // Path order: the list stays as it was built (in tree order).
  t.sort.set_path_order(true);
  EXPECT_EQ(sorted(SORT_SIZE, true, false), "A/BIG.AAA A/OLD.ZZZ A/SAME.TXT A/ZED.AAA B/SAME.TXT");
}

TEST(ListSort, ArchiveOrderAndResortingEveryDirectory) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  ArchiveTree& t = *f.tree;
  f.file(Member{"c.txt", 1, 0x1C21, 0, 0x20, 0, 300, 1});
  f.file(Member{"a.txt", 3, 0x1C21, 0, 0x20, 0, 200, 0});
  f.file(Member{"b.txt", 2, 0x1C21, 0, 0x20, 0, 100, 1});
  uint16_t n = build_window_list(t, ListKind::DIRECTORY_ALL, t.root());
  ASSERT_TRUE(sort_members_by(t, n, SortKey::ORDINAL));
  std::string s;
  for (uint16_t k = 0; k < n; ++k) s += dotted_name(t, t.word(t.pool.list_slot(k), MR_FILE)) + " ";
  EXPECT_EQ(s, "C.TXT A.TXT B.TXT ");
  n = build_window_list(t, ListKind::DIRECTORY_ALL, t.root());
  ASSERT_TRUE(sort_members_by(t, n, SortKey::POSITION));
  s.clear();
  for (uint16_t k = 0; k < n; ++k) s += dotted_name(t, t.word(t.pool.list_slot(k), MR_FILE)) + " ";
  EXPECT_EQ(s, "A.TXT B.TXT C.TXT ");  // disk 0 first, then by offset
  // By size: the contents move, the chain stays, the member records follow.
  t.sort.set_criterion(SORT_SIZE);
  resort_all_directories(t);
  n = build_window_list(t, ListKind::DIRECTORY_ALL, t.root());
  EXPECT_EQ(f.dump_list(n), "C.TXT B.TXT A.TXT");
  EXPECT_EQ(check_node_pool(t), "");
  EXPECT_EQ(f.dump_member_paths(), "A:\\C.TXT\nA:\\A.TXT\nA:\\B.TXT\n");
}
