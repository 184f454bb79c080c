/*
 * Checks the BIOS words made from curses key codes and from characters, with and without Alt. The
 * word's high byte is the scan code and its low byte the character, so 'a' gives 1E61h.
 */
#include <gtest/gtest.h>

#include "platform/terminal/curses.h"
#include "platform/terminal/key_decoder.h"

using namespace vxr::terminal;

TEST(KeyDecoder, CursesCodes) {
  // No curses screen is open, so learn_terminal_keys is not called and only the constructor's
  // codes are tested.
  KeyDecoder d;
  struct Case { int code; bool alt; uint16_t word; } cases[] = {
      {KEY_F(1), false, 0x3B00},  {KEY_F(10), false, 0x4400}, {KEY_F(12), false, 0x8600},
      {KEY_F(13), false, 0x5400}, {KEY_F(25), false, 0x5E00}, {KEY_F(49), false, 0x6800},
      {KEY_F(58), false, 0x7100}, {KEY_F(1), true, 0x6800},   {KEY_UP, false, 0x4800},
      {KEY_DOWN, false, 0x5000},  {KEY_LEFT, false, 0x4B00},  {KEY_RIGHT, false, 0x4D00},
      {KEY_HOME, false, 0x4700},  {KEY_END, false, 0x4F00},   {KEY_PPAGE, false, 0x4900},
      {KEY_NPAGE, false, 0x5100}, {KEY_IC, false, 0x5200},    {KEY_DC, false, 0x5300},
      {KEY_BTAB, false, 0x0F00},  {KEY_BACKSPACE, false, 0x0E08}, {KEY_ENTER, false, 0x1C0D},
      {KEY_UP, true, 0x9800},     {KEY_BACKSPACE, true, 0x0E7F},     {KEY_SLEFT, false, 0x4B00}, {KEY_RESIZE, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(d.from_code(c.code, c.alt), c.word) << c.code;
}

// Alt clears the character byte, so x and X both give 2D00h. A character beyond ASCII carries its
// CP437 code with scan code 0 (é is 0082h), and one CP437 lacks, such as €, gives 0.
TEST(KeyDecoder, Characters) {
  struct Case { uint32_t ch; bool alt; uint16_t word; } cases[] = {
      {'a', false, 0x1E61}, {'A', false, 0x1E41}, {'x', true, 0x2D00}, {'X', true, 0x2D00},
      {'1', true, 0x7800},  {0x7F, false, 0x0E08}, {0x7F, true, 0x0E7F}, {0x08, false, 0x0E08}, {'\r', false, 0x1C0D},
      {'\t', false, 0x0F09}, {0x03, false, 0x2E03}, {0x13, false, 0x1F13}, {0x1B, false, 0x011B},
      {U'é', false, 0x0082}, {U'─', false, 0x00C4}, {U'€', false, 0}, {' ', false, 0x3920},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyDecoder::from_char(c.ch, c.alt), c.word) << c.ch;
}
