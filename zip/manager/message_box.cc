/*
 * Shows an error on the bottom row, waits for one key and puts the row back as it was.
 * show_message turns a number into text and show_text does the drawing. While the box is up it
 * borrows shared state: the cursor, the help context, the mouse zones and the command zones flag.
 * All of it is returned before Esc may end the running command.
 */
#include "zip/manager/message_box.h"

#include <vector>

#include "platform/bios/keys.h"
#include "zip/engine/zip_messages.h"

namespace vxr::zip {

namespace {

constexpr uint8_t FIELD_COLUMN = 8;
// "Error: " fills columns 1 to 7, so the text starts at 8. It ends at column 69 or, with the
// tagged width, at 53, clear of the key labels at 73 and 61.
constexpr uint8_t FIELD_WIDTH_CURRENT = 62, FIELD_WIDTH_TAGGED = 46;
constexpr std::string_view ENTER_OK = "\x11\xC4\xD9 ok ";
constexpr std::string_view ESC_CANCEL = "ESC cancel ";

}  // namespace

MessageBox::MessageBox(host::HostServices& host, lib::KeyInput& keys, lib::CommandLine& command_line,
                       lib::TrapFrames& frames, lib::CriticalErrorHandler* critical)
    : host_(host), keys_(keys), command_line_(command_line), frames_(frames), critical_(critical) {
  // The zones lie over the key labels, so a click there counts as Enter or Esc. show_text looks
  // them up by these two label names.
  lib::ScriptBuilder b;
  b.label("current").zones({{2, 73, 80, bios::KW_ENTER}});
  b.label("tagged").zones({{2, 61, 68, bios::KW_ENTER}, {2, 69, 80, bios::KW_ESC}});
  zones_ = b.build();
}

void MessageBox::show_message(uint16_t number) {
  // Tested before the number, so a pending cancel is consumed even when there is no message to
  // show.
  if (critical_ && critical_->cancel_flag) {
    critical_->cancel_flag = 0;
    failure = true;
    return;
  }
  if (number == NO_MESSAGE) return;
  const char* text = zip_message_text(number);
  // A number without a text still brings up the box, with an empty field, and waits for a key.
  show_text(text ? text : "");
}

void MessageBox::show_text(std::string_view text) {
  host_.host_pointer_hide();
  host::ScreenSize size = host_.host_get_screen_size();
  uint8_t row = size.rows;
  // One row of 80 cells, two bytes each for character and attribute.
  std::vector<uint8_t> saved(160);
  host_.host_read_cells(lib::cell_offset(row, 1), saved);
  host::CursorState cursor = host_.host_get_cursor();
  uint16_t help = keys_.help_context;
  keys_.help_context = 0;
  host_.host_hide_cursor();

  bool tagged = scope == SCOPE_TAGGED;
  uint8_t width = tagged ? FIELD_WIDTH_TAGGED : FIELD_WIDTH_CURRENT;
  host_.host_use_frame_color();
  host_.host_goto(row, 1);
  host_.host_clear_to_line_end();
  host_.host_write_chars_at("Error: ", row, 1);
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  host_.host_write_chars_at(field, row, FIELD_COLUMN);
  if (tagged) {
    host_.host_write_chars_at(ENTER_OK, row, 61);
    host_.host_write_chars_at(ESC_CANCEL, row, 69);
  } else {
    host_.host_write_chars_at(ENTER_OK, row, 73);
  }
  keys_.error_beep_flush();
  lib::ScriptRef old_zones = command_line_.swap_hot_zones(zones_.at(tagged ? "tagged" : "current"));
  uint8_t zones_flag = keys_.swap_command_zones_flag(0xFF);
  uint16_t key = keys_.get_key();

  keys_.swap_command_zones_flag(zones_flag);
  command_line_.swap_hot_zones(old_zones);
  keys_.help_context = help;
  host_.host_set_cursor(cursor);
  host_.host_write_cells(saved, lib::cell_offset(row, 1));
  // Has to be last: the trapped call may not come back, and anything not yet restored would stay
  // changed. Esc is honoured in both scopes, although the label appears only for tagged members.
  if (lib::KeyInput::is_escape_key(key)) frames_.trapped_call();
}

}  // namespace vxr::zip
