// The editor's boxes: its numbered messages under "Error:" with " ok ",
// the yes/no questions and the one-line prompts.
#include <algorithm>
#include <array>

#include "menu/menu_editor.h"
#include "platform/bios/keys.h"

namespace vxr::menu {

namespace {

// Numbers 5, 7, 8, 14, 30, 32, 33 and 36-38 hold a blank; 13 nothing.
constexpr std::array<std::string_view, 39> MESSAGES = {
    "",
    "Disk has been changed",
    "Unable to create file",
    "Unable to open file",
    "Unable to make directory",
    " ",
    "Unable to read file",
    " ",
    " ",
    "Disk full",
    "Close failure",
    "Read failure",
    "Write failure",
    "",
    " ",
    "Name exists",
    "Invalid path specification",
    "Invalid disk drive",
    "Missing overlay ",
    "Out of memory",
    "Can't create menu file",
    "Can't open menu file",
    "Can't read menu file",
    "Incorrect menu file version",
    "Menu file contains invalid data",
    "Menu outline would be too deep",
    "Can't delete the first item",
    "Item has children",
    "Tree cannot be collapsed",
    "File is read-only/system/hidden",
    " ",
    "Can't move the first item",
    " ",
    " ",
    "Name exists as directory",
    "Operation cancelled",
    " ",
    " ",
    " ",
};

// The dialog colours: frame, text, highlight.
constexpr uint8_t BOX_SET = 4;

// The corners of a box, borders included, in the order host_draw_box takes them; centre_box counts
// columns from 1.
struct BoxPlace {
  uint8_t top, left, bottom, right;
};

// Places a box on an 80-column screen. With 25 rows, an inner width of 20 and 4 inner rows, the
// box is 24 wide and covers columns 29 to 52 and rows 9 to 14. The top never goes above row 2,
// however few rows there are.
BoxPlace centre_box(uint8_t rows, size_t inner_width, uint8_t inner_rows) {
  // The 4 extra columns are a border and a blank on each side; the cap of 78 leaves a free column
  // at both screen edges.
  size_t w = std::min<size_t>(inner_width + 4, 78);
  uint8_t left = uint8_t((80 - w) / 2 + 1);
  uint8_t top = uint8_t(std::max(2, (rows - inner_rows - 2) / 2));
  return {top, left, uint8_t(top + inner_rows + 1), uint8_t(left + w - 1)};
}

}  // namespace

// A number past the table gives an empty text instead of reading beyond its end.
std::string_view menu_message(uint16_t number) { return number < MESSAGES.size() ? MESSAGES[number] : ""; }

// The title is written over the top border and " ok " on the last inner row. The output mode is
// put back before the wait, and one get_key call ends it, whatever it returns; the full redraw
// then removes the box.
void MenuEditor::show_text_box(std::string_view title, std::string_view text) {
  uint8_t old = host.host_set_output_mode(BOX_SET);
  size_t width = std::max<size_t>({title.size() + 2, text.size() + 2, 20});
  BoxPlace b = centre_box(rows_, width, 4);
  host.host_draw_box(b.top, b.left, b.bottom, b.right, 2, ' ', BOX_SET, uint8_t(BOX_SET + 1));
  host.host_use_frame_color();
  host.host_write_chars_at(title, b.top, uint8_t(b.left + 2));
  host.host_use_text_color();
  host.host_write_chars_at(text, uint8_t(b.top + 2), uint8_t(b.left + 2));
  host.host_use_highlight_color();
  host.host_write_chars_at(" ok ", uint8_t(b.top + 4), uint8_t((b.left + b.right) / 2 - 1));
  host.host_set_output_mode(old);
  keys_.get_key();
  draw_screen();
}

// Returns with the box still on the screen, so a later redraw by the caller has to remove it.
void MenuEditor::show_text_box_nowait(std::string_view text) {
  uint8_t old = host.host_set_output_mode(BOX_SET);
  BoxPlace b = centre_box(rows_, std::max<size_t>(text.size() + 2, 20), 1);
  host.host_draw_box(b.top, b.left, b.bottom, b.right, 2, ' ', BOX_SET, uint8_t(BOX_SET + 1));
  host.host_use_text_color();
  host.host_write_chars_at(text, uint8_t(b.top + 1), uint8_t(b.left + 2));
  host.host_set_output_mode(old);
}

void MenuEditor::show_message(uint16_t number) { show_text_box("Error:", menu_message(number)); }

// Starts with Yes highlighted and redraws the whole box on each pass, so the highlight follows the
// choice.
bool MenuEditor::ask_yes_no(std::string_view title, std::string_view question) {
  uint8_t old = host.host_set_output_mode(BOX_SET);
  size_t width = std::max<size_t>({title.size() + 2, question.size() + 2, 24});
  BoxPlace b = centre_box(rows_, width, 4);
  bool yes = true;
  // Kept apart from the highlighted choice, so that Esc or N gives false even while Yes is
  // highlighted.
  bool answer = false;
  for (;;) {
    host.host_draw_box(b.top, b.left, b.bottom, b.right, 2, ' ', BOX_SET, uint8_t(BOX_SET + 1));
    host.host_use_frame_color();
    host.host_write_chars_at(title, b.top, uint8_t(b.left + 2));
    host.host_use_text_color();
    host.host_write_chars_at(question, uint8_t(b.top + 2), uint8_t(b.left + 2));
    uint8_t mid = uint8_t((b.left + b.right) / 2);
    yes ? host.host_use_highlight_color() : host.host_use_text_color();
    host.host_write_chars_at(" Yes ", uint8_t(b.top + 4), uint8_t(mid - 7));
    !yes ? host.host_use_highlight_color() : host.host_use_text_color();
    host.host_write_chars_at(" No ", uint8_t(b.top + 4), uint8_t(mid + 2));
    uint16_t k = keys_.get_key();
    // The low byte of the key word is the character; setting bit 0x20 turns 'Y' (0x59) into 'y'
    // (0x79), so both cases match.
    uint8_t c = uint8_t(k) | 0x20;
    if (c == 'y') { answer = true; break; }
    if (c == 'n' || k == bios::KW_ESC) break;
    if (k == bios::KW_ENTER) { answer = yes; break; }
    // With just two choices, each of these keys flips the highlight whatever its direction. A key
    // word of 0 is passed over without a beep.
    if (k == bios::KW_LEFT || k == bios::KW_RIGHT || k == bios::KW_TAB || k == bios::KW_SHIFT_TAB) yes = !yes;
    else if (k != 0) keys_.error_beep();
  }
  host.host_set_output_mode(old);
  draw_screen();
  return answer;
}

// The text is both the starting value and the result. Cancelling returns false and leaves it as it
// was; accepting an empty line returns true, so callers that need a value must test for empty
// themselves.
bool MenuEditor::ask_line(std::string_view title, std::string_view prompt, std::string& text, size_t capacity,
                          size_t width, std::string_view history_key) {
  uint8_t old = host.host_set_output_mode(BOX_SET);
  size_t inner = std::max<size_t>({title.size() + 2, prompt.size() + 2, width + 2});
  BoxPlace b = centre_box(rows_, inner, 4);
  host.host_draw_box(b.top, b.left, b.bottom, b.right, 2, ' ', BOX_SET, uint8_t(BOX_SET + 1));
  host.host_use_frame_color();
  host.host_write_chars_at(title, b.top, uint8_t(b.left + 2));
  host.host_use_text_color();
  host.host_write_chars_at(prompt, uint8_t(b.top + 2), uint8_t(b.left + 2));
  host.host_use_highlight_color();
  host.host_goto(uint8_t(b.top + 3), uint8_t(b.left + 2));
  // The extra zero byte keeps a terminator behind a starting text that fills the whole capacity;
  // the result is read back up to the first zero. A longer starting text is cut to the capacity.
  std::vector<char> buffer(capacity + 1, '\0');
  std::copy_n(text.begin(), std::min(text.size(), capacity), buffer.begin());
  bool cancelled = editor_->edit_line(buffer, uint16_t(capacity), uint16_t(width), history_key, {}, true);
  host.host_hide_cursor();
  host.host_set_output_mode(old);
  if (!cancelled) {
    text.assign(buffer.data());
    // Only an accepted line that isn't empty is remembered, and only when the prompt has a history
    // key.
    if (!text.empty() && !history_key.empty()) editor_->history_add_edit_line();
  }
  draw_screen();
  return !cancelled;
}

}  // namespace vxr::menu
