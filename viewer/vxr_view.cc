// vxr_view.vxp: the viewer module. The host starts it with the address of
// its interface block; table 1 names the file.
#include "host/module_main.h"
#include "platform/tools/tool_usage.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_view.vxp SEGMENT:OFFSET   (a host module: run it as  vxr view FILE)\n"
    "  shows FILE as text (ASCII, wrapped, dump, hex or packed); F shows a document formatted\n";

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::OWN, false}, vxr::viewer::view_main);
}
