// vxr_vpdx.vxp: the Paradox table viewer. The formatted viewer hands a
// table to it with result 3; it hands the file back the same way.
#include "dataview/paradox/pdx_table.h"
#include "dataview/table/table_viewer.h"
#include "host/module_main.h"
#include "lib/configuration_record.h"
#include "platform/tools/tool_usage.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_vpdx.vxp SEGMENT:OFFSET   (a host module: run it as  vxr view FILE.DB)\n"
    "  shows a Paradox table record by record, with its structure\n";

uint16_t vpdx(vxr::lib::ModuleLink& link) {
  vxr::dataview::PdxModel table(link.config().byte(0x10A));
  return vxr::dataview::run_table_viewer(link, table, vxr::dataview::PARADOX_TABLE);
}

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, false}, vpdx);
}
