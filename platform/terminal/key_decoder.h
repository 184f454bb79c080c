// Terminal input as key words. Curses key codes (arrows, F-keys, their
// shifted and controlled forms as the terminal reports them) and characters
// (UTF-8 decoded by curses, then CP437) become BIOS words; an ESC just before
// a key is Alt. Backspace (7Fh or ^H) is 0E08h, Ctrl+C 2E03h. Terminals do
// not tell Ctrl+Backspace from Backspace, so Alt+Backspace gives it (0E7Fh).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/bios/keys.h"

namespace vxr::terminal {

class KeyDecoder {
 public:
  KeyDecoder();
  // Adds the terminal's codes for modified keys (Ctrl+Left, Alt+Up ...) as
  // its terminfo names them; needs an open curses screen.
  void learn_terminal_keys();
  // A curses key code; 0 when it gives no key.
  bios::KeyWord from_code(int code, bool alt) const;
  // A character; 0 when it gives no key.
  static bios::KeyWord from_char(uint32_t ch, bool alt);

 private:
  struct Named {
    std::string name;
    bios::KeyModifier mod;
  };
  std::unordered_map<int, Named> codes_;
};

}  // namespace vxr::terminal
