// The WordStar 2000 reader (releases 3.0 and 3.5): text in which every
// format code is 7Fh, a code byte, its data and a closing 7Fh; a prefix of
// layout codes up to 7Fh 'v'; paired codes rewritten through held output;
// fonts from the printer description file the document names and WS2.CON.
#pragma once
#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t WORDSTAR_2000_SOURCE_FORMAT = 9;

// The converter's entry (vxr_vws2).
int convertWordStar2000(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
