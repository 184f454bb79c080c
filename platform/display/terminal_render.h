// Showing the graphics screen in a terminal: each cell is an upper half block
// whose foreground is the upper pixel and background the lower one. The
// screen is scaled by nearest neighbour into the largest 4:3 area that fits,
// since every adapter mode filled a 4:3 monitor whatever its pixel count.
#pragma once
#include <string>

#include "platform/display/framebuffer.h"

namespace vxr::display {

enum class ColourDepth { TRUE_COLOUR, C256, C16, C8 };

// What the terminal can show. True colour when its terminfo entry says so
// (`rgb`: the RGB or Tc flag), COLORTERM says "truecolor" or "24bit", it is
// tmux (TMUX set: tmux passes the colour on or maps it to the nearest the
// outer terminal has), or TERM names a terminal that always has it; else
// the palette its `colours` (terminfo colors) give: 256, 16 or 8.
ColourDepth terminal_colour_depth(int colours, bool rgb);

// The xterm 256-colour index nearest to an RGB colour (cube or grey ramp).
int xterm256_index(uint8_t r, uint8_t g, uint8_t b);
// The nearest of the first `count` (8 or 16) xterm colours.
int ansi_index(uint8_t r, uint8_t g, uint8_t b, int count);

// Escape text that draws the screen into a terminal of cols x rows cells
// (cursor moves included, attributes reset at the end).
std::string render_half_blocks(const DisplayState& d, int cols, int rows, ColourDepth depth);

}  // namespace vxr::display
