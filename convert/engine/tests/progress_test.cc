// The progress display, drawn on a grid and on a real run's text screen.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/tests/test_support.h"
#include "platform/bios/machine.h"

namespace vxr::conv {
namespace {

// A 25 x 80 screen of blanks that records what is drawn.
class GridScreen final : public ProgressScreen {
 public:
  // The cells start as '~', which no expected drawing contains. A blank that was drawn can thus be
  // told from a cell that was never touched.
  GridScreen() : rows(25, std::string(80, '~')) {}
  // Reports a fixed place that drawing does not move, so a test can work out where the display
  // belongs from cursorRow and cursorColumn.
  void cursor(int& row, int& column) override {
    row = cursorRow;
    column = cursorColumn;
  }
  void putChar(int row, int column, uint8_t ch) override {
    // A write outside the grid is dropped instead of damaging memory, but it still counts in
    // writes, so NothingWithN would notice it.
    if (row >= 0 && row < 25 && column >= 0 && column < 80) rows[row][column] = static_cast<char>(ch);
    ++writes;
  }
  // The row must be 0 to 24, as it is not checked. A stretch that runs past column 80 comes back
  // shorter.
  std::string at(int row, int column, int n) const { return rows[row].substr(column, n); }

  std::vector<std::string> rows;
  int cursorRow = 3, cursorColumn = 5;
  int writes = 0;
};

class ProgressDisplay : public ::testing::Test {
 protected:
  // Replaces the engine of an earlier call, so a reference from that call must not be used again.
  // The screen is kept and not cleared. The word is set directly, which leaves out the command
  // line and its defaults.
  Engine& engine(uint16_t word) {
    eng = std::make_unique<Engine>(profile::CC59, RunEnvironment{.screen = &screen});
    eng->options.word = word;
    return *eng;
  }
  // Reads n bytes of input through getByte, as a reader does.
  void read(Engine& e, const std::string& input) {
    // The reader is given a view of the caller's string. That is enough because all the bytes are
    // taken before this method returns.
    e.io.readFrom({reinterpret_cast<const uint8_t*>(input.data()), input.size()});
    for (size_t i = 0; i < input.size(); ++i) e.io.getByte();
  }

  // Declared before eng and so destroyed after it, as the engine holds a pointer to this screen.
  GridScreen screen;
  std::unique_ptr<Engine> eng;
};

// 54 characters, one more than the bar above it, which has '>', a first dot, 50 steps and '<'.
const std::string RULER = "0%           25%          50%          75%        100%";

TEST_F(ProgressDisplay, FixedBarAtRowNineteenWithModeTwo) {
  Engine& e = engine(OPTW_FIXED_PROGRESS);
  // 1000 bytes make 10 bytes a percent. The last argument picks the row of the fixed bar: 2 puts
  // it at row 19, and 1, tried at the end, at row 10.
  e.progress.startProgress(1000, 0, 2);
  EXPECT_EQ(screen.at(19, 16, 53), ">." + std::string(50, ' ') + "<");
  EXPECT_EQ(screen.at(20, 16, 54), RULER);
  // The row below the ruler must stay untouched.
  EXPECT_EQ(screen.at(21, 16, 1), "~");
  const std::string input(500, 'x');
  read(e, input);  // half the input: 50 percent, 25 steps
  EXPECT_EQ(e.progress.getProgressPercent(), 50);
  // A step of the bar stands for two percent, and the first dot is there from the start, so 50
  // percent shows 1 + 25 dots.
  EXPECT_EQ(screen.at(19, 16, 53), ">." + std::string(25, '.') + std::string(25, ' ') + "<");
  e.progress.finishProgress();  // the rest at once, and the end state
  EXPECT_EQ(e.progress.getProgressPercent(), 100);
  EXPECT_EQ(screen.at(19, 16, 53), ">." + std::string(50, '.') + "<");

  Engine& one = engine(OPTW_FIXED_PROGRESS);
  one.progress.startProgress(1000, 0, 1);
  EXPECT_EQ(screen.at(10, 16, 2), ">.");
}

TEST_F(ProgressDisplay, BarBelowTheCursor) {
  Engine& e = engine(OPTW_BATCH);
  e.progress.startProgress(100, 0, 1);
  // The cursor stands at row 3, column 5. The bar starts one row below in the same column, and the
  // ruler follows under it.
  EXPECT_EQ(screen.at(4, 5, 2), ">.");
  EXPECT_EQ(screen.at(5, 5, 54), RULER);
}

TEST_F(ProgressDisplay, PercentageTexts) {
  Engine& e = engine(OPTW_PERCENT);
  // 10000 bytes make 100 bytes a percent, so each read in the loop moves the display on by exactly
  // one percent.
  e.progress.startProgress(10000, 0, 1);
  EXPECT_EQ(screen.at(4, 5, 4), "  0%");
  std::vector<std::string> seen;
  for (int percent = 1; percent <= 99; ++percent) {
    read(e, std::string(100, 'x'));
    // The text is redrawn at every second percent, which is why 3 percent still shows "  2%". The
    // number is set to the right in a field of four.
    if (percent == 2 || percent == 3 || percent == 10 || percent == 98) seen.push_back(screen.at(4, 5, 4));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"  2%", "  2%", " 10%", " 98%"}));
  e.progress.finishProgress();
  EXPECT_EQ(screen.at(4, 5, 4), "100%");
}

TEST_F(ProgressDisplay, TheFirstMatchingStyleWins) {
  // Together the two halves of this test give the order of choice: the fixed bar goes before the
  // percentage, and the percentage before the turning bar.
  Engine& e = engine(OPTW_PERCENT | OPTW_TURNING_BAR);
  e.progress.startProgress(100, 0, 1);
  EXPECT_EQ(e.progress.style(), PROGRESS_PERCENT);
  Engine& i = engine(OPTW_FIXED_PROGRESS | OPTW_PERCENT);
  i.progress.startProgress(100, 0, 1);
  EXPECT_EQ(i.progress.style(), PROGRESS_BAR);
}

TEST_F(ProgressDisplay, TurningBarOnTheCursorsRow) {
  Engine& e = engine(OPTW_TURNING_BAR);
  e.progress.startProgress(100, 0, 1);
  // This style draws on the cursor's own row, not below it, and shows its first sign before a byte
  // is read.
  std::string turns = screen.at(3, 5, 1);
  for (int percent = 1; percent <= 10; ++percent) {
    read(e, "x");
    // One byte is one percent here, and the bar turns at every second one. Ten bytes give five
    // turns, enough to pass the end of the four signs and begin again.
    if (percent % 2 == 0) turns += screen.at(3, 5, 1);
  }
  EXPECT_EQ(turns, "-\\|/-\\");
  e.progress.finishProgress();
  EXPECT_EQ(screen.at(3, 5, 1), ".");
}

TEST_F(ProgressDisplay, StepsAndAmounts) {
  Engine& e = engine(OPTW_PERCENT);
  e.progress.startProgress(50, 0, 1);  // below 100 bytes every byte is a percent
  // 50 / 100 is 0 in whole numbers, so the step has to be raised to 1.
  EXPECT_EQ(e.progress.step, 1u);
  read(e, std::string(7, 'x'));
  EXPECT_EQ(e.progress.getProgressPercent(), 7);

  // Starting again sets the percentage back. With 10 bytes a percent, 25 gives 2 percent and
  // leaves 5 over. The -100 takes that rest to 0 but not the percentage, so 9 more are too few and
  // the next 1 makes the third percent.
  e.progress.startProgress(1000, 0, 1);
  e.progress.advanceProgress(25);
  EXPECT_EQ(e.progress.getProgressPercent(), 2);
  e.progress.advanceProgress(-100);  // lowers the count, never below 0
  e.progress.advanceProgress(9);
  EXPECT_EQ(e.progress.getProgressPercent(), 2);
  e.progress.advanceProgress(1);
  EXPECT_EQ(e.progress.getProgressPercent(), 3);

  // Bytes read and amounts added share one count.
  e.progress.startProgress(1000, 0, 1);
  const std::string input(100, 'x');
  e.io.readFrom({reinterpret_cast<const uint8_t*>(input.data()), input.size()});
  // 5 bytes and an amount of 4 make 9, one short of a percent, and the sixth byte completes it.
  // The 19 bytes after that bring the count to 29, still 2 percent, and one more reaches 30.
  for (int i = 0; i < 5; ++i) e.io.getByte();
  e.progress.advanceProgress(4);
  EXPECT_EQ(e.progress.getProgressPercent(), 0);
  e.io.getByte();
  EXPECT_EQ(e.progress.getProgressPercent(), 1);
  for (int i = 0; i < 19; ++i) e.io.getByte();
  EXPECT_EQ(e.progress.getProgressPercent(), 2);
  e.io.getByte();
  EXPECT_EQ(e.progress.getProgressPercent(), 3);
  // The input count runs on across startProgress and readFrom, and holds bytes read but not the
  // amounts added: 5 + 1 + 19 + 1 = 26.
  EXPECT_EQ(e.io.getInputCount(), 7u + 26u);  // with the 7 read above
}

TEST_F(ProgressDisplay, SevenMegabytesDoNotWrap) {
  Engine& e = engine(OPTW_PERCENT);
  const uint32_t size = 7 * 1024 * 1024;
  e.progress.startProgress(size, 0, 1);
  // The step is 73400, which is itself too large for 16 bits. Half the size is 3670016 bytes, or
  // 50 steps with 16 bytes over.
  EXPECT_EQ(e.progress.step, size / 100);
  read(e, std::string(size / 2, 'x'));
  EXPECT_EQ(e.progress.getProgressPercent(), 50);
}

TEST_F(ProgressDisplay, NothingWithN) {
  Engine& e = engine(OPTW_NO_PROGRESS);
  e.progress.startProgress(100, 0, 1);
  read(e, std::string(100, 'x'));
  e.progress.advanceProgress(50);
  e.progress.finishProgress();
  // Without a display the percentage is not counted either.
  EXPECT_EQ(e.progress.getProgressPercent(), 0);
  EXPECT_EQ(screen.writes, 0);
}

// The stub converter run as the viewer runs it, inside a run whose screen
// the parent looks at afterwards.
TEST(ProgressOnTheArena, TheConverterDrawsOnTheRunsScreen) {
  mem::Arena arena;
  ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
  bios::Machine m(arena);
  std::string err;
  ASSERT_TRUE(m.start_run(bios::RunOptions{}, &err)) << err;
  // Set before the converter starts, because the place of the bar follows from it: row 8 and
  // column 2, with the ruler on row 9.
  m.screen().set_cursor(7, 2);

  test::TempDir dir;
  const std::string doc = dir.file("doc.txt"), target = dir.file("out.tmp");
  test::writeAll(doc, std::string(5000, 'a'));
  // This string is the child's whole environment and tells it which arena to join. It must live
  // until the spawn, as envp only points to it.
  std::string arenaEnv = arena.inheritable_env();
  std::vector<std::string> args{test::binPath("stubconv.vxp"), doc, "/T=" + target};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  // posix_spawn takes no counts, so both lists must end with a null pointer.
  argv.push_back(nullptr);
  envp.push_back(arenaEnv.data());
  envp.push_back(nullptr);
  pid_t pid;
  // posix_spawn does not search PATH, so argv[0] has to be a usable path. It returns the error
  // number itself, and 0 means success.
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  // The screen may be read only after the child has ended, or the bar could be caught half drawn.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string bar, ruler;
  for (int c = 2; c < 2 + 53; ++c) bar += static_cast<char>(m.screen().char_at(8, c));
  for (int c = 2; c < 2 + 54; ++c) ruler += static_cast<char>(m.screen().char_at(9, c));
  EXPECT_EQ(bar, ">." + std::string(50, '.') + "<");
  EXPECT_EQ(ruler, RULER);
}

}  // namespace
}  // namespace vxr::conv
