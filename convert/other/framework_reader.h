// The Framework III and IV reader: the entry of vxr_vfrm.
//
// A file is a header block and a run of frames, each a 16-byte frame head
// and its bytes. Text frames link to a title frame, a frame for heads and
// feet, and a page settings frame by number; format codes in the text stand
// between two 00h bytes.
//
// What the file leaves open is fixed here as follows.
// - Frame types: 00h text, 0Ah outline (converted, its characters not
//   written), 04h title, 09h page settings, 15h heads and feet, 16h notes.
// - The page settings frame is the one the heads-and-feet frame links to at
//   62; without that frame, the text frame's own link at 62.
// - Parameter bytes of a format code hold their value plus 1, so that none
//   is the closing 00h. After the code byte (kind in its low six bits):
//     kind 1   left margin, right margin, tab interval (0: the tab list),
//              alignment (0 left, 1 justified, 2 centred, 3 flush right),
//              first-line indent + 128, line spacing; a missing byte keeps
//              the value it stands for
//     kind 5/6 attribute bits
//     kind 9   the stops' columns
//     kind 10  flags (02h: an endnote), note frame number low, high
//     kind 15  the font number
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::other {

// Source format number of the intermediate document.
inline constexpr uint16_t FRAMEWORK_SOURCE_FORMAT = 29;

int convertFramework(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::other
