// qdx: compares two text files side by side.
#include <cstdlib>
#include <string>
#include <vector>

#include "compare/compare_program.h"
#include "platform/dos/dos.h"

int main(int argc, char** argv) {
  vxr::dos::init_process_dos(argc, argv);
  std::vector<std::string> args(argv, argv + argc);
  return vxr::compare::compare_main(args);
}
