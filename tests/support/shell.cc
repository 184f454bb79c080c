/*
 * Runs command lines through the shell with popen; shell_output and shell_status share read_all,
 * which reads the output to its end before pclose waits for the command.
 */
#include "tests/support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace vxr::test_support {

namespace {

// What the command prints; its status as pclose gives it.
int read_all(const std::string& command, std::string& out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p);
}

}  // namespace

std::string shell_output(const std::string& command) {
  std::string out;
  read_all(command, out);
  return out;
}

int shell_status(const std::string& command, std::string* output) {
  std::string out;
  const int st = read_all(command + " 2>&1", out);
  if (output) *output = out;
  return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string shell_quote(const std::string& text) {
  std::string q = "'";
  // A single quote cannot stand inside single quotes, so each one closes the quoted part, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool have_tool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace vxr::test_support
