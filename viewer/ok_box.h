// The boxes of the viewer and the hex editor: rows 10 to 14, columns 12 to
// 68, a text and the " ok " button, then a key wait in which F1 shows help.
#pragma once

#include <functional>
#include <string_view>

#include "lib/host_services.h"
#include "lib/key_ring.h"

namespace vxr::viewer {

// The frame, empty.
void open_ok_box(host::HostServices& h);
// The " ok " button with its zone, the end of the box (host command 1Eh),
// a key (F1 calls help and waits again), the zones cleared.
void close_ok_box(host::HostServices& h, lib::KeyInput& keys, const std::function<void()>& help);
// A box with the text at row 11, column 14.
void show_ok_box(host::HostServices& h, lib::KeyInput& keys, std::string_view text, const std::function<void()>& help);

}  // namespace vxr::viewer
