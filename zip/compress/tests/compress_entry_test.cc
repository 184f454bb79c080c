/*
 * Checks the name rules that the member table and the two passes rest on: the order of stored
 * names, the sort that restores it, and the stored name under each path mode. The members are bare
 * headers that hold nothing but a name.
 */
#include "zip/compress/compress_entry.h"

#include <gtest/gtest.h>

#include "zip/compress/compressor.h"

using namespace vxr::zip;

namespace {

std::unique_ptr<CompressEntry> entry(const std::string& name) {
  auto e = std::make_unique<CompressEntry>();
  e->record.assign(CEN_FIXED_SIZE + name.size(), 0);
  // name() takes its length from the header, so without this field the name would read as empty.
  e->set16(CEN_NAME_LENGTH, uint16_t(name.size()));
  std::copy(name.begin(), name.end(), e->record.begin() + CEN_FIXED_SIZE);
  return e;
}

}  // namespace

TEST(StoredNames, Order) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"A.TXT", "A.TXT", 0},
      {"A", "A.TXT", -1},          // the shorter of two that agree
      {"B.TXT", "A/Z.TXT", -1},    // a directory's files before its subdirectories
      {"DIR/Z.TXT", "DIR/A/B", -1},
      {"A.B/X", "A/B/X", 1},       // both go deeper: "/" is 0, "." is 20h
      {"A-B/X", "A/B/X", 1},
      {"A!/X", "A./X", 1},         // "." counts as a blank
      {"\xE4", "z", 1},            // unsigned bytes
  };
  for (const Case& c : cases) {
    int r = compare_stored_names(c.a, c.b);
    // Only the sign counts, so the result is reduced to -1, 0 or 1. Swapping the names must turn
    // it round.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    int back = compare_stored_names(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " " << c.a;
  }
}

TEST(StoredNames, ShuffleAndSortAnyOrder) {
  for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(1000)}) {
    MemberTable t;
    // Added in falling order. The numbers all have six digits, so byte order is also number order.
    for (size_t i = n; i > 0; --i) t.push_back(entry("F" + std::to_string(100000 + i)));
    t.push_back(entry("DIR/SUB/X"));
    shuffle_and_sort(t);
    EXPECT_TRUE(in_name_order(t)) << n;
    // "D" is below "F", yet this name comes last because it holds a "/" and the others do not.
    EXPECT_EQ(t.back()->name(), "DIR/SUB/X");
    EXPECT_EQ(t.size(), n + 1);
  }
}

TEST(StoredNames, ByPathMode) {
  struct Case {
    uint8_t mode, prefix;
    const char* stored;
  } cases[] = {
      {1, 0, "WORK/SUB/FILE.TXT"}, {2, 0, "FILE.TXT"}, {3, 7, "SUB/FILE.TXT"}, {3, 0, "WORK/SUB/FILE.TXT"},
      {9, 0, "WORK/SUB/FILE.TXT"},
  };
  // Prefix 7 is the length of "C:\WORK"; mode 9 is unknown and must act as full.
  for (const Case& c : cases) EXPECT_EQ(stored_name("C:\\WORK\\SUB\\FILE.TXT", c.mode, c.prefix), c.stored);
}
