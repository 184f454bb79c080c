// Running one of this family's converters on a built document, in process.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv::ms::test {

struct Conversion {
  int code = -1;
  std::string raw;      // the intermediate stream
  std::string dump;     // one item a line
  bool wellFormed = false;
  std::string console;  // what the converter printed
};

// Which converter runs, as its program would: name, profile, entry, and the
// document's file name in the temporary folder.
struct ConverterUnderTest {
  const char* program;
  EngineProfile profile;
  ConverterEntry entry;
  const char* documentName;
};

// `beside`: further files in the document's folder, by name.
inline Conversion convertWith(const ConverterUnderTest& converter, const std::string& document,
                              const std::vector<std::string>& options,
                              const std::vector<std::pair<std::string, std::string>>& beside = {},
                              conv::test::TempDir* keep = nullptr) {
  conv::test::TempDir own;
  conv::test::TempDir& dir = keep != nullptr ? *keep : own;
  const std::string in = dir.file(converter.documentName), out = dir.file("t.int");
  conv::test::writeAll(in, document);
  for (const auto& [name, content] : beside) conv::test::writeAll(dir.file(name), content);
  std::vector<std::string> args = {converter.program, in};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("/T=" + out);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  StringConsole console;
  Conversion c;
  c.code = runConverter(static_cast<int>(args.size()), argv.data(), converter.profile, converter.entry,
                        RunEnvironment{.console = &console});
  c.raw = conv::test::readAll(out);
  const IdfDump d = dumpIntermediate(conv::test::bytesOf(c.raw));
  c.dump = d.text;
  c.wellFormed = d.ok();
  c.console = console.text;
  return c;
}

// The lines of a dump from the first one that starts with `from`, up to
// (not including) the first that starts with `to` after it.
inline std::string between(const std::string& dump, const std::string& from, const std::string& to = "") {
  size_t a = dump.find(from);
  if (a == std::string::npos) return "";
  size_t b = to.empty() ? std::string::npos : dump.find(to, a + from.size());
  return dump.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace vxr::conv::ms::test
