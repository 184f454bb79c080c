// Standard output as DOS character output: "\n" goes out as CR LF. Once the
// compare screen is up, DOS output lands on that screen at the BIOS cursor.
#pragma once
#include <string_view>

namespace vxr::bios {
class TextScreen;
}

namespace vxr::compare {

void write_console(std::string_view text);
// Sends later output to the screen (teletype), or back to standard output
// with null.
void console_to_screen(bios::TextScreen* screen);

}  // namespace vxr::compare
