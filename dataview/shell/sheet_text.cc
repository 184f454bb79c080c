/*
 * Turns numbers, dates and column indexes into the text a sheet shows. The functions share no
 * changing state; each takes a value and returns a new one, so a caller can chain them. The number
 * helpers work on digits already formatted with a decimal point, so swap_punctuation() belongs
 * after with_thousands() and trim_zeros().
 */
#include "dataview/shell/sheet_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace vxr::dataview {

namespace {

constexpr const char* ABBREVIATIONS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* NAMES[12] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

std::string column_letters(int column) {
  std::string s;
  if (column < 0) column = 0;
  if (column < 26) {
    s += char('A' + column);
  } else {
    // The first letter has no zero, hence the -1: column 26 gives AA and 255 gives IV. Two letters
    // reach as far as 701, ZZ.
    s += char('A' + column / 26 - 1);
    s += char('A' + column % 26);
  }
  return s;
}

std::string format_text(const char* format, ...) {
  va_list a, b;
  va_start(a, format);
  // The measuring pass uses up its argument list, so the writing pass needs a copy of its own.
  va_copy(b, a);
  int n = std::vsnprintf(nullptr, 0, format, a);
  va_end(a);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, b);
  va_end(b);
  return out;
}

// Groups only the first run of digits, so sign and decimals stay as they are: -1234567.50 becomes
// -1,234,567.50.
std::string with_thousands(const std::string& number) {
  size_t start = number.find_first_of("0123456789");
  if (start == std::string::npos) return number;
  size_t end = start;
  while (end < number.size() && number[end] >= '0' && number[end] <= '9') ++end;
  std::string out = number.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    out += number[i];
    size_t left = end - i - 1;
    if (left && left % 3 == 0) out += ',';
  }
  return out + number.substr(end);
}

// Drops leading zeros of the exponent but leaves at least two digits, so 1.5E+005 becomes 1.5E+05.
std::string cut_exponent(const std::string& number) {
  size_t e = number.find_first_of("Ee");
  if (e == std::string::npos) return number;
  size_t digits = e + 1;
  if (digits < number.size() && (number[digits] == '+' || number[digits] == '-')) ++digits;
  std::string out = number;
  while (out.size() - digits > 2 && out[digits] == '0') out.erase(digits, 1);
  return out;
}

std::string swap_punctuation(const std::string& number) {
  std::string out = number;
  // Both signs change in one pass; two passes one after the other would turn the new commas back
  // into points.
  for (char& c : out) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return out;
}

std::string trim_zeros(const std::string& number) {
  // Without a point the zeros are part of the value, so 100 stays 100, while 12.500 becomes 12.5
  // and 3.000 becomes 3.
  if (number.find('.') == std::string::npos) return number;
  std::string out = number;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string padded(const std::string& text, int width) {
  std::string out = text;
  if (int(out.size()) < width) out.append(size_t(width) - out.size(), ' ');
  return out;
}

std::string right_in_column(const std::string& text, int width) {
  // The last screen column stays blank to part neighbouring cells: 123 in width 9 gets 5 spaces
  // before it and one after. Longer text is not cut.
  int room = width - 1;
  std::string out;
  if (int(text.size()) < room) out.assign(size_t(room) - text.size(), ' ');
  return padded(out + text, width);
}

std::string centred_in_column(const std::string& text, int width) {
  std::string out;
  if (int(text.size()) + 2 <= width) out.assign(size_t(width - int(text.size())) / 2, ' ');
  return padded(out + text, width);
}

TimeOfDay time_of_day(double value) {
  double whole;
  if (!std::isfinite(value)) return {0, 0, 0};
  // Only the fraction counts, without its sign: 0.75 is 64800 seconds, or 18:00:00.
  double fraction = std::fabs(std::modf(value, &whole));
  long seconds = long(fraction * 86400.0);
  if (seconds >= 86400) seconds = 86399;
  return {int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60)};
}

// Serial 1 is January 1 of the base year, and anything lower gives that day too.
SerialDate serial_date(long serial, int base_year) {
  if (serial <= 0) return {base_year, 1, 1};
  int year = base_year;
  long n = serial;
  for (;;) {
    // Every fourth year counts as a leap year, 1900 included, as in Lotus serials: from base 1900,
    // serial 60 is February 29 and 61 is March 1.
    long length = year % 4 == 0 ? 366 : 365;
    if (n <= length) break;
    n -= length;
    ++year;
  }
  int month = 1;
  for (;;) {
    int days = MONTH_DAYS[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    if (n <= days || month == 12) break;
    n -= days;
    ++month;
  }
  return {year, month, int(n)};
}

const char* month_abbreviation(int month) { return month >= 1 && month <= 12 ? ABBREVIATIONS[month - 1] : "???"; }
const char* month_name(int month) { return month >= 1 && month <= 12 ? NAMES[month - 1] : "???"; }

}  // namespace vxr::dataview
