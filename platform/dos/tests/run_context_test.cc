// The run context starts a program's parts in one order, whoever asks first,
// and takes the arguments once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/run_context.h"

namespace vxr::dos::test {
namespace {

std::vector<std::string> names(const RunContext& c) {
  std::vector<std::string> out;
  for (RunPart p : c.started()) out.push_back(run_part_name(p));
  return out;
}

class RunContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program started on its own, headless.
    for (const char* v : {"VXR_ARENA_FD", "VXR_ARENA", "VXR_TAIL", "VXR_DRIVES", "VXR_KEYS", "VXR_KEYS_FILE"}) unsetenv(v);
    setenv("VXR_HEADLESS", "1", 1);
  }
  std::string prog = "prog", word = "caf\u00e9", other = "x";
  std::vector<char*> argv{prog.data(), word.data(), nullptr};
};

TEST_F(RunContextTest, AStartMakesEveryPartInOrderOnce) {
  RunContext c;
  ASSERT_TRUE(c.start(2, argv.data()));
  EXPECT_EQ(names(c), (std::vector<std::string>{"arena", "machine", "display", "arguments", "dos"}));
  // The DOS lives in the arena the machine settled on, and holds the
  // arguments in code page 437.
  EXPECT_EQ(&c.dos().arena(), &c.arena());
  EXPECT_EQ(&c.machine().arena(), &c.arena());
  EXPECT_EQ(std::string(argv[1]), "caf\x82");
  EXPECT_EQ(c.dos().command_tail(), " caf\x82");
  // A second start takes nothing and changes nothing.
  Dos* first = &c.dos();
  argv[1] = other.data();
  EXPECT_FALSE(c.start(2, argv.data()));
  EXPECT_EQ(&c.dos(), first);
  EXPECT_EQ(c.dos().command_tail(), " caf\x82");
  EXPECT_EQ(c.started().size(), RUN_PART_COUNT);
}

TEST_F(RunContextTest, APartAskedForFirstBringsWhatItStandsOn) {
  struct Case {
    RunPart asked;
    std::vector<std::string> order;
    bool start_after;  // a start may still follow: the arguments are not taken
  } cases[] = {
      {RunPart::ARENA, {"arena"}, true},
      {RunPart::MACHINE, {"arena", "machine"}, true},
      {RunPart::DISPLAY, {"display"}, true},
      {RunPart::DOS, {"arena", "machine", "arguments", "dos"}, false},
  };
  for (const Case& k : cases) {
    std::string w = word;
    char* av[] = {prog.data(), w.data(), nullptr};
    RunContext c;
    switch (k.asked) {
      case RunPart::ARENA: c.arena(); break;
      case RunPart::MACHINE: c.machine(); break;
      case RunPart::DISPLAY: c.display(); break;
      default: c.dos(); break;
    }
    EXPECT_EQ(names(c), k.order) << run_part_name(k.asked);
    EXPECT_EQ(c.start(2, av), k.start_after) << run_part_name(k.asked);
    if (k.start_after) {
      EXPECT_EQ(c.dos().command_tail(), " caf\x82") << run_part_name(k.asked);
    }
    EXPECT_TRUE(c.has(RunPart::DOS));
  }
}

}  // namespace
}  // namespace vxr::dos::test
