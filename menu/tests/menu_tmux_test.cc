// vxr_menu in a real terminal: an item added with a script, run through the
// host, and the menu back again.
#include <gtest/gtest.h>

#include "menu/tests/menu_config.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

using namespace vxr;

// Keys are sent one step at a time, and each step waits for the text the last key should bring up
// before the next is sent. A key sent early could reach a prompt that is not open yet. On failure
// the screen capture goes into the message.
TEST(e2e, MenuRunsAnItemInTheTerminal) {
  if (!test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  test_support::TempDir dir;
  std::string cfg = menu::test::write_menu_config(dir, true);
  dir.write("a.txt", "same\n");
  dir.write("b.txt", "same\n");
  test_support::TmuxSession t("vxr_menu", "menu", dir.path());
  test_support::TmuxStart how;
  how.cols = 80;
  how.rows = 25;
  how.cwd = dir.path();
  t.start(std::string(VXR_BIN_DIR) + "/vxr --cfg " + cfg + " --work-dir " + dir.path() + " --report " +
              dir.file("r.json") + " menu",
          how);
  ASSERT_TRUE(t.wait_for("VexarMenu")) << t.capture();
  t.send_keys("a");
  ASSERT_TRUE(t.wait_for("Enter item description")) << t.capture();
  for (const char* k : {"R", "u", "n"}) t.send_keys(k);
  ASSERT_TRUE(t.wait_for("Run")) << t.capture();
  t.send_keys("Enter");
  ASSERT_TRUE(t.wait_for("└──Run")) << t.capture();
  t.send_keys("e");
  ASSERT_TRUE(t.wait_for("EDIT: Run")) << t.capture();
  t.send_keys("Enter");
  ASSERT_TRUE(t.wait_for("EDIT the DOS batch file lines")) << t.capture();
  std::string line = "qdx a.txt b.txt";
  // The wait is for the whole prefix typed so far ("q", "qd", "qdx"), so a lost or doubled
  // character stops the test at once. A blank has to be sent by its key name.
  for (size_t i = 0; i < line.size(); ++i) {
    t.send_keys(line[i] == ' ' ? "Space" : std::string(1, line[i]));
    ASSERT_TRUE(t.wait_for(line.substr(0, i + 1))) << t.capture();
  }
  t.send_keys("Enter");
  ASSERT_TRUE(t.wait_for("001 qdx a.txt b.txt")) << t.capture();
  t.send_keys("Escape");
  ASSERT_TRUE(t.wait_for("Execute highlighted item")) << t.capture();
  t.send_keys("Enter");
  // The host runs the batch file and starts the menu again.
  ASSERT_TRUE(t.wait_until([&](const std::string&) { return !dir.read("VXR_MENU.BAT").empty(); }, false, 5))
      << t.capture();
  // The same row stood on the screen before the run, so it proves a return only after the wait for
  // the batch file.
  ASSERT_TRUE(t.wait_for("└──Run")) << t.capture();
  t.send_keys("q");
  std::string status = t.status();
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
  // The blank before the word matters: "-icanon", a terminal left in raw mode, must not match.
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
  EXPECT_EQ(dir.read("VXR_MENU.BAT"), "@echo off\r\nqdx a.txt b.txt\r\n");
  std::string report = dir.read("r.json");
  EXPECT_NE(report.find("qdx a.txt b.txt (exit 0)"), std::string::npos) << report.substr(0, 600);
  EXPECT_NE(report.find("\"result\": 2"), std::string::npos);
}
