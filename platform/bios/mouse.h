// The mouse driver (int 33h subset): position in pixels (cell x 8, 0-based),
// buttons, press counts, ranges, ratio and threshold, and pointer visibility.
// The terminal owner or the key script moves it; programs poll it.
#pragma once
#include <cstdint>

#include "platform/bios/machine_state.h"

namespace vxr::bios {

class Machine;

enum MouseButton : uint8_t { MOUSE_LEFT = 0, MOUSE_RIGHT = 1 };

// Two left presses on one cell at most this many BIOS ticks apart (about half
// a second) make a double press.
inline constexpr uint32_t DOUBLE_PRESS_TICKS = 9;

struct MouseStatus {   // int 33h 03h
  uint16_t buttons;    // bit 0 left, bit 1 right
  uint16_t x, y;       // pixels
};

struct MousePresses {  // int 33h 05h
  uint16_t buttons;
  uint16_t count;      // presses since the last call (then cleared)
  uint16_t x, y;       // where the last one happened
};

class Mouse {
 public:
  explicit Mouse(Machine& m) : m_(m) {}

  // What the int 33h vector holds: nothing, an IRET, or a driver.
  MouseVector vector_state() const;
  // 00h: FFFFh and 2 buttons when a driver is present, else 0. Hides the
  // pointer, centres it, clears counts, ranges to the whole screen.
  uint16_t reset(uint16_t* buttons = nullptr);
  // 21h software reset: FFFFh (2 buttons) with a driver, else 21h.
  uint16_t software_reset(uint16_t* buttons = nullptr);
  void show();   // 01h
  void hide();   // 02h
  bool pointer_shown() const;
  MouseStatus status();                        // 03h (a poll)
  void set_position(uint16_t x, uint16_t y);   // 04h, clamped to the ranges
  MousePresses presses(MouseButton button);    // 05h (a poll)
  void set_x_range(uint16_t lo, uint16_t hi);  // 07h
  void set_y_range(uint16_t lo, uint16_t hi);  // 08h
  void set_ratio(uint16_t x, uint16_t y);      // 0Fh
  void set_threshold(uint16_t t);              // 13h
  uint16_t ratio_x() const;
  uint16_t ratio_y() const;
  uint16_t threshold() const;
  bool present() const;

  // Events from the terminal or the script: a move to a 0-based cell, and a
  // button going down or up.
  void move_to_cell(int row, int col);
  void set_button(MouseButton button, bool down);
  uint16_t buttons() const;   // no poll: for waits on a release
  // Whether the last left press was the second of a double press.
  bool double_press() const;
  int row() const;            // pointer cell, 0-based
  int col() const;

 private:
  Machine& m_;
};

}  // namespace vxr::bios
