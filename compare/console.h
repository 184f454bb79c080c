// Standard output as DOS character output: "\n" goes out as CR LF. Once the
// compare screen is up, DOS output lands on that screen at the BIOS cursor;
// under a host that owns the terminal, on the run's screen from the start.
#pragma once
#include <string_view>

namespace vxr::bios {
class TextScreen;
}

namespace vxr::compare {

// Where the output goes, kept in the run's record: the screen once it is up
// (teletype), standard output while screen is null.
struct Console {
  bios::TextScreen* screen = nullptr;
};

void write_console(const Console& console, std::string_view text);

}  // namespace vxr::compare
