// Runs the output pass over an intermediate document written in the text
// form of idfbuild, in this process or as the real program.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"
#include "convert/output/output_pass.h"
#include "tests/support/spawn.h"

namespace vxr::conv::test {

inline constexpr EngineProfile PASS_PROFILE = withConverterVersion(profile::CC53, "7");

struct PassRun {
  int code = -1;
  std::string out;           // the output file, empty when there is none
  bool outputExists = false;
  bool intermediateLeft = false;
  std::string console;
};

// The intermediate bytes of a text form; the test fails when it does not build.
inline std::string intermediate(const std::string& text) {
  const IdfBuild built = buildIntermediate(text);
  EXPECT_TRUE(built.ok()) << built.error << " at line " << built.line;
  return {built.bytes.begin(), built.bytes.end()};
}

// Runs the pass in process on raw intermediate bytes with the given options
// (the output file and /T= are added).
inline PassRun runPassBytes(const TempDir& dir, const std::string& bytes, std::vector<std::string> options = {"/B", "/V1"}) {
  const std::string in = dir.file("in.tmp");
  const std::string out = dir.file("out.asc");
  writeAll(in, bytes);
  std::vector<std::string> args = {"vxr_v_to", out};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("/T=" + in);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  StringConsole console;
  PassRun run;
  run.code = runConverter(static_cast<int>(args.size()), argv.data(), PASS_PROFILE, &runOutputPass,
                          RunEnvironment{.console = &console});
  run.console = console.text;
  run.outputExists = std::filesystem::exists(out);
  if (run.outputExists) run.out = readAll(out);
  run.intermediateLeft = std::filesystem::exists(in);
  return run;
}

inline PassRun runPass(const TempDir& dir, const std::string& text, std::vector<std::string> options = {"/B", "/V1"}) {
  return runPassBytes(dir, intermediate(text), std::move(options));
}

// n copies of a text.
inline std::string times(int n, const std::string& s) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A page end of the default page around the given body: one blank line above
// and below the empty header, the body padded to 54 lines, two blank lines
// above the empty footer, the form feed and its line end.
inline std::string defaultPage(const std::string& body, int bodyLines) {
  return "\r\n\r\n" + body + times(54 - bodyLines, "\r\n") + "\r\n\r\n" + "\f\r\n";
}

// Runs a program with an argument vector in a directory; its standard output
// is collected.
inline ProgramRun runProgramIn(const std::string& dir, const std::vector<std::string>& args) {
  test_support::Spawn spawn;
  spawn.argv = args;
  spawn.cwd = dir;
  spawn.stdin_null = false;
  const test_support::SpawnRun run = test_support::spawn_program(spawn);
  return {run.exited ? run.status : -1, run.out};
}

// The first line of the text area of a page with the default margins.
inline std::string firstLineOf(const PassRun& run) {
  const size_t start = 4;  // the line ends above and below the empty header
  if (run.out.size() < start) return {};
  return run.out.substr(start, run.out.find("\r\n", start) - start);
}

}  // namespace vxr::conv::test
