// vxr_zip2 in a real terminal: the archive's tree, keys typed at it, and
// the terminal given back.
#include <gtest/gtest.h>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "zip/engine/tests/test_support.h"

using namespace vxr;

TEST(e2e, ArchiveManagerInTheTerminal) {
  if (!test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  test_support::TempDir dir;
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("docs/a.txt", zip::test::to_bytes("hello")),
               zip::test::stored("top.txt", zip::test::to_bytes("xyz"))};
  zip::test::Bytes b = a.build();
  std::string archive = dir.write("X.ZIP", std::string(b.begin(), b.end()));
  test_support::TmuxSession t("vxr_zip2", "zip2", dir.path());
  test_support::TmuxStart how;
  how.cols = 80;
  how.rows = 25;
  t.start(std::string(VXR_BIN_DIR) + "/vxr zip " + archive, how);
  ASSERT_TRUE(t.wait_for("ZIP DIR")) << t.capture();
  std::string screen = t.capture();
  // The member is stored as docs/a.txt, and the tree shows its directory in upper case.
  EXPECT_NE(screen.find("└──DOCS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ZIP Statistics"), std::string::npos) << screen;
  t.send_keys("Down");
  // Down moves from the root to DOCS. Waiting for the new path before q proves that the key was
  // handled and not just sent.
  ASSERT_TRUE(t.wait_for("X.ZIP: \\DOCS")) << t.capture();
  t.send_keys("q");
  std::string status = t.status();
  // The status text opens with the exit code on a line of its own, hence the two characters "0\n".
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
  // The leading blank matters: stty writes "-icanon" when line mode is off, and that must not
  // match.
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
}
