// DOS attributes as curses colours: foreground bits 0-3, background bits 4-6,
// bit 7 blink (or bright background when blink is off). Mode 7 follows the
// monochrome adapter: 1 underlines, bit 3 brightens, 70h is reverse, and
// 00h, 08h, 80h, 88h show nothing.
#pragma once
#include <cstdint>

namespace vxr::terminal {

// DOS colour order (blue before red) to curses colour numbers.
inline constexpr short DOS_TO_CURSES[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct CellStyle {
  short fg = 7, bg = 0;  // curses colours, 0-15
  bool bold = false, blink = false, underline = false, reverse = false, invisible = false;
};

// colours: the terminal's COLORS. With fewer than 16, bright foregrounds
// become bold and bright backgrounds show as their dark form.
CellStyle style_for(uint8_t attr, bool blink_mode, bool mono, int colours);

// The colour pair number of a foreground/background. With 257 pairs or more
// every one of the 256 combinations has its own (1 + fg x 16 + bg); with
// fewer the eight dark colours use 64 pairs, white on black being pair 0
// (the caller sets the default colours to white on black).
int pair_for(short fg, short bg, int pairs);

}  // namespace vxr::terminal
