// Running a shell command line from a test and reading what it prints.
#pragma once
#include <string>

namespace vxr::test_support {

// The standard output of `sh -c command` (empty when it cannot start).
std::string shell_output(const std::string& command);

// Runs `sh -c command` with its error output joined to its output, which
// goes to *output when asked for; the exit status (-1 when it cannot start
// or does not exit).
int shell_status(const std::string& command, std::string* output = nullptr);

// The text as one word of a shell command line.
std::string shell_quote(const std::string& text);

// Whether a program of that name is on PATH.
bool have_tool(const std::string& name);

}  // namespace vxr::test_support

// Skips the test (with the Debian package to install) when a peer program is missing.
#define VXR_REQUIRE_TOOL(tool, package) \
  if (!vxr::test_support::have_tool(tool)) GTEST_SKIP() << (tool) << " not installed (Debian package " << (package) << ")"
