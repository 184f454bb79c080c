// Standard output as DOS character output: "\n" goes out as CR LF.
#pragma once
#include <string_view>

namespace vxr::compare {

void write_console(std::string_view text);

}  // namespace vxr::compare
