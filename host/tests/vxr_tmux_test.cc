// vxr in a real terminal: tmux runs it, capture-pane shows the module's box,
// send-keys answers it, and the shell gets its terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

namespace {

// The process ids the command prints, one a line.
std::vector<int> pids(const std::string& command) {
  std::vector<int> out;
  std::istringstream in(vxr::test_support::shell_output(command));
  for (int p; in >> p;) out.push_back(p);
  return out;
}

// Alive and not a zombie waiting to be reaped.
bool running(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

}  // namespace

// kill -TERM of vxr ends its module with it and gives the terminal back.
TEST(e2e, KilledVxrTakesItsModuleAlong) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  TmuxSession t("vxr_kill", "kill");
  const std::string vxr = std::string(VXR_BIN_DIR) + "/vxr";
  vxr::test_support::TmuxStart how;
  how.after = "; sleep 10";  // the pane stays: no hangup ends the module in vxr's place
  t.start(vxr + " testmod_a.vxp", how);
  ASSERT_TRUE(t.wait_for("Test module A")) << t.capture();
  std::vector<int> shell = pids(t.command("display -p -t kill '#{pane_pid}'"));
  ASSERT_EQ(shell.size(), 1u);
  std::vector<int> host = pids("pgrep -P " + std::to_string(shell[0]) + " -x vxr");
  ASSERT_EQ(host.size(), 1u);
  std::vector<int> module = pids("pgrep -P " + std::to_string(host[0]));
  ASSERT_EQ(module.size(), 1u);
  ASSERT_TRUE(running(module[0]));
  ::kill(host[0], SIGTERM);
  std::string status = t.status();
  EXPECT_EQ(status.substr(0, 4), "143\n") << status;  // 128 + SIGTERM
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
  EXPECT_NE(status.find(" echo "), std::string::npos) << status;
  for (int i = 0; i < 100 && running(module[0]); ++i) usleep(20000);
  EXPECT_FALSE(running(module[0])) << "the module outlived vxr";
}
