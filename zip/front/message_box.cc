/*
 * Draws the prompts and messages on the bottom lines of the screen and turns each answer into one
 * 16-bit key word. A clicked zone yields the key word it was declared with, so callers test keys
 * and clicks alike. Prompts are built in two steps: the button and zone functions fill a script
 * image, and the line input then reads its "prompt" and "zones" labels, so both must be there. A
 * message builds its own image and loops until Enter or Esc.
 */
#include "zip/front/message_box.h"

#include <string>

#include "lib/command_line.h"
#include "lib/help_viewer.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"

namespace vxr::zip {

namespace {

constexpr std::string_view HELP_FILE = "vxr_help.x";
// A text of 60 characters is shown whole, while one of 61 is cut to 59.
constexpr size_t MESSAGE_CUT = 59, MESSAGE_ROOM = 60;

}  // namespace

uint16_t wait_box_key(host::HostServices& h) {
  for (;;) {
    if (h.host_key_waiting()) return h.host_read_key();
    uint16_t zone = h.host_box(host::BOX_POLL, {});
    // Bit 0 of bx is the left button. Waiting for its release keeps one press from also answering
    // the next box.
    if (zone && (h.host_mouse_position().bx & 1)) {
      h.host_wait_button_release();
      return zone;
    }
    h.host_idle();
  }
}

void command_buttons(lib::ScriptBuilder& b, bool history, bool help_and_cancel) {
  if (history) b.go(41, 0xFF).key_color().text("\x18").label_color().text(" history  ");
  b.go(52, 0xFF).key_color().text("Ok").label_color().text("  ");
  if (help_and_cancel) {
    b.key_color().text("F1").label_color().text(" help  ");
    b.key_color().text("ESC").label_color().text(" cancel");
  }
}

// The columns must match the text widths in command_buttons: "Ok" and two blanks from 52 fill 52
// to 55, the nine characters of "F1 help  " fill 56 to 64, and "ESC cancel" fills 65 to 74. A
// changed label needs its zone changed too.
void command_button_zones(lib::ScriptBuilder& b, bool history, bool help_and_cancel) {
  b.label("zones");
  if (history && help_and_cancel)
    b.zones({{2, 41, 51, lib::ZONE_KEY_HISTORY}, {2, 52, 55, bios::KW_ENTER}, {2, 56, 64, bios::KW_F1},
             {2, 65, 74, bios::KW_ESC}});
  else if (help_and_cancel)
    b.zones({{2, 52, 55, bios::KW_ENTER}, {2, 56, 64, bios::KW_F1}, {2, 65, 74, bios::KW_ESC}});
  else
    b.zones({{2, 52, 55, bios::KW_ENTER}});
}

uint16_t command_line_input(host::HostServices& h, const lib::ScriptImage& img, std::span<char> answer,
                            uint16_t max, std::string_view history, bool secret,
                            std::function<bool(uint8_t)> accepts) {
  clear_command_lines(h);
  h.host_show_cursor();
  host::LineInputParams p;
  p.answer = answer;
  p.history_list = history;
  p.prompt = img.at("prompt");
  p.zones = img.at("zones");
  p.max_length = max;
  p.secret = secret;
  p.accepts = std::move(accepts);
  return h.host_line_input(p);
}

void show_topic_help(host::HostServices& h, const lib::ConfigurationRecord& cfg, std::string_view topic) {
  lib::show_help(h, cfg.program_directory(), HELP_FILE, std::string(topic));
}

void clear_command_lines(host::HostServices& h) {
  uint8_t rows = h.host_get_screen_size().rows;
  h.host_use_text_color();
  h.host_goto(uint8_t(rows - 2), 1);
  h.host_clear_to_screen_end();
}

bool show_message_box(host::HostServices& h, const lib::ConfigurationRecord& cfg, std::string_view text,
                      bool error_label, std::string_view topic) {
  std::string shown(text.size() > MESSAGE_ROOM ? text.substr(0, MESSAGE_CUT) : text);
  lib::ScriptBuilder b;
  b.label("box").go(1, 0xFE);
  if (error_label) b.label_color().text("Error:").blanks(1);
  b.key_color().text(shown);
  b.go(52, 0xFF).key_color().text("Ok").label_color().text("  ").end();
  b.label("zones").zones({{2, 52, 55, bios::KW_ENTER}});
  lib::ScriptImage img = b.build();
  h.host_hide_cursor();
  // Each round clears, sets the zones and draws again, because the full-screen help has covered
  // the box; a key that answers nothing also just redraws it.
  for (;;) {
    clear_command_lines(h);
    h.host_box(host::BOX_SET_ZONES, {img.at("zones"), 0});
    h.host_box(host::BOX_DRAW_SCRIPT, {img.at("box"), 0});
    uint16_t k = wait_box_key(h);
    if (is_help_key(k)) {
      show_topic_help(h, cfg, topic);
      continue;
    }
    if (is_enter_key(k) || is_escape_key(k)) {
      // The zones are dropped before returning, so later clicks there no longer count as this
      // box's answer.
      h.host_box(host::BOX_SET_ZONES, {});
      return is_enter_key(k);
    }
  }
}

}  // namespace vxr::zip
