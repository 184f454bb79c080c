/*
 * Pins the exact text that format_output makes from printf-style patterns and argument lists.
 */
#include "compare/format_output.h"

#include <gtest/gtest.h>

namespace vxr::compare {
namespace {

TEST(CompareFormat, Conversions) {
  // "%d" and "%u" take 16-bit values, so 65535 prints as -1 or 65535, while the "l" forms take
  // 70000 whole. "%x" gives capital digits.
  struct Case {
    std::string got, want;
  } cases[] = {
      {format_output("%4d ", {7}), "   7 "},
      {format_output("%2d:%04x %5d %5d..%-5d (%d)", {0, 0x4c00, 15312, 1, 528, 528}),
       " 0:4C00 15312     1..528   (528)"},
      {format_output("%s  ", {"A.TXT"}), "A.TXT  "},
      {format_output("%c|%-4s|%5s", {'v', "ab", "cd"}), "v|ab  |   cd"},
      {format_output("%*d", {6, -42}), "   -42"},
      {format_output("%05d", {-42}), "-0042"},
      {format_output("%u %d", {65535, 65535}), "65535 -1"},
      {format_output("%lu %ld", {70000L, -70000L}), "70000 -70000"},
      {format_output("100%% %x", {255}), "100% FF"},
      {format_output("@%u %s\n", {13, "a.txt"}), "@13 a.txt\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace vxr::compare
