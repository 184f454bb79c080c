// Small helpers the compare tests share: a temporary folder, files in it,
// and running a program with its output captured.
#pragma once
#include <string>
#include <vector>

namespace vxr::compare::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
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
