/*
 * Checks the library's printf-like formatter through its two outlets: a callback that gets one
 * character at a time, and a bounded buffer. Arguments carry their own type, so a missing or
 * mismatched one gives 0 or empty text. Decimal digits are grouped by three and hexadecimal by
 * four, and the separators count toward the width.
 */
#include "lib/print_format.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vxr::lib;

TEST(PrintFormat, Conversions) {
  struct Case {
    const char* format;
    std::vector<PrintArg> args;
    const char* want;
  } cases[] = {
      {"%d", {1234}, "1,234"},
      {"%d", {-1234}, "-1,234"},
      {"%u", {65535}, "65,535"},
      {"%d", {65535}, "-1"},  // a word is signed for d
      {"%lX", {0x12345678}, "1234,5678"},
      {"%lx", {0xABCDEF}, "ab,cdef"},
      {"%X", {0xBEEF}, "BEEF"},
      {"%08d", {-5}, "-0000005"},
      {"%8d", {-5}, "      -5"},
      {"%-8d|", {-5}, "-5      |"},
      {"%-6s|", {"ab"}, "ab    |"},
      {"%6s", {"ab"}, "    ab"},
      {"%1s", {"abc"}, "abc"},  // a longer text is written whole
      {"%5c", {'A'}, "    A"},
      {"%C%S", {'q', "mixed Case"}, "QMIXED CASE"},
      {"%o %lo", {8, 0x10000}, "10 200000"},
      {"%ld", {1234567890L}, "1,234,567,890"},
      {"%ld", {-1L}, "-1"},
      {"%lu", {4294967295UL}, "4,294,967,295"},
      {"%*d", {6, 42}, "    42"},
      {"100%% %d", {3}, "100% 3"},
      {"[%q]%d", {7, 8}, "[]8"},  // the unknown letter skips its argument
      {"%d %d", {1}, "1 0"},      // missing arguments read as 0
      {"%s", {5}, ""},            // a number where a text is wanted
      {"%d", {"text"}, "0"},
      {"end %", {}, "end "},
      {"%07u", {1234}, "001,234"},
  };
  for (const auto& c : cases) {
    std::string got;
    print_format_to([&](char ch) { got += ch; }, c.format, c.args);
    EXPECT_EQ(got, c.want) << c.format;
  }
}

TEST(PrintFormat, BufferIsBoundedAndEnded) {
  std::array<char, 8> buf;
  buf.fill('X');
  // The full text "value=123,456" has 13 characters. Seven are kept beside the NUL, and the return
  // value counts those stored, not those wanted.
  EXPECT_EQ(print_to_buffer(buf, "%s=%ld", {"value", 123456}), 7u);
  EXPECT_EQ(std::string(buf.data()), "value=1");
  std::array<char, 1> one{'X'};
  EXPECT_EQ(print_to_buffer(one, "abc", {}), 0u);
  EXPECT_EQ(one[0], '\0');
  // Left uninitialised, so reading it as a string below relies on the NUL being written.
  std::array<char, 16> room;
  EXPECT_EQ(print_to_buffer(room, "%u items", {12}), 8u);
  EXPECT_EQ(std::string(room.data()), "12 items");
  // With no room even for a NUL, nothing may be written.
  EXPECT_EQ(print_to_buffer(std::span<char>(), "abc", {}), 0u);
}
