// Any bytes as an option file (/C): the converter's command line must end,
// with its own exit code, whatever the file names or nests.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/engine/engine.h"
#include "tests/support/fuzz_folder.h"

namespace {

int parseOnly(vxr::conv::Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file may name itself, under the name it has in the working folder.
  static std::string folder;
  static const bool moved = [] {
    folder = vxr::test_support::make_fuzz_folder("vxr_opt_fuzz");
    if (chdir(folder.c_str()) != 0) std::abort();
    std::atexit([] {
      std::remove("o");
      rmdir(folder.c_str());
    });
    return true;
  }();
  (void)moved;
  FILE* f = std::fopen("o", "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string args[] = {"conv", "doc", "/Co"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
  vxr::conv::StringConsole console;
  vxr::conv::RunEnvironment env;
  env.console = &console;
  const int code = vxr::conv::runConverter(3, argv, vxr::conv::profile::CC59, &parseOnly, env);
  if (code != 0 && code != vxr::conv::ERR_BAD_OPTION) std::abort();
  return 0;
}
