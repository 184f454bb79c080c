// The XyWrite reader (III, III Plus, IV, Signature): plain text whose
// commands stand between AEh and AFh, with its own line wrap and page
// count, styles replayed as commands, heads, notes, columns and the
// character table of high bytes and the FEh notation.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t XYWRITE_SOURCE_FORMAT = 17;

// The converter's entry (vxr_v_xy).
int convertXyWrite(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
