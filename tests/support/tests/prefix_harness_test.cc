#include "tests/support/prefix_harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace vxr::test_support {
namespace {

// A stand-in converter: exit 9 below 3 bytes, a hang at 3, a spill file
// left at 4, and 0 with its target written from 5 on.
constexpr const char* STAND_IN = R"(#!/bin/sh
n=$(wc -c < "$1")
out=${3#/T=}
case $n in
  0|1|2) exit 9 ;;
  3) sleep 30 ;;
  4) : > QJ000001.TMP; exit 2 ;;
esac
: > "$out"
exit 0
)";

TEST(PrefixHarness, EveryPrefixWithItsStatusTimeAndLeftFiles) {
  TempDir bin;
  const std::string program = bin.write("conv", STAND_IN);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  PrefixHarness h{program, {"/B"}, 1.0, 1};
  const std::vector<PrefixRun> runs = runOnPrefixes(h, "abcdef", ".WS");
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].length, 0u);
  EXPECT_EQ(runs[0].status, 9);
  EXPECT_FALSE(runs[3].exited);
  EXPECT_LT(runs[3].seconds, 10.0);
  EXPECT_EQ(runs[4].leftOver, std::vector<std::string>{"QJ000001.TMP"});
  EXPECT_TRUE(runs[6].targetLeft);
  EXPECT_EQ(runs[6].status, 0);
  EXPECT_EQ(prefixFaults(runs, {0, 9}),
            "prefix of 3 bytes: did not exit (status 137)\n"
            "prefix of 4 bytes: exit 2, left QJ000001.TMP\n");
}

}  // namespace
}  // namespace vxr::test_support
