// The demo in a real terminal: tmux runs it, capture-pane shows what reached
// the terminal, send-keys types at it.
#include <gtest/gtest.h>

#include <string>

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
