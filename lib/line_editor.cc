/*
 * Edits one line of text in a fixed-width screen field. run() takes the field's place from the
 * cursor, then alternates edit_show_field and key() until a key or the hook ends the edit. text_,
 * pos_ and window_ carry the state between keys, and set_pos keeps the cursor inside both the text
 * and the visible window. The caller's buffer is written on Enter alone, and the same line is kept
 * in accepted_, so history_add_edit_line has to follow the edit_line call it belongs to. Opening
 * the history list runs a second key loop that hands its choice back through set_text.
 */
#include "lib/line_editor.h"

#include <algorithm>
#include <vector>

#include "platform/bios/keys.h"

namespace vxr::lib {

namespace {

constexpr uint16_t KW_CTRL_S = 0x1F13, KW_CTRL_D = 0x2004, KW_F3 = 0x3D00;
constexpr uint8_t CHAR_ESC = 0x1B;
constexpr uint8_t LOCK_MARK = 0xFE;
constexpr uint8_t LIST_COLOR = 8, LIST_CURRENT_COLOR = 0x0A, LIST_FRAME_COLOR = 9;
constexpr int LIST_SAVED_LINES = 19;

size_t text_length(std::span<const char> b) {
  size_t n = 0;
  while (n < b.size() && b[n]) ++n;
  return n;
}

}  // namespace

void LineEditor::set_text(std::string_view t) {
  text_.assign(t.substr(0, max_));
  set_pos(text_.size());
}

// The cursor to a place in the text; the window follows so that it shows.
void LineEditor::set_pos(size_t pos) {
  pos_ = std::min(pos, text_.size());
  // The cursor may stand one place past the last character. With width 10 and window 0, moving to
  // place 10 makes the window 1, so the cursor shows in the field's tenth cell.
  if (pos_ < window_) window_ = pos_;
  if (pos_ >= window_ + width_) window_ = pos_ - width_ + 1;
}

void LineEditor::edit_show_field() {
  host::HostServices& h = keys_.host();
  h.host_goto(row_, col_);
  h.host_write_char_repeat(' ', uint16_t(width_));
  h.host_goto(row_, col_);
  // The min keeps substr from throwing should the window start past the end of the text.
  std::string shown = text_.substr(std::min(window_, text_.size()), width_);
  // Blanks of the same count replace the characters, so the text itself is never sent to the
  // screen.
  if (secret) shown.assign(shown.size(), ' ');
  if (!shown.empty()) h.host_write_chars(shown);
  h.host_goto(row_, uint8_t(col_ + (pos_ - window_)));
}

void LineEditor::type(uint8_t c) {
  // Only a cursor at the very end of a full text is refused. Further left, an insert goes in and
  // pushes the last character out: with a limit of 5, X typed at place 2 of "abcde" gives "abXcd".
  if (pos_ >= max_) {
    keys_.error_beep_flush();
    return;
  }
  // Overtype at the end of the text has nothing to replace, so it inserts too.
  if (insert || pos_ >= text_.size()) {
    text_.insert(text_.begin() + long(pos_), char(c));
    if (text_.size() > max_) text_.resize(max_);  // the last character falls off
  } else {
    text_[pos_] = char(c);
  }
  set_pos(pos_ + 1);
}

LineEditor::Outcome LineEditor::key(uint16_t k, bool with_history, bool multi_field) {
  uint8_t c = uint8_t(k);
  switch (k) {
    case 0:
      return Outcome::GOING;  // help ran
    case bios::KW_LEFT:
    case KW_CTRL_S:
      if (pos_) set_pos(pos_ - 1);
      return Outcome::GOING;
    case bios::KW_RIGHT:
    case KW_CTRL_D:
      set_pos(pos_ + 1);
      return Outcome::GOING;
    case bios::KW_HOME:
      window_ = 0;
      set_pos(0);
      return Outcome::GOING;
    case bios::KW_END:
      set_pos(text_.size());
      return Outcome::GOING;
    case bios::KW_INS:
      insert = !insert;
      if (insert) keys_.host().host_cursor_insert_shape();
      else keys_.host().host_cursor_overtype_shape();
      return Outcome::GOING;
    case bios::KW_DEL:
      if (pos_ < text_.size()) text_.erase(pos_, 1);
      set_pos(pos_);
      return Outcome::GOING;
    case bios::KW_BACKSPACE:
      // Left (the window moves instead when it is scrolled), then Del; at
      // the very start the first character goes.
      if (pos_) {
        // Window and cursor step back together, so the screen column stays: window 3 and place 7
        // become 2 and 6, both column offset 4.
        if (window_) --window_;
        set_pos(pos_ - 1);
      }
      if (pos_ < text_.size()) text_.erase(pos_, 1);
      set_pos(pos_);
      return Outcome::GOING;
    case bios::KW_CTRL_BACKSPACE:
      text_.clear();
      window_ = 0;
      set_pos(0);
      return Outcome::GOING;
    case bios::KW_ENTER:
      return Outcome::ENTER;
    case bios::KW_UP:
    case bios::KW_DOWN:
      // In a dialog the arrows leave the field, and this is tested before the history is
      // considered.
      if (multi_field) return k == bios::KW_UP ? Outcome::UP : Outcome::DOWN;
      if (with_history) list_window();
      else keys_.error_beep_flush();
      return Outcome::GOING;
    case KW_F3:
      if (with_history && history_) {
        // An empty list leaves the text alone, without a beep.
        if (auto t = history_->history_newest(list_key_)) set_text(*t);
      } else {
        keys_.error_beep_flush();
      }
      return Outcome::GOING;
    default:
      break;
  }
  // Esc is matched on the character byte alone, while the cases above compare the whole key word
  // with its scan code.
  if (c == CHAR_ESC) return Outcome::ESC;
  if (c >= 0x20) {
    type(c);
    return Outcome::GOING;
  }
  keys_.error_beep_flush();
  return Outcome::GOING;
}

LineEditor::Outcome LineEditor::run(std::span<char> buffer, uint16_t max_length, uint16_t width,
                                    const EditKeyHook& hook, bool start_with_text, bool with_history,
                                    bool multi_field) {
  host::HostServices& h = keys_.host();
  max_ = std::min<size_t>(max_length, EDIT_MAX_LENGTH);
  // One byte stays free for the closing NUL: a limit of 300 with an 80-byte buffer allows 79
  // characters. An empty buffer sets no limit of its own.
  if (!buffer.empty()) max_ = std::min(max_, buffer.size() - 1);
  // A width of 0 would make set_pos put the window one past the cursor.
  width_ = std::max<size_t>(width, 1);
  uint16_t at = h.host_read_cursor();
  row_ = uint8_t(at >> 8);
  col_ = uint8_t(at);
  text_.clear();
  window_ = pos_ = 0;
  if (start_with_text) set_text(std::string_view(buffer.data(), text_length(buffer)));
  if (insert) h.host_cursor_insert_shape();
  else h.host_cursor_overtype_shape();
  h.host_show_cursor();
  Outcome out = Outcome::GOING;
  while (out == Outcome::GOING) {
    edit_show_field();
    uint16_t k;
    if (hook) {
      std::optional<uint16_t> hk = hook();
      // The buffer stays untouched and text_ keeps what was typed, for text() to return.
      if (!hk) return Outcome::HOOK_END;
      k = *hk;
    } else {
      k = keys_.get_key();
    }
    out = key(k, with_history, multi_field);
  }
  if (out == Outcome::ENTER && !buffer.empty()) {
    // Zeroing the whole buffer supplies the NUL and removes the rest of a longer old line.
    std::fill(buffer.begin(), buffer.end(), '\0');
    std::copy(text_.begin(), text_.end(), buffer.begin());
    accepted_ = text_;
  }
  return out;
}

bool LineEditor::edit_line(std::span<char> buffer, uint16_t max_length, uint16_t width, std::string_view list_key,
                           const EditKeyHook& hook, bool start_with_text) {
  // A secret line gets an empty list key, which turns off recall, the list window and the later
  // adding.
  list_key_ = secret ? std::string() : std::string(list_key);
  accepted_.clear();
  bool with_history = history_ && !list_key_.empty();
  Outcome out = run(buffer, max_length, width, hook, start_with_text, with_history, false);
  // An edit ended by the hook counts as cancelled, just like Esc.
  return out != Outcome::ENTER;
}

uint16_t LineEditor::edit_field(std::span<char> buffer, uint16_t max_length, uint16_t width, bool multi_field,
                                const EditKeyHook& hook, bool start_with_text) {
  list_key_.clear();
  accepted_.clear();
  switch (run(buffer, max_length, width, hook, start_with_text, false, multi_field)) {
    case Outcome::ENTER:
      return FIELD_ENTER;
    case Outcome::UP:
      return FIELD_UP;
    case Outcome::DOWN:
      return FIELD_DOWN;
    // Esc and an edit ended by the hook both arrive here, so the caller gets the same result for
    // them.
    default:
      return FIELD_ESC;
  }
}

LineEditor::~LineEditor() {
  for (std::string* t : {&text_, &accepted_}) {
    // Volatile makes the compiler keep these writes although the strings are about to be freed.
    volatile char* p = t->data();
    for (size_t i = 0; i < t->size(); ++i) p[i] = 0;
  }
}

void LineEditor::history_add_edit_line() {
  // edit_field clears the list key, so a call after it adds nothing.
  if (history_ && !secret && !list_key_.empty()) history_->history_add(accepted_, list_key_);
}

void LineEditor::draw_slots(const std::vector<HistoryEntry>& list, int current, int first_row, int first_col) {
  host::HostServices& h = keys_.host();
  // Entries sit at the bottom of the window: with 5 entries, slots 0 to 11 are empty and 12 to 16
  // are filled.
  int empty = HISTORY_SLOTS - int(list.size());
  for (int s = 0; s < HISTORY_SLOTS; ++s) {
    const HistoryEntry* e = s >= empty ? &list[size_t(s - empty)] : nullptr;
    h.host_goto(uint8_t(first_row + s), uint8_t(first_col));
    h.host_set_attribute(LIST_COLOR);
    h.host_write_char(e && e->locked ? LOCK_MARK : ' ');
    h.host_set_attribute(s == current ? LIST_CURRENT_COLOR : LIST_COLOR);
    std::string t = e ? std::string(e->text.substr(0, width_)) : std::string();
    // Padding to the full width wipes whatever the previous drawing left in the slot.
    t.resize(width_, ' ');
    h.host_write_chars(t);
  }
}

void LineEditor::list_window() {
  host::HostServices& h = keys_.host();
  int lines = h.host_get_screen_size().rows;
  // On 25 lines the list starts at row 5, or at row 7 for a field on row 4; the clamp then allows
  // rows 2 to 8.
  int first_row = row_ == 4 ? 7 : lines - 20;
  // A short screen keeps the window's frame on it.
  first_row = std::clamp(first_row, 2, std::max(2, lines - HISTORY_SLOTS));
  int first_col = std::max(2, int(col_) - 1);
  int top = first_row - 1, left = first_col - 1;
  int bottom = first_row + HISTORY_SLOTS, right = std::min(80, first_col + int(width_) + 1);

  // history_ cannot be null here, because edit_line allows history only when there is one.
  std::span<uint8_t> block = history_->block();
  size_t saved_bytes = size_t(LIST_SAVED_LINES) * 160;
  // The 17 slots and two frame rows make the 19 lines saved in the block's scratch area. If the
  // block is too small for them, the window still opens but nothing is saved or put back.
  bool can_save = block.size() >= HISTORY_SCRATCH + saved_bytes;
  h.host_pointer_hide();
  if (can_save) h.host_read_cells(uint16_t((top - 1) * 160), block.subspan(HISTORY_SCRATCH, saved_bytes));
  h.host_pointer_show();
  uint8_t old_color = h.host_set_attribute(LIST_FRAME_COLOR);
  h.host_draw_box(uint8_t(top), uint8_t(left), uint8_t(bottom), uint8_t(right), 1, 0, LIST_FRAME_COLOR, 0);
  h.host_hide_cursor();

  int current = HISTORY_SLOTS - 1;
  bool held = false;
  for (;;) {
    // The list is read anew on each pass because deleting and locking change it, and e points into
    // this pass's copy.
    std::vector<HistoryEntry> list = history_->list(list_key_);
    if (list.size() > HISTORY_LIST_MAX) list.erase(list.begin(), list.end() - long(HISTORY_LIST_MAX));
    int empty = HISTORY_SLOTS - int(list.size());
    draw_slots(list, current, first_row, first_col);
    const HistoryEntry* e = current >= empty ? &list[size_t(current - empty)] : nullptr;
    uint16_t k = 0;
    while (!k) {
      if (keys_.key_waiting()) {
        k = keys_.get_key();
        if (!k) k = 0xFFFF;  // help ran: redraw
        break;
      }
      host::CommandRegs m = h.host_mouse_position();
      // The added 1 brings the pointer into the window's numbering, which starts at 1.
      int mrow = (m.dx >> 8) + 1, mcol = (m.dx & 0xFF) + 1;
      bool over = mrow >= first_row && mrow < first_row + HISTORY_SLOTS && mcol >= left && mcol <= right;
      if (m.bx & 1) {
        // Pressing on another slot only moves the bar and redraws. Once the button is seen down on
        // the current slot, its release over the window can act as Enter.
        if (over && mrow - first_row != current) {
          current = mrow - first_row;
          break;
        }
        held = held || over;
      } else if (held) {
        held = false;
        if (over && (h.host_mouse_info().ax >> 8) == 0xFF) k = bios::KW_ENTER;
      }
      h.host_idle();
    }
    // Zero means the mouse moved the bar and FFFFh means help ran; both only need the redraw.
    if (!k || k == 0xFFFF) continue;
    if (k == bios::KW_UP || k == bios::KW_LEFT) {
      current = current == 0 ? HISTORY_SLOTS - 1 : current - 1;
    } else if (k == bios::KW_DOWN || k == bios::KW_RIGHT) {
      current = current == HISTORY_SLOTS - 1 ? 0 : current + 1;
    } else if (k == bios::KW_PGUP || k == bios::KW_HOME) {
      current = 0;
    } else if (k == bios::KW_PGDN || k == bios::KW_END) {
      current = HISTORY_SLOTS - 1;
    } else if (k == bios::KW_DEL) {
      if (e && !e->locked) history_->remove(e->offset);
      else keys_.error_beep();
    } else if (k == bios::KW_INS) {
      // Unlocking is not limited; only a new lock is refused once the list has its maximum.
      if (!e || (!e->locked && history_->locked_count(list_key_) >= HISTORY_LOCKED_MAX)) keys_.error_beep();
      else history_->set_locked(e->offset, !e->locked);
    } else if (k == bios::KW_ENTER) {
      // Enter on an empty slot closes the window and leaves the text as it was.
      if (e) set_text(e->text);
      break;
    } else if (uint8_t(k) == CHAR_ESC) {
      break;
    } else {
      keys_.error_beep();
    }
  }
  h.host_pointer_hide();
  if (can_save) h.host_write_cells(block.subspan(HISTORY_SCRATCH, saved_bytes), uint16_t((top - 1) * 160));
  h.host_pointer_show();
  h.host_set_attribute(old_color);
  keys_.command_zones_on();
  h.host_show_cursor();
}

}  // namespace vxr::lib
