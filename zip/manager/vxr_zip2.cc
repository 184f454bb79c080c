// vxr_zip2.vxp: the archive manager. The host starts it with the address
// of its interface block; table 1 names the archive.
#include "host/module_main.h"
#include "platform/tools/tool_usage.h"
#include "zip/manager/archive_manager.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_zip2.vxp SEGMENT:OFFSET   (a host module: run it as  vxr zip ARCHIVE.ZIP)\n"
    "  shows a ZIP archive as a directory tree with its files; tag, sort and browse its members\n";

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::GATE, true}, vxr::zip::archive_manager_main);
}
