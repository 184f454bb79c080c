// Numbers, sizes, DOS dates and times as the modules show them in fixed
// columns: any radix, a fixed field with fill and overflow characters,
// thousands separators, the 8-column size field, and the date and time
// texts in the forms the configuration's international byte chooses.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vxr::lib {

// The formatter's own text buffer: 33 characters and a NUL. A wider field
// is cut to this, so the text never outgrows the buffer.
inline constexpr uint8_t NUMBER_TEXT_MAX = 33;

struct NumberFormat {
  uint16_t radix = 10;
  uint8_t width = 5;  // 0: no fixed width
  char fill = ' ';
  char overflow = '#';
  bool operator==(const NumberFormat&) const = default;
};

// The library's number state. The separator follows the configuration
// (option byte +10Ah bit 2: "." else ","); the viewer family's copy always
// uses ",".
class NumberFormatter {
 public:
  explicit NumberFormatter(char separator = ',') : separator_(separator) {}
  // From the configuration's international option byte.
  static NumberFormatter for_options(uint8_t international);

  // Exchanges the whole format, or only the width; returns the previous one.
  NumberFormat swap_number_format(const NumberFormat& f);
  uint8_t swap_number_width(uint8_t width);
  const NumberFormat& format() const { return format_; }
  char separator() const { return separator_; }

  std::string format_long(uint32_t value) const;
  std::string format_word(uint16_t value) const { return format_long(value); }
  // Radix 10 with a separator after every third digit when more follow.
  std::string format_long_grouped(uint32_t value) const;
  // One call with another width; the state keeps its own.
  std::string format_width(uint32_t value, uint8_t width) const;

 private:
  std::string render(uint32_t value, uint16_t radix, uint8_t width, bool grouped) const;

  NumberFormat format_;
  char separator_;
};

// The 8-column size field: up to 9,999,999 grouped, up to 99,999,999 plain,
// above that eight "#". The field is dest[at, at+8); a 9-character text
// (1,000,000 to 9,999,999) puts its leading digit into dest[at-1], which line
// layouts keep as a blank column, and drops it when the field starts the
// line. Nothing is written outside dest. Returns at + 8 (the field clipped
// to dest).
size_t format_size8(uint32_t value, std::span<char> dest, size_t at, char separator = ',');

// " hh:mm:ss am" (12-hour) or " hh:mm:ss   " (24-hour); the tens of the hour
// blank. Seconds come from the 2-second field.
std::string format_dos_time(uint16_t dos_time, uint8_t international);
// " MM-DD-YY" (month's tens blank) or, day first, " DD-MM-YY" (both tens as
// zero); the year is (year - 1980 + 80) mod 100.
std::string format_dos_date(uint16_t dos_date, uint8_t international);

// 32 x 16 bits; FFFFFFFFh when the product does not fit.
uint32_t mul32_saturating(uint32_t a, uint16_t b);
// 32 x 32 bits; on overflow FFFFFFFFh with the carry set.
struct SaturatedProduct {
  uint32_t value = 0;
  bool carry = false;
  bool operator==(const SaturatedProduct&) const = default;
};
SaturatedProduct mul32x32_saturating(uint32_t a, uint32_t b);

}  // namespace vxr::lib
