// Files a document names beside itself: the engine's routines (objects
// named by file use them too), under the names the DOS readers know.
#pragma once
#include "convert/engine/companion_file.h"

namespace vxr::conv::doswp {

using conv::documentDirectory;
using conv::isBareFileName;
using conv::openCompanionFile;

}  // namespace vxr::conv::doswp
