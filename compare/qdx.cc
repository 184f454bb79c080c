// qdx: compares two text files side by side.
#include <cstdlib>
#include <string>
#include <vector>

#include "compare/compare_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return vxr::compare::compare_main(args);
}
