// One fuzz run of a Microsoft-family reader on any bytes: it must not crash
// or hang, and it must leave nothing behind but the document and, after a
// finished conversion, its target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/fuzz/fuzz_folder.h"

namespace vxr::conv::ms::fuzz {

struct FuzzedReader {
  const char* folderPrefix;
  const char* program;
  const char* documentName;
  EngineProfile profile;
  ConverterEntry entry;
  std::vector<std::string> options;  // between the document and /T=
};

inline int runReaderOnce(const FuzzedReader& reader, const uint8_t* data, size_t size) {
  // Destroyed at the end of the run, and the folder with it.
  static const conv::fuzz::FuzzFolder folder(reader.folderPrefix);
  const std::string in = folder.file(reader.documentName), out = folder.file("t.int");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<std::string> args = {reader.program, in};
  args.insert(args.end(), reader.options.begin(), reader.options.end());
  args.push_back("/T=" + out);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  StringConsole console;
  const int code = runConverter(static_cast<int>(args.size()), argv.data(), reader.profile, reader.entry,
                                RunEnvironment{.console = &console});
  // A refused document leaves no target; a converted one leaves only it.
  if (std::filesystem::exists(out) != (code == 0 || code == 12)) std::abort();
  std::filesystem::remove(out);
  if (!folder.holdsOnly({reader.documentName})) std::abort();
  return 0;
}

}  // namespace vxr::conv::ms::fuzz
