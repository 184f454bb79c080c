// The search module: untags every tagged file that does not hold the text
// the user asks for.
#pragma once
#include <cstdint>

#include "lib/module_link.h"

namespace vxr::tools {

uint16_t run_tag_search(lib::ModuleLink& link);

}  // namespace vxr::tools
