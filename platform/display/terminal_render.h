// Showing the graphics screen in a terminal: each cell is an upper half block
// whose foreground is the upper pixel and background the lower one. The
// screen is scaled by nearest neighbour into the largest 4:3 area that fits,
// since every adapter mode filled a 4:3 monitor whatever its pixel count.
#pragma once
#include <string>

#include "platform/display/framebuffer.h"

namespace vxr::display {

enum class ColourDepth { TRUE_COLOUR, C256 };

// True colour when COLORTERM says "truecolor" or "24bit", else 256 colours.
ColourDepth terminal_colour_depth();

// The xterm 256-colour index nearest to an RGB colour (cube or grey ramp).
int xterm256_index(uint8_t r, uint8_t g, uint8_t b);

// Escape text that draws the screen into a terminal of cols x rows cells
// (cursor moves included, attributes reset at the end).
std::string render_half_blocks(const DisplayState& d, int cols, int rows, ColourDepth depth);

}  // namespace vxr::display
