/*
 * Translates between key words, characters and the key names that scripts use. parse_key_name
 * strips one modifier prefix and hands the rest to key_with_modifier, which tries the named keys
 * and then a single character. key_name goes the other way by searching the same tables, so one
 * table edit changes both directions. A word of 0 means that the combination gives no key, and the
 * lookups pass it up as a failure.
 */
#include "platform/bios/keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace vxr::bios {
namespace {

// Named keys: the word alone and under Shift, Ctrl and Alt (0 = no key).
struct NamedKey {
  const char* name;
  KeyWord word[4];
};

// The order matters to key_name, which returns the first entry and modifier holding a word:
// Shift+Enter has the same word as Enter, so 1C0Dh is named Enter.
constexpr NamedKey NAMED_KEYS[] = {
    {"Esc", {KW_ESC, KW_ESC, KW_ESC, 0x0100}},
    {"Enter", {KW_ENTER, KW_ENTER, 0x1C0A, 0x1C00}},
    {"Backspace", {KW_BACKSPACE, KW_BACKSPACE, KW_CTRL_BACKSPACE, 0x0E00}},
    {"Tab", {KW_TAB, KW_SHIFT_TAB, 0x9400, 0xA500}},
    {"Space", {0x3920, 0x3920, 0x3920, 0x3920}},
    {"F1", {0x3B00, 0x5400, 0x5E00, 0x6800}},
    {"F2", {0x3C00, 0x5500, 0x5F00, 0x6900}},
    {"F3", {0x3D00, 0x5600, 0x6000, 0x6A00}},
    {"F4", {0x3E00, 0x5700, 0x6100, 0x6B00}},
    {"F5", {0x3F00, 0x5800, 0x6200, 0x6C00}},
    {"F6", {0x4000, 0x5900, 0x6300, 0x6D00}},
    {"F7", {0x4100, 0x5A00, 0x6400, 0x6E00}},
    {"F8", {0x4200, 0x5B00, 0x6500, 0x6F00}},
    {"F9", {0x4300, 0x5C00, 0x6600, 0x7000}},
    {"F10", {0x4400, 0x5D00, 0x6700, 0x7100}},
    {"F11", {KW_F11, 0x8700, 0x8900, 0x8B00}},
    {"F12", {KW_F12, 0x8800, 0x8A00, 0x8C00}},
    {"Home", {KW_HOME, KW_HOME, 0x7700, 0x9700}},
    {"Up", {KW_UP, KW_UP, 0x8D00, 0x9800}},
    {"PgUp", {KW_PGUP, KW_PGUP, 0x8400, 0x9900}},
    {"Left", {KW_LEFT, KW_LEFT, 0x7300, 0x9B00}},
    {"Right", {KW_RIGHT, KW_RIGHT, 0x7400, 0x9D00}},
    {"End", {KW_END, KW_END, 0x7500, 0x9F00}},
    {"Down", {KW_DOWN, KW_DOWN, 0x9100, 0xA000}},
    {"PgDn", {KW_PGDN, KW_PGDN, 0x7600, 0xA100}},
    {"Ins", {KW_INS, KW_INS, 0x9200, 0xA200}},
    {"Del", {KW_DEL, KW_DEL, 0x9300, 0xA300}},
    // Other spellings; names are looked up in this order, so these never name a word.
    {"Escape", {KW_ESC, KW_ESC, KW_ESC, 0x0100}},
    {"Return", {KW_ENTER, KW_ENTER, 0x1C0A, 0x1C00}},
    {"BS", {KW_BACKSPACE, KW_BACKSPACE, KW_CTRL_BACKSPACE, 0x0E00}},
    {"PageUp", {KW_PGUP, KW_PGUP, 0x8400, 0x9900}},
    {"PageDown", {KW_PGDN, KW_PGDN, 0x7600, 0xA100}},
    {"Insert", {KW_INS, KW_INS, 0x9200, 0xA200}},
    {"Delete", {KW_DEL, KW_DEL, 0x9300, 0xA300}},
};

constexpr const char* MOD_PREFIX[4] = {"", "Shift+", "Ctrl+", "Alt+"};

// US-layout scan code of each printable ASCII character (20h-7Eh).
constexpr uint8_t SCAN_OF[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// Control characters that are not Ctrl+letter.
struct CtrlChar {
  uint8_t ch;
  KeyWord word;
};
constexpr CtrlChar CONTROL_KEYS[] = {
    {0x00, 0x0300}, {0x08, KW_BACKSPACE}, {0x09, KW_TAB}, {0x0A, 0x1C0A}, {0x0D, KW_ENTER},
    {0x1B, KW_ESC}, {0x1C, 0x2B1C},       {0x1D, 0x1B1D},  {0x1E, 0x071E}, {0x1F, 0x0C1F},
    {0x7F, KW_CTRL_BACKSPACE},
};

// Ctrl and Alt with a non-letter character.
struct CharCombo {
  char ch;
  KeyWord ctrl, alt;
};
// A 0 here marks a combination without a key; a character not listed has neither a Ctrl nor an Alt
// word.
constexpr CharCombo CHAR_COMBOS[] = {
    {'1', 0, 0x7800}, {'2', 0x0300, 0x7900}, {'3', 0, 0x7A00}, {'4', 0, 0x7B00}, {'5', 0, 0x7C00},
    {'6', 0x071E, 0x7D00}, {'7', 0, 0x7E00}, {'8', 0, 0x7F00}, {'9', 0, 0x8000}, {'0', 0, 0x8100},
    {'-', 0x0C1F, 0x8200}, {'=', 0, 0x8300}, {'[', 0x1A1B, 0x1A00}, {']', 0x1B1D, 0x1B00},
    {'\\', 0x2B1C, 0x2B00}, {';', 0, 0x2700}, {'\'', 0, 0x2800}, {'`', 0, 0x2900},
    {',', 0, 0x3300}, {'.', 0, 0x3400}, {'/', 0, 0x3500},
};

bool same_name(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  // Comparing lengths first keeps F1 from matching the start of F10.
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

KeyWord char_with_modifier(uint8_t ch, KeyModifier mod) {
  if (mod == MOD_NONE) return key_for_char(ch);
  if (ch < 0x20 || ch > 0x7E) return 0;
  bool letter = std::isalpha(ch);
  uint8_t lower = uint8_t(std::tolower(ch));
  // Shift applies only to letters here; a shifted sign is written as the sign itself, so Shift
  // with '1' gives 0 and '!' gives 0221h.
  if (mod == MOD_SHIFT) return letter ? key_for_char(uint8_t(std::toupper(ch))) : 0;
  if (letter) {
    uint8_t scan = SCAN_OF[lower - 0x20];
    // Ctrl keeps the low five bits of the letter and Alt leaves the character byte 0. For 's'
    // (73h, scan 1Fh) that is 1F13h with Ctrl and 1F00h with Alt.
    return mod == MOD_CTRL ? KeyWord(scan << 8 | (lower & 0x1F)) : KeyWord(scan << 8);
  }
  for (const auto& c : CHAR_COMBOS)
    if (uint8_t(c.ch) == ch) return mod == MOD_CTRL ? c.ctrl : c.alt;
  return 0;
}

}  // namespace

KeyWord key_for_char(uint8_t ch) {
  if (ch >= 0x20 && ch <= 0x7E) return KeyWord(SCAN_OF[ch - 0x20] << 8 | ch);
  // Codes 01h to 1Ah borrow the scan code of their letter: 13h leads to 's' and gives 1F13h. The
  // four left out have keys of their own in CONTROL_KEYS, so 08h is Backspace 0E08h, while Ctrl+H
  // by name is 2308h.
  if (ch >= 0x01 && ch <= 0x1A && ch != 0x08 && ch != 0x09 && ch != 0x0A && ch != 0x0D)
    return KeyWord(SCAN_OF['a' + ch - 1 - 0x20] << 8 | ch);
  for (const auto& c : CONTROL_KEYS)
    if (c.ch == ch) return c.word;
  return ch;
}

KeyWord key_with_modifier(std::string_view base, KeyModifier mod) {
  // Names go first, but none is a single character, so they cannot hide a character key.
  for (const auto& k : NAMED_KEYS)
    if (same_name(base, k.name)) return k.word[mod];
  if (base.size() == 1) return char_with_modifier(uint8_t(base[0]), mod);
  return 0;
}

bool parse_key_name(std::string_view text, KeyWord* out) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // More than four hex digits would not fit a 16-bit word, so they are refused rather than cut
    // off.
    if (text.size() > 6) return false;
    unsigned v = 0;
    for (char c : text.substr(2)) {
      if (!std::isxdigit(uint8_t(c))) return false;
      v = v * 16 + unsigned(std::isdigit(uint8_t(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    *out = KeyWord(v);
    return true;
  }
  KeyModifier mod = MOD_NONE;
  std::string_view base = text;
  for (int m = MOD_SHIFT; m <= MOD_ALT; ++m) {
    size_t n = std::strlen(MOD_PREFIX[m]);
    // The text must be longer than the prefix, so "Ctrl+" alone names no key. Only one prefix is
    // taken off: "Ctrl+Alt+X" leaves "Alt+X" as the base, which matches nothing and fails.
    if (text.size() > n && same_name(text.substr(0, n), MOD_PREFIX[m])) {
      mod = KeyModifier(m);
      base = text.substr(n);
      break;
    }
  }
  KeyWord w = key_with_modifier(base, mod);
  if (w == 0) return false;
  *out = w;
  return true;
}

std::string key_name(KeyWord key) {
  for (const auto& k : NAMED_KEYS)
    for (int m = 0; m < 4; ++m)
      if (k.word[m] == key) return std::string(MOD_PREFIX[m]) + k.name;
  uint8_t ch = key_char(key);
  // The scan code must match too: 0D2Bh is named "+", but 4E2Bh has the same character from
  // another key and comes out as "0x4E2B". Space is left to its table name.
  if (ch > 0x20 && ch <= 0x7E && key_for_char(ch) == key) return std::string(1, char(ch));
  for (uint8_t c = 0x21; c <= 0x7E; ++c) {
    // Both cases of a letter give the same Ctrl or Alt word, so trying the small one is enough.
    // The name shows the capital, which char_with_modifier lowers again when it is parsed.
    if (std::isupper(c)) continue;
    for (int m = MOD_CTRL; m <= MOD_ALT; ++m)
      if (char_with_modifier(c, KeyModifier(m)) == key)
        return std::string(MOD_PREFIX[m]) + char(std::toupper(c));
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", key);
  return buf;
}

}  // namespace vxr::bios
