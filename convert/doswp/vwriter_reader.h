// The Volkswriter 3/4 and Total Word 1.2 reader: the entry of vxr_vvk3.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t VOLKSWRITER_SOURCE_FORMAT = 14;

int convertTotalWord(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
