// The disk wash module: fills the free space of the current drive with a
// temporary file of a fixed byte, then deletes it; one pass or six.
#pragma once
#include <cstdint>

#include "lib/module_link.h"

namespace vxr::tools {

uint16_t run_disk_wash(lib::ModuleLink& link);

}  // namespace vxr::tools
