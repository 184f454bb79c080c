// The hex editor module vxr_hexx.vxp: started by the viewer from Hex mode
// (table 1 the file, table 3 bytes 8-11 the viewer's top line); it returns
// to the viewer by result 3 with the line shown first in those bytes.
#pragma once

#include <cstdint>

#include "lib/module_link.h"

namespace vxr::viewer {

uint16_t hex_editor_main(lib::ModuleLink& link);

}  // namespace vxr::viewer
