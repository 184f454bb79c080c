// The picture viewer program that every format's viewer is built from:
// three arguments (picture, converted picture file, display driver), then
// driver, conversion, display and the program's own error screen.
#pragma once
#include "picture/shell/conversion.h"

namespace vxr::picture {

// The message a result code shows ("" for none).
const char* viewer_message(int code);

// Never returns: every path ends with DOS exit code 0.
[[noreturn]] void picture_viewer_main(int argc, char** argv, DecoderEntry decoder);

}  // namespace vxr::picture
