// Text routines both worksheet viewers share: column letters, thousands
// separators, the two-digit exponent, the European punctuation swap,
// centring and right alignment in a column, the time split of a day
// fraction, month texts and the day-serial calendar where every year
// divisible by 4 has 366 days.
#pragma once
#include <string>

namespace vxr::dataview {

// Configuration byte +10Ah as the viewers read it.
struct SheetPunctuation {
  bool international_dates = false;  // bit 0: day before month
  bool european = false;             // bit 2: "," for the point, "." between thousands
  static SheetPunctuation from_byte(unsigned b) { return {(b & 1) != 0, (b & 4) != 0}; }
};

std::string column_letters(int column);  // A-Z, AA for 26 ... IV for 255
// printf into a string, bounded whatever the value.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "," every three digits left of the point of a number text.
std::string with_thousands(const std::string& number);
// E+005 -> E+05: leading zeros of the exponent removed down to two digits.
std::string cut_exponent(const std::string& number);
// "." and "," exchanged.
std::string swap_punctuation(const std::string& number);
// Trailing zeros after a point, then a trailing point, removed.
std::string trim_zeros(const std::string& number);

// Right-aligned in width - 1 (the column's last place stays blank), then padded to width.
std::string right_in_column(const std::string& text, int width);
// Centred: left padding (width - length) / 2 when the text is at least 2 shorter; padded to width.
std::string centred_in_column(const std::string& text, int width);
std::string padded(const std::string& text, int width);

struct TimeOfDay {
  int hours, minutes, seconds;
};
// The fraction of a day value (its absolute value) as hours, minutes and
// seconds, truncated to whole seconds.
TimeOfDay time_of_day(double value);

// The date of a day serial in a calendar of 366-day years every fourth year:
// serial 1 is 1 January of base_year.
struct SerialDate {
  int year, month, day;
};
SerialDate serial_date(long serial, int base_year);

const char* month_abbreviation(int month);  // "???" outside 1-12
const char* month_name(int month);

}  // namespace vxr::dataview
