// Mutated WordPerfect 5 documents: the reader ends with one of its own exit
// codes, and nothing but the intermediate file is left in the folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/engine/engine.h"
#include "convert/wordperfect/wp5_reader.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vxr_wp5_fuzz_XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) abort();
    std::atexit([] { std::filesystem::remove_all(folder()); });
    return std::filesystem::path(made);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string doc = (folder() / "doc.wp").string(), target = (folder() / "x.tmp").string();
  std::ofstream(doc, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string args[] = {"vxr_vwp5.vxp", doc, "/B", "/V1", "/N", "/T=" + target};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(),
                  nullptr};
  vxr::conv::StringConsole console;
  vxr::conv::RunEnvironment env;
  env.console = &console;
  const int code = vxr::conv::runConverter(6, argv, vxr::conv::profile::CC57, &vxr::wp::convertWordPerfect5, env);
  const bool known = code == 0 || code == 2 || code == 5 || code == 8 || code == 9 || code == 15;
  if (!known) abort();
  // A fatal end takes the target with it; every spill file goes in any case.
  if (code != 0 && code != 5 && std::filesystem::exists(target)) abort();
  for (const auto& e : std::filesystem::directory_iterator(folder())) {
    const std::string name = e.path().filename().string();
    if (name != "doc.wp" && name != "x.tmp") abort();
  }
  std::filesystem::remove(target);
  return 0;
}
