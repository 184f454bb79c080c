// vxr_zip2, the archive manager: start-up, logging, the main loop with its
// pending redraws, the tree and file windows, the statistics panel, the
// path line, the hint lines and clock, and the commands bound to keys.
#pragma once
#include <cstdint>

#include "lib/module_link.h"

namespace vxr::zip {

inline constexpr uint16_t ZIP_RESULT_NO_MEMORY = 1, ZIP_RESULT_NOT_LOGGED = 10;

// The module's work: the result word.
uint16_t archive_manager_main(lib::ModuleLink& link);

}  // namespace vxr::zip
