// The WordPerfect 4.1 and 4.2 reader: the entry of vxr_vwp4.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::wp {

// Source format number of the intermediate document.
inline constexpr uint16_t WP4_SOURCE_FORMAT = 6;

int convertWordPerfect4(conv::Engine& eng, int argc, char** argv);

}  // namespace vxr::wp
