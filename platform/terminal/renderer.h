// Paints the arena's text screen into the current curses screen: changed
// cells only (curses then sends the least it can), glyphs through the CP437
// table, colours through attributes.h, the mouse pointer as an inverted cell,
// the hardware cursor as hidden, block (start line below 4) or underline.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bios/machine.h"

namespace vxr::terminal {

class Renderer {
 public:
  // utf8: the terminal takes UTF-8; otherwise line drawing uses the
  // terminal's alternate character set and other glyphs show as '?'.
  Renderer(bios::Machine& m, bool utf8);
  // Forget what the terminal shows: the next paint redraws every cell.
  void invalidate();
  // The terminal's size changed or a full redraw is due.
  bool stale() const;
  // Paints what changed since the last call and refreshes; returns the cells written.
  int paint();

 private:
  bios::Machine& m_;
  bool utf8_;
  std::vector<uint32_t> shown_;
  std::vector<uint8_t> pair_ready_;
  int rows_ = -1, lines_ = -1, cols_ = -1, cursor_mode_ = -1;
};

}  // namespace vxr::terminal
