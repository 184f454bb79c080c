// vxr_vwks.vxp in a real terminal: the viewer hands a worksheet over, the
// grid answers the keys, J hands it back and q ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dataview/lotus/tests/wks_builder.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace vxr::dataview::test {
namespace {

namespace fs = std::filesystem;

// The sheet has no range record, so the pre-scan keeps the widest limits and Ctrl+End goes to
// IV8192, far past the last label in A31. Cell values are row * 10 + column, so A1 shows 0 and A2
// shows 10.
TEST(e2e, VwksInTheTerminal) {
  if (!test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  const std::string bin = VXR_BIN_DIR;
  test_support::TempDir d;
  auto w = WksBuilder::wk1();
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 4; ++col) w.integer(col, row, int16_t(row * 10 + col), 0x00);
  w.label(0, 30, "'the end").end();
  const std::string sheet = d.file("term.wk1");
  std::ofstream(sheet, std::ios::binary).write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
  fs::create_directory(d.file("work"));
  test_support::TmuxSession t("vxr_vwks", "vwks", d.path());
  test_support::TmuxStart how;
  how.cols = 80;
  how.rows = 25;
  how.cwd = d.path();
  t.start(bin + "/vxr --work-dir " + d.file("work") + " view " + sheet, how);
  // Each wait has to succeed before the next key is sent: a key typed while the screen is still
  // changing hands could reach the program before it. That is why these are ASSERTs, with the
  // captured screen as the message.
  ASSERT_TRUE(t.wait_for(" ASCII ", 10)) << t.capture();
  t.send_keys("f");
  ASSERT_TRUE(t.wait_for("A1: (F) U 0", 10)) << t.capture();
  EXPECT_TRUE(t.wait_for("version 3.01", 5)) << t.capture();
  t.send_keys("Down");
  ASSERT_TRUE(t.wait_for("A2: (F) U 10", 10)) << t.capture();
  t.send_keys("C-End");
  ASSERT_TRUE(t.wait_for("IV8192:", 10)) << t.capture();
  t.send_keys("j");
  ASSERT_TRUE(t.wait_for(" PACK ", 10)) << t.capture();
  t.send_keys("q");
  const std::string status = t.status(10);
  // The first line of the status must be exactly 0, and the newline in the comparison rules out a
  // longer number that starts with 0.
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
}

}  // namespace
}  // namespace vxr::dataview::test
