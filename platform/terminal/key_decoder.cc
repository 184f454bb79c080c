/*
 * Turns what curses reads from the terminal into BIOS key words. Function and cursor keys go
 * through a table from curses code to key name and modifier, filled by the constructor and
 * extended by learn_terminal_keys(); characters are translated directly, by way of code page 437
 * beyond ASCII. A result of 0 means no key, which FrontEnd::take_key drops.
 */
#include "platform/terminal/key_decoder.h"

#include "platform/bios/cp437.h"
#include "platform/terminal/curses.h"

namespace vxr::terminal {

using namespace vxr::bios;

namespace {

struct CodeName {
  int code;
  const char* name;
  KeyModifier mod;
};

constexpr CodeName FIXED_CODES[] = {
    {KEY_UP, "Up", MOD_NONE},          {KEY_DOWN, "Down", MOD_NONE},     {KEY_LEFT, "Left", MOD_NONE},
    {KEY_RIGHT, "Right", MOD_NONE},    {KEY_HOME, "Home", MOD_NONE},     {KEY_END, "End", MOD_NONE},
    {KEY_PPAGE, "PgUp", MOD_NONE},     {KEY_NPAGE, "PgDn", MOD_NONE},    {KEY_IC, "Ins", MOD_NONE},
    {KEY_DC, "Del", MOD_NONE},         {KEY_BACKSPACE, "Backspace", MOD_NONE},
    {KEY_ENTER, "Enter", MOD_NONE},    {KEY_BTAB, "Tab", MOD_SHIFT},
    {KEY_SR, "Up", MOD_SHIFT},         {KEY_SF, "Down", MOD_SHIFT},      {KEY_SLEFT, "Left", MOD_SHIFT},
    {KEY_SRIGHT, "Right", MOD_SHIFT},  {KEY_SHOME, "Home", MOD_SHIFT},   {KEY_SEND, "End", MOD_SHIFT},
    {KEY_SPREVIOUS, "PgUp", MOD_SHIFT}, {KEY_SNEXT, "PgDn", MOD_SHIFT},  {KEY_SIC, "Ins", MOD_SHIFT},
    {KEY_SDC, "Del", MOD_SHIFT},       {KEY_A1, "Home", MOD_NONE},       {KEY_A3, "PgUp", MOD_NONE},
    {KEY_C1, "End", MOD_NONE},         {KEY_C3, "PgDn", MOD_NONE},
};

// xterm's numbering of modified function keys: F13-F24 Shift, F25-F36 Ctrl,
// F37-F48 Ctrl+Shift, F49-F60 Alt.
constexpr KeyModifier F_GROUP_MOD[5] = {MOD_NONE, MOD_SHIFT, MOD_CTRL, MOD_CTRL, MOD_ALT};

// terminfo's extended names: kUP5 is Ctrl+Up, kLFT3 Alt+Left ...
struct ExtName {
  const char* cap;
  const char* name;
};
constexpr ExtName EXT_NAMES[] = {
    {"UP", "Up"}, {"DN", "Down"}, {"LFT", "Left"}, {"RIT", "Right"}, {"HOM", "Home"},
    {"END", "End"}, {"PRV", "PgUp"}, {"NXT", "PgDn"}, {"DC", "Del"}, {"IC", "Ins"},
};
// The digit is xterm's modifier number; combinations are reduced to one modifier, so 4 (Shift+Alt)
// counts as Alt and 6 (Ctrl+Shift) as Ctrl.
struct ExtSuffix {
  char digit;
  KeyModifier mod;
};
constexpr ExtSuffix EXT_SUFFIXES[] = {
    {'2', MOD_SHIFT}, {'3', MOD_ALT}, {'4', MOD_ALT}, {'5', MOD_CTRL}, {'6', MOD_CTRL}, {'7', MOD_CTRL},
};

}  // namespace

KeyDecoder::KeyDecoder() {
  for (const auto& c : FIXED_CODES) codes_[c.code] = {c.name, c.mod};
  for (int n = 1; n <= 60; ++n) {
    // F14 gives group 1 and f = 2, so it is stored as Shift+F2.
    int group = (n - 1) / 12, f = (n - 1) % 12 + 1;
    codes_[KEY_F(n)] = {"F" + std::to_string(f), F_GROUP_MOD[group]};
  }
}

// Needs curses started, as the terminfo entry and the key codes belong to the current terminal.
void KeyDecoder::learn_terminal_keys() {
  for (const auto& e : EXT_NAMES)
    for (const auto& s : EXT_SUFFIXES) {
      std::string cap = std::string("k") + e.cap + s.digit;
      const char* seq = tigetstr(cap.c_str());
      if (!seq || seq == reinterpret_cast<const char*>(-1)) continue;
      // ncurses picks these codes at run time; 0 means the sequence is bound to no key and a
      // negative value that it conflicts with another.
      int code = key_defined(seq);
      if (code > 0) codes_[code] = {e.name, s.mod};
    }
}

KeyWord KeyDecoder::from_code(int code, bool alt) const {
  auto it = codes_.find(code);
  if (it == codes_.end()) return 0;
  if (code == KEY_BACKSPACE && alt) return KW_CTRL_BACKSPACE;
  // Alt is added where the table has no modifier; a combination without a key word falls back to
  // the table's own.
  KeyModifier mod = alt && it->second.mod == MOD_NONE ? MOD_ALT : it->second.mod;
  KeyWord w = key_with_modifier(it->second.name, mod);
  return w ? w : key_with_modifier(it->second.name, it->second.mod);
}

KeyWord KeyDecoder::from_char(uint32_t ch, bool alt) {
  if (ch == 0x7F || ch == 0x08) return alt ? KW_CTRL_BACKSPACE : KW_BACKSPACE;
  if (ch == '\r') return alt ? KeyWord(0x1C00) : KW_ENTER;
  if (alt && ch >= 0x20 && ch <= 0x7E) {
    KeyWord w = key_with_modifier(std::string(1, char(ch)), MOD_ALT);
    if (w) return w;
  }
  if (alt && ch == '\t') return 0xA500;
  if (ch < 0x80) return key_for_char(uint8_t(ch));
  // é (U+00E9) becomes 0x82; a character outside the code page gives no key.
  int b = unicode_to_cp437(char32_t(ch));
  return b < 0 ? 0 : key_for_char(uint8_t(b));
}

}  // namespace vxr::terminal
