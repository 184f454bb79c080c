/*
 * Runs work under nested trap frames and checks who decides, what is unwound and how many frames
 * remain. A run_trapped call takes a decider, the work and a recovery callback. When the decider
 * abandons, the trapped_call does not return: the work is unwound, its frame is popped, and
 * recovery receives the decider's code. The order of events is read from a shared log string, the
 * frame count from nesting().
 */
#include "lib/trap_frame.h"

#include <gtest/gtest.h>

#include <string>

using namespace vxr::lib;

namespace {
// Its destructor writes to the log, which shows that the locals of abandoned work are destroyed
// before recovery starts.
struct Tracer {
  std::string& log;
  char name;
  ~Tracer() { log += std::string("~") + name; }
};
}  // namespace

TEST(TrapFrames, NestedAbandonsResumeInnerThenOuter) {
  TrapFrames frames;
  std::string log;
  bool abandon_inner = false;
  bool outer_done = run_trapped(
      frames, [] { return TrapDecision{true, 2}; },
      [&] {
        Tracer t{log, 'o'};
        bool inner_done = run_trapped(
            frames, [&] { return TrapDecision{abandon_inner = true, 1}; },
            [&] {
              Tracer u{log, 'i'};
              log += "work ";
              frames.trapped_call();
              log += "not here ";
            },
            [&](uint16_t ax) {
              // The inner frame is already popped here, so nesting is 1 and the next trapped_call
              // reaches the outer decider with its code 2.
              log += " inner" + std::to_string(ax) + "@" + std::to_string(frames.nesting()) + " ";
              frames.trapped_call();  // the outer frame decides now
              log += "not here either ";
            });
        log += inner_done ? "inner done " : "inner not done ";
      },
      [&](uint16_t ax) { log += " outer" + std::to_string(ax) + "@" + std::to_string(frames.nesting()); });
  EXPECT_FALSE(outer_done);
  EXPECT_TRUE(abandon_inner);
  // Neither "inner done" nor "inner not done" appears, because the second abandon leaves the outer
  // work before that line runs.
  EXPECT_EQ(log, "work ~i inner1@1 ~o outer2@0");
  EXPECT_EQ(frames.nesting(), 0);
}

TEST(TrapFrames, ContinueReturnsEveryTime) {
  TrapFrames frames;
  int calls = 0;
  bool done = run_trapped(
      frames, trap_continue,
      [&] {
        for (int i = 0; i < 3; ++i) {
          frames.trapped_call();
          ++calls;
        }
      },
      [&](uint16_t) { calls = -100; });
  EXPECT_TRUE(done);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(frames.nesting(), 0);
  frames.pop_trap_frame();  // no frame: ignored
  EXPECT_EQ(frames.trapped_call(), 0);
}

TEST(TrapFrames, OtherThrowsPopTheFrameToo) {
  TrapFrames frames;
  // No trapped_call is made, so the abandoning decider is not asked and the empty recovery
  // callback is not needed.
  EXPECT_THROW(run_trapped(
                   frames, trap_abandon, [&] { throw std::runtime_error("x"); }, {}),
               std::runtime_error);
  EXPECT_EQ(frames.nesting(), 0);
  // A frame pushed by hand inside is gone as well once the work ends.
  bool done = run_trapped(
      frames, trap_continue, [&] { frames.push_trap_frame(trap_continue); }, {});
  EXPECT_TRUE(done);
  EXPECT_EQ(frames.nesting(), 0);
  // And its abandon ends at the recovery point around it.
  uint16_t got = 0;
  done = run_trapped(
      frames, trap_continue,
      [&] {
        // This frame has no recovery callback of its own. Its code 9 therefore reaches the
        // callback of the surrounding run_trapped, and both frames are gone afterwards.
        frames.push_trap_frame([] { return TrapDecision{true, 9}; });
        frames.trapped_call();
      },
      [&](uint16_t ax) { got = ax; });
  EXPECT_FALSE(done);
  EXPECT_EQ(got, 9);
  EXPECT_EQ(frames.nesting(), 0);
}
