/*
 * Drives a private tmux server through shell commands. The constructor only chooses names and
 * writes the configuration; start launches the program, after which the wait functions poll the
 * pane or the status file, and the destructor kills the server before deleting both files.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/shell.h"

namespace vxr::test_support {
namespace {

constexpr auto POLL = std::chrono::milliseconds(50);

// 5 seconds make 100 polls, and less than 50 ms makes none. The time spent on each capture comes
// on top, so a wait can outlast its limit.
int polls(double seconds) { return int(seconds * 1000 / POLL.count()); }

}  // namespace

TmuxSession::TmuxSession(const std::string& socket, const std::string& session, const std::string& dir)
    : socket_(socket + "_" + std::to_string(getpid())), session_(session) {
  // Socket "t" in process 42 becomes "t_42", with /tmp/t_42.conf and /tmp/t_42.status when no
  // folder is given.
  std::string base = dir.empty() ? "/tmp/" + socket_ + "." : dir + "/tmux.";
  conf_ = base + "conf";
  status_file_ = base + "status";
  std::ofstream(conf_) << "set -g default-terminal tmux-256color\n";
}

TmuxSession::~TmuxSession() {
  run("kill-server 2>/dev/null");
  std::remove(conf_.c_str());
  std::remove(status_file_.c_str());
}

std::string TmuxSession::command(const std::string& args) const {
  return "LANG=C.UTF-8 tmux -u -L " + socket_ + " -f " + conf_ + " " + args;
}

std::string TmuxSession::run(const std::string& args) const { return shell_output(command(args)); }

void TmuxSession::start(const std::string& program, const TmuxStart& how) const {
  // The line passes through three shells: popen's takes the single-quoted part as one word, tmux's
  // runs env, and the inner sh runs the double-quoted text. The dollar of $? is escaped so that
  // the inner sh expands it, after the program has ended.
  run("new-session -d -s " + session_ + " -x " + std::to_string(how.cols) + " -y " + std::to_string(how.rows) +
      " '" + (how.cwd.empty() ? "" : "cd " + how.cwd + " && ") +
      "env -u VXR_KEYS -u VXR_KEYS_FILE -u VXR_HEADLESS -u VXR_ARENA -u VXR_ARENA_FD " + how.env +
      " LANG=C.UTF-8 sh -c \"" + program + "; echo \\$? >" + status_file_ + "; stty -a >>" + status_file_ +
      how.after + "\"'");
}

void TmuxSession::send_keys(const std::string& keys) const { run("send-keys -t " + session_ + " " + keys); }

std::string TmuxSession::capture(bool escapes) const {
  return run(std::string("capture-pane -p") + (escapes ? " -e" : "") + " -t " + session_);
}

bool TmuxSession::wait_for(const std::string& text, double seconds) const {
  return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; }, false, seconds);
}

bool TmuxSession::wait_until(const std::function<bool(const std::string&)>& shows, bool escapes,
                             double seconds) const {
  for (int i = 0; i < polls(seconds); ++i) {
    if (shows(capture(escapes))) return true;
    std::this_thread::sleep_for(POLL);
  }
  return false;
}

std::string TmuxSession::status(double seconds) const {
  std::string s;
  for (int i = 0; i < polls(seconds); ++i) {
    std::ifstream in(status_file_);
    s.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // stty runs after the exit status is written, so its text shows that the status is there.
    // "-icanon" matches too, so a terminal left raw also ends the wait.
    if (s.find("icanon") != std::string::npos) break;
    std::this_thread::sleep_for(POLL);
  }
  return s;
}

}  // namespace vxr::test_support
