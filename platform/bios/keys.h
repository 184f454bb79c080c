// Key words as the BIOS delivers them: scan code in the high byte, character
// in the low byte (Esc 011Bh, Enter 1C0Dh, F1 3B00h, 'a' 1E61h, Alt+X 2D00h).
// The names scripts and the demo use come from one table in keys.cc. The
// constants are KW_ names: curses takes KEY_ for its own codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vxr::bios {

using KeyWord = uint16_t;

inline constexpr KeyWord KW_ESC = 0x011B;
inline constexpr KeyWord KW_ENTER = 0x1C0D;
inline constexpr KeyWord KW_BACKSPACE = 0x0E08;
inline constexpr KeyWord KW_CTRL_BACKSPACE = 0x0E7F;
inline constexpr KeyWord KW_TAB = 0x0F09;
inline constexpr KeyWord KW_SHIFT_TAB = 0x0F00;
inline constexpr KeyWord KW_F1 = 0x3B00;   // F2-F10 follow: 3C00h-4400h
inline constexpr KeyWord KW_F11 = 0x8500;
inline constexpr KeyWord KW_F12 = 0x8600;
inline constexpr KeyWord KW_HOME = 0x4700;
inline constexpr KeyWord KW_UP = 0x4800;
inline constexpr KeyWord KW_PGUP = 0x4900;
inline constexpr KeyWord KW_LEFT = 0x4B00;
inline constexpr KeyWord KW_RIGHT = 0x4D00;
inline constexpr KeyWord KW_END = 0x4F00;
inline constexpr KeyWord KW_DOWN = 0x5000;
inline constexpr KeyWord KW_PGDN = 0x5100;
inline constexpr KeyWord KW_INS = 0x5200;
inline constexpr KeyWord KW_DEL = 0x5300;

inline constexpr uint8_t key_scan(KeyWord k) { return uint8_t(k >> 8); }
inline constexpr uint8_t key_char(KeyWord k) { return uint8_t(k); }

// Modifiers a key name may carry.
enum KeyModifier : uint8_t { MOD_NONE = 0, MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 3 };

// The word a US keyboard gives for a character byte: 'a' 1E61h, 'A' 1E41h,
// '1' 0231h, Enter for 0Dh, Ctrl+letter for 01h-1Ah; bytes from 80h up have
// no key and come as 00xxh (typed on the keypad with Alt).
KeyWord key_for_char(uint8_t ch);

// The word of a named key or character under a modifier ("F1" with MOD_ALT
// is 6800h, 'x' with MOD_ALT 2D00h, 's' with MOD_CTRL 1F13h); 0 when that
// combination gives no key.
KeyWord key_with_modifier(std::string_view base, KeyModifier mod);

// Parses a key as scripts write it: "Esc", "Enter", "F1", "Shift+F3",
// "Ctrl+Left", "Alt+X", "a", "0x4F31". Names ignore case; a single character
// stands for itself. Returns false when the text names no key.
bool parse_key_name(std::string_view text, KeyWord* out);

// A readable name for a key word: "F1", "Alt+X", "Ctrl+S", "a", or "0x4F31"
// when no name fits. parse_key_name reads every result back to the same word.
std::string key_name(KeyWord key);

}  // namespace vxr::bios
