// The demo in a real terminal: tmux runs it, capture-pane shows what reached
// the terminal, send-keys types at it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string DEMO = std::string(VXR_BIN_DIR) + "/vxr_screen_demo";

using vxr::test_support::shell_output;
using vxr::test_support::TmuxSession;

}  // namespace

TEST(e2e, DemoInTmuxShowsGlyphsColoursAndKeys) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  TmuxSession t("vxr_demo", "demo");
  vxr::test_support::TmuxStart how;
  how.after = "; sleep 10";  // the pane stays to show what the demo left
  t.start(DEMO, how);
  ASSERT_TRUE(t.wait_for("vxr screen demo")) << t.capture(false);
  std::string plain = t.capture(false), coloured = t.capture(true);
  for (const char* glyph : {"╔", "═", "╗", "║", "╚", "╝", "┌────────┐│█▒", "light magenta"})
    EXPECT_NE(plain.find(glyph), std::string::npos) << glyph;
  // DOS red 04h is terminal colour 1, light red 0Ch colour 9, a blue
  // background 1xh colour 4, and with blink off 9xh a bright one.
  for (const char* sgr : {"31m", "91m", "44m", "104m"})
    EXPECT_NE(coloured.find(sgr), std::string::npos) << sgr << "\n" << coloured;

  struct Key { const char* send; const char* shows; } keys[] = {
      {"F1", "key 3B00 F1"}, {"M-x", "key 2D00 Alt+X"}, {"Up", "key 4800 Up"}, {"Left", "key 4B00 Left"},
      {"a", "key 1E61 a"},
  };
  for (const auto& k : keys) {
    t.send_keys(k.send);
    EXPECT_TRUE(t.wait_for(k.shows)) << k.send << "\n" << t.capture(false);
  }
  t.send_keys("Escape");
  // The demo prints the word that ended it once the terminal is back.
  EXPECT_TRUE(t.wait_for("key 011B Esc")) << t.capture(false);
  // The pane's shell records the demo's exit status (tmux's own is not always there in time).
  std::string stty = t.status(7);
  std::string status = stty.substr(0, stty.find('\n'));
  EXPECT_EQ(status, "0");
  // And the terminal is back in its cooked mode.
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

TEST(Demo, HeadlessEchoesKeysAndQuitsOnEsc) {
  vxr::test_support::TempDir dir("vxr_demo_");
  std::string out = shell_output("env -u VXR_ARENA -u VXR_ARENA_FD VXR_KEYS='key F1 Alt+X; snap demo_keys; key Esc' "
                                 "VXR_SNAP_DIR=" + dir.path() + " " + DEMO + " </dev/null; echo status=$?");
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  std::string snap = dir.read("demo_keys.txt");
  EXPECT_NE(snap.find("key 3B00 F1"), std::string::npos);
  EXPECT_NE(snap.find("key 2D00 Alt+X"), std::string::npos);
  EXPECT_NE(out.find("key 011B Esc\n"), std::string::npos) << out;
  out = shell_output("env -u VXR_ARENA -u VXR_ARENA_FD VXR_KEYS='key a' " + DEMO + " </dev/null 2>/dev/null; echo status=$?");
  EXPECT_NE(out.find("status=77"), std::string::npos) << out;
}

// A terminal type the terminfo database lacks runs on the xterm fallback and
// says so once; one that cannot move the cursor, or a pipe on either side,
// is no terminal: one line and status 75, never a hang or a screen dump.
TEST(e2e, DemoOnTerminalsItCannotOrMayNotUse) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  {
    TmuxSession t("vxr_demo_kitty", "kitty");
    vxr::test_support::TmuxStart how;
    how.env = "TERM=xterm-kitty";
    how.after = "; sleep 10";
    t.start(DEMO, how);
    ASSERT_TRUE(t.wait_for("vxr screen demo")) << t.capture();
    EXPECT_NE(t.capture().find("╔═══"), std::string::npos);
    t.send_keys("F1");
    EXPECT_TRUE(t.wait_for("key 3B00 F1")) << t.capture();
    t.send_keys("Escape");
    std::string status = t.status(7);
    EXPECT_EQ(status.substr(0, 2), "0\n") << status;
    std::string after = t.capture();
    EXPECT_NE(after.find("vxr_screen_demo: no terminfo entry for TERM=xterm-kitty; using xterm-256color"),
              std::string::npos)
        << after;
  }
  struct Case {
    const char* name;
    const char* env;
    std::string program;
    const char* says;
    const char* status;  // of the pane's last command
  } cases[] = {
      {"dumb", "TERM=dumb", DEMO, "vxr_screen_demo: this terminal cannot move the cursor", "75\n"},
      {"pipe_out", "", DEMO + " | cat", "vxr_screen_demo: needs a terminal, or a key script", "0\n"},
      {"pipe_in", "", "true | " + DEMO, "vxr_screen_demo: needs a terminal, or a key script", "75\n"},
  };
  for (const Case& c : cases) {
    TmuxSession t(std::string("vxr_demo_") + c.name, c.name);
    vxr::test_support::TmuxStart how;
    how.env = c.env;
    how.after = "; sleep 10";
    t.start(c.program, how);
    std::string status = t.status(7);
    EXPECT_EQ(status.substr(0, status.find('\n') + 1), c.status) << c.name << ": " << status;
    std::string pane = t.capture();
    EXPECT_NE(pane.find(c.says), std::string::npos) << c.name << "\n" << pane;
    EXPECT_EQ(pane.find("vxr-screen"), std::string::npos) << c.name << "\n" << pane;
    EXPECT_EQ(pane.find("╔"), std::string::npos) << c.name << "\n" << pane;
  }
}

namespace {

std::vector<std::string> lines_of(const std::string& pane) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = pane.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(pane.substr(start, nl - start));
  return out;
}

bool starts(const std::vector<std::string>& lines, size_t row, const std::string& text) {
  return row < lines.size() && lines[row].rfind(text, 0) == 0;
}

}  // namespace

// The screen takes the most rows of 25, 43 and 50 the terminal shows; a
// smaller terminal shows what fits and says so on its last line; a resize
// repaints to the new size with nothing left behind.
TEST(e2e, DemoScreenSizeFollowsTheTerminal) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  struct Case {
    int cols, rows;
    int screen_rows;
    const char* note;  // on the last line, or null
  } cases[] = {
      {60, 20, 25, " Terminal 60x20 is smaller than the 80x25 screen: enlarge the window"},
      {80, 25, 25, nullptr},
      {132, 50, 50, nullptr},
  };
  for (const Case& c : cases) {
    std::string name = std::to_string(c.cols) + "x" + std::to_string(c.rows);
    TmuxSession t("vxr_demo_" + name, "size");
    vxr::test_support::TmuxStart how;
    how.cols = c.cols;
    how.rows = c.rows;
    t.start(DEMO, how);
    ASSERT_TRUE(t.wait_for("vxr screen demo")) << name << "\n" << t.capture();
    auto lines = lines_of(t.capture());
    EXPECT_TRUE(starts(lines, 0, "╔═══")) << name;
    if (c.note) {
      EXPECT_TRUE(starts(lines, size_t(c.rows - 1), std::string(c.note).substr(0, size_t(c.cols)))) << name << "\n"
                                                                                                    << t.capture();
    } else {
      EXPECT_TRUE(starts(lines, size_t(c.screen_rows - 1), "╚═══")) << name << "\n" << t.capture();
      EXPECT_EQ(t.capture().find("smaller than"), std::string::npos) << name;
    }
    t.send_keys("Escape");
    EXPECT_EQ(t.status().substr(0, 2), "0\n") << name;
  }
  // 50 rows, then the window shrinks to 80x25 and grows back.
  TmuxSession t("vxr_demo_shrink", "shrink");
  vxr::test_support::TmuxStart how;
  how.cols = 132;
  how.rows = 50;
  t.start(DEMO, how);
  ASSERT_TRUE(t.wait_for("vxr screen demo")) << t.capture();
  t.run("resize-window -t shrink -x 80 -y 25");
  ASSERT_TRUE(t.wait_for("Terminal 80x25 is smaller than the 80x50 screen")) << t.capture();
  auto lines = lines_of(t.capture());
  EXPECT_TRUE(starts(lines, 0, "╔═══"));
  EXPECT_EQ(lines.size(), 25u);
  t.run("resize-window -t shrink -x 132 -y 50");
  EXPECT_TRUE(t.wait_until([](const std::string& s) { return s.find("smaller than") == std::string::npos; }, false, 5));
  lines = lines_of(t.capture());
  EXPECT_TRUE(starts(lines, 49, "╚═══")) << t.capture();
  t.send_keys("Escape");
  EXPECT_EQ(t.status().substr(0, 2), "0\n");
}
