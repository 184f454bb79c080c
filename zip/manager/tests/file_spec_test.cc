/*
 * Checks how a file specification is parsed, how it selects files, and how tagging keeps its
 * counts in step with that selection. A parsed specification takes effect only when
 * reapply_filespec runs it over the tree; matching lists and tag operations then work from the
 * result. The tagging test runs as one long sequence on the same tree, so each expected count
 * depends on the steps before it.
 */
#include "zip/manager/file_spec.h"

#include <gtest/gtest.h>

#include "zip/manager/tagging.h"
#include "zip/manager/tests/tree_fixture.h"
#include "zip/manager/tree_text.h"

using namespace vxr;
using namespace vxr::zip;
using vxr::zip::test::Member;
using vxr::zip::test::TreeFixture;

namespace {

// Packs a date as DOS does: years since 1980 from bit 9, the month from bit 5, the day below. 1
// March 1992 is 12 * 512 + 3 * 32 + 1 = 6241. Later dates give larger numbers, so limits can be
// compared as plain integers.
constexpr uint16_t dos_date(unsigned y, unsigned m, unsigned d) { return uint16_t(((y - 1980) << 9) | (m << 5) | d); }

// The names of the root's files that match, blank-separated.
std::string matching(TreeFixture& f, const FileSpec& spec) {
  // The specification must be applied before the list is built, or the list would show the
  // previous selection.
  reapply_filespec(spec, *f.tree);
  uint16_t n = build_window_list(*f.tree, ListKind::DIRECTORY_MATCHING, f.tree->root());
  return f.dump_list(n);
}

}  // namespace

TEST(FileSpec, PatternsExclusionsAndDateLimits) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file(Member{"a1.txt", 1, dos_date(1992, 3, 1)});
  f.file(Member{"b1.txt", 1, dos_date(1991, 12, 31)});
  f.file(Member{"c.bak", 1, dos_date(1992, 12, 31)});
  f.file(Member{"d.doc", 1, dos_date(1993, 1, 1)});
  f.file(Member{"noext", 1, dos_date(1992, 6, 6)});
  // Patterns are tried from the left and the first that fits decides, so an exclusion works only
  // ahead of a wider pattern. Exclusions alone take all the rest. The upper date limit is
  // inclusive: "<12-31-92" keeps C.BAK, which has that very date.
  struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"*.*", "A1.TXT B1.TXT C.BAK D.DOC NOEXT"},
      {"-A*.TXT *.TXT", "B1.TXT"},
      {"*.TXT -A*.TXT", "A1.TXT B1.TXT"},  // the first pattern already takes the A files
      {"-*.BAK", "A1.TXT B1.TXT D.DOC NOEXT"},
      {">1-1-92 <12-31-92", "A1.TXT C.BAK NOEXT"},
      {"=12-31-91", "B1.TXT"},
      {"a1.txt;b1.txt,c.bak", "A1.TXT B1.TXT C.BAK"},
      {"c:*.txt", "A1.TXT B1.TXT"},
      {"*", "NOEXT"},  // no extension matches only a blank one
      {".DOC", "D.DOC"},  // an empty name part is "*"
      {"?1.*", "A1.TXT B1.TXT"},
  };
  for (auto& c : cases) {
    FileSpec spec;
    ASSERT_TRUE(parse_filespec(spec, c.text)) << c.text;
    EXPECT_EQ(matching(f, spec), c.shown) << c.text;
  }
}

TEST(FileSpec, RefusedSpecificationsKeepThePreviousOne) {
  FileSpec spec;
  ASSERT_TRUE(parse_filespec(spec, "<1-1-92"));
  // Kept to show that a refused text leaves the earlier date limit as well as the earlier text in
  // place.
  uint16_t high = spec.high_date;
  std::string many, too_many;
  // Exactly 28 patterns, the most accepted; the "X" added below makes a 29th.
  for (int i = 0; i < 28; ++i) many += "F" + std::to_string(i) + " ";
  too_many = many + "X";
  for (const char* bad : {"<2-30-92", "<1-1-1992", "", "  ,;", "c:", "<", "toolongname.txt", "a.b.c", "<1-1",
                          ">1-1-92x10:"}) {
    EXPECT_FALSE(parse_filespec(spec, bad)) << bad;
    EXPECT_EQ(spec.high_date, high);
    EXPECT_EQ(spec.text, "<1-1-92");
  }
  EXPECT_FALSE(parse_filespec(spec, too_many));
  EXPECT_TRUE(parse_filespec(spec, many));
  EXPECT_EQ(spec.pattern_count, 28);
  // A date with a time; the time's form is checked, its value not kept.
  EXPECT_EQ(parse_date_time("12-31-92 23.59.59", false), dos_date(1992, 12, 31));
  // The flag selects day before month, here with dots between the parts.
  EXPECT_EQ(parse_date_time("31.12.92", true), dos_date(1992, 12, 31));
  // A time needs more than the hour, and a separator must be followed by digits.
  EXPECT_FALSE(parse_date_time("12-31-92 23", false));
  EXPECT_FALSE(parse_date_time("12-31-92 23.59.", false));
  EXPECT_EQ(parse_date_time("2-29-96", false), dos_date(1996, 2, 29));
  EXPECT_EQ(parse_date_time("2-29-00", false), dos_date(2000, 2, 29));  // 2000 is a leap year
  EXPECT_FALSE(parse_date_time("2-29-99", false));
  // Two-digit years below 80 belong to the next century, since DOS dates begin in 1980.
  EXPECT_EQ(parse_date_time("1-1-79", false), dos_date(2079, 1, 1));
  // Drive letters go, semicolons and commas count as blanks, and runs of them shrink to one.
  EXPECT_EQ(normalise_filespec("  x:a;b,,c   d:e  "), "A B C D E");
}

TEST(Tagging, CountsFollowTheSpecificationAndTheCurrentDirectory) {
  TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file("a.txt", 10);
  f.file("b.doc", 20);
  f.file("sub/c.txt", 30);
  f.file("sub/d.txt", 40);
  ArchiveTree& t = *f.tree;
  FileSpec spec;
  ASSERT_TRUE(parse_filespec(spec, "*.TXT"));
  reapply_filespec(spec, t);
  uint16_t sub = *find_path_node(t, "A:\\SUB");
  t.set_current_node(sub);
  // Fills the directory figures for SUB, which tagging then keeps up to date while SUB is the
  // current directory.
  directory_statistics(t, sub);
  tag_archive(t, TagOperation::TAG);
  EXPECT_EQ(t.totals.tagged_files, 3);
  // A.TXT, C.TXT and D.TXT match: 10 + 30 + 40 bytes. B.DOC stays untagged.
  EXPECT_EQ(t.totals.tagged_bytes, 80u);
  EXPECT_EQ(t.directory_totals.tagged_files, 2);
  // Tagging a tagged file changes nothing.
  tag_file(t, f.record("A:\\A.TXT"));
  EXPECT_EQ(t.totals.tagged_files, 3);
  // Another directory than the current one: only the archive figures.
  untag_file(t, f.record("A:\\A.TXT"));
  EXPECT_EQ(t.totals.tagged_files, 2);
  EXPECT_EQ(t.directory_totals.tagged_files, 2);
  // The window list: every entry the window can show, inverted.
  uint16_t n = build_window_list(t, ListKind::DIRECTORY_ALL, t.root());
  // Both root files are untagged at this point, so inverting tags both, including B.DOC, which the
  // specification does not match.
  tag_window_list(t, TagOperation::INVERT, n);
  EXPECT_EQ(t.totals.tagged_files, 4);
  EXPECT_EQ(t.totals.tagged_bytes, 100u);
  tag_directory(t, TagOperation::UNTAG, t.root());  // B.DOC does not match: it stays
  EXPECT_EQ(t.totals.tagged_files, 3);
  n = build_window_list(t, ListKind::ARCHIVE_TAGGED, 0);
  EXPECT_EQ(f.dump_list(n), "C.TXT D.TXT");  // tagged and matching
  TaggedSummary s = tagged_summary(t, n);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.bytes, 70u);
  EXPECT_FALSE(s.any_encrypted);
  // Walking the tagged entries of the list moves its cursor.
  n = build_window_list(t, ListKind::ARCHIVE_MATCHING, 0);
  lib::ScrollList list;
  // A window of two rows over three entries, so reaching D.TXT at index 2 needs the list to
  // scroll.
  list.item_count = n;
  list.rows = 2;
  list.last_slot = 1;
  EXPECT_EQ(f.dump_list(n), "A.TXT C.TXT D.TXT");
  // A.TXT at index 0 lost its tag above, so the search begins with C.TXT.
  EXPECT_EQ(first_tagged_in_list(t, list), 1);
  EXPECT_EQ(next_tagged_in_list(t, list), 2);
  EXPECT_EQ(list.current_item(), 2);
  EXPECT_FALSE(next_tagged_in_list(t, list));
  // Counting afresh must agree with the running figures. The two threes are different files: B, C
  // and D are tagged, while A, C and D match.
  recompute_totals(t);
  EXPECT_EQ(t.totals.tagged_files, 3);
  EXPECT_EQ(t.totals.matching_files, 3);
}
