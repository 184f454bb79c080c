// vxr_srch, the search of tagged files: the files without the text are untagged.
#include "host/module_main.h"
#include "tools/search_module.h"

int main(int argc, char** argv) {
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, true}, vxr::tools::run_tag_search);
}
