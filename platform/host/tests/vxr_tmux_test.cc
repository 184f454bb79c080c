// vxr in a real terminal: tmux runs it, capture-pane shows the module's box,
// send-keys answers it, and the shell gets its terminal back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// Collects the command's standard output only. The exit status from pclose is dropped and a failed
// popen gives an empty string, so callers judge by the text.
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
    // The pid in the socket name gives each test process a tmux server of its own, so kill-server
    // in the destructor ends that one alone.
    sock = "vxr_host_" + std::to_string(getpid());
    conf = "/tmp/" + sock + ".conf";
    status_file = "/tmp/" + sock + ".status";
    std::ofstream(conf) << "set -g default-terminal tmux-256color\n";
  }
  ~Tmux() {
    run(tmux("kill-server") + " 2>/dev/null");
    std::remove(conf.c_str());
    std::remove(status_file.c_str());
  }
  std::string tmux(const std::string& args) const { return "LANG=C.UTF-8 tmux -u -L " + sock + " -f " + conf + " " + args; }
  std::string capture() const { return run(tmux("capture-pane -p -t host")); }
  // Looks up to 100 times with 50 ms between, so a text that never shows costs about five seconds
  // plus the captures.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string status() const {
    std::string s;
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(status_file);
      s.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // The exit status is written before stty's output, so a file holding just "0\n" is read
      // again. "-icanon" ends the wait too; the test tells the two apart.
      if (s.find("icanon") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }
};

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

}  // namespace

TEST(e2e, VxrRunsAModuleInTheTerminal) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  Tmux t;
  const std::string vxr = std::string(VXR_BIN_DIR) + "/vxr";
  // The unset variables keep vxr from joining a run, going headless or taking scripted keys. The
  // backslash before $? survives to the inner sh, which then expands it to vxr's own exit status.
  run(t.tmux("new-session -d -s host -x 100 -y 30 'env -u VXR_KEYS -u VXR_KEYS_FILE -u VXR_HEADLESS -u VXR_ARENA "
             "-u VXR_ARENA_FD LANG=C.UTF-8 sh -c \"" + vxr + " testmod_a.vxp; echo \\$? >" + t.status_file +
             "; stty -a >>" + t.status_file + "\"'"));
  ASSERT_TRUE(t.wait_for("Test module A")) << t.capture();
  std::string screen = t.capture();
  EXPECT_NE(screen.find("╔═══"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Press a key to go on to B"), std::string::npos);
  run(t.tmux("send-keys -t host x"));
  std::string status = t.status();
  EXPECT_EQ(status.substr(0, 2), "0\n") << status;  // A took the key, B ended the chain
  // The leading space matters: stty prints "-icanon" and "-echo" for modes that are off.
  EXPECT_NE(status.find(" icanon"), std::string::npos) << status;
  EXPECT_NE(status.find(" echo "), std::string::npos) << status;
}
