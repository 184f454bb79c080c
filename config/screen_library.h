// The text-mode screen, keyboard and mouse library of the programs that do
// not draw through the host: the configuration program and the picture
// viewers. It saves and restores the video state, writes straight into the
// screen buffer (waiting for the retrace on a colour adapter when snow
// avoidance is in effect), keeps an output position, a write attribute and
// a colour table, reads the BIOS keyboard and, for the configuration
// program, draws a mouse pointer of its own into the cells. One object a
// program holds all of it.
//
// Rows and columns are 1-based; a row with bit 7 set counts from the
// bottom (FFh is the last row).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bios/machine.h"

namespace vxr::config {

inline constexpr int SCREEN_COLUMNS = 80, SCREEN_MAX_ROWS = 50;
inline constexpr uint16_t SHAPE_INSERT = 0x000D, SHAPE_HIDDEN = 0x200D, SHAPE_COLOUR = 0x0607, SHAPE_MONO = 0x0B0C;
inline constexpr uint8_t COLOUR_SET_MONO = 0, COLOUR_SET_COLOUR = 32;

// Mouse event bits of poll_mouse.
inline constexpr uint8_t MOUSE_LEFT_PRESS = 0x01, MOUSE_RIGHT_PRESS = 0x02, MOUSE_MOVED = 0x04;

// Frame characters: corners top-left, top-right, bottom-left, bottom-right;
// top line; bottom line; left side; right side; divider ends left, right.
using FrameStyle = std::array<uint8_t, 10>;
const FrameStyle& frame_style(int style);  // 1-4; anything else: style 1

enum class DividerKind : uint8_t { TOP, BOTTOM };

struct ScreenCursorState {
  int row, col;
  uint16_t shape;
  bool visible;
};

class ScreenLibrary {
 public:
  explicit ScreenLibrary(bios::Machine& m) : m_(m) {}

  // Video state and screen.
  void save_video_state();
  void open_text_screen();
  void restore_video_state();
  bool swap_tall_screen_flag(bool allowed);
  int rows() const { return rows_; }
  int screen_bytes() const { return rows_ * SCREEN_COLUMNS * 2; }
  bool get_snow_check() const { return snow_wanted_; }
  // The wish is kept; it takes effect at once on a colour adapter.
  void set_snow_check(bool wanted);
  bool snow_avoidance() const { return snow_; }
  uint16_t get_video_segment() const { return video_segment_; }
  void set_video_segment(uint16_t seg) { video_segment_ = seg; }
  // Turns the blink bit into background intensity on an EGA or VGA
  // (`has_ega` is what interrupt 10h 12h/BL=10h answered).
  void set_blink_off(bool has_ega);
  void clear_screen();

  // Cursor and output position.
  void goto_row_col(int row, int col);
  int output_row() const { return out_row_; }
  int output_col() const { return out_col_; }
  void show_cursor_normal();
  void show_cursor_insert();
  void show_cursor_at(int row, int col);
  void hide_cursor();
  bool swap_cursor_visible(bool visible);
  ScreenCursorState get_cursor_state() const;
  void set_cursor_state(const ScreenCursorState& s);

  // Attributes and the colour table (the configuration record's first 64
  // bytes: the monochrome set, then the colour set).
  uint8_t use_colour(uint8_t index);  // returns the previous index
  uint8_t set_colour_bank(uint8_t bank);
  uint8_t colour_bank() const { return bank_; }
  void set_colour_set_wanted(uint8_t set) { set_wanted_ = set; }
  uint8_t colour_set_in_use() const { return uint8_t(set_wanted_ & (colour_adapter_ ? 0xFF : 0)); }
  bool colour_adapter() const { return colour_adapter_; }
  std::array<uint8_t, 64>& colour_table() { return colours_; }
  uint8_t get_write_attribute() const { return attr_; }
  void set_write_attribute(uint8_t a) { attr_ = a; }

  // Output at the output position; nothing is written past the screen end.
  void write_char(uint8_t c);
  void write_string(std::string_view text);
  void write_string(const char* text) { write_string(std::string_view(text)); }
  void write_chars(const uint8_t* text, int count);
  void write_padded(std::string_view text, int width);
  void write_char_repeat(uint8_t c, int count);  // the position stays
  void put_blanks(int count) { write_char_repeat(' ', count); }
  void clear_to_line_end();
  void clear_to_screen_end();
  void write_cell(uint8_t c, uint8_t attr);
  void set_attributes(int count);
  uint16_t read_screen_cell() const;  // attribute in the high byte
  // Cell copies between the screen and memory, clamped to the screen.
  size_t save_cells(size_t offset, std::span<uint8_t> out, size_t count) const;
  size_t restore_cells(std::span<const uint8_t> in, size_t offset, size_t count);
  void scroll_window(bool up, int lines, int top, int left, int bottom, int right);
  // Frame of a style; with a fill colour index (>= 0) the inside is cleared.
  void draw_box(int style, int top, int left, int bottom, int right, uint8_t frame_colour, int fill_colour);
  void draw_divider(int style, int row, int first_col, int last_col, DividerKind kind);
  void new_line();
  void beep();

  // Keyboard (interrupt 16h).
  uint16_t wait_key();
  bool key_ready();
  int read_key_if_ready();  // the key word, or -1
  uint8_t get_shift_state();
  static uint8_t to_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

  // Mouse (polled; the pointer is drawn into the cells).
  bool init_mouse(uint8_t vertical_ratio, uint8_t horizontal_ratio);
  bool mouse_present() const { return mouse_present_; }
  void set_mouse_ratio(uint8_t vertical_ratio, uint8_t horizontal_ratio);
  void clear_mouse_events();
  uint8_t poll_mouse();
  uint8_t mouse_events() const { return events_; }
  int mouse_row() const { return mouse_row_; }  // 0-based cell
  int mouse_col() const { return mouse_col_; }
  void set_mouse_cell(int row, int col) { mouse_row_ = row, mouse_col_ = col; }
  void hide_mouse_pointer();

  // Ticks of the BIOS clock.
  uint32_t tick_count();
  uint32_t ticks_since(uint32_t start) { return tick_count() - start; }
  uint32_t count_tick();

 private:
  int row_of(int row) const { return (row & 0x80) ? rows_ + 1 + row - 256 : row; }
  size_t offset_of(int row, int col) const { return size_t(((row - 1) * SCREEN_COLUMNS + col - 1) * 2); }
  bool at_screen() const { return out_row_ >= 1 && out_row_ <= rows_ && out_col_ >= 1 && out_col_ <= SCREEN_COLUMNS; }
  // One access's wait for the start of a horizontal retrace.
  void snow_wait();
  void put(size_t offset, uint8_t c, uint8_t a);
  void follow_cursor();
  void draw_pointer();

  bios::Machine& m_;
  int rows_ = 25;
  bool tall_allowed_ = false;
  bool snow_ = true, snow_wanted_ = true;
  uint16_t video_segment_ = 0xB800;
  uint8_t saved_mode_ = 3, target_mode_ = 3;
  uint16_t saved_shape_ = SHAPE_COLOUR, normal_shape_ = SHAPE_COLOUR, current_shape_ = SHAPE_COLOUR;
  int saved_row_ = 0, saved_col_ = 0;
  bool colour_adapter_ = true;
  bool cursor_visible_ = false;
  int out_row_ = 1, out_col_ = 1;
  uint8_t attr_ = 0x0E;
  std::array<uint8_t, 64> colours_{};
  uint8_t set_wanted_ = COLOUR_SET_COLOUR, bank_ = 0, colour_index_ = 0;

  bool mouse_present_ = false, pointer_hidden_ = true;
  uint16_t last_buttons_ = 0;
  uint8_t events_ = 0;
  int mouse_row_ = 0, mouse_col_ = 0;
  size_t pointer_offset_ = 0;
  uint8_t saved_char_ = 0, saved_attr_ = 0, drawn_char_ = 0, drawn_attr_ = 0;
  uint16_t last_tick_ = 0;
  uint32_t tick_counter_ = 0;
};

// The stack-argument forms the programs' higher code calls.
inline void c_goto(ScreenLibrary& s, int row, int col) { s.goto_row_col(row, col); }
inline uint8_t c_use_colour(ScreenLibrary& s, uint8_t index) { return s.use_colour(index); }
inline int c_get_screen_lines(const ScreenLibrary& s) { return s.rows(); }
inline bool c_swap_tall_screen(ScreenLibrary& s, bool v) { return s.swap_tall_screen_flag(v); }
inline void c_set_snow_check(ScreenLibrary& s, bool v) { s.set_snow_check(v); }
inline void c_write_char(ScreenLibrary& s, uint8_t c) { s.write_char(c); }
// Return the pointer past the string's end.
const char* c_write_string(ScreenLibrary& s, const char* text);
inline int c_key_waiting(ScreenLibrary& s) { return s.key_ready() ? -1 : 0; }
const char* c_skip_string(const char* text);

}  // namespace vxr::config
