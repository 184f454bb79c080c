// The DisplayWrite and DCA Revisable-Form Text reader: a document of
// structured fields, as one stream or in the chains of a block document,
// whose text fields hold EBCDIC text and text controls.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::conv::other {

inline constexpr uint16_t DCA_SOURCE_FORMAT = 15;

// The converter's entry (vxr_v_dc).
int dcaMain(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::other
