/*
 * Checks the undelete scan's logic on hand-built data, with no disk or DOS behind it. One part
 * walks runs of free clusters over a small map and looks at which candidates end up flagged as
 * conflicting. Another compares pairs of candidates under different sort keys and directions. The
 * last passes new names to the check and compares the message returned.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/undelete_module.h"
#include "tools/undelete_scan.h"

namespace vxr::tools {
namespace {

UndeleteCandidate candidate(uint16_t start, uint16_t count, uint16_t number = 0) {
  UndeleteCandidate c;
  c.start_cluster = start;
  c.cluster_count = count;
  c.number = number;
  return c;
}

// A map of clusters 2-11: "u" in use, "." free.
std::vector<uint8_t> map_of(const char* s) {
  std::vector<uint8_t> m;
  for (; *s; ++s) m.push_back(*s == 'u' ? 0x80 : 0);
  return m;
}

TEST(UndeleteConflicts, OverlapsWrapsAndACorruptFat) {
  std::vector<uint8_t> m = map_of("..u..u....");  // clusters 2-11
  // 2,3,5 / 6 / 8,9,10: apart.
  std::vector<UndeleteCandidate> apart = {candidate(2, 3), candidate(6, 1), candidate(8, 3)};
  ASSERT_EQ(analyse_conflicts(m, 11, apart), UNDEL_OK);
  for (const UndeleteCandidate& c : apart) EXPECT_FALSE(c.flags & CANDIDATE_CONFLICT);

  // The map is built afresh before each call, so nothing written to it for one set of candidates
  // can affect the next.
  m = map_of("..u..u....");
  std::vector<UndeleteCandidate> overlap = {candidate(2, 4), candidate(6, 2), candidate(9, 2)};  // 2,3,5,6 and 6,8
  ASSERT_EQ(analyse_conflicts(m, 11, overlap), UNDEL_OK);
  EXPECT_TRUE(overlap[0].flags & CANDIDATE_CONFLICT);
  EXPECT_TRUE(overlap[1].flags & CANDIDATE_CONFLICT);
  EXPECT_FALSE(overlap[2].flags & CANDIDATE_CONFLICT);

  // From 10 on: 10, 11, then round to 2 and 3.
  m = map_of("..u..u....");
  std::vector<UndeleteCandidate> wrap = {candidate(10, 4), candidate(5, 1)};
  ASSERT_EQ(analyse_conflicts(m, 11, wrap), UNDEL_OK);
  EXPECT_FALSE(wrap[0].flags & CANDIDATE_CONFLICT);
  EXPECT_FALSE(wrap[1].flags & CANDIDATE_CONFLICT);

  // More clusters than the disk has free: the walk meets its start again.
  m = map_of("..u..u....");
  // Eight clusters are free. From 3 the walk takes 3, 5, 6, 8, 9, 10, 11 and 2, and the ninth step
  // would be 3 again.
  std::vector<UndeleteCandidate> corrupt = {candidate(3, 9)};
  EXPECT_EQ(analyse_conflicts(m, 11, corrupt), MSG_CORRUPT_FAT);
}

UndeleteCandidate named(const char* fixed, uint16_t date, uint16_t time, uint32_t size, uint16_t number) {
  UndeleteCandidate c;
  // Copies exactly 11 bytes, so the name must be blank-padded to 8 characters plus 3 of extension,
  // without a dot.
  std::memcpy(c.name.data(), fixed, 11);
  c.date = date, c.time = time, c.size = size, c.number = number;
  return c;
}

TEST(UndeleteOrder, KeysThenTheOtherFieldsThenDiscovery) {
  UndeleteCandidate a = named("?AA     TXT", 10, 5, 300, 0), b = named("?BB     DOC", 10, 5, 100, 1),
                    c = named("?AA     TXT", 9, 1, 200, 2), d = named("?AA     TXT", 9, 1, 200, 3);
  EXPECT_TRUE(candidate_before(c, a, SortKey::NAME, true));  // same name: the date decides
  EXPECT_TRUE(candidate_before(c, d, SortKey::NAME, true));  // all equal: discovery
  EXPECT_TRUE(candidate_before(b, a, SortKey::EXTENSION, true));
  // The name has to rank above the size here: by size b, with 100 bytes, would come before a with
  // 300.
  EXPECT_TRUE(candidate_before(a, b, SortKey::DATE_TIME, true));  // same date and time: the name
  EXPECT_TRUE(candidate_before(a, c, SortKey::DATE_TIME, false));  // descending
  EXPECT_TRUE(candidate_before(b, c, SortKey::SIZE, true));
  EXPECT_TRUE(candidate_before(c, d, SortKey::SIZE, false));  // ties keep discovery order
}

TEST(UndeleteOrder, NewNames) {
  struct Case {
    std::string name;
    uint16_t message;
  };
  // The E5h literal is split in two because the A after it would otherwise be read as a further
  // hex digit of the escape.
  const Case cases[] = {{"A.BIN", UNDEL_OK},   {"LONGNAME.TXT", UNDEL_OK},      {"NAME", UNDEL_OK},
                        {"?A.BIN", MSG_FIRST_WILDCARD}, {"\xE5" "A.BIN", MSG_FIRST_E5}, {"A*.BIN", MSG_INVALID_SPEC},
                        {"TOOLONGNAME", MSG_INVALID_SPEC}, {"A.B.C", MSG_INVALID_SPEC}, {".BIN", MSG_INVALID_SPEC},
                        {"A B", MSG_INVALID_SPEC}, {"A$(1)~.{X}", UNDEL_OK}};
  for (const Case& c : cases) EXPECT_EQ(check_new_name(c.name), c.message) << c.name;
}

}  // namespace
}  // namespace vxr::tools
