/*
 * Runs a converter program on cut-off copies of one document and turns the outcomes into a text of
 * faults. runOnPrefixes makes the copies and hands each to runOne, which spawns the program in a
 * new temporary folder and then looks at what that folder holds. prefixFaults works on the
 * collected runs alone and starts nothing.
 */
#include "tests/support/prefix_harness.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::test_support {

namespace {

PrefixRun runOne(const PrefixHarness& h, const std::string& bytes, const std::string& extension) {
  TempDir dir;
  const std::string docName = "DOC" + extension;
  const std::string doc = dir.write(docName, bytes);
  const std::string target = "OUT.TMP";
  Spawn s;
  s.argv = {h.program, doc};
  s.argv.insert(s.argv.end(), h.options.begin(), h.options.end());
  s.argv.push_back("/T=" + dir.file(target));
  s.cwd = dir.path();
  s.out = Stream::DISCARD;
  s.err = Stream::DISCARD;
  s.time_limit_s = h.timeLimitSeconds;
  const SpawnRun r = spawn_program(s);
  PrefixRun run;
  run.length = bytes.size();
  run.exited = r.exited;
  run.status = r.status;
  run.seconds = r.seconds;
  std::error_code ec;
  // The listing has to come before the return, as dir's destructor removes the folder; a folder
  // that cannot be opened yields no entries.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name == docName) continue;
    if (name == target) run.targetLeft = true;
    else run.leftOver.push_back(name);
  }
  return run;
}

}  // namespace

std::vector<PrefixRun> runOnPrefixes(const PrefixHarness& harness, const std::string& document,
                                     const std::string& extension) {
  std::vector<PrefixRun> runs;
  // A step of 0 is taken as 1, because the loop below would never advance on it.
  const size_t step = std::max<size_t>(harness.step, 1);
  for (size_t n = 0; n < document.size(); n += step) runs.push_back(runOne(harness, document.substr(0, n), extension));
  // The loop stops short of the full size, so the whole document is added exactly once: 6 bytes
  // with step 4 give lengths 0, 4 and 6.
  runs.push_back(runOne(harness, document, extension));
  return runs;
}

std::string prefixFaults(const std::vector<PrefixRun>& runs, const std::vector<int>& allowed) {
  std::string faults;
  for (const PrefixRun& r : runs) {
    std::string why;
    if (!r.exited) why = "did not exit (status " + std::to_string(r.status) + ")";
    else if (std::find(allowed.begin(), allowed.end(), r.status) == allowed.end())
      why = "exit " + std::to_string(r.status);
    for (const std::string& name : r.leftOver) why += (why.empty() ? "" : ", ") + std::string("left ") + name;
    if (!why.empty()) faults += "prefix of " + std::to_string(r.length) + " bytes: " + why + "\n";
  }
  return faults;
}

}  // namespace vxr::test_support
