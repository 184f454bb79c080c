// The boxes on the command lines at the bottom of the screen that the
// compress modules and the small tools share: the buttons of a prompt, a
// message with "ok", the keys and clicks that answer it, and the help page
// (the compress modules' topic is E3).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "lib/configuration_record.h"
#include "lib/host_services.h"
#include "lib/script_image.h"

namespace vxr::zip {

inline constexpr std::string_view COMPRESS_HELP_TOPIC = "E3";

// The buttons of the bottom line, "history" (for a prompt that has one),
// "Ok", then "F1 help" and "ESC cancel" when asked; and their hot zones
// under the label "zones".
void command_buttons(lib::ScriptBuilder& b, bool history, bool help_and_cancel);
void command_button_zones(lib::ScriptBuilder& b, bool history, bool help_and_cancel);
// A line input on the command lines (cleared first, cursor shown) with the
// prompt and the zones of an image's labels "prompt" and "zones": the key
// that ended it.
uint16_t command_line_input(host::HostServices& h, const lib::ScriptImage& img, std::span<char> answer,
                            uint16_t max, std::string_view history, bool secret = false,
                            std::function<bool(uint8_t)> accepts = {});
// A key, or the key of a clicked zone of the bottom line.
uint16_t wait_box_key(host::HostServices& h);
// The full-screen help on a topic of the program directory's help files.
void show_topic_help(host::HostServices& h, const lib::ConfigurationRecord& cfg, std::string_view topic);
inline void show_compress_help(host::HostServices& h, const lib::ConfigurationRecord& cfg) {
  show_topic_help(h, cfg, COMPRESS_HELP_TOPIC);
}
// Clears the three command lines.
void clear_command_lines(host::HostServices& h);
// A message (cut to 59 characters when longer than 60) after "Error:" when
// asked, with "ok"; F1 shows help and the box goes on. True for Enter,
// false for Esc.
bool show_message_box(host::HostServices& h, const lib::ConfigurationRecord& cfg, std::string_view text,
                      bool error_label, std::string_view topic = COMPRESS_HELP_TOPIC);

inline bool is_help_key(uint16_t k) { return (k >> 8) == 0x3B; }
inline bool is_enter_key(uint16_t k) { return uint8_t(k) == 0x0D; }
inline bool is_escape_key(uint16_t k) { return uint8_t(k) == 0x1B || (k >> 8) == 0x01; }

}  // namespace vxr::zip
