// The batch file maker module: asks for a batch file and a line mask and
// writes one expanded line per tagged file of the host's file window.
#pragma once
#include <cstdint>

#include "lib/module_link.h"

namespace vxr::tools {

uint16_t run_batch_maker(lib::ModuleLink& link);

}  // namespace vxr::tools
