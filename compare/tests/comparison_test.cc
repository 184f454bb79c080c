/*
 * Runs whole comparisons on small line lists and checks the resulting row tables, then checks the
 * moves over such tables. Lists of strings are written to files, loaded into pool blocks, indexed
 * and compared, so loading options take part as they do in the program. Each result row is turned
 * into a short text such as "*5/5", which keeps the expected tables readable. The navigation test
 * needs no files: it sets the row flags by hand.
 */
#include "compare/comparison.h"

#include <gtest/gtest.h>

#include "compare/file_loader.h"
#include "compare/navigation.h"
#include "compare/tests/test_files.h"

namespace vxr::compare {
namespace {

using testing::TempDir;

// The range is half open: numbered("a", 0, 3) gives a0, a1 and a2.
std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i < to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

template <class... T>
std::vector<std::string> cat(const T&... parts) {
  std::vector<std::string> v;
  (v.insert(v.end(), parts.begin(), parts.end()), ...);
  return v;
}

// Holds everything one comparison needs, so a test can read the tables after run returns. The pool
// is declared first and is therefore destroyed last, after the files whose blocks come from it.
struct Compared {
  AzPool pool;
  CompareFile files[2];
  LineIndex index[2];
  DiffLineTables tables;
  CompareOutcome out;
  int dots = 0;

  // A row as "a/b" with "-" for no line and "*" in front when flagged.
  std::string row(int r) const {
    auto side = [](uint16_t n) { return n == NO_LINE ? std::string("-") : std::to_string(n); };
    return std::string(tables.flags[r] & ROW_DIFFERS ? "*" : "") + side(tables.file1_line[r]) + "/" +
           side(tables.file2_line[r]);
  }
  std::vector<std::string> rows(int from, int to) const {
    std::vector<std::string> v;
    for (int r = from; r < to; ++r) v.push_back(row(r));
    return v;
  }
};

// Returns void because ASSERT_EQ needs that. The directory goes away at the end, but by then the
// lines are in the pool. The callback gets the address of c.dots and adds one per call.
void run(Compared& c, const std::vector<std::string>& a, const std::vector<std::string>& b,
         CompareSettings s = {}) {
  TempDir d;
  c.files[0].path = d.write("a", testing::lines_text(a));
  c.files[1].path = d.write("b", testing::lines_text(b));
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(load_file_lines(c.pool, c.files[n], s), Failure::NONE);
    c.index[n].build(c.files[n]);
  }
  c.out = compare_files(c.index[0], c.index[1], s, c.tables, [](void* p) { ++*static_cast<int*>(p); }, &c.dots);
}

TEST(CompareResync, EdgeCases) {
  const auto base = numbered("line ", 0, 20);
  // Polarity decides which side wins when the two searches disagree. With a0 m n against b0 n m,
  // the default pairs the m lines as row "1/2"; with polarity set, the n lines pair as "2/1".
  CompareSettings polarity;
  polarity.sync_polarity = true;
  CompareSettings k1;
  k1.matching_count = 1;
  CompareSettings k1p = k1;
  k1p.sync_polarity = true;
  // Blank lines that are skipped get no row, so line numbers may jump from one row to the next, as
  // in "0/0", "2/1", "5/2".
  CompareSettings blank;
  blank.compress_blank = true;
  blank.matching_count = 2;
  auto changed = base;
  changed[5] = "other";
  auto last_changed = base;
  last_changed[19] = "other";

  struct Case {
    const char* name;
    std::vector<std::string> a, b;
    CompareSettings s;
    uint16_t diffs;
    // Dots are not the same as differences: when one file has simply run out, as in "file 2
    // longer", a difference is counted without a dot.
    int dots;
    int last_row;
    int from;
    std::vector<std::string> rows;  // rows from "from" on
  } cases[] = {
      {"identical", base, base, {}, 0, 0, 19, 0, {"0/0", "1/1", "18/18", "19/19"}},
      {"one changed", base, changed, {}, 1, 1, 19, 4, {"4/4", "*5/5", "6/6"}},
      {"three inserted", base, cat(numbered("line ", 0, 7), numbered("new ", 0, 3), numbered("line ", 7, 20)), {},
       1, 1, 22, 6, {"6/6", "*-/7", "*-/8", "*-/9", "7/10"}},
      {"three deleted", base, cat(numbered("line ", 0, 7), numbered("line ", 10, 20)), {}, 1, 1, 19, 6,
       {"6/6", "*7/-", "*8/-", "*9/-", "10/7"}},
      // m and n swapped behind a changed line: from file 1's side the
      // nearer place is m, from file 2's side it is n.
      {"searches disagree", {"a0", "m", "n", "t1", "t2"}, {"b0", "n", "m", "t1", "t2"}, k1, 2, 2, 5, 0,
       {"*0/0", "*-/1", "1/2", "*2/-", "3/3"}},
      {"polarity", {"a0", "m", "n", "t1", "t2"}, {"b0", "n", "m", "t1", "t2"}, k1p, 2, 2, 5, 0,
       {"*0/0", "*1/-", "2/1", "*-/2", "3/3"}},
      {"last line changed", base, last_changed, {}, 1, 1, 19, 18, {"18/18", "*19/19"}},
      {"file 1 empty", {}, {"x", "y"}, {}, 1, 0, 1, 0, {"*-/0", "*-/1"}},
      {"file 2 empty", {"x"}, {}, {}, 1, 0, 0, 0, {"*0/-"}},
      {"both empty", {}, {}, {}, 0, 0, -1, 0, {}},
      {"file 2 longer", {"x"}, {"x", "y"}, {}, 1, 0, 1, 0, {"0/0", "*-/1"}},
      {"blank lines skipped", {"a", "", "b", "", "", "c"}, {"a", "b", "c"}, blank, 0, 0, 2, 0, {"0/0", "2/1", "5/2"}},
      // The search still sees the blank line that the walk would skip.
      {"blank line in the check", {"a", "X", "b", "", "c"}, {"a", "Y", "b", "c"}, blank, 1, 1, 4, 0,
       {"0/0", "*1/1", "*2/2", "*3/-", "4/3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Compared r;
    run(r, c.a, c.b, c.s);
    EXPECT_EQ(r.out.differences, c.diffs);
    EXPECT_EQ(r.dots, c.dots);
    // Two empty files give -1, so a loop from 0 to last_row runs zero times.
    EXPECT_EQ(r.out.last_row, c.last_row);
    EXPECT_FALSE(r.out.truncated);
    // This case lists rows from both ends of the table, so it cannot be checked as one run
    // starting at "from".
    if (c.name == std::string("identical")) {
      EXPECT_EQ(r.rows(0, 2), (std::vector<std::string>{"0/0", "1/1"}));
      EXPECT_EQ(r.rows(18, 20), (std::vector<std::string>{"18/18", "19/19"}));
      for (int i = 0; i < 20; ++i) EXPECT_EQ(r.tables.flags[i], 0);
    } else {
      EXPECT_EQ(r.rows(c.from, c.from + int(c.rows.size())), c.rows);
    }
  }
}

TEST(CompareResync, NoAgreementWithinTheWindow) {
  // No K agreeing lines within N: N - K lines of each file side by side.
  Compared r;
  // With N = 100 and K = 4 each failed search uses up 96 lines, so 300 lines make runs starting at
  // rows 0, 96, 192 and 288: four differences.
  run(r, numbered("a", 0, 300), numbered("b", 0, 300));
  EXPECT_EQ(r.out.differences, 4);
  EXPECT_EQ(r.out.last_row, 299);
  EXPECT_EQ(r.rows(95, 97), (std::vector<std::string>{"*95/95", "*96/96"}));

  // File 1 ends inside a run: rows past its end keep numbers past its end.
  Compared s;
  run(s, numbered("a", 0, 150), numbered("b", 0, 300));
  EXPECT_EQ(s.rows(149, 151), (std::vector<std::string>{"*149/149", "*150/150"}));
  EXPECT_EQ(s.rows(191, 193), (std::vector<std::string>{"*191/191", "*-/192"}));
  EXPECT_EQ(s.out.last_row, 299);
  EXPECT_EQ(s.out.differences, 3);

  CompareSettings wide;
  wide.resync_window = 500;
  wide.matching_count = 9;
  Compared w;
  // Here N - K is 491, so row 490 ends the first run and the remaining 109 lines form the second.
  run(w, numbered("a", 0, 600), numbered("b", 0, 600), wide);
  EXPECT_EQ(w.rows(490, 492), (std::vector<std::string>{"*490/490", "*491/491"}));
  EXPECT_EQ(w.out.differences, 2);
}

TEST(CompareResync, RowLimit) {
  auto a = numbered("l", 0, 12345);
  auto b = cat(numbered("new", 0, 5), numbered("l", 0, 12340));
  Compared r;
  run(r, a, b);
  EXPECT_TRUE(r.out.truncated);
  EXPECT_EQ(r.out.last_row, 12344);
  EXPECT_EQ(r.out.differences, 1);
  EXPECT_EQ(r.rows(12344, 12345), (std::vector<std::string>{"12339/12344"}));
  // The entry behind the last row holds the "no line" mark.
  EXPECT_EQ(r.tables.file1_line[12345], NO_LINE);

  Compared full;
  // Exactly 12345 rows fit, and filling the table is not reported as truncation.
  run(full, a, a);
  EXPECT_FALSE(full.out.truncated);
  EXPECT_EQ(full.out.last_row, 12344);
}

TEST(CompareResync, CaseAndWhiteSpaceActThroughLoading) {
  CompareSettings s;
  s.case_sensitive = false;
  s.compress_white = true;
  Compared r;
  run(r, {"Hello  World", "\tx"}, {"hello world", "X "}, s);
  EXPECT_EQ(r.out.differences, 1);  // "x" against "x "
  EXPECT_EQ(r.row(0), "0/0");
}

TEST(CompareNavigation, NextPreviousAndClamp) {
  // The flagged runs are 3 to 5, 10 to 11 and 20. From row 4 the next difference is 10, as the
  // rest of its own run is passed over, and the previous one is 0, as no run lies before it.
  DiffLineTables t{};
  for (int r : {3, 4, 5, 10, 11, 20}) t.flags[r] = ROW_DIFFERS;
  const int last = 25;
  struct Case {
    int from, next, previous;
  } cases[] = {
      {0, 3, 0}, {3, 10, 0}, {4, 10, 0}, {7, 10, 3}, {10, 20, 3}, {12, 20, 10}, {20, NOT_FOUND, 10}, {22, NOT_FOUND, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(next_difference(t, last, c.from), c.next);
    EXPECT_EQ(previous_difference(t, c.from), c.previous);
  }
  // A run that begins at row 0 makes the backward scan stop at the top of the table.
  DiffLineTables first{};
  first.flags[0] = first.flags[1] = ROW_DIFFERS;
  EXPECT_EQ(previous_difference(first, 6), 0);

  // With last row 25 and 10 pane rows, the highest top row is 25 - 10 + 1 = 16. Row 20 is still a
  // real row, so the move is cut to 16 and the offset stays; NOT_FOUND lies past row 25 and clears
  // it.
  ViewPosition v{25, 10, 8};
  EXPECT_EQ(clamp_top_row(v, 5), 5);
  EXPECT_EQ(v.horizontal_offset, 8);
  EXPECT_EQ(clamp_top_row(v, 16), 16);
  EXPECT_EQ(clamp_top_row(v, 20), 16);   // the last page
  EXPECT_EQ(v.horizontal_offset, 8);
  EXPECT_EQ(clamp_top_row(v, NOT_FOUND), 16);
  EXPECT_EQ(v.horizontal_offset, 0);     // past the last row
  v.horizontal_offset = 6;
  EXPECT_EQ(clamp_top_row(v, -3), 0);
  EXPECT_EQ(v.horizontal_offset, 0);
  // 5 - 22 + 1 is negative, so the top row becomes 0 and the offset is cleared as for any move
  // ending there.
  ViewPosition shortv{5, 22, 4};
  EXPECT_EQ(clamp_top_row(shortv, 2), 0);  // fewer rows than the pane
  EXPECT_EQ(shortv.horizontal_offset, 0);
}

}  // namespace
}  // namespace vxr::compare
