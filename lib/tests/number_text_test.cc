/*
 * Checks number, size, time and date text, and products that stop at the 32-bit maximum. A
 * NumberFormatter keeps its radix, width, fill and overflow character between calls, and the swap
 * calls replace settings and return the old ones, so the order of calls within a test matters. The
 * size, time and date functions take no formatter and have fixed layouts.
 */
#include "lib/number_text.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/configuration_record.h"

using namespace vxr::lib;

namespace {
// Seconds are stored halved, so 58 becomes 29 and an odd second would lose its last unit. Nothing
// is range-checked: an oversized field would spill into its neighbour.
constexpr uint16_t dos_time(unsigned h, unsigned m, unsigned s) { return uint16_t(h << 11 | m << 5 | s / 2); }
constexpr uint16_t dos_date(unsigned y, unsigned m, unsigned d) { return uint16_t((y - 1980) << 9 | m << 5 | d); }
}  // namespace

TEST(NumberText, FieldsRadixFillAndOverflow) {
  struct Case {
    NumberFormat f;
    uint32_t v;
    std::string want;
  } cases[] = {
      {{10, 5, ' ', '#'}, 123456, "#####"},
      {{10, 0, ' ', '#'}, 123456, "123456"},
      {{10, 5, ' ', '#'}, 42, "   42"},
      {{10, 5, ' ', '#'}, 0, "    0"},
      {{10, 5, ' ', '#'}, 12345, "12345"},
      {{16, 8, '0', '*'}, 0xBEEF, "0000BEEF"},
      {{16, 2, '0', '*'}, 0x123, "**"},
      {{2, 0, ' ', '#'}, 5, "101"},
      {{10, 11, ' ', '#'}, 0xFFFFFFFF, " 4294967295"},
      {{10, 200, '.', '#'}, 7, std::string(32, '.') + "7"},  // cut to the 33-byte buffer
      {{0, 0, ' ', '#'}, 99, "99"},                                        // radix 0 taken as 10
  };
  for (const auto& c : cases) {
    // New for each row, so every swap starts from the default format.
    NumberFormatter n;
    n.swap_number_format(c.f);
    EXPECT_EQ(n.format_long(c.v), c.want) << c.v;
  }
  NumberFormatter n;
  EXPECT_EQ(n.swap_number_format({16, 4, '0', '#'}), (NumberFormat{10, 5, ' ', '#'}));
  // Returns the 4 set just above. Radix 16 and fill '0' stay in force, which is why 0Fh at width 3
  // gives "00F"; that width holds for the one call.
  EXPECT_EQ(n.swap_number_width(0), 4);
  EXPECT_EQ(n.format_word(0xABCD), "ABCD");
  EXPECT_EQ(n.format_width(0xF, 3), "00F");
  EXPECT_EQ(n.format().width, 0);
}

TEST(NumberText, GroupingFollowsTheOption) {
  NumberFormatter comma = NumberFormatter::for_options(0);
  NumberFormatter dot = NumberFormatter::for_options(INTL_EUROPEAN_NUMBERS);
  comma.swap_number_width(0);
  dot.swap_number_width(0);
  EXPECT_EQ(comma.format_long_grouped(1234567), "1,234,567");
  EXPECT_EQ(dot.format_long_grouped(1234567), "1.234.567");
  EXPECT_EQ(comma.format_long_grouped(123), "123");
  EXPECT_EQ(comma.format_long_grouped(1000), "1,000");
  // "1,234,567" takes 9 columns: width 11 adds two blanks, while width 8 overflows although the 7
  // digits alone would fit.
  comma.swap_number_width(11);  // separators count toward the width
  EXPECT_EQ(comma.format_long_grouped(1234567), "  1,234,567");
  comma.swap_number_width(8);
  EXPECT_EQ(comma.format_long_grouped(1234567), "########");
}

TEST(NumberText, SizeField) {
  struct Case {
    uint32_t v;
    const char* line;  // "|" stands before the field, then its 8 columns
  } cases[] = {
      {999999, "| 999,999"},   {12345678, "|12345678"}, {100000000, "|########"},
      {1234567, "1,234,567"},  {0, "|       0"},       {99999999, "|99999999"},
  };
  for (const auto& c : cases) {
    std::string line = "|XXXXXXXX|";
    // The field covers columns 1 to 8, so the next column is 9. Seven digits with separators need
    // 9 characters and overwrite the bar before the field; eight digits fit by going without
    // separators.
    size_t next = format_size8(c.v, line, 1);
    EXPECT_EQ(next, 9u);
    EXPECT_EQ(line.substr(0, 9), c.line) << c.v;
    EXPECT_EQ(line[9], '|');  // nothing written past the field
  }
  // At the start of a line the 9th character has nowhere to go and is dropped.
  std::string line(8, 'X');
  format_size8(1234567, line, 0);
  EXPECT_EQ(line, ",234,567");
  EXPECT_EQ(line.size(), 8u);
  // A field running past the destination is clipped.
  std::string shortline(5, 'X');
  // The field would be six blanks and "42"; only its first four columns fit, so the digits are
  // lost.
  EXPECT_EQ(format_size8(42, shortline, 1), 5u);
  EXPECT_EQ(shortline, "X    ");
}

// Times fill 12 columns in both styles, three blanks replacing " am" or " pm". A leading month is
// padded with a blank, a leading day with a zero.
TEST(NumberText, DosTimesAndDates) {
  struct Case {
    uint16_t word;
    uint8_t intl;
    bool date;
    const char* want;
  } cases[] = {
      {0, 0, false, " 12:00:00 am"},
      {dos_time(13, 5, 0), 0, false, "  1:05:00 pm"},
      {dos_time(12, 0, 58), 0, false, " 12:00:58 pm"},
      {dos_time(23, 59, 30), 0, false, " 11:59:30 pm"},
      {dos_time(9, 7, 2), INTL_24_HOUR, false, "  9:07:02   "},
      {dos_time(0, 0, 0), INTL_24_HOUR, false, "  0:00:00   "},
      {dos_time(21, 30, 0), INTL_24_HOUR, false, " 21:30:00   "},
      {dos_date(2000, 1, 2), 0, true, "  1-02-00"},
      {dos_date(2000, 1, 2), INTL_DAY_FIRST, true, " 02-01-00"},
      {dos_date(1980, 12, 31), 0, true, " 12-31-80"},
      {dos_date(2026, 10, 5), INTL_DAY_FIRST, true, " 05-10-26"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.date ? format_dos_date(c.word, c.intl) : format_dos_time(c.word, c.intl), c.want) << c.word;
}

TEST(NumberText, SaturatingProducts) {
  EXPECT_EQ(mul32_saturating(1000, 1000), 1000000u);
  EXPECT_EQ(mul32_saturating(0x10000, 0xFFFF), 0xFFFF0000u);
  EXPECT_EQ(mul32_saturating(0x20000, 0x8000), 0xFFFFFFFFu);
  // FFFFh * 10001h is exactly FFFFFFFFh, so only the flag tells this true product from a saturated
  // one.
  EXPECT_EQ(mul32x32_saturating(0xFFFF, 0x10001), (SaturatedProduct{0xFFFFFFFFu, false}));
  EXPECT_EQ(mul32x32_saturating(0x10000, 0x10000), (SaturatedProduct{0xFFFFFFFFu, true}));
  EXPECT_EQ(mul32x32_saturating(0, 0xFFFFFFFF), (SaturatedProduct{0, false}));
}
