// Alt+S: how the files are ordered (name, extension, date and time, size;
// ascending or descending; lists of the whole archive in path order or
// not), applied to every directory and to the window list.
#pragma once
#include "zip/manager/command_context.h"

namespace vxr::zip {

void sort_criteria_dialog(CommandContext& c);

}  // namespace vxr::zip
