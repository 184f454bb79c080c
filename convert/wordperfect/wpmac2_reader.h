// The WordPerfect 2.0/2.1 for the Macintosh reader: the entry of vxr_vwp2.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::wp {

// Source format number of the intermediate document.
inline constexpr uint16_t WPMAC2_SOURCE_FORMAT = 60;

int convertWordPerfectMac2(conv::Engine& eng, int argc, char** argv);

}  // namespace vxr::wp
