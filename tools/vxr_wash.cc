// vxr_wash, the disk wash: the free space of the current drive overwritten.
#include "host/module_main.h"
#include "tools/wash_module.h"

int main(int argc, char** argv) {
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, true}, vxr::tools::run_disk_wash);
}
