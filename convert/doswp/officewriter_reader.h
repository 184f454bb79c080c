// The Office Writer reader (versions 4.0, 5.0 and 6.0/6.1): the entry of vxr_voff.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t OFFICE_WRITER_SOURCE_FORMAT = 16;

int convertOfficeWriter(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
