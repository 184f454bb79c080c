/*
 * Turns a DOS attribute byte into curses colours and flags, and a foreground and background into
 * the pair number to draw with.
 */
#include "platform/terminal/attributes.h"

namespace vxr::terminal {

CellStyle style_for(uint8_t attr, bool blink_mode, bool mono, int colours) {
  CellStyle s;
  if (mono || colours < 8) {
    // Without bits 3 and 7, 08h, 80h and 88h also come out as 00h, hidden.
    uint8_t core = attr & 0x77;
    if (core == 0x00) {
      s.invisible = true;
      return s;
    }
    s.reverse = core == 0x70;
    s.underline = !s.reverse && (attr & 7) == 1;
    s.bold = (attr & 8) != 0;
    s.blink = blink_mode && (attr & 0x80);
    return s;
  }
  bool bright_fg = attr & 0x08, high = attr & 0x80;
  s.fg = short(DOS_TO_CURSES[attr & 7] + (bright_fg && colours >= 16 ? 8 : 0));
  s.bold = bright_fg && colours < 16;
  s.bg = short(DOS_TO_CURSES[(attr >> 4) & 7] + (!blink_mode && high && colours >= 16 ? 8 : 0));
  s.blink = blink_mode && high;
  return s;
}

int pair_for(short fg, short bg, int pairs) {
  if (pairs >= 257) return 1 + (fg & 15) * 16 + (bg & 15);
  int f = fg & 7, b = bg & 7;
  if (f == 7 && b == 0) return 0;
  // Slot 56 (7 * 8 + 0) is free because white on black returned 0 above.
  int p = f * 8 + b;
  return p == 0 ? 7 * 8 : p;  // black on black takes white on black's slot
}

}  // namespace vxr::terminal
