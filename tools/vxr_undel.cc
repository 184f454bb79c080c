// vxr_undel, undelete: erased files of the current directory brought back.
#include "host/module_main.h"
#include "tools/undelete_module.h"

int main(int argc, char** argv) {
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, true}, vxr::tools::run_undelete);
}
