/*
 * Turns numbers, packed DOS times and DOS dates into the fixed-width texts of screen columns, and
 * multiplies with a cap instead of wrap-around. The formatter's number calls pass its stored
 * format to one render routine, so a swapped radix, width or fill stays in force until the caller
 * swaps the old one back. The size field builds a formatter of its own and leaves the caller's
 * state alone.
 */
#include "lib/number_text.h"

#include <algorithm>

#include "lib/configuration_record.h"

namespace vxr::lib {

namespace {

constexpr char DIGITS[] = "0123456789ABCDEF";

// A radix of 0 or 1 would never end the division; above 16 there are no digits.
uint16_t usable_radix(uint16_t radix) { return radix < 2 ? 10 : std::min<uint16_t>(radix, 16); }

void put_two(std::string& out, unsigned v, char tens_fill) {
  out += v / 10 % 10 == 0 && tens_fill == ' ' ? ' ' : char('0' + v / 10 % 10);
  out += char('0' + v % 10);
}

}  // namespace

NumberFormatter NumberFormatter::for_options(uint8_t international) {
  return NumberFormatter(international & INTL_EUROPEAN_NUMBERS ? '.' : ',');
}

NumberFormat NumberFormatter::swap_number_format(const NumberFormat& f) {
  NumberFormat old = format_;
  format_ = f;
  return old;
}

uint8_t NumberFormatter::swap_number_width(uint8_t width) {
  uint8_t old = format_.width;
  format_.width = width;
  return old;
}

// Digits are produced from the right into text and copied out reversed. Binary needs at most 32
// places and grouped decimal 13, so the buffer cannot overflow.
std::string NumberFormatter::render(uint32_t value, uint16_t radix, uint8_t width, bool grouped) const {
  width = std::min(width, NUMBER_TEXT_MAX);
  radix = grouped ? 10 : usable_radix(radix);
  char text[NUMBER_TEXT_MAX + 8];
  size_t n = 0;
  int in_group = 0;
  do {  // from the right; 0 gives "0"
    // The separator waits until another digit is known to follow, so 999 stays bare and 1000
    // becomes 1,000.
    if (grouped && in_group == 3) {
      text[n++] = separator_;
      in_group = 0;
    }
    text[n++] = DIGITS[value % radix];
    value /= radix;
    ++in_group;
  } while (value != 0);
  // A number too long for its field is replaced whole, not cut: 12345 in width 4 gives four
  // overflow characters.
  if (width != 0 && n > width) return std::string(width, format_.overflow);
  std::string out(width > n ? width - n : 0, format_.fill);
  while (n > 0) out += text[--n];
  return out;
}

std::string NumberFormatter::format_long(uint32_t value) const {
  return render(value, format_.radix, format_.width, false);
}

std::string NumberFormatter::format_long_grouped(uint32_t value) const {
  return render(value, 10, format_.width, true);
}

std::string NumberFormatter::format_width(uint32_t value, uint8_t width) const {
  return render(value, format_.radix, width, false);
}

size_t format_size8(uint32_t value, std::span<char> dest, size_t at, char separator) {
  NumberFormatter f(separator);
  // Width 0 keeps render from padding or replacing the text; the column is blanked and filled
  // below.
  f.swap_number_format({10, 0, ' ', '#'});
  std::string text = value <= 9'999'999    ? f.format_long_grouped(value)
                     : value <= 99'999'999 ? f.format_long(value)
                                           : std::string(8, '#');
  // The field is blanked, then the text is written from its right end.
  size_t end = at + 8;
  for (size_t i = at; i < end && i < dest.size(); ++i) dest[i] = ' ';
  for (size_t k = 0; k < text.size(); ++k) {
    size_t from_end = text.size() - k;  // at most 9: the column before the field
    if (from_end > end) continue;       // the field starts the line
    size_t pos = end - from_end;
    if (pos < dest.size()) dest[pos] = text[k];
  }
  return std::min(end, dest.size());
}

std::string format_dos_time(uint16_t dos_time, uint8_t international) {
  unsigned hour = dos_time >> 11, minute = (dos_time >> 5) & 63, second = (dos_time & 31) * 2;
  bool clock24 = international & INTL_24_HOUR;
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  unsigned shown = clock24 ? hour : hour % 12 == 0 ? 12 : hour % 12;
  std::string out = " ";
  put_two(out, shown, ' ');
  out += ':';
  put_two(out, minute, '0');
  out += ':';
  put_two(out, second, '0');
  out += ' ';
  out += clock24 ? "  " : hour < 12 ? "am" : "pm";
  return out;
}

std::string format_dos_date(uint16_t dos_date, uint8_t international) {
  unsigned year = dos_date >> 9, month = (dos_date >> 5) & 15, day = dos_date & 31;
  std::string out = " ";
  if (international & INTL_DAY_FIRST) {
    put_two(out, day, '0');
    out += '-';
    put_two(out, month, '0');
  } else {
    put_two(out, month, ' ');
    out += '-';
    put_two(out, day, '0');
  }
  out += '-';
  // 2024 is stored as 44, and (44 + 80) % 100 gives 24.
  put_two(out, (year + 80) % 100, '0');
  return out;
}

uint32_t mul32_saturating(uint32_t a, uint16_t b) { return mul32x32_saturating(a, b).value; }

SaturatedProduct mul32x32_saturating(uint32_t a, uint32_t b) {
  // The 64-bit product of two 32-bit values cannot wrap, so one comparison finds the overflow.
  uint64_t p = uint64_t(a) * b;
  if (p > 0xFFFFFFFFu) return {0xFFFFFFFFu, true};
  return {uint32_t(p), false};
}

}  // namespace vxr::lib
