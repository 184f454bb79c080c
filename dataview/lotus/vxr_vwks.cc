// vxr_vwks.vxp: the Lotus worksheet viewer. The formatted viewer hands a
// worksheet to it with result 3; it hands the file back the same way.
#include "dataview/lotus/lotus_sheet.h"
#include "host/module_main.h"
#include "lib/configuration_record.h"
#include "platform/tools/tool_usage.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_vwks.vxp SEGMENT:OFFSET   (a host module: run it as  vxr view FILE.WK1)\n"
    "  shows a Lotus worksheet (WKS, WK1, WK3 and their kin) as a grid of cells\n";

uint16_t vwks(vxr::lib::ModuleLink& link) {
  using namespace vxr::dataview;
  LotusSheet sheet(SheetPunctuation::from_byte(link.config().byte(0x10A)));
  return run_data_viewer(link, sheet);
}

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, false}, vwks);
}
