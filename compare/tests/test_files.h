// Small helpers the compare tests share: a temporary folder, files in it,
// and running a program with its output captured.
#pragma once
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vxr::compare::testing {

// A folder /tmp/qdx-test-XXXXXX.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("qdx-test-") {}
};

struct ProgramRun {
  int exit_code = -1;
  std::string output;
};
// Runs argv[0] with the arguments; env entries "NAME=value" are added to (or
// replace) the current environment, "NAME=" removes NAME. Stdin is /dev/null.
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                       const std::string& cwd = {});

// Lines joined with "\n" line ends.
std::string lines_text(const std::vector<std::string>& lines);

}  // namespace vxr::compare::testing
