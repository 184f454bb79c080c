// Paints the arena's text screen into the current curses screen: changed
// cells only (curses then sends the least it can), glyphs through the CP437
// table, colours through attributes.h, the mouse pointer as an inverted cell,
// the hardware cursor as hidden, block (start line below 4) or underline.
// While a graphics mode is on, the display layer's screen is shown instead,
// as half-block cells written past curses; text coming back is repainted
// in full.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/bios/machine.h"
#include "platform/display/framebuffer.h"
#include "platform/display/terminal_render.h"

namespace vxr::terminal {

class Renderer {
 public:
  // utf8: the terminal takes UTF-8; otherwise line drawing uses the
  // terminal's alternate character set and other glyphs show as '?'.
  // out: the stream curses writes to, for the graphics text.
  // graphics: the display shown while a graphics mode is on.
  Renderer(bios::Machine& m, bool utf8, FILE* out, const display::DisplayState& graphics);
  // Forget what the terminal shows: the next paint redraws every cell.
  void invalidate();
  // The terminal's size changed, a full redraw is due, or the graphics
  // screen changed (or went) since it was shown.
  bool stale() const;
  // Paints what changed since the last call and refreshes; returns the cells
  // written (in a graphics mode: the cells of the picture).
  int paint();
  // A graphics mode is on and the display layer has a screen to show.
  bool showing_graphics() const;

 private:
  int paint_graphics();

  bios::Machine& m_;
  bool utf8_;
  FILE* out_;
  const display::DisplayState& graphics_;
  display::ColourDepth depth_;
  std::vector<uint32_t> shown_;
  std::vector<uint8_t> pair_ready_;
  int rows_ = -1, lines_ = -1, cols_ = -1, cursor_mode_ = -1;
  // What the last graphics paint showed; graphics_lines_ < 0: text is shown.
  int graphics_lines_ = -1, graphics_cols_ = -1;
  uint32_t graphics_generation_ = 0;
};

}  // namespace vxr::terminal
