// Running a program from a test, without a shell: its exit status, what it
// wrote to its standard output and error, and how long it took.
#pragma once
#include <string>
#include <vector>

namespace vxr::test_support {

enum class Stream { KEEP, DISCARD, CAPTURE };  // the test's own, /dev/null, read back

struct Spawn {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // "NAME=value" adds or replaces NAME in the test's environment, "NAME="
  // takes NAME out; with `only_env` the program sees these entries alone.
  std::vector<std::string> env;
  bool only_env = false;
  std::string cwd;                  // empty: the test's own
  bool stdin_null = true;           // false: the test's standard input
  Stream out = Stream::CAPTURE, err = Stream::KEEP;
  // Above zero: the program and its process group are killed after this
  // many seconds, so a program that hangs ends the test rather than stall it.
  double time_limit_s = 0;
};

struct SpawnRun {
  bool started = false;
  bool exited = false;  // ended through exit, not a signal
  int status = -1;      // the exit status, or 128 + the signal's number
  std::string out, err;
  double seconds = 0;
};

SpawnRun spawn_program(const Spawn& spawn);

}  // namespace vxr::test_support
