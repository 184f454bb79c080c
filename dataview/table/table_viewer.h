// The table viewer: the data viewer shell over a table, one record a screen
// row under a heading of field names, with the record number (and dBase's
// deleted mark) on the title row, go to record, search, the structure view
// and gather by records.
#pragma once
#include <cstdint>
#include <string_view>

#include "dataview/table/table_model.h"
#include "lib/module_link.h"

namespace vxr::dataview {

struct TableKind {
  std::string_view extensions[2];  // the extensions this viewer takes (".DBF", ".DBS")
  bool small_file_refused;         // dBase: a file under 64 bytes goes back without a box
};

inline constexpr TableKind DBASE_TABLE{{".DBF", ".DBS"}, true};
inline constexpr TableKind PARADOX_TABLE{{".DB", ""}, false};

uint16_t run_table_viewer(lib::ModuleLink& link, TableModel& table, const TableKind& kind);

}  // namespace vxr::dataview
