// The compare program's own screen routines: character and attribute words
// written straight into text video memory at a write position, boxes, and
// the set-up of the normal and the tall (8x10 character) screen. Rows and
// columns count from 1 here, as the program's layout does.
#pragma once
#include <cstdint>
#include <string_view>

#include "compare/settings.h"

namespace vxr::bios {
class Machine;
}

namespace vxr::compare {

class CompareScreen {
 public:
  explicit CompareScreen(bios::Machine& m) : m_(m) {}

  // Normal: mode, segment, cursor shape and page size read from the BIOS.
  void set_up_normal();
  // Tall on: on EGA and VGA only, the 8x10 set gives more rows. False when
  // the adapter cannot.
  bool set_tall_font();
  // Tall off: back to mode 3 with the 8x16 set (EGA and VGA only).
  bool set_normal_font();

  int rows() const { return rows_; }
  bool mono() const { return mode_ == 7; }
  bool ega_or_vga() const;

  void set_attribute(uint8_t attr) { attr_ = attr; }
  uint8_t attribute() const { return attr_; }
  void go_to(int row, int col);
  // At most 80 characters at the write position in the current attribute;
  // the position moves on and wraps at the end of the page.
  void write(std::string_view text);
  void write_repeated(char ch, int count);
  // The whole page in one attribute; the write position and the BIOS cursor
  // go to the top-left corner.
  void clear(uint8_t attr);
  // A single-line box in the current attribute.
  void box(int top, int left, int bottom, int right);

  uint16_t cell(int row, int col) const;
  void set_cell(int row, int col, uint16_t word);
  void flush();

 private:
  uint8_t* page();
  bios::Machine& m_;
  uint8_t mode_ = 3;
  int rows_ = 25;
  uint32_t page_bytes_ = 25 * 160;
  uint32_t pos_ = 0;
  uint8_t attr_ = 0x07;
};

}  // namespace vxr::compare
