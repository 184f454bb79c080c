// The part of the screen, keyboard and mouse library that the picture viewers
// carry: video state, the text screen opened in its text mode, the cursor, an
// output position and write attribute, text output and the BIOS keyboard.
// Rows and columns are 1-based; a row with bit 7 set counts from the bottom.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bios/machine.h"

namespace vxr::picture {

class ScreenLibrary {
 public:
  explicit ScreenLibrary(bios::Machine& m) : m_(m) {}

  void save_video_state();
  void open_text_screen();
  void restore_video_state();
  bool swap_tall_screen_flag(bool allowed);
  int rows() const { return rows_; }
  // Turns the blink bit into background intensity on an EGA or VGA
  // (`has_ega` is what interrupt 10h 12h/BL=10h answered).
  void set_blink_off(bool has_ega);

  void goto_row_col(int row, int col);
  void hide_cursor();
  void show_cursor_normal();

  uint8_t get_write_attribute() const { return attr_; }
  void set_write_attribute(uint8_t a) { attr_ = a; }
  // Character and attribute at the output position (attribute in the high byte).
  uint16_t read_screen_cell() const;

  void write_char(uint8_t c);
  void write_string(const char* text);
  void write_chars(const uint8_t* text, int count);
  void clear_to_screen_end();

  // Keyboard (interrupt 16h).
  uint16_t wait_key();
  bool key_ready();
  int read_key_if_ready();  // the key word, or -1
  uint8_t get_shift_state();

 private:
  int row_of(int row) const { return (row & 0x80) ? rows_ + 1 + row - 256 : row; }

  bios::Machine& m_;
  int rows_ = 25;
  bool tall_allowed_ = false;
  uint8_t saved_mode_ = 3, target_mode_ = 3;
  uint16_t saved_shape_ = 0x0607, normal_shape_ = 0x0607;
  int saved_row_ = 0, saved_col_ = 0;
  bool colour_adapter_ = true;
  bool cursor_visible_ = false;
  int out_row_ = 1, out_col_ = 1;
  uint8_t attr_ = 0x0E;
};

}  // namespace vxr::picture
