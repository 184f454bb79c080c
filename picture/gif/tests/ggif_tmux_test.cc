// The GIF viewer in a real terminal: tmux runs it (on its own, and under the
// host stand-in, whose front end shows what its child draws), capture-pane
// shows the picture as half-block cells in the picture's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "picture/shell/tests/test_dir.h"
#include "tests/support/shell.h"
#include "tests/support/tmux_session.h"

namespace fs = std::filesystem;

namespace {

const std::string BIN = VXR_BIN_DIR;

using vxr::test_support::have_tool;
using vxr::test_support::TmuxSession;

// 320 x 200, the left half red and the right half blue, so the whole VGA
// screen is picture; a last row of greys makes it a 256-colour picture.
bool make_halves_gif(const fs::path& gif) {
  fs::path ppm = gif.string() + ".ppm";
  std::ofstream f(ppm, std::ios::binary);
  f << "P6\n320 200\n255\n";
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      if (y == 199) f.put(char(x / 10 * 8)).put(char(x / 10 * 8)).put(char(x / 10 * 8));
      else f.put(char(x < 160 ? 255 : 0)).put(char(0)).put(char(x < 160 ? 0 : 255));
    }
  f.close();
  return std::system(("pamtogif '" + ppm.string() + "' > '" + gif.string() + "' 2>/dev/null").c_str()) == 0;
}

size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}

void shows_the_picture_then_ends_on_esc(const std::string& program) {
  fs::path d = vxr::picture::testing_support::test_dir(testing::UnitTest::GetInstance()->current_test_info()->name(), true);
  ASSERT_TRUE(make_halves_gif(d / "pic.gif"));
  TmuxSession t("vxr_ggif", "pic", d.string());
  // A program in a 100 x 30 pane, in the test's folder, with no script: an interactive run.
  t.start(program + " pic.gif vxr_view.tmp " + BIN + "/vxr_gdrv.vxp",
          {.cwd = d.string(), .env = "-u VXR_DISPLAY_FD -u VXR_ADAPTER -u COLORTERM", .after = ""});
  // 100 x 30 cells: the 4:3 area is 80 x 30, every cell a half block; tmux
  // takes true colour: FF0000h and 0000FFh in both halves, upper and lower pixels.
  auto picture = [](const std::string& s) {
    if (count(s, "▀") != 80u * 30u) return false;
    for (const char* c : {"38;2;255;0;0m", "48;2;255;0;0m", "38;2;0;0;255m", "48;2;0;0;255m"})
      if (s.find(c) == std::string::npos) return false;
    return true;
  };
  ASSERT_TRUE(t.wait_until(picture, true, 10)) << t.capture(true);
  // A smaller window: the 4:3 area of 60 x 20 cells is 53 x 20, and no cell
  // of the larger picture is left beside it.
  t.run("resize-window -t pic -x 60 -y 20");
  auto shrunk = [](const std::string& s) {
    size_t rows = 0;
    for (size_t start = 0, nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1, ++rows)
      if (count(s.substr(start, nl - start), "▀") != (rows < 20 ? 53u : 0u)) return false;
    return rows >= 20;
  };
  EXPECT_TRUE(t.wait_until(shrunk, false, 10)) << t.capture();
  t.send_keys("Escape");
  std::string status = t.status(10);
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
}

}  // namespace

TEST(e2e, ViewerPaintsThePictureInATerminal) {
  if (!have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  if (!have_tool("pamtogif")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  shows_the_picture_then_ends_on_esc(BIN + "/vxr_ggif.vxp");
}

TEST(e2e, HostShowsThePictureItsChildDraws) {
  if (!have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  if (!have_tool("pamtogif")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  shows_the_picture_then_ends_on_esc(BIN + "/vxr vxr_ggif.vxp");
}
