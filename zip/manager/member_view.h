// The member view (v) and the list views (Alt+V; Ctrl+B, Ctrl+V for the
// paths alone): what is shown is written into zip_view.tmp in the work
// directory and the viewer runs on the module's own block to show it.
#pragma once
#include <cstdint>
#include <string_view>

#include "zip/manager/command_context.h"

namespace vxr::zip {

inline constexpr std::string_view VIEW_TEMP_NAME = "zip_view.tmp";
inline constexpr std::string_view VIEWER_MODULE = "VXR_VIEW.VXP";
inline constexpr uint16_t MSG_NO_MEMORY_VIEWING = 50, MSG_MISSING_OVERLAY = 17;

void view_member(CommandContext& c);
// count: the first slots of the window list that are listed.
void list_view_command(CommandContext& c, bool alternate, uint16_t count);

}  // namespace vxr::zip
