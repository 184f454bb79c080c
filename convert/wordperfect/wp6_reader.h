// The WordPerfect 6.0 and 6.1 reader: the entry of vxr_vwp6.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::wp {

// Source format number of the intermediate document.
inline constexpr uint16_t WP6_SOURCE_FORMAT = 48;

int convertWordPerfect6(conv::Engine& eng, int argc, char** argv);

}  // namespace vxr::wp
