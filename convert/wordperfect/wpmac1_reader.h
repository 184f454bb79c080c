// The WordPerfect 1.0 for the Macintosh reader: the entry of vxr_vwp1.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::wp {

// Source format number of the intermediate document.
inline constexpr uint16_t WPMAC1_SOURCE_FORMAT = 59;

int convertWordPerfectMac1(conv::Engine& eng, int argc, char** argv);

}  // namespace vxr::wp
