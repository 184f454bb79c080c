// One fuzz run of a WordPerfect reader on mutated bytes: the reader ends with
// one of its own exit codes, and nothing but the intermediate file is left in
// the folder.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/engine/engine.h"
#include "convert/engine/fuzz/fuzz_folder.h"

namespace vxr::wp::fuzz {

inline int runReaderOnce(const char* folder_prefix, const char* program, vxr::conv::ConverterEntry entry,
                         const uint8_t* data, size_t size,
                         const vxr::conv::EngineProfile& profile = vxr::conv::profile::CC57) {
  // Destroyed at the end of the run, and the folder with it.
  static const vxr::conv::fuzz::FuzzFolder folder(folder_prefix);
  const std::string doc = folder.file("doc.wp"), target = folder.file("x.tmp");
  std::ofstream(doc, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string args[] = {program, doc, "/B", "/V1", "/N", "/T=" + target};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(),
                  nullptr};
  vxr::conv::StringConsole console;
  vxr::conv::RunEnvironment env;
  env.console = &console;
  const int code = vxr::conv::runConverter(6, argv, profile, entry, env);
  const bool known = code == 0 || code == 2 || code == 5 || code == 8 || code == 9 || code == 12 || code == 15;
  if (!known) abort();
  // A finished text is the target; a fatal end takes it with it; every spill
  // file goes in any case.
  if ((code == 0 || code == 12) != std::filesystem::exists(target)) abort();
  if (!folder.holdsOnly({"doc.wp", "x.tmp"})) abort();
  std::filesystem::remove(target);
  return 0;
}

}  // namespace vxr::wp::fuzz
