// vxr_zipf, the compress front end: asks for the archive and the options
// and hands over to the compressor or the archive manager.
#include "host/module_main.h"
#include "zip/front/front_end.h"

int main(int argc, char** argv) {
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, true}, vxr::zip::run_front_end);
}
