// vxr_batf, the batch file maker: one line per tagged file.
#include "host/module_main.h"
#include "tools/batch_maker.h"

int main(int argc, char** argv) {
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, true}, vxr::tools::run_batch_maker);
}
