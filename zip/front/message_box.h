// The boxes of the compress modules on the command lines at the bottom of
// the screen: a message with "ok", the keys and clicks that answer it, and
// the help page both modules share (topic E3).
#pragma once
#include <cstdint>
#include <string_view>

#include "lib/configuration_record.h"
#include "lib/host_services.h"

namespace vxr::zip {

// A key, or the key of a clicked zone of the bottom line.
uint16_t wait_box_key(host::HostServices& h);
// The full-screen help on topic E3 of the program directory's help file.
void show_compress_help(host::HostServices& h, const lib::ConfigurationRecord& cfg);
// Clears the three command lines.
void clear_command_lines(host::HostServices& h);
// A message (cut to 59 characters when longer than 60) after "Error:" when
// asked, with "ok"; F1 shows help and the box goes on. True for Enter,
// false for Esc.
bool show_message_box(host::HostServices& h, const lib::ConfigurationRecord& cfg, std::string_view text,
                      bool error_label);

inline bool is_help_key(uint16_t k) { return (k >> 8) == 0x3B; }
inline bool is_enter_key(uint16_t k) { return uint8_t(k) == 0x0D; }
inline bool is_escape_key(uint16_t k) { return uint8_t(k) == 0x1B || (k >> 8) == 0x01; }

}  // namespace vxr::zip
