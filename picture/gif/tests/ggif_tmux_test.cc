// The GIF viewer in a real terminal: tmux runs it (on its own, and under the
// host stand-in, whose front end shows what its child draws), capture-pane
// shows the picture as half-block cells in the picture's colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "picture/shell/tests/test_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string BIN = VXR_BIN_DIR;

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

struct Tmux {
  fs::path dir;
  std::string sock, conf, status_file;
  explicit Tmux(const fs::path& d) : dir(d) {
    sock = "vxr_ggif_" + std::to_string(getpid());
    conf = (dir / "tmux.conf").string();
    status_file = (dir / "status").string();
    std::ofstream(conf) << "set -g default-terminal tmux-256color\n";
  }
  ~Tmux() { run(tmux("kill-server") + " 2>/dev/null"); }
  std::string tmux(const std::string& args) const { return "LANG=C.UTF-8 tmux -u -L " + sock + " -f " + conf + " " + args; }
  // A program in a 100 x 30 pane, in the test's folder, with no script: an interactive run.
  void start(const std::string& program) const {
    run(tmux("new-session -d -s pic -x 100 -y 30 'cd " + dir.string() +
             " && env -u VXR_KEYS -u VXR_KEYS_FILE -u VXR_HEADLESS -u VXR_ARENA -u VXR_ARENA_FD -u VXR_DISPLAY_FD"
             " -u VXR_ADAPTER -u COLORTERM LANG=C.UTF-8 sh -c \"" + program + "; echo \\$? >" + status_file +
             "; stty -a >>" + status_file + "\"'"));
  }
  std::string capture() const { return run(tmux("capture-pane -p -e -t pic")); }
  // Polls the pane until it shows what `shows` looks for, for up to ten seconds.
  template <class F> bool wait_for(F shows) const {
    for (int i = 0; i < 200; ++i) {
      if (shows(capture())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string status() const {
    std::string s;
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(status_file);
      s.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (s.find("icanon") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }
};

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
  Tmux t(d);
  t.start(program + " pic.gif vxr_view.tmp " + BIN + "/vxr_gdrv.vxp");
  // 100 x 30 cells: the 4:3 area is 80 x 30, every cell a half block; xterm
  // colour 196 is FF0000h, 21 is 0000FFh: both halves, upper and lower pixels.
  auto picture = [](const std::string& s) {
    if (count(s, "▀") != 80u * 30u) return false;
    for (const char* c : {"38;5;196m", "48;5;196m", "38;5;21m", "48;5;21m"})
      if (s.find(c) == std::string::npos) return false;
    return true;
  };
  ASSERT_TRUE(t.wait_for(picture)) << t.capture();
  run(t.tmux("send-keys -t pic Escape"));
  std::string status = t.status();
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
}

}  // namespace

TEST(e2e, ViewerPaintsThePictureInATerminal) {
  if (!have("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  if (!have("pamtogif")) GTEST_SKIP() << "needs netpbm";
  shows_the_picture_then_ends_on_esc(BIN + "/vxr_ggif.vxp");
}

TEST(e2e, HostShowsThePictureItsChildDraws) {
  if (!have("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  if (!have("pamtogif")) GTEST_SKIP() << "needs netpbm";
  shows_the_picture_then_ends_on_esc(BIN + "/vxr vxr_ggif.vxp");
}
