// The listing the viewer shows (columns, method names, totals, cut paths)
// and the order an extract run takes the tagged members in.
#include <gtest/gtest.h>

#include "zip/manager/extract_command.h"
#include "zip/manager/list_view.h"
#include "zip/manager/tagging.h"
#include "zip/manager/tree_text.h"
#include "zip/manager/tests/tree_fixture.h"

using namespace vxr::zip;

TEST(ListView, LinesMethodsAndTotals) {
  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  uint16_t a = 0, b = 0;
  test::Member m{"DOCS/READ.ME", 1000};
  m.compressed = 400;
  m.date = uint16_t(((2005 - 1980) << 9) | (3 << 5) | 7);
  // DOS times count seconds in pairs, so the 4 stored here is shown as 08.
  m.time = uint16_t((13 << 11) | (5 << 5) | 4);
  f.file(m, &a);
  f.file(test::Member{"X.BIN", 5, 0x1C21, 0, 0x20, 5}, &b);
  // Method and CRC are written straight into the member record, which is reached from the file
  // record through AF_MEMBER.
  f.tree->pool.set_word(f.tree->word(a, AF_MEMBER), MR_METHOD, 8);
  f.tree->pool.set_dword(f.tree->word(a, AF_MEMBER), MR_CRC, 0x00ABCDEF);
  ListOptions o;
  // 1000 bytes packed into 400 save 60 percent. The CRC is printed with its leading zeros.
  EXPECT_EQ(list_view_line(*f.tree, a, o), "    1000 Deflate       400  60%   3-07-05  1:05:08 pm 00abcdef DOCS\\READ.ME\r\n");
  o.international = 0x02;  // 24-hour times lack the suffix: three blanks for it
  EXPECT_EQ(list_view_line(*f.tree, a, o), "    1000 Deflate       400  60%   3-07-05 13:05:08    00abcdef DOCS\\READ.ME\r\n");
  // The alternate form drops the columns and leaves the path alone.
  o.alternate = true;
  EXPECT_EQ(list_view_line(*f.tree, a, o), "DOCS\\READ.ME\r\n");
  // The names are padded to seven characters to keep the columns straight. Reduce levels are one
  // below their method number, so 2 is Reduce1 and 5 is Reduce4; unlisted methods read "Unknown".
  for (auto [method, name] : {std::pair{0, "Stored "}, {1, "Shrunk "}, {2, "Reduce1"}, {5, "Reduce4"}, {6, "Implode"},
                              {7, "Unknown"}, {9, "Unknown"}, {12, "Unknown"}})
    EXPECT_EQ(method_name(uint16_t(method)), name);

  uint16_t count = build_window_list(*f.tree, ListKind::ARCHIVE_MATCHING, 0);
  ListOptions normal;
  std::string text = list_view_text(*f.tree, "C:\\ARC\\X.ZIP", count, normal);
  EXPECT_EQ(text.rfind(" ZIP File List for: C:\\ARC\\X.ZIP\r\n Alternate file list view\r\n", 0), 0u) << text;
  // The totals add both members, 1000 + 5 and 400 + 5. The ratio comes from these sums, 59.7
  // percent shown as 60, and is not an average of the lines.
  EXPECT_NE(text.find("\r\n--------          -------- -----                               -------\r\n"
                      "    1005               405  60%                                      2\r\n"),
            std::string::npos)
      << text;
  // An empty list: the header, the dashes and a totals line of ratio 99, count 0.
  std::string empty = list_view_text(*f.tree, "C:\\ARC\\X.ZIP", 0, normal);
  EXPECT_NE(empty.find("\r\n       0                 0  99%                                      0\r\n"), std::string::npos)
      << empty;
  ListOptions only;
  // Viewing only removes the line that offers the alternate list but keeps its line break. An
  // archive not logged in one pass gets the notice about a partial list instead of passing for a
  // complete one.
  only.list_view_only = true;
  only.complete_in_one_pass = false;
  std::string partial = list_view_text(*f.tree, "C:\\X.ZIP", 0, only);
  EXPECT_EQ(partial.rfind(" ZIP File List for: C:\\X.ZIP\r\n\r\n Partial list ZIP that was not fully logged\r\n", 0), 0u);
  EXPECT_EQ(partial.find("Alternate"), std::string::npos);
}

TEST(ListView, APathLongerThanTheLineIsCutWithAMark) {
  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  std::string path;
  // 30 directories of 9 characters with their slash, plus "F.TXT", make 275 characters, more than
  // either form of the line can hold.
  for (int i = 0; i < 30; ++i) path += "DIRECTRY/";
  uint16_t r = 0;
  ASSERT_EQ(f.file(test::Member{path + "F.TXT", 1}, &r), FileEntryResult::FILED);
  ListOptions o;
  std::string line = list_view_line(*f.tree, r, o);
  // The 2 is the carriage return and line feed. The mark takes the last place of the path, so a
  // cut line is no longer than the longest whole one.
  ASSERT_EQ(line.size(), LIST_COLUMNS + LIST_PATH_MAX + 2);
  EXPECT_EQ(line[LIST_COLUMNS + LIST_PATH_MAX - 1], LIST_CUT_MARK);
  o.alternate = true;
  line = list_view_line(*f.tree, r, o);
  EXPECT_EQ(line.size(), LIST_ALTERNATE_PATH_MAX + 2);
  EXPECT_EQ(line[LIST_ALTERNATE_PATH_MAX - 1], LIST_CUT_MARK);
}

TEST(ExtractOrder, ASpannedSetDiskByDiskAndPathsInPathOrder) {
  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  // Name order in the list; the members lie on disks 2, 0, 1, 0.
  struct M {
    const char* name;
    uint16_t disk;
    uint32_t offset;
  };
  for (M m : {M{"A.TXT", 2, 10}, M{"B.TXT", 0, 500}, M{"C.TXT", 1, 0}, M{"D.TXT", 0, 20}}) {
    test::Member member{m.name, 1};
    member.disk = m.disk;
    member.offset = m.offset;
    f.file(member);
  }
  // Keeps the default disk and offset, which place it ahead of D.TXT at offset 20 on disk 0.
  f.file("SUB/E.TXT", 1);
  uint16_t count = build_window_list(*f.tree, ListKind::ARCHIVE_MATCHING, 0);
  sort_window_list(*f.tree, count);
  // An extract run takes tagged entries, so the whole list is tagged first.
  tag_window_list(*f.tree, TagOperation::TAG, count);
  auto names = [&](const std::vector<uint16_t>& records) {
    std::string s;
    for (uint16_t r : records) s += dotted_name(*f.tree, r) + " ";
    return s;
  };
  EXPECT_EQ(names(extraction_order(*f.tree, count, false, false)), "A.TXT B.TXT C.TXT D.TXT E.TXT ");
  // Disk order, then offset within a disk: E, D at 20 and B at 500 on disk 0, C on disk 1, A on
  // disk 2. Each disk of the set is then needed only once.
  EXPECT_EQ(names(extraction_order(*f.tree, count, true, false)), "E.TXT D.TXT B.TXT C.TXT A.TXT ");
  // In path order the root's files precede those in SUB, which here equals the name order.
  EXPECT_EQ(names(extraction_order(*f.tree, count, false, true)), "A.TXT B.TXT C.TXT D.TXT E.TXT ");
  // Joining puts exactly one backslash between the parts and drops a trailing one. A second part
  // that is empty or only a backslash leaves the first unchanged.
  EXPECT_EQ(join_dos_path("C:\\", "\\DOCS\\"), "C:\\DOCS");
  EXPECT_EQ(join_dos_path("C:\\OUT\\", "X.TXT"), "C:\\OUT\\X.TXT");
  EXPECT_EQ(join_dos_path("C:", ""), "C:");
  EXPECT_EQ(join_dos_path("C:\\OUT", "\\"), "C:\\OUT");
}
