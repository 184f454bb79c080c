// The command-line manners every tool shares: --help or -h prints the usage
// on standard output and succeeds; a wrong command line prints it on
// standard error and ends with status 2.
#pragma once
#include <cstdio>
#include <cstring>

namespace vxr::tools {

inline constexpr int EXIT_USAGE = 2;

// True when the first argument asks for help; the usage is printed then.
inline bool asked_for_help(int argc, char** argv, const char* usage) {
  if (argc < 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)) return false;
  std::fputs(usage, stdout);
  return true;
}

inline int usage_error(const char* usage) {
  std::fputs(usage, stderr);
  return EXIT_USAGE;
}

}  // namespace vxr::tools
