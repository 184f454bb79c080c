/*
 * Checks the key-word conversions in three ways: fixed tables for names and for characters, then a
 * sweep that turns words into names and back. A word carries the scan code in its high byte and
 * the character in its low byte, so Ctrl+S is 1Fh with 13h ('S' & 1Fh).
 */
#include <gtest/gtest.h>

#include "platform/bios/keys.h"

using namespace vxr::bios;

TEST(Keys, NamesGiveBiosWords) {
  struct Case { const char* name; KeyWord word; } cases[] = {
      {"Esc", 0x011B},        {"esc", 0x011B},         {"Enter", 0x1C0D},     {"Ctrl+Enter", 0x1C0A},
      {"Backspace", 0x0E08},  {"Ctrl+Backspace", 0x0E7F}, {"Tab", 0x0F09},   {"Shift+Tab", 0x0F00},
      {"Space", 0x3920},      {"F1", 0x3B00},          {"F10", 0x4400},       {"Shift+F1", 0x5400},
      {"Shift+F10", 0x5D00},  {"Ctrl+F1", 0x5E00},     {"Ctrl+F10", 0x6700},  {"Alt+F1", 0x6800},
      {"Alt+F10", 0x7100},    {"F11", 0x8500},         {"F12", 0x8600},       {"Home", 0x4700},
      {"End", 0x4F00},        {"Up", 0x4800},          {"Down", 0x5000},      {"PgUp", 0x4900},
      {"PgDn", 0x5100},       {"Left", 0x4B00},        {"Right", 0x4D00},     {"Ins", 0x5200},
      {"Del", 0x5300},        {"Ctrl+Left", 0x7300},   {"Ctrl+Right", 0x7400}, {"a", 0x1E61},
      {"A", 0x1E41},          {"1", 0x0231},           {"+", 0x0D2B},         {"Ctrl+S", 0x1F13},
      {"Ctrl+d", 0x2004},     {"Ctrl+T", 0x1414},      {"Alt+V", 0x2F00},     {"Alt+X", 0x2D00},
      {"alt+x", 0x2D00},      {"Alt+1", 0x7800},       {"Alt+0", 0x8100},     {"0x4F31", 0x4F31},
      {"0x48E0", 0x48E0},     {"Shift+a", 0x1E41},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a failed parse can't pass on the word left by the one before.
    KeyWord k = 0;
    EXPECT_TRUE(parse_key_name(c.name, &k)) << c.name;
    EXPECT_EQ(k, c.word) << c.name;
  }
  // 0x12345 has more digits than a 16-bit word can hold.
  for (const char* bad : {"", "Ctrl+", "Foo", "F13", "Ctrl+F13", "0x", "0x12345", "0xG1", "Ctrl+1", "ab"}) {
    KeyWord k = 0;
    EXPECT_FALSE(parse_key_name(bad, &k)) << bad;
  }
}

TEST(Keys, CharactersTakeUsScanCodes) {
  // 82h and FFh expect a zero scan code, the character alone.
  struct Case { uint8_t ch; KeyWord word; } cases[] = {
      {'a', 0x1E61}, {'b', 0x3062}, {'z', 0x2C7A}, {'Q', 0x1051}, {' ', 0x3920}, {'0', 0x0B30},
      {'!', 0x0221}, {'~', 0x297E}, {'\\', 0x2B5C}, {'/', 0x352F}, {0x0D, 0x1C0D}, {0x1B, 0x011B},
      {0x08, 0x0E08}, {0x13, 0x1F13}, {0x82, 0x0082}, {0xFF, 0x00FF},
  };
  // The cast prints the code as a number; a uint8_t would stream as a raw character.
  for (const auto& c : cases) EXPECT_EQ(key_for_char(c.ch), c.word) << int(c.ch);
}

// Every word that has a name reads back to itself.
TEST(Keys, NamesRoundTrip) {
  for (unsigned w = 1; w < 0xA600; ++w) {
    // Low bytes above 7Fh are left out, except E0h, which words such as 48E0h carry.
    if ((w & 0xFF) > 0x7F && (w & 0xFF) != 0xE0) continue;
    std::string n = key_name(KeyWord(w));
    KeyWord back = 0;
    // ASSERT stops the sweep at the first bad word instead of reporting thousands.
    ASSERT_TRUE(parse_key_name(n, &back)) << n;
    ASSERT_EQ(back, w) << n;
  }
  EXPECT_EQ(key_name(0x3B00), "F1");
  EXPECT_EQ(key_name(0x2D00), "Alt+X");
  EXPECT_EQ(key_name(0x1F13), "Ctrl+S");
  EXPECT_EQ(key_name(0x1E61), "a");
  // Scan code 4Fh doesn't match the 0231h of a plain "1", so the name is the hex form.
  EXPECT_EQ(key_name(0x4F31), "0x4F31");
}
