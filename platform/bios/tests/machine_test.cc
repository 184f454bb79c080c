#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/bios/tests/rig.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

using namespace vxr::bios;
using namespace vxr::mem;

TEST(Clock, PollsAdvanceTheTick) {
  struct Case { uint64_t polls; uint32_t ticks; } cases[] = {
      {0, 0}, {1000, 0}, {1098, 0}, {1099, 1}, {2000, 1}, {10000, 9}, {100000, 91}, {1000000, 910},
  };
  for (const auto& c : cases) {
    Rig r("wait 10000");  // keeps the script from running out while we poll
    for (uint64_t i = 0; i < c.polls; ++i) r->poll();
    EXPECT_EQ(r->clock().now_us(), c.polls * POLL_COST_US);
    // floor(t x 1193182 / 65536), t in seconds
    EXPECT_EQ(r->clock().peek_ticks(), c.ticks) << c.polls;
    EXPECT_EQ(r->clock().peek_ticks(), uint32_t(c.polls * 50 * 1193182 / (65536ull * 1000000)));
    EXPECT_EQ(r.arena.rd32(BDA_TICKS), c.ticks);
  }
}

TEST(Clock, TickReadsArePolls) {
  Rig r;
  uint32_t first = r->clock().ticks(), t = first;
  int reads = 0;
  while (t == first) t = r->clock().ticks(), ++reads;
  EXPECT_EQ(t, first + 1);
  EXPECT_EQ(reads, 1098);  // the first tick falls in the 1099th poll of 50 us
}

TEST(Clock, WrapsAtMidnight) {
  Rig r;
  Clock& c = r->clock();
  c.set_ticks(TICKS_PER_DAY - 2);
  EXPECT_EQ(c.peek_ticks(), TICKS_PER_DAY - 2);
  EXPECT_FALSE(c.take_midnight());
  c.advance_us(us_for_ticks(1));
  EXPECT_EQ(c.peek_ticks(), TICKS_PER_DAY - 1);
  c.advance_us(us_for_ticks(1));
  EXPECT_EQ(c.peek_ticks(), 0u);  // 1573040 is never seen
  EXPECT_EQ(r.arena.rd32(BDA_TICKS), 0u);
  EXPECT_TRUE(c.take_midnight());
  EXPECT_FALSE(c.take_midnight());
  c.advance_us(us_for_ticks(5));
  EXPECT_EQ(c.peek_ticks(), 5u);
}

TEST(Speaker, OnEdgesCountBeeps) {
  struct Case { std::vector<uint8_t> writes; uint32_t beeps; } cases[] = {
      {{0x33, 0x31}, 1},               // the library's beep: on, then bit 1 off
      {{0x33, 0x33, 0x31}, 1},         // staying on is one beep
      {{0x33, 0x31, 0x33, 0x31}, 2},
      {{0x32, 0x31, 0x30}, 0},         // never both bits
      {{0x31, 0x33, 0x30, 0x03}, 2},
  };
  for (const auto& c : cases) {
    Rig r;
    for (uint8_t v : c.writes) r->speaker().out61(v);
    EXPECT_EQ(r->speaker().beeps(), c.beeps);
    EXPECT_EQ(r->speaker().in61(), c.writes.back());
  }
}

TEST(Keyboard, RingHoldsFifteenKeys) {
  Rig r;
  Keyboard& k = r->keyboard();
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(k.push(KeyWord(0x1E61 + i)));
  EXPECT_FALSE(k.push(0x011B));  // full: dropped with a beep
  EXPECT_EQ(r->speaker().beeps(), 1u);
  EXPECT_EQ(r->state().keys.dropped, 1u);
  EXPECT_EQ(k.count(), 15);
  KeyWord w = 0;
  EXPECT_TRUE(k.ready(&w));
  EXPECT_EQ(w, 0x1E61);
  EXPECT_EQ(k.count(), 15);  // 01h leaves the key
  for (int i = 0; i < 15; ++i) EXPECT_EQ(k.read(), KeyWord(0x1E61 + i));
  EXPECT_TRUE(k.empty());
  // The ring wraps through the BIOS data area as the BIOS keeps it.
  EXPECT_TRUE(k.push(0x3B00));
  EXPECT_EQ(r.arena.rd16(BDA_KEY_HEAD), 0x3C);
  EXPECT_EQ(r.arena.rd16(BDA_KEY_TAIL), 0x1E);
  EXPECT_EQ(r.arena.rd16(0x43C), 0x3B00);
  EXPECT_EQ(k.read(), 0x3B00);
}

TEST(Keyboard, ShiftStateIsTheBdaByte) {
  Rig r;
  r->keyboard().set_shift_state(SHIFT_CTRL | SHIFT_ALT);
  EXPECT_EQ(r.arena.rd8(BDA_SHIFT_STATE), 0x0C);
  EXPECT_EQ(r->keyboard().shift_state(), 0x0C);
}

TEST(Mouse, DriverStatesAndReset) {
  struct Case { MouseVector v; uint16_t reset; } cases[] = {
      {MouseVector::DRIVER, 0xFFFF}, {MouseVector::IRET, 0}, {MouseVector::NONE, 0},
  };
  for (const auto& c : cases) {
    RunOptions o;
    o.mouse = c.v;
    Rig r(o);
    EXPECT_EQ(r->mouse().vector_state(), c.v);
    uint16_t buttons = 9;
    EXPECT_EQ(r->mouse().reset(&buttons), c.reset);
    EXPECT_EQ(buttons, c.reset ? 2 : 0);
    EXPECT_EQ(r->mouse().software_reset(), c.reset ? 0xFFFF : 0x21);
  }
}

TEST(Mouse, PositionPressesAndRanges) {
  Rig r;
  Mouse& m = r->mouse();
  m.reset();
  EXPECT_FALSE(m.pointer_shown());
  m.show();
  EXPECT_TRUE(m.pointer_shown());
  m.move_to_cell(23, 72);
  EXPECT_EQ(m.status().x, 72 * 8);
  EXPECT_EQ(m.status().y, 23 * 8);
  m.set_button(MOUSE_LEFT, true);
  m.set_button(MOUSE_LEFT, false);
  m.set_button(MOUSE_LEFT, true);
  EXPECT_EQ(m.status().buttons, 1);
  MousePresses p = m.presses(MOUSE_LEFT);
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.x, 72 * 8);
  EXPECT_EQ(m.presses(MOUSE_LEFT).count, 0);  // counts clear on reading
  EXPECT_EQ(m.presses(MOUSE_RIGHT).count, 0);
  m.set_x_range(632, 0);  // either order
  m.set_y_range(0, 24 * 8);
  m.set_position(700, 300);
  EXPECT_EQ(m.status().x, 632);
  EXPECT_EQ(m.status().y, 192);
  m.set_ratio(5, 8);
  m.set_threshold(32);
  EXPECT_EQ(m.ratio_x(), 5);
  EXPECT_EQ(m.ratio_y(), 8);
  EXPECT_EQ(m.threshold(), 32);
}

TEST(Mouse, DoublePresses) {
  // Each step: a pause in ticks, then a left press (and release) on a cell.
  struct Step { uint32_t pause; int row, col; bool doubled; } steps[] = {
      {0, 5, 5, false},   // the first press of the run
      {3, 5, 5, true},    // soon after, same cell
      {3, 5, 5, false},   // a third press starts afresh
      {3, 5, 5, true},
      {3, 5, 6, false},   // another cell
      {20, 5, 6, false},  // too late
      {8, 5, 6, true},    // still in time
  };
  Rig r;
  Mouse& m = r->mouse();
  m.reset();
  for (const Step& st : steps) {
    r->clock().advance_us(us_for_ticks(st.pause));
    m.move_to_cell(st.row, st.col);
    m.set_button(MOUSE_LEFT, true);
    EXPECT_EQ(m.double_press(), st.doubled) << st.pause << " " << st.row << "," << st.col;
    m.set_button(MOUSE_LEFT, false);
  }
  m.set_button(MOUSE_RIGHT, true);  // the right button leaves it as it was
  EXPECT_TRUE(m.double_press());
  m.reset();
  EXPECT_FALSE(m.double_press());
}

// ---- whole programs: the probe joins or sets up a machine like any program ----

namespace {

struct ProbeRun {
  int status = -1;
  std::string out, err;
  double seconds = 0;
};

// Far below the 30 s of virtual time an ended script allows a poll loop, far
// above a spawn on a loaded machine or under the sanitizers: a run that
// waited in real time shows, a slow machine does not.
constexpr double NO_REAL_WAIT_S = 10.0;

ProbeRun run_probe(std::vector<std::string> args, std::vector<std::string> env) {
  vxr::test_support::Spawn spawn;
  spawn.argv = {VXR_BIOS_PROBE};
  spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
  spawn.env = std::move(env);
  spawn.env.push_back("VXR_HEADLESS=1");
  spawn.only_env = true;
  spawn.err = vxr::test_support::Stream::CAPTURE;
  vxr::test_support::SpawnRun run = vxr::test_support::spawn_program(spawn);
  return {run.status, run.out, run.err, run.seconds};
}

}  // namespace

TEST(Headless, BlockedReadOnExhaustedScriptExits77WithSnapshot) {
  vxr::test_support::TempDir snaps("vxr_snap_");
  ProbeRun r = run_probe({"tty:Hi", "read:3"}, {"VXR_KEYS=key a", "VXR_SNAP_DIR=" + snaps.path()});
  EXPECT_EQ(r.status, EXIT_SCRIPT_EXHAUSTED) << r.err;
  EXPECT_LT(r.seconds, NO_REAL_WAIT_S);
  EXPECT_EQ(r.out, "1E61\n");
  EXPECT_NE(r.err.find("key script exhausted"), std::string::npos);
  std::string snap = snaps.read("exhausted.txt");
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ(snap.rfind("vxr-screen rows=25", 0), 0u);
  EXPECT_NE(snap.find("\nHi "), std::string::npos);
}

TEST(Headless, PollLoopOnExhaustedScriptEndsToo) {
  ProbeRun r = run_probe({"tty:Waiting", "poll"}, {});
  EXPECT_EQ(r.status, EXIT_SCRIPT_EXHAUSTED);
  EXPECT_LT(r.seconds, NO_REAL_WAIT_S);
  // Without a snapshot folder the screen goes to stderr.
  EXPECT_NE(r.err.find("vxr-screen"), std::string::npos);
  EXPECT_NE(r.err.find("Waiting"), std::string::npos);
}

// Neither a terminal nor a key script (nor VXR_HEADLESS): the first wait
// for a key ends the program with one line, not a screen dump.
TEST(Headless, NoTerminalAndNoScriptIsOneLine) {
  vxr::test_support::Spawn spawn;
  spawn.argv = {VXR_BIOS_PROBE, "tty:Hi", "read:1"};
  spawn.env = {"VXR_KEYS=", "VXR_KEYS_FILE=", "VXR_HEADLESS=", "VXR_ARENA=", "VXR_ARENA_FD="};
  spawn.err = vxr::test_support::Stream::CAPTURE;
  spawn.time_limit_s = NO_REAL_WAIT_S;
  vxr::test_support::SpawnRun r = vxr::test_support::spawn_program(spawn);
  EXPECT_EQ(r.status, EXIT_NO_TERMINAL) << r.err;
  EXPECT_EQ(r.err, "vxr_bios_probe: needs a terminal, or a key script (VXR_KEYS, vxr --keys)\n");
}

TEST(Headless, BadScriptIsAClearError) {
  ProbeRun r = run_probe({"read:1"}, {"VXR_KEYS=key Esc\nfrobnicate 3"});
  EXPECT_EQ(r.status, EXIT_SCRIPT_BAD);
  EXPECT_NE(r.err.find("line 2: unknown command 'frobnicate'"), std::string::npos) << r.err;
  r = run_probe({"read:1"}, {"VXR_KEYS_FILE=/nonexistent/keys"});
  EXPECT_EQ(r.status, EXIT_SCRIPT_BAD);
}

// A chain of processes shares one script: each takes up where the last stopped.
TEST(Headless, ChainSharesTheScript) {
  Arena a;
  ASSERT_EQ(a.create(ArenaMode::HEADLESS), 0);
  Machine m(a);
  std::string err;
  RunOptions o;
  o.script = "type \"ab\"\nkey Enter F1";
  ASSERT_TRUE(m.start_run(o, &err)) << err;
  std::string fd = a.inheritable_env();
  ProbeRun first = run_probe({"read:2"}, {fd, "VXR_KEYS=key Esc"});  // a joined run ignores VXR_KEYS
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "1E61\n3062\n");
  ProbeRun second = run_probe({"read:2", "ticks"}, {fd});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.substr(0, 10), "1C0D\n3B00\n");
  EXPECT_EQ(m.state().script.next, 4u);
  EXPECT_GT(m.clock().now_us(), 4 * SCRIPT_STEP_US);  // the virtual clock went on too
}

// Console text lands on the screen at the cursor and in the log, which keeps
// the latest bytes when it fills; a new run starts it empty.
TEST(Console, WritesTheScreenAndKeepsTheLatestText) {
  Rig r;
  const std::string hello = "QDX: okay\r\n";
  r->console_write(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
  EXPECT_EQ(r->console_log(), hello);
  EXPECT_EQ(r->screen().char_at(0, 0), 'Q');
  EXPECT_EQ(r->screen().cursor().row, 1);
  std::string lots;
  for (int i = 0; i < 400; ++i) lots += "line " + std::to_string(i) + "\r\n";
  r->console_write(reinterpret_cast<const uint8_t*>(lots.data()), lots.size());
  std::string log = r->console_log();
  const size_t capacity = vxr::mem::CONSOLE_LOG_END - vxr::mem::CONSOLE_LOG - 4;
  EXPECT_EQ(log.size(), capacity);
  EXPECT_EQ(log, (hello + lots).substr(hello.size() + lots.size() - capacity));
  for (int i = 0; i < 3; ++i) r->console_write(reinterpret_cast<const uint8_t*>("ab"), 2);
  EXPECT_EQ(r->console_log().substr(capacity - 6), "ababab");
  std::string err;
  ASSERT_TRUE(r->start_run(RunOptions{}, &err)) << err;
  EXPECT_EQ(r->console_log(), "");
}
