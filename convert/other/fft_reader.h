// The DCA Final-Form Text reader: EBCDIC text with one-byte controls and
// 2Bh multi-byte controls, read a byte at a time. It writes no header code.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::conv::other {

// The converter's entry (vxr_vfft).
int convertFinalFormText(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::other
