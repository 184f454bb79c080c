// Running a shell command line from a test and reading what it prints.
#pragma once
#include <string>

namespace vxr::test_support {

// The standard output of `sh -c command` (empty when it cannot start).
std::string shell_output(const std::string& command);

// Whether a program of that name is on PATH.
bool have_tool(const std::string& name);

}  // namespace vxr::test_support
