// The spawn helper's own promises, which the tests that use it rely on.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "tests/support/spawn.h"

using namespace vxr::test_support;

TEST(Spawn, StreamsAndEnvironment) {
  setenv("VXR_SPAWN_GONE", "x", 1);
  Spawn s;
  s.argv = {"/bin/sh", "-c", "echo \"out $VXR_SPAWN_SET ${VXR_SPAWN_GONE-unset}\"; echo err >&2; exit 3"};
  s.env = {"VXR_SPAWN_SET=yes", "VXR_SPAWN_GONE="};
  s.err = Stream::CAPTURE;
  SpawnRun r = spawn_program(s);
  EXPECT_TRUE(r.started && r.exited);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out yes unset\n");
  EXPECT_EQ(r.err, "err\n");
  unsetenv("VXR_SPAWN_GONE");
}

// A program past its limit is killed with its process group, so a hang ends
// the test in time.
TEST(Spawn, TimeLimitKillsTheProcessGroup) {
  Spawn s;
  s.argv = {"/bin/sh", "-c", "sleep 30 & sleep 30"};
  s.time_limit_s = 0.2;
  SpawnRun r = spawn_program(s);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_LT(r.seconds, 10);
}
