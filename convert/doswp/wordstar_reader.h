// The WordStar reader (versions 3.3x to 6): the entry of vxr_v_ws.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

// Source format number of the intermediate document.
inline constexpr uint16_t WORDSTAR_SOURCE_FORMAT = 4;

int convertWordStar(Engine& eng, int argc, char** argv);

// The name a printer font number is written with; a number the table lacks
// takes "Tms Rmn".
const char* wordStarFontName(int number);

}  // namespace vxr::conv::doswp
