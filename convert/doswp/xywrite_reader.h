// The XyWrite reader (III, III Plus, IV, Signature): plain text whose
// commands stand between AEh and AFh, with its own line wrap and page
// count. This first cut reads the text, line ends, tabs, high characters,
// the display modes, alignment, margins, page settings, tab stops, heads,
// notes and the simple commands; other commands are kept in the
// source-command code.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t XYWRITE_SOURCE_FORMAT = 17;

// The converter's entry (vxr_v_xy).
int convertXyWrite(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
