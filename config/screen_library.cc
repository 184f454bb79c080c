/*
 * Paints text, frames and a mouse pointer on the BIOS text screen and reads keys, mouse and ticks.
 * Output goes to a position counted from 1, in an attribute that use_colour picks from a colour
 * table; character writes pass through put, which waits for retrace when the snow check is on. The
 * hardware cursor follows the output position while it is visible. save_video_state must run
 * before open_text_screen, which relies on the modes it finds, and restore_video_state puts the
 * saved mode and cursor back. init_mouse needs the row count that open_text_screen sets.
 */
#include "config/screen_library.h"

#include <algorithm>

namespace vxr::config {

namespace {

constexpr uint32_t BDA_VIDEO_CONTROL = 0x487;  // bit 0: the BIOS leaves cursor shapes as they are
constexpr uint32_t BDA_TICKS = 0x46C;

// The order within a row is fixed by draw_box and draw_divider: four corners (top left, top right,
// bottom left, bottom right), top and bottom edge, left and right side, then the left and right
// end of a divider.
constexpr FrameStyle FRAMES[4] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3, 0xC3, 0xB4},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA, 0xCC, 0xB9},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB, 0xDB, 0xDB},
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
};

}  // namespace

// Styles count from 1; a number outside 1 to 4 gives the first style, so the index stays inside
// the table.
const FrameStyle& frame_style(int style) { return FRAMES[style >= 1 && style <= 4 ? style - 1 : 0]; }

// ---- Video state ------------------------------------------------------------------

void ScreenLibrary::save_video_state() {
  bios::TextScreen& s = m_.screen();
  // Bit 7 of a BIOS mode number is the "do not clear" flag, not part of the mode: 83h is mode 3.
  saved_mode_ = s.mode_info().mode & 0x7F;
  bios::CursorState c = s.cursor();
  saved_shape_ = c.shape;
  saved_row_ = c.row;
  saved_col_ = c.col;
  if (saved_mode_ == 7) {
    video_segment_ = 0xB000;
    normal_shape_ = SHAPE_MONO;
    colour_adapter_ = false;
    target_mode_ = 7;
    // Otherwise restore_video_state would later set a colour shape on the monochrome screen.
    if (saved_shape_ == SHAPE_COLOUR) saved_shape_ = SHAPE_MONO;
  } else {
    video_segment_ = 0xB800;
    normal_shape_ = SHAPE_COLOUR;
    colour_adapter_ = true;
    // The 80-column text modes 2 and 3 are kept; others, such as 1 or 13h, are replaced by 3.
    target_mode_ = saved_mode_ == 2 || saved_mode_ == 3 ? saved_mode_ : 3;
  }
  current_shape_ = normal_shape_;
}

void ScreenLibrary::open_text_screen() {
  bios::TextScreen& s = m_.screen();
  snow_ = colour_adapter_ && snow_wanted_;
  // Setting a mode clears the screen, so it is skipped when the mode is already right. The row
  // count is read afterwards because it depends on the mode.
  if (target_mode_ != saved_mode_) s.set_mode(target_mode_);
  s.select_page(0);
  int bios_rows = s.rows_minus_1() + 1;
  // The tall cursor shape (more than 25 rows) is 0607h too.
  if (colour_adapter_) normal_shape_ = SHAPE_COLOUR;
  current_shape_ = normal_shape_;
  // A 43-row screen gives 43 when tall screens are allowed and 25 when not, and never more than
  // SCREEN_MAX_ROWS.
  rows_ = std::min(tall_allowed_ ? bios_rows : 25, SCREEN_MAX_ROWS);
}

void ScreenLibrary::restore_video_state() {
  bios::TextScreen& s = m_.screen();
  // The mode comes first, since setting it resets the page and the cursor.
  if (saved_mode_ != target_mode_) s.set_mode(saved_mode_);
  s.select_page(0);
  s.set_cursor_shape(saved_shape_);
  s.set_cursor(saved_row_, saved_col_);
}

// The row count is worked out in open_text_screen, so a change counts from the next opening.
bool ScreenLibrary::swap_tall_screen_flag(bool allowed) {
  bool old = tall_allowed_;
  tall_allowed_ = allowed;
  return old;
}

void ScreenLibrary::set_snow_check(bool wanted) {
  // Remembered even on a monochrome screen, where snow_ itself stays untouched.
  snow_wanted_ = wanted;
  if (colour_adapter_) snow_ = wanted;
}

void ScreenLibrary::set_blink_off(bool has_ega) {
  if (has_ega) m_.screen().set_blink(false);
}

// Leaves the output position at row 1, column 1, since clearing does not move it.
void ScreenLibrary::clear_screen() {
  goto_row_col(1, 1);
  clear_to_screen_end();
}

// ---- Cursor ------------------------------------------------------------------------

void ScreenLibrary::follow_cursor() {
  // The BIOS counts rows and columns from 0. When output has run below the last row, the cursor
  // stays where it was.
  if (cursor_visible_ && out_row_ <= rows_) m_.screen().set_cursor(out_row_ - 1, out_col_ - 1);
}

void ScreenLibrary::goto_row_col(int row, int col) {
  out_row_ = row_of(row);
  out_col_ = col;
  follow_cursor();
}

void ScreenLibrary::show_cursor_at(int row, int col) {
  goto_row_col(row, col);
  // Set after goto_row_col, which does not move a hidden cursor; that is why follow_cursor is
  // called once more at the end.
  cursor_visible_ = true;
  // On a tall screen the BIOS would translate the shape: bit 0 of 0040:0087h
  // keeps it as given for the call.
  mem::Arena& a = m_.arena();
  uint8_t control = a.rd8(BDA_VIDEO_CONTROL);
  bool tall = m_.screen().rows_minus_1() + 1 > 25;
  if (tall) a.wr8(BDA_VIDEO_CONTROL, uint8_t(control | 1));
  m_.screen().set_cursor_shape(current_shape_);
  // The byte is put back as read, so other programs' setting of bit 0 survives.
  if (tall) a.wr8(BDA_VIDEO_CONTROL, control);
  follow_cursor();
}

void ScreenLibrary::show_cursor_normal() {
  current_shape_ = normal_shape_;
  show_cursor_at(out_row_, out_col_);
}

void ScreenLibrary::show_cursor_insert() {
  current_shape_ = SHAPE_INSERT;
  show_cursor_at(out_row_, out_col_);
}

void ScreenLibrary::hide_cursor() {
  // The current shape is kept, so showing the cursor again brings back the same one. Meanwhile
  // output moves on without the cursor following.
  cursor_visible_ = false;
  m_.screen().set_cursor_shape(SHAPE_HIDDEN);
}

bool ScreenLibrary::swap_cursor_visible(bool visible) {
  bool old = cursor_visible_;
  if (visible) show_cursor_at(out_row_, out_col_);
  else hide_cursor();
  return old;
}

ScreenCursorState ScreenLibrary::get_cursor_state() const { return {out_row_, out_col_, current_shape_, cursor_visible_}; }

void ScreenLibrary::set_cursor_state(const ScreenCursorState& s) {
  // Taken over for a hidden cursor too, so a later show uses the saved shape.
  current_shape_ = s.shape;
  if (s.visible) {
    show_cursor_at(s.row, s.col);
  } else {
    goto_row_col(s.row, s.col);
    hide_cursor();
  }
}

// ---- Attributes --------------------------------------------------------------------

uint8_t ScreenLibrary::use_colour(uint8_t index) {
  uint8_t old = colour_index_;
  colour_index_ = index;
  // The table has 64 entries and the sum wraps: 66 picks entry 2. The old index is returned so
  // that a caller can put it back, as draw_box does.
  attr_ = colours_[(colour_set_in_use() + bank_ + index) & 63];
  return old;
}

uint8_t ScreenLibrary::set_colour_bank(uint8_t bank) {
  uint8_t old = bank_;
  // The attribute in use does not change until the next use_colour.
  bank_ = bank;
  return old;
}

// ---- Output ------------------------------------------------------------------------

void ScreenLibrary::snow_wait() {
  if (!snow_) return;
  bios::TextScreen& s = m_.screen();
  // First lets a retrace that is already running pass, then waits for the next to begin. Writing
  // in the middle of one could run over into the visible part of the line.
  while (s.read_status_port() & 1) {
  }
  while (!(s.read_status_port() & 1)) {
  }
}

void ScreenLibrary::put(size_t offset, uint8_t c, uint8_t a) {
  snow_wait();
  // Offsets are in bytes, two a cell: on 80 columns offset 162 is cell 81, which is row 1, column
  // 1 counted from 0.
  size_t cell = offset / 2;
  m_.screen().put(int(cell / SCREEN_COLUMNS), int(cell % SCREEN_COLUMNS), c, a);
}

void ScreenLibrary::write_char(uint8_t c) {
  if (!at_screen()) return;
  put(offset_of(out_row_, out_col_), c, attr_);
  // After the last column output goes on in column 1 of the next row. Nothing scrolls at the
  // bottom.
  if (++out_col_ > SCREEN_COLUMNS) {
    out_col_ = 1;
    out_row_++;
  }
  follow_cursor();
}

void ScreenLibrary::write_string(std::string_view text) {
  for (char c : text) {
    // A zero byte ends the text even inside a longer view; write_chars writes such bytes as
    // characters.
    if (!c) break;
    write_char(uint8_t(c));
  }
}

void ScreenLibrary::write_chars(const uint8_t* text, int count) {
  for (int i = 0; i < count; i++) write_char(text[i]);
}

void ScreenLibrary::write_padded(std::string_view text, int width) {
  // Cut at the zero byte first, so that the padding counts just what was written: "NO" at width 5
  // gets three blanks. A text longer than the width is not cut.
  text = text.substr(0, text.find('\0'));
  write_string(text);
  for (int i = int(text.size()); i < width; ++i) write_char(' ');
}

// Unlike write_char this leaves the output position alone, so callers must move it themselves. A
// run may cross row ends.
void ScreenLibrary::write_char_repeat(uint8_t c, int count) {
  if (!at_screen() || count <= 0) return;
  size_t start = offset_of(out_row_, out_col_);
  if (start + size_t(count) * 2 > size_t(screen_bytes())) return;  // a run past the end: nothing
  for (int i = 0; i < count; ++i) put(start + size_t(i) * 2, c, attr_);
}

void ScreenLibrary::clear_to_line_end() { write_char_repeat(' ', SCREEN_COLUMNS + 1 - out_col_); }

void ScreenLibrary::clear_to_screen_end() {
  if (!at_screen()) return;
  write_char_repeat(' ', (screen_bytes() - int(offset_of(out_row_, out_col_))) / 2);
}

void ScreenLibrary::write_cell(uint8_t c, uint8_t attr) {
  if (at_screen()) put(offset_of(out_row_, out_col_), c, attr);
}

void ScreenLibrary::set_attributes(int count) {
  if (!at_screen()) return;
  size_t at = offset_of(out_row_, out_col_);
  bios::TextScreen& s = m_.screen();
  // Characters stay and their attributes change; a count past the screen end is cut, where
  // write_char_repeat would write nothing.
  for (int i = 0; i < count && at + size_t(i) * 2 < size_t(screen_bytes()); ++i) {
    size_t cell = at / 2 + size_t(i);
    int r = int(cell / SCREEN_COLUMNS), col = int(cell % SCREEN_COLUMNS);
    put(cell * 2, s.char_at(r, col), attr_);
  }
}

uint16_t ScreenLibrary::read_screen_cell() const {
  bios::TextScreen& s = m_.screen();
  if (!at_screen()) return 0;
  // Character in the low byte, attribute in the high: "A" in 1Fh reads as 1F41h. A position off
  // the screen reads as 0.
  return uint16_t(s.char_at(out_row_ - 1, out_col_ - 1) | (s.attr_at(out_row_ - 1, out_col_ - 1) << 8));
}

// Offsets and counts are in bytes of the screen buffer (2 a cell); both are
// cut to the screen and to the caller's buffer.
size_t ScreenLibrary::save_cells(size_t offset, std::span<uint8_t> out, size_t count) const {
  size_t limit = size_t(screen_bytes());
  if (offset >= limit) return 0;
  count = std::min({count, limit - offset, out.size()});
  return m_.screen().save(offset, out.data(), count);
}

size_t ScreenLibrary::restore_cells(std::span<const uint8_t> in, size_t offset, size_t count) {
  size_t limit = size_t(screen_bytes());
  if (offset >= limit) return 0;
  count = std::min({count, limit - offset, in.size()});
  return m_.screen().restore(offset, in.data(), count);
}

void ScreenLibrary::scroll_window(bool up, int lines, int top, int left, int bottom, int right) {
  // The window is given from 1 and passed on from 0, and the lines that come free take the current
  // attribute.
  m_.screen().scroll(up, lines, row_of(top) - 1, left - 1, row_of(bottom) - 1, right - 1, attr_);
}

void ScreenLibrary::draw_box(int style, int top, int left, int bottom, int right, uint8_t frame_colour,
                             int fill_colour) {
  const FrameStyle& f = frame_style(style);
  top = row_of(top), bottom = row_of(bottom);
  if (bottom < top || right < left) return;
  uint8_t old = use_colour(frame_colour);
  // Columns strictly between the sides: 10 to 20 leaves 9. It is negative for a box one column
  // wide, hence the tests before each run.
  int inner = right - left - 1;
  goto_row_col(top, left);
  write_char(f[0]);
  if (inner > 0) write_char_repeat(f[4], inner);
  goto_row_col(top, right);
  write_char(f[1]);
  for (int r = top + 1; r < bottom; ++r) {
    goto_row_col(r, left);
    write_char(f[6]);
    goto_row_col(r, right);
    write_char(f[7]);
  }
  // A box of one row has just its top line.
  if (bottom > top) {
    goto_row_col(bottom, left);
    write_char(f[2]);
    if (inner > 0) write_char_repeat(f[5], inner);
    goto_row_col(bottom, right);
    write_char(f[3]);
  }
  // A negative fill colour leaves the inside as it was.
  if (fill_colour >= 0 && inner > 0) {
    use_colour(uint8_t(fill_colour));
    for (int r = top + 1; r < bottom; ++r) {
      goto_row_col(r, left + 1);
      write_char_repeat(' ', inner);
    }
  }
  use_colour(old);
}

void ScreenLibrary::draw_divider(int style, int row, int first_col, int last_col, DividerKind kind) {
  const FrameStyle& f = frame_style(style);
  goto_row_col(row, first_col);
  write_char(f[8]);
  // Drawn in the current colour; the kind chooses between the frame's top and bottom edge
  // characters.
  if (last_col - first_col > 1) write_char_repeat(kind == DividerKind::TOP ? f[4] : f[5], last_col - first_col - 1);
  goto_row_col(row, last_col);
  write_char(f[9]);
}

// Rows 25 and below never move on: the line stays, at column 1.
void ScreenLibrary::new_line() { goto_row_col(out_row_ >= 25 ? out_row_ : out_row_ + 1, 1); }

void ScreenLibrary::beep() { m_.screen().teletype(7); }

// ---- Keyboard ----------------------------------------------------------------------

uint16_t ScreenLibrary::wait_key() { return m_.keyboard().read(); }

bool ScreenLibrary::key_ready() { return m_.keyboard().ready(); }

int ScreenLibrary::read_key_if_ready() {
  // Key words are 16 bits without sign, so -1 cannot be mistaken for a key.
  if (!m_.keyboard().ready()) return -1;
  return m_.keyboard().read();
}

uint8_t ScreenLibrary::get_shift_state() { return m_.keyboard().shift_state(); }

// ---- Mouse -------------------------------------------------------------------------

bool ScreenLibrary::init_mouse(uint8_t vertical_ratio, uint8_t horizontal_ratio) {
  bios::Mouse& mouse = m_.mouse();
  // The driver is reset only when its vector is found to belong to one.
  mouse_present_ = mouse.vector_state() == bios::MouseVector::DRIVER && mouse.reset() != 0;
  pointer_hidden_ = true;
  if (!mouse_present_) return false;
  // The mouse counts 8 units a cell: 25 rows give 0 to 192, and 632 is column 79.
  mouse.set_y_range(0, uint16_t((rows_ - 1) * 8));
  mouse.set_x_range(0, 632);
  mouse.set_threshold(128);
  // Has to follow the setting of mouse_present_, without which it does nothing.
  set_mouse_ratio(vertical_ratio, horizontal_ratio);
  mouse.set_position(uint16_t(mouse_col_ * 8), uint16_t(mouse_row_ * 8));
  bios::MouseStatus st = mouse.status();
  // A button already held now is not reported as a press by the first poll_mouse.
  last_buttons_ = st.buttons;
  return true;
}

void ScreenLibrary::set_mouse_ratio(uint8_t vertical_ratio, uint8_t horizontal_ratio) {
  if (mouse_present_) m_.mouse().set_ratio(horizontal_ratio, vertical_ratio);
}

void ScreenLibrary::clear_mouse_events() {
  if (mouse_present_) {
    // Reading the press counts sets them back to zero; the results themselves are not needed.
    m_.mouse().presses(bios::MOUSE_LEFT);
    m_.mouse().presses(bios::MOUSE_RIGHT);
  }
  events_ = 0;
}

void ScreenLibrary::draw_pointer() {
  pointer_offset_ = size_t((mouse_row_ * SCREEN_COLUMNS + mouse_col_) * 2);
  // Off the screen nothing is drawn, and the pointer still counts as hidden.
  if (pointer_offset_ + 1 >= size_t(screen_bytes())) return;
  bios::TextScreen& s = m_.screen();
  saved_char_ = s.char_at(mouse_row_, mouse_col_);
  saved_attr_ = s.attr_at(mouse_row_, mouse_col_);
  // Entry 3 of the colour set chooses the look: 0 swaps the cell's colours, 8 does so with a fixed
  // character, and another value is itself the attribute.
  uint8_t index = colours_[(colour_set_in_use() + 3) & 63];
  // Foreground and background change places: 1Fh becomes F1h.
  uint8_t swapped = uint8_t((saved_attr_ << 4) | (saved_attr_ >> 4));
  if (index == 0) {
    drawn_attr_ = swapped;
    drawn_char_ = saved_char_ == 0 || saved_char_ == ' ' || saved_char_ == 0xFF ? 0xB1 : saved_char_;
  } else if (index == 8) {
    drawn_attr_ = swapped;
    drawn_char_ = 0xB1;
  } else {
    drawn_attr_ = index;
    drawn_char_ = saved_char_;
  }
  put(pointer_offset_, drawn_char_, drawn_attr_);
  pointer_hidden_ = false;
}

void ScreenLibrary::hide_mouse_pointer() {
  if (!pointer_hidden_ && pointer_offset_ + 1 < size_t(screen_bytes())) {
    bios::TextScreen& s = m_.screen();
    int r = int(pointer_offset_ / 2) / SCREEN_COLUMNS, c = int(pointer_offset_ / 2) % SCREEN_COLUMNS;
    // Only when the cell still shows the pointer: a write since has won.
    if (s.char_at(r, c) == drawn_char_ && s.attr_at(r, c) == drawn_attr_) put(pointer_offset_, saved_char_, saved_attr_);
  }
  pointer_hidden_ = true;
}

uint8_t ScreenLibrary::poll_mouse() {
  if (!mouse_present_) return events_;
  bios::MouseStatus st = m_.mouse().status();
  // Buttons down now that were up before: 3 after 1 gives 2. A release adds no event.
  uint16_t pressed = uint16_t(st.buttons & ~last_buttons_);
  if (st.buttons != last_buttons_) events_ |= uint8_t(pressed & 3);
  last_buttons_ = st.buttons;
  int row = std::min(st.y / 8, rows_ - 1), col = std::min(st.x / 8, SCREEN_COLUMNS - 1);
  if (row != mouse_row_ || col != mouse_col_) {
    // The old cell must be put back before draw_pointer overwrites the saved character and
    // attribute.
    hide_mouse_pointer();
    mouse_row_ = row, mouse_col_ = col;
    draw_pointer();
    events_ |= MOUSE_MOVED;
  }
  // Events add up from call to call until clear_mouse_events.
  return events_;
}

// ---- Ticks -------------------------------------------------------------------------

uint32_t ScreenLibrary::tick_count() {
  m_.clock().ticks();  // brings the BIOS count up to date
  return m_.arena().rd32(BDA_TICKS);
}

uint32_t ScreenLibrary::count_tick() {
  uint16_t low = uint16_t(tick_count());
  // Counts the changes seen between calls, not the ticks passed: a jump from 100 to 105 adds 1.
  if (low != last_tick_) {
    last_tick_ = low;
    ++tick_counter_;
  }
  return tick_counter_;
}

// ---- Stack-argument forms ----------------------------------------------------------

const char* c_write_string(ScreenLibrary& s, const char* text) {
  s.write_string(text);
  return c_skip_string(text);
}

const char* c_skip_string(const char* text) {
  while (*text) ++text;
  // Points past the zero byte, at the next of several strings stored one after another. The text
  // must be terminated, as nothing else stops the scan.
  return text + 1;
}

}  // namespace vxr::config
