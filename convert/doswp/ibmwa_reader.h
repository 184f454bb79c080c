// The IBM Writing Assistant 1.0 reader: the entry of vxr_vibm.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t IBMWA_SOURCE_FORMAT = 13;

int ibmConvert(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
