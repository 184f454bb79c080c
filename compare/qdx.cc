// qdx: compares two text files side by side.
#include <cstdlib>
#include <string>
#include <vector>

#include "compare/compare_program.h"
#include "platform/dos/run_context.h"

int main(int argc, char** argv) {
  vxr::dos::run_context().start(argc, argv);
  std::vector<std::string> args(argv, argv + argc);
  return vxr::compare::compare_main(args);
}
