// qdx in a real terminal: tmux runs it, capture-pane shows what reached the
// terminal, send-keys types at it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "compare/tests/test_files.h"

namespace vxr::compare {
namespace {

const std::string QDX = std::string(VXR_BIN_DIR) + "/qdx";

std::string shell(const std::string& cmd) {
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
  std::string sock, conf;
  Tmux() {
    sock = "qdx_e2e_" + std::to_string(getpid());
    conf = "/tmp/" + sock + ".conf";
    std::ofstream(conf) << "set -g default-terminal tmux-256color\n";
  }
  ~Tmux() {
    shell(tmux("kill-server") + " 2>/dev/null");
    std::remove(conf.c_str());
  }
  std::string tmux(const std::string& args) const {
    return "LANG=C.UTF-8 tmux -u -L " + sock + " -f " + conf + " " + args;
  }
  std::string capture(bool escapes) const {
    return shell(tmux(std::string("capture-pane -p") + (escapes ? " -e" : "") + " -t qdx"));
  }
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (capture(false).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(e2e, QdxInTmuxShowsBothFilesAndTheFirstDifference) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  testing::TempDir d;
  std::string a, b;
  for (int i = 1; i <= 60; ++i) {
    a += "alpha line " + std::to_string(i) + "\n";
    b += (i == 37 ? std::string("beta changed") : "alpha line " + std::to_string(i)) + "\n";
  }
  d.write("a.txt", a);
  d.write("b.txt", b);
  std::string status = d.file("status");
  std::string log = d.file("log");
  std::string stub = d.write("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + log + "\n");
  chmod(stub.c_str(), 0755);
  Tmux t;
  shell(t.tmux("new-session -d -s qdx -x 80 -y 25 'cd " + d.path() +
               " && env -u VXR_KEYS -u VXR_KEYS_FILE -u VXR_HEADLESS -u VXR_ARENA -u VXR_ARENA_FD -u QDX "
               "EDITOR=" + stub + " COMSPEC=/bin/sh LANG=C.UTF-8 sh -c \"" + QDX + " a.txt b.txt; echo \\$? >" + status + "; stty -a >>" + status +
               "; sleep 5\"'"));
  ASSERT_TRUE(t.wait_for("F1=Help")) << t.capture(false);
  std::string plain = t.capture(false);
  EXPECT_NE(plain.find("a.txt"), std::string::npos) << plain;
  EXPECT_NE(plain.find("b.txt"), std::string::npos) << plain;
  // The first difference is the top row of both panes.
  EXPECT_NE(plain.find("  37 alpha line 37"), std::string::npos) << plain;
  EXPECT_NE(plain.find("  37 beta changed"), std::string::npos) << plain;
  EXPECT_NE(plain.find("┌"), std::string::npos);
  // Differing text on red (4Fh), equal text on blue (1Fh).
  std::string coloured = t.capture(true);
  EXPECT_NE(coloured.find("41m"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("44m"), std::string::npos) << coloured;

  // F3: the editor gets the terminal, then the comparison comes back.
  shell(t.tmux("send-keys -t qdx F3"));
  for (int i = 0; i < 100 && read_file(log).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(read_file(log), "a.txt\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(t.wait_for("F1=Help")) << t.capture(false);
  EXPECT_TRUE(t.wait_for("  37 beta changed")) << t.capture(false);

  shell(t.tmux("send-keys -t qdx Escape"));
  std::string got;
  for (int i = 0; i < 100 && got.find("icanon") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = read_file(status);
  }
  EXPECT_EQ(got.substr(0, 2), "3\n") << got;   // Esc: errorlevel 3
  // The terminal is back in its cooked mode.
  EXPECT_NE(got.find(" icanon"), std::string::npos) << got;
  EXPECT_NE(got.find(" echo "), std::string::npos) << got;
}

}  // namespace
}  // namespace vxr::compare
