// vxr_zip1, the compressor: the tagged files into the ZIP archive the
// compress front end handed over.
#include "host/module_main.h"
#include "zip/compress/compressor.h"

int main(int argc, char** argv) {
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, true}, vxr::zip::run_compressor);
}
