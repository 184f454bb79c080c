// Runs the WordPerfect 5 reader on a fixture in this process, and looks at
// what it wrote and left behind.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"
#include "convert/wordperfect/tests/wp5_builder.h"
#include "convert/wordperfect/wp5_reader.h"

namespace vxr::wp::test {

using conv::test::TempDir;

struct Wp5Run {
  int exitCode = -1;
  bool targetExists = false;
  conv::IdfDump dump;
  std::vector<std::string> leftOver;  // files in the folder besides the document and the target
};

// Runs one of the WordPerfect readers on a document written into dir.
inline Wp5Run runReader(const TempDir& dir, const Bytes& document, conv::ConverterEntry entry, const char* program,
                        std::vector<std::string> options = {"/B", "/V1"},
                        const conv::EngineProfile& profile = conv::withConverterVersion(conv::profile::CC57, "12")) {
  const std::string doc = dir.file("doc.wp"), target = dir.file("x.tmp");
  conv::test::writeAll(doc, std::string(document.begin(), document.end()));
  std::vector<std::string> args = {program, doc};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("/T=" + target);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  conv::StringConsole console;
  conv::RunEnvironment env;
  env.console = &console;
  Wp5Run run;
  run.exitCode = conv::runConverter(static_cast<int>(args.size()), argv.data(), profile, entry, env);
  run.targetExists = std::filesystem::exists(target);
  if (run.targetExists) run.dump = conv::dumpIntermediate(conv::test::bytesOf(conv::test::readAll(target)));
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "doc.wp" && name != "x.tmp") run.leftOver.push_back(name);
  }
  std::filesystem::remove(target);
  return run;
}

inline Wp5Run runWp5(const TempDir& dir, const Bytes& document, std::vector<std::string> options = {"/B", "/V1"}) {
  return runReader(dir, document, &convertWordPerfect5, "vxr_vwp5.vxp", std::move(options));
}

// The dump's lines from the first that starts with `from`, as many as asked.
inline std::string dumpLines(const std::string& dump, const std::string& from, size_t count) {
  size_t at = 0;
  if (dump.compare(0, from.size(), from) != 0) {
    at = dump.find("\n" + from);
    if (at == std::string::npos) return "";
    ++at;
  }
  size_t end = at;
  for (size_t i = 0; i < count && end != std::string::npos; ++i) {
    end = dump.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace vxr::wp::test
