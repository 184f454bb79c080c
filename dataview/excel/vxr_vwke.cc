// vxr_vwke.vxp: the Excel worksheet viewer (BIFF 2 to 4). The formatted viewer hands a
// worksheet to it with result 3; it hands the file back the same way.
#include "dataview/excel/excel_sheet.h"
#include "host/module_main.h"
#include "lib/configuration_record.h"
#include "platform/tools/tool_usage.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_vwke.vxp SEGMENT:OFFSET   (a host module: run it as  vxr view FILE.XLS)\n"
    "  shows an Excel worksheet or macro sheet of BIFF versions 2 to 4 as a grid of cells\n";

uint16_t vwke(vxr::lib::ModuleLink& link) {
  using namespace vxr::dataview;
  ExcelSheet sheet(SheetPunctuation::from_byte(link.config().byte(0x10A)));
  return run_data_viewer(link, sheet);
}

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, false}, vwke);
}
