// The compress front end's run: the archive name, its kind, the ARC
// refusal, the options dialog, the password, and the hand-off through the
// tables (table 1 path and password, table 2 the next module, table 3 the
// options and the state byte 15).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/module_link.h"

namespace vxr::zip {

// The whole run on an attached block; the result word is 0 on every path.
uint16_t run_front_end(lib::ModuleLink& link);

// Table 1 := the archive path and the password (none: an empty span), and
// the password buffer wiped. When both do not fit in the 256 bytes, the
// message box says so and false comes back with table 1 untouched.
bool hand_over_archive(lib::ModuleLink& link, std::string_view path, std::span<char> password);

}  // namespace vxr::zip
