// The demo in a real terminal: tmux runs it, capture-pane shows what reached
// the terminal, send-keys types at it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

const std::string DEMO = std::string(VXR_BIN_DIR) + "/vxr_screen_demo";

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

struct Tmux {
  std::string sock, conf, status_file;
  Tmux() {
    sock = "vxr_demo_" + std::to_string(getpid());
    conf = "/tmp/" + sock + ".conf";
    status_file = "/tmp/" + sock + ".status";
    std::ofstream(conf) << "set -g default-terminal tmux-256color\n";
  }
  ~Tmux() {
    run(tmux("kill-server") + " 2>/dev/null");
    std::remove(conf.c_str());
    std::remove(status_file.c_str());
  }
  std::string tmux(const std::string& args) const {
    return "LANG=C.UTF-8 tmux -u -L " + sock + " -f " + conf + " " + args;
  }
  std::string capture(bool escapes) const { return run(tmux(std::string("capture-pane -p") + (escapes ? " -e" : "") + " -t demo")); }
  // Polls the pane until it shows text, for up to five seconds.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (capture(false).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

}  // namespace

TEST(e2e, DemoInTmuxShowsGlyphsColoursAndKeys) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  Tmux t;
  run(t.tmux("new-session -d -s demo -x 100 -y 30 'env -u VXR_KEYS -u VXR_KEYS_FILE -u VXR_HEADLESS -u VXR_ARENA "
             "-u VXR_ARENA_FD LANG=C.UTF-8 sh -c \"" + DEMO + "; echo \\$? >" + t.status_file + "; stty -a >>" + t.status_file + "\"'"));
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
    run(t.tmux(std::string("send-keys -t demo ") + k.send));
    EXPECT_TRUE(t.wait_for(k.shows)) << k.send << "\n" << t.capture(false);
  }
  run(t.tmux("send-keys -t demo Escape"));
  // The pane's shell records the demo's exit status (tmux's own is not always there in time).
  std::string status;
  for (int i = 0; i < 100 && status.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(t.status_file);
    std::getline(in, status);
  }
  EXPECT_EQ(status, "0");  // Esc (011Bh) ended it, with status 0
  // And the terminal is back in its cooked mode.
  std::string stty;
  for (int i = 0; i < 40 && stty.find("icanon") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(t.status_file);
    stty.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

TEST(Demo, HeadlessEchoesKeysAndQuitsOnEsc) {
  char tmpl[] = "/tmp/vxr_demo_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out = run("env -u VXR_ARENA -u VXR_ARENA_FD VXR_KEYS='key F1 Alt+X; snap demo_keys; key Esc' "
                        "VXR_SNAP_DIR=" + dir + " " + DEMO + " </dev/null; echo status=$?");
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  std::ifstream in(dir + "/demo_keys.txt");
  std::string snap((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(snap.find("key 3B00 F1"), std::string::npos);
  EXPECT_NE(snap.find("key 2D00 Alt+X"), std::string::npos);
  std::system(("rm -rf " + dir).c_str());
  out = run("env -u VXR_ARENA -u VXR_ARENA_FD VXR_KEYS='key a' " + DEMO + " </dev/null 2>/dev/null; echo status=$?");
  EXPECT_NE(out.find("status=77"), std::string::npos) << out;
}
