// A tool module run headless under vxr for the end-to-end tests: the key
// script, the options before the module's word, the working directory;
// the report, snapshots and work files go to the test's folder.
#pragma once
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::tools::test {

struct ToolRun {
  int status = -1;
  std::string err, report;
};

inline ToolRun run_tool(const test_support::TempDir& tmp, const std::string& module, const std::string& keys,
                        const std::vector<std::string>& options, const std::string& cwd) {
  test_support::Spawn spawn;
  spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp.file("r.json"), "--snap-dir", tmp.path(),
                "--work-dir", tmp.path(), "--keys-text", keys};
  spawn.argv.insert(spawn.argv.end(), options.begin(), options.end());
  spawn.argv.push_back(module);
  spawn.cwd = cwd;
  spawn.err = test_support::Stream::CAPTURE;
  spawn.time_limit_s = 60;
  test_support::SpawnRun r = test_support::spawn_program(spawn);
  return {r.status, r.err, test_support::read_file(tmp.file("r.json"))};
}

// A snapshot the run wrote.
inline std::string snapshot(const test_support::TempDir& tmp, const std::string& name) {
  return test_support::read_file(tmp.file(name + ".txt"));
}

}  // namespace vxr::tools::test
