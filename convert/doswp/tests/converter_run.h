// One run of a DOS word-processor converter in the test's process: the
// document (and the files beside it) in a folder of their own, the output
// one code or text a line.
#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp::test {

struct Converted {
  int code = -1;
  std::string dump;
  bool targetLeft = false;
};

struct DosConverter {
  const char* program;
  const EngineProfile& profile;
  ConverterEntry entry;
  const char* documentName;
};

inline Converted runDosConverter(const DosConverter& c, const std::string& document, const std::string& variant,
                                 const std::vector<std::pair<std::string, std::string>>& beside = {}) {
  test_support::TempDir dir;
  const std::string in = dir.write(c.documentName, document), out = dir.file("OUT.TMP");
  for (const auto& [name, bytes] : beside) dir.write(name, bytes);
  std::string args[] = {c.program, in, "/B", variant, "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  StringConsole console;
  Converted r;
  r.code = runConverter(5, argv, c.profile, c.entry, RunEnvironment{.console = &console});
  const std::string bytes = test_support::read_file(out);
  r.targetLeft = std::filesystem::exists(out);
  r.dump = dumpIntermediate(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).text;
  return r;
}

}  // namespace vxr::conv::doswp::test
