// A program in a real terminal: a tmux server of the test's own runs it in a
// pane, capture-pane shows what reached the terminal, send-keys types at it.
// The program's shell writes its exit status and then `stty -a` into a
// status file, so a test sees both how it ended and that the terminal was
// given back in its cooked mode.
#pragma once
#include <functional>
#include <string>

namespace vxr::test_support {

struct TmuxStart {
  int cols = 100, rows = 30;
  std::string cwd;    // folder the program starts in; empty: the test's own
  std::string env;    // more words for env(1): "-u NAME" or "NAME=value"
  std::string after;  // more shell after the status is written: "; sleep 5"
};

class TmuxSession {
 public:
  // `socket` (made unique by the process id) names the server, `session` the
  // pane's session; the configuration and status files go in `dir`, or in
  // /tmp under the socket's name when `dir` is empty.
  TmuxSession(const std::string& socket, const std::string& session, const std::string& dir = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The shell command line of a tmux command on this server.
  std::string command(const std::string& args) const;
  // Runs a tmux command on this server; its standard output.
  std::string run(const std::string& args) const;

  // Starts `program` (a shell command line) in a cols x rows pane, without
  // the key script, headless and arena settings of the test's environment.
  void start(const std::string& program, const TmuxStart& how = {}) const;
  void send_keys(const std::string& keys) const;

  // The pane's text, with the colour escapes when `escapes`.
  std::string capture(bool escapes = false) const;
  // Polls the pane until it shows `text`, for up to `seconds`.
  bool wait_for(const std::string& text, double seconds = 5) const;
  // Polls the pane (captured with escapes when `escapes`) until `shows` is true.
  bool wait_until(const std::function<bool(const std::string&)>& shows, bool escapes, double seconds) const;
  // The status file once `stty -a` has reached it, or what it holds after `seconds`.
  std::string status(double seconds = 5) const;
  const std::string& status_file() const { return status_file_; }

 private:
  std::string socket_, session_, conf_, status_file_;
};

}  // namespace vxr::test_support
