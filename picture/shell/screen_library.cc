/*
 * Drives the text screen and keyboard of the BIOS layer for the viewers. save_video_state() has to
 * run first: it picks the text mode that open_text_screen() sets and keeps the state that
 * restore_video_state() puts back. Text goes out at a 1-based position held here, which moves on
 * even while the cursor is hidden; the BIOS layer is given 0-based positions.
 */
#include "picture/shell/screen_library.h"

namespace vxr::picture {

namespace {
constexpr uint16_t HIDDEN_SHAPE = 0x200D, MONO_SHAPE = 0x0B0C, COLOUR_SHAPE = 0x0607, TALL_SHAPE = 0x0607;
constexpr int COLUMNS = 80, MAX_ROWS = 50;
}  // namespace

void ScreenLibrary::save_video_state() {
  bios::TextScreen& s = m_.screen();
  // Without bit 7 the mode number compares directly with 7, 2 and 3 below.
  saved_mode_ = s.mode_info().mode & 0x7F;
  bios::CursorState c = s.cursor();
  saved_shape_ = c.shape;
  saved_row_ = c.row;
  saved_col_ = c.col;
  if (saved_mode_ == 7) {
    normal_shape_ = MONO_SHAPE;
    colour_adapter_ = false;
    target_mode_ = 7;
    if (saved_shape_ == COLOUR_SHAPE) saved_shape_ = MONO_SHAPE;
  } else {
    normal_shape_ = COLOUR_SHAPE;
    colour_adapter_ = true;
    // Modes 2 and 3 are kept as they are; a different mode on this branch is replaced by mode 3.
    target_mode_ = saved_mode_ == 2 || saved_mode_ == 3 ? saved_mode_ : 3;
  }
}

void ScreenLibrary::open_text_screen() {
  bios::TextScreen& s = m_.screen();
  if (target_mode_ != saved_mode_) s.set_mode(target_mode_);
  s.select_page(0);
  int bios_rows = s.rows_minus_1() + 1;
  if (colour_adapter_) normal_shape_ = bios_rows > 25 ? TALL_SHAPE : COLOUR_SHAPE;
  rows_ = tall_allowed_ ? bios_rows : 25;
  if (rows_ > MAX_ROWS) rows_ = MAX_ROWS;
}

void ScreenLibrary::restore_video_state() {
  bios::TextScreen& s = m_.screen();
  if (saved_mode_ != target_mode_) s.set_mode(saved_mode_);
  s.select_page(0);
  // Shape and position follow the mode and page calls, so that those cannot undo them.
  s.set_cursor_shape(saved_shape_);
  s.set_cursor(saved_row_, saved_col_);
}

bool ScreenLibrary::swap_tall_screen_flag(bool allowed) {
  bool old = tall_allowed_;
  tall_allowed_ = allowed;
  return old;
}

void ScreenLibrary::set_blink_off(bool has_ega) {
  if (has_ega) m_.screen().set_blink(false);
}

void ScreenLibrary::goto_row_col(int row, int col) {
  // With 25 rows, FFh gives 25 + 1 + 255 - 256 = 25, the last row, and FEh gives 24.
  out_row_ = row_of(row);
  out_col_ = col;
  if (cursor_visible_) m_.screen().set_cursor(out_row_ - 1, out_col_ - 1);
}

void ScreenLibrary::hide_cursor() {
  cursor_visible_ = false;
  m_.screen().set_cursor_shape(HIDDEN_SHAPE);
}

void ScreenLibrary::show_cursor_normal() {
  cursor_visible_ = true;
  m_.screen().set_cursor_shape(normal_shape_);
  m_.screen().set_cursor(out_row_ - 1, out_col_ - 1);
}

uint16_t ScreenLibrary::read_screen_cell() const {
  bios::TextScreen& s = m_.screen();
  return uint16_t(s.char_at(out_row_ - 1, out_col_ - 1) | (s.attr_at(out_row_ - 1, out_col_ - 1) << 8));
}

void ScreenLibrary::write_char(uint8_t c) {
  // After the last cell out_row_ is rows_ + 1, so further text is dropped here and nothing
  // scrolls.
  if (out_row_ > rows_ || out_col_ > COLUMNS || out_row_ < 1 || out_col_ < 1) return;
  m_.screen().put(out_row_ - 1, out_col_ - 1, c, attr_);
  if (++out_col_ > COLUMNS) {
    out_col_ = 1;
    out_row_++;
  }
  if (cursor_visible_ && out_row_ <= rows_) m_.screen().set_cursor(out_row_ - 1, out_col_ - 1);
}

void ScreenLibrary::write_string(const char* text) {
  while (*text) write_char(uint8_t(*text++));
}

void ScreenLibrary::write_chars(const uint8_t* text, int count) {
  for (int i = 0; i < count; i++) write_char(text[i]);
}

void ScreenLibrary::clear_to_screen_end() {
  // Full rows below plus the rest of this one: at row 25 of 25, column 80, that is 1 cell.
  int cells = (rows_ - out_row_) * COLUMNS + (COLUMNS - out_col_ + 1);
  if (cells > 0) m_.screen().fill(out_row_ - 1, out_col_ - 1, cells, ' ', attr_);
}

uint16_t ScreenLibrary::wait_key() { return m_.keyboard().read(); }

bool ScreenLibrary::key_ready() { return m_.keyboard().ready(); }

int ScreenLibrary::read_key_if_ready() {
  if (!m_.keyboard().ready()) return -1;
  return m_.keyboard().read();
}

uint8_t ScreenLibrary::get_shift_state() { return m_.keyboard().shift_state(); }

}  // namespace vxr::picture
