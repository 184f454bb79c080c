// vxr_hexx.vxp: the hex editor module. The host starts it with the address
// of its interface block; table 1 names the file.
#include "host/module_main.h"
#include "platform/tools/tool_usage.h"
#include "viewer/hex_editor.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_hexx.vxp SEGMENT:OFFSET   (a host module: run it as  vxr hex FILE,\n"
    "  or press E in the viewer's Hex mode)\n"
    "  overtypes bytes of FILE in hex or as characters; Enter saves in place, Esc leaves\n";

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::OWN, false}, vxr::viewer::hex_editor_main);
}
