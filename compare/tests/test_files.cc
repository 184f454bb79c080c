/*
 * Joins lines into file text and runs a child program through the shared spawn helper, passing
 * back its status and output.
 */
#include "compare/tests/test_files.h"

#include "tests/support/spawn.h"

namespace vxr::compare::testing {

std::string lines_text(const std::vector<std::string>& lines) {
  std::string s;
  // The last line gets its newline too.
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& cwd) {
  test_support::Spawn spawn;
  spawn.argv = argv;
  spawn.env = env;
  spawn.cwd = cwd;
  test_support::SpawnRun run = test_support::spawn_program(spawn);
  return {run.status, run.out};
}

}  // namespace vxr::compare::testing
