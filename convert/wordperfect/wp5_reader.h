// The WordPerfect 5.0 and 5.1 reader: the entry of vxr_vwp5.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::wp {

// Source format number of the intermediate document.
inline constexpr uint16_t WP5_SOURCE_FORMAT = 7;

int convertWordPerfect5(conv::Engine& eng, int argc, char** argv);

}  // namespace vxr::wp
