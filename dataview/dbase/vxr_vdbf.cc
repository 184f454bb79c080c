// vxr_vdbf.vxp: the dBase table viewer. The formatted viewer hands a table
// to it with result 3; it hands the file back the same way.
#include "dataview/dbase/dbf_table.h"
#include "dataview/table/table_viewer.h"
#include "host/module_main.h"
#include "platform/tools/tool_usage.h"

namespace {

constexpr const char* USAGE =
    "usage: vxr_vdbf.vxp SEGMENT:OFFSET   (a host module: run it as  vxr view FILE.DBF)\n"
    "  shows a dBase table record by record, with its structure\n";

uint16_t vdbf(vxr::lib::ModuleLink& link) {
  vxr::dataview::DbfModel table;
  return vxr::dataview::run_table_viewer(link, table, vxr::dataview::DBASE_TABLE);
}

}  // namespace

int main(int argc, char** argv) {
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  return vxr::host::module_main(argc, argv, {vxr::lib::StartupForm::STANDARD, false}, vdbf);
}
