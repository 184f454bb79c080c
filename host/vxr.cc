// vxr: the host program. Runs a program of the set with an interface block
// (or its arguments), chains on result words, and reports the run.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_run.h"

int main(int argc, char** argv) {
  using namespace vxr::host;
  VxrOptions options;
  std::string err = parse_vxr_options(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!err.empty()) {
    std::fprintf(stderr, "vxr: %s\n%s", err.c_str(), vxr_usage().c_str());
    return VXR_EXIT_USAGE;
  }
  if (options.help) {
    std::fputs(vxr_usage().c_str(), stdout);
    return 0;
  }
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
  dir = dir.substr(0, dir.find_last_of('/'));
  HostRun run(std::move(options), dir);
  return run.run();
}
