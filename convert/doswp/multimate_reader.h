// The MultiMate reader (3.3x-4 and Advantage II): the entry of vxr_v_mm.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t MULTIMATE_SOURCE_FORMAT = 10;

int mmConvert(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
