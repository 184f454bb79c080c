// The Volkswriter Deluxe 2.2 reader: the entry of vxr_vvk2.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t VOLKSWRITER_DELUXE_SOURCE_FORMAT = 11;

int vwConvert(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
