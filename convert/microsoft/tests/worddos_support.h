// Running the Word for DOS converter on a built document, in process.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"
#include "convert/microsoft/tests/write_support.h"
#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms::test {

// `beside`: further files in the document's folder, by name.
inline Conversion convertWordDosDocument(const std::string& document,
                                         const std::vector<std::string>& options = {"/B", "/V0"},
                                         const std::vector<std::pair<std::string, std::string>>& beside = {},
                                         conv::test::TempDir* keep = nullptr) {
  conv::test::TempDir own;
  conv::test::TempDir& dir = keep != nullptr ? *keep : own;
  const std::string in = dir.file("t.doc"), out = dir.file("t.int");
  conv::test::writeAll(in, document);
  for (const auto& [name, content] : beside) conv::test::writeAll(dir.file(name), content);
  std::vector<std::string> args = {"vxr_v_mw", in};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("/T=" + out);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  StringConsole console;
  Conversion c;
  c.code = runConverter(static_cast<int>(args.size()), argv.data(), profile::CC42, &convertMsWordDos,
                        RunEnvironment{.console = &console});
  c.raw = conv::test::readAll(out);
  const IdfDump d = dumpIntermediate(conv::test::bytesOf(c.raw));
  c.dump = d.text;
  c.wellFormed = d.ok();
  c.console = console.text;
  return c;
}

}  // namespace vxr::conv::ms::test
