// The front end on a pty of the test's own. A forked child takes the pty as
// its controlling terminal and runs the front end over a machine whose arena
// the test shares (the arena's host regions are shared memory); the test
// types at the pty's other end, resizes it, and reads what the child paints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/bios/tests/rig.h"
#include "platform/terminal/front_end.h"

using namespace vxr::bios;
using namespace vxr::terminal;

namespace {

RunOptions interactive_run() {
  RunOptions o;
  o.interactive = true;
  return o;
}

class FrontEndOnPty {
 public:
  Rig rig{interactive_run()};
  std::string out;  // everything the child wrote to the terminal

  FrontEndOnPty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int slave = -1, stop[2];
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0 || pipe(stop) != 0) return;
    rig->screen().put_text(3, 10, "front end marker", 0x1E);
    child_ = fork();
    if (child_ == 0) {
      close(master_);
      close(stop[1]);
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      if (slave > STDOUT_FILENO) close(slave);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      alarm(60);  // never outlive a test that lost track of us
      auto picture = std::make_unique<vxr::display::DisplayState>();
      FrontEnd fe(*rig, *picture);
      if (!fe.start()) _exit(2);
      char c;
      while (read(stop[0], &c, 1) < 0) {
      }
      fe.stop();
      _exit(0);
    }
    close(slave);
    close(stop[0]);
    stop_ = stop[1];
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  ~FrontEndOnPty() {
    finish();
    if (master_ >= 0) close(master_);
  }

  // Stops the child's front end and waits for it; its exit status.
  int finish() {
    if (child_ <= 0) return -1;
    close(stop_);
    // The child restores the terminal on the way out; keep reading so it never blocks.
    int status = -1;
    pid_t done = 0;
    for (int i = 0; i < 500 && (done = waitpid(child_, &status, WNOHANG)) == 0; ++i) pump(10);
    if (done == 0) {
      kill(child_, SIGKILL);
      waitpid(child_, &status, 0);
    }
    pump(10);
    child_ = -1;
    return status;
  }

  bool running() const { return child_ > 0; }

  // Reads what the child wrote for up to `ms`.
  void pump(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  }

  // Keeps reading until `done` holds, for up to five seconds.
  bool wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      pump(10);
    }
    return done();
  }
  bool wait_for_text(const std::string& text, size_t from = 0) {
    return wait_until([&] { return out.find(text, from) != std::string::npos; });
  }

  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the child, the pty's foreground, gets SIGWINCH
  }

 private:
  int master_ = -1, stop_ = -1;
  pid_t child_ = -1;
};

// An xterm mouse report (the SGR form xterm-256color's terminfo names): the
// button code, a 1-based column and row, press (M) or release (m).
std::string mouse_report(int code, int col, int row, bool press) {
  return "\033[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row) + (press ? "M" : "m");
}

}  // namespace

// Presses, releases and moves from the terminal land in the mouse state as a
// program reads it: the cell, the buttons, one press counted per press.
TEST(FrontEnd, MouseReportsBecomeTheMouseState) {
  FrontEndOnPty t;
  ASSERT_TRUE(t.running());
  ASSERT_TRUE(t.wait_for_text("front end marker")) << t.out;
  Machine& m = *t.rig;
  m.mouse().reset();
  auto at = [&](int row, int col, uint16_t buttons) {
    return [&m, row, col, buttons] { return m.mouse().row() == row && m.mouse().col() == col && m.mouse().buttons() == buttons; };
  };
  struct Step {
    int code, col, row;
    bool press;
    int want_row, want_col;
    uint16_t want_buttons;
  } steps[] = {
      {0, 11, 6, true, 5, 10, 1},      // left down at row 6, column 11
      {0, 11, 6, false, 5, 10, 0},     // and up
      {35, 41, 13, true, 12, 40, 0},   // a move with no button held
      {2, 80, 25, true, 24, 79, 2},    // right down in the bottom right cell
      {2, 80, 25, false, 24, 79, 0},
      {0, 1, 1, true, 0, 0, 1},        // left again, top left
      {0, 1, 1, false, 0, 0, 0},
  };
  for (const Step& s : steps) {
    t.type(mouse_report(s.code, s.col, s.row, s.press));
    EXPECT_TRUE(t.wait_until(at(s.want_row, s.want_col, s.want_buttons)))
        << mouse_report(s.code, s.col, s.row, s.press).substr(1) << ": row " << m.mouse().row() << " col "
        << m.mouse().col() << " buttons " << m.mouse().buttons();
  }
  MousePresses left = m.mouse().presses(MOUSE_LEFT), right = m.mouse().presses(MOUSE_RIGHT);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 0);  // where the last left press was
  EXPECT_EQ(left.y, 0);
  EXPECT_EQ(right.count, 1);
  EXPECT_EQ(right.x, 79 * 8);
  EXPECT_EQ(right.y, 24 * 8);
}

// A new terminal size repaints the screen from the arena though nothing in
// it changed: cells a smaller terminal cut off come back when it grows.
TEST(FrontEnd, ResizeRepaintsTheScreen) {
  FrontEndOnPty t;
  ASSERT_TRUE(t.running());
  t.rig->screen().put_text(22, 62, "far marker", 0x1A);
  ASSERT_TRUE(t.wait_for_text("far marker")) << t.out;
  uint32_t generation = t.rig->screen().generation();
  struct Size {
    int rows, cols;
    bool far_shows;
  } sizes[] = {{30, 100, true}, {20, 60, false}, {25, 80, true}, {20, 79, false}, {24, 80, true}};
  for (const Size& z : sizes) {
    t.pump(50);
    size_t from = t.out.size();
    t.resize(z.rows, z.cols);
    EXPECT_TRUE(t.wait_for_text("front end marker", from))
        << z.rows << "x" << z.cols << ": no repaint\n" << t.out.substr(from);
    if (z.far_shows) {
      EXPECT_TRUE(t.wait_for_text("far marker", from)) << z.rows << "x" << z.cols;
    }
  }
  EXPECT_EQ(t.rig->screen().generation(), generation);
}

// Stopping gives the terminal back: any-motion mouse reports off, the
// terminal's own cursor style, the normal screen.
TEST(FrontEnd, StopGivesTheTerminalBack) {
  FrontEndOnPty t;
  ASSERT_TRUE(t.running());
  t.rig->screen().set_cursor_shape(0x0007);
  ASSERT_TRUE(t.wait_for_text("\033[1 q")) << t.out;  // a blinking block
  size_t from = t.out.size();
  EXPECT_EQ(t.finish(), 0);
  std::string end = t.out.substr(from);
  for (const char* undo : {"\033[?1003l", "\033[2 q", "\033[?1049l"})
    EXPECT_NE(end.find(undo), std::string::npos) << undo + 1 << ": " << end;
}

// A paste longer than the 15-key ring, typed while the program reads
// nothing: the ring fills without a beep, and every key then arrives in
// order as the program takes them.
TEST(FrontEnd, KeysBeyondTheRingAreHeldNotDropped) {
  FrontEndOnPty t;
  ASSERT_TRUE(t.running());
  ASSERT_TRUE(t.wait_for_text("front end marker")) << t.out;
  Machine& m = *t.rig;
  m.keyboard().clear();
  const uint32_t beeps = m.speaker().beeps();
  const std::string pasted = "the quick brown fox jumps over the lazy dog";
  t.type(pasted);
  ASSERT_TRUE(t.wait_until([&] { return m.keyboard().count() == Keyboard::CAPACITY; }));
  std::string got;
  ASSERT_TRUE(t.wait_until([&] {
    KeyWord k;
    while (m.keyboard().take(&k)) got += char(k & 0xFF);
    return got.size() >= pasted.size();
  })) << got;
  EXPECT_EQ(got, pasted);
  EXPECT_EQ(m.speaker().beeps(), beeps);
}
