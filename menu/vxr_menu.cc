// vxr_menu.vxp: the application menu. The host starts it with the address
// of its interface block; it ends with result 2 when an item is to run.
#include "host/module_main.h"
#include "menu/menu_editor.h"
#include "platform/tools/tool_usage.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_menu.vxp SEGMENT:OFFSET   (a host module: run it as  vxr menu)\n"
    "  shows the application menu VXR_MENU.DAT as an outline; runs an item's DOS commands,\n"
    "  and edits the menu when the configuration allows it\n";

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::GATE, true}, vxr::menu::menu_editor_main);
}
