// vxr in a real terminal: tmux runs it, capture-pane shows the module's box,
// send-keys answers it, and the shell gets its terminal back.
#include <gtest/gtest.h>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/tmux_session.h"

using vxr::test_support::TmuxSession;

TEST(e2e, VxrRunsAModuleInTheTerminal) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  TmuxSession t("vxr_host", "host");
  const std::string vxr = std::string(VXR_BIN_DIR) + "/vxr";
  t.start(vxr + " testmod_a.vxp");
  ASSERT_TRUE(t.wait_for("Test module A")) << t.capture();
  std::string screen = t.capture();
  EXPECT_NE(screen.find("╔═══"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Press a key to go on to B"), std::string::npos);
  t.send_keys("x");
  std::string status = t.status();
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;  // A took the key, B ended the chain
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
  EXPECT_NE(status.find(" echo "), std::string::npos) << status;
}
