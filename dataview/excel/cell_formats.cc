/*
 * Turns worksheet cells into the text shown in a column of a given width. xls_cell_text decodes a
 * record and sends it on by kind: numbers go to xls_number_text, which uses a built-in form or
 * runs the file's own format string through xls_format_parse, with xls_general as the fallback.
 * Numbers, labels, booleans and errors then meet in xls_align, which places the text or replaces
 * one that is too wide. The context is only read, so nothing is kept between calls.
 * xls_status_line is a separate path that ignores number formats.
 */
#include "dataview/excel/cell_formats.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vxr::dataview {

namespace {

// Saturday comes first because xls_weekday returns 0 for it; both name tables are indexed directly
// by that result.
constexpr const char* WEEKDAYS[7] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
constexpr const char* WEEKDAY_NAMES[7] = {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
constexpr int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct ErrorName {
  uint8_t code;
  const char* text;
};
constexpr ErrorName ERRORS[] = {{0, "#NULL!"}, {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!"},
                                {29, "#NAME?"}, {36, "#NUM!"}, {42, "#N/A"}};

const char* error_text(uint8_t code) {
  for (const ErrorName& e : ERRORS)
    if (e.code == code) return e.text;
  return "";
}

// The 12-hour clock: midnight is 12 AM, noon 12 PM.
int clock12(int hours) { return hours % 12 == 0 ? 12 : hours % 12; }

struct Parts {
  XlsDate date;
  TimeOfDay time;
};

// A value that is not finite counts as 0. One of 65381 or more becomes the whole number 65380, so
// it loses its fraction, and with it its time, as well.
Parts parts_of(double v, const XlsContext& c) {
  double t = !std::isfinite(v) ? 0 : v >= 65381 ? 65380 : v;
  return {xls_serial_to_date(t, c), time_of_day(t)};
}

int two_digit(int year_offset) { return year_offset >= 100 ? year_offset % 100 : year_offset; }

std::string swapped(const std::string& s, const XlsContext& c) {
  return c.punctuation.european ? swap_punctuation(s) : s;
}

// The built-in format a file's format index stands for in its version.
struct VersionMap {
  int version, first, last, shift;  // indexes first..last map to index - shift (shift < 0: to -shift)
};
// In version 4, index 22 lies in 18..26 and becomes 16, the h:mm AM/PM form, while 16 and 17 both
// become 2. In version 3, 23 to 63 land past the built-in cases, so xls_number_text tries the
// file's format strings.
constexpr VersionMap VERSION_MAPS[] = {
    {4, 9, 15, 4}, {4, 18, 26, 6}, {4, 16, 17, -2}, {3, 12, 13, -2}, {3, 14, 63, 2},
};
struct Mapped {
  int index;
};
Mapped map_format(int f, int version) {
  for (const VersionMap& m : VERSION_MAPS)
    if (m.version == version && f >= m.first && f <= m.last) return {m.shift < 0 ? -m.shift : f - m.shift};
  return {f};
}

// Version 4 file formats 5-8 show no "$"; every other currency form does.
std::string currency(const std::string& number, bool v4_plain) {
  // The sign is read from the finished text, so the number is formatted and grouped first. The
  // blank after a positive amount stands where a negative one has its closing bracket.
  bool negative = !number.empty() && number[0] == '-';
  std::string digits = negative ? number.substr(1) : number;
  if (v4_plain) return negative ? "(" + digits + ")" : digits + " ";
  return negative ? "($" + digits + ")" : "$" + digits + " ";
}

// A number part of a format section: placeholders, comma, point, exponent, percent.
std::string number_part(const std::string& part, double v, const XlsContext& c) {
  // z counts 0 and ? before the point, zd those after it, hd the # after it, and ze the 0 and ? of
  // the exponent. A # before the point asks for nothing, so #,##0 gives z = 1.
  int z = 0, zd = 0, hd = 0, ze = 0;
  bool thousands = false, point = false, percent = false;
  char exp_letter = 0, exp_sign = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    char ch = part[i];
    if (exp_letter) {
      if (ch == '0' || ch == '?') ++ze;
      else if (ch == '%') percent = true;
      continue;
    }
    if ((ch == 'E' || ch == 'e') && i + 1 < part.size() && (part[i + 1] == '+' || part[i + 1] == '-')) {
      exp_letter = ch;
      exp_sign = part[++i];
      continue;
    }
    if (ch == ',') thousands = true;
    else if (ch == '.') point = true;
    else if (ch == '%') percent = true;
    else if (ch == '0' || ch == '?') (point ? zd : z) += 1;
    else if (ch == '#' && point) ++hd;
  }
  if (percent) v *= 100;
  int decimals = zd > hd ? zd : hd;
  const char* form = exp_letter == 'E' ? "%.*E" : exp_letter == 'e' ? "%.*e" : "%.*f";
  std::string s = format_text(form, decimals, v);
  if (s.find('.') != std::string::npos) s = format_text(form, zd, std::strtod(s.c_str(), nullptr));
  // Leading zeros before the point (or the exponent).
  size_t sign = s[0] == '-' ? 1 : 0;
  size_t end = s.find_first_of(".eE");
  if (end == std::string::npos) end = s.size();
  int digits = int(end - sign);
  if (digits < z) s.insert(sign, size_t(z - digits), '0');
  if (exp_letter) {
    size_t e = s.find_first_of("eE");
    if (e != std::string::npos) {
      // printf writes at least two exponent digits; leading zeros are dropped or added to reach
      // ze. E+ shows either sign, E- just a minus: 12345 gives 1.23E+04 with 0.00E+00 and 1.23E04
      // with 0.00E-00.
      size_t at = e + 1;
      char sg = at < s.size() ? s[at] : 0;
      if (sg == '+' || sg == '-') ++at;
      std::string ed = s.substr(at);
      while (int(ed.size()) > ze && ed.size() > 1 && ed[0] == '0') ed.erase(0, 1);
      while (int(ed.size()) < ze) ed.insert(0, "0");
      std::string sign_text = sg == '-' ? "-" : (exp_sign == '-' ? "" : "+");
      s = s.substr(0, e + 1) + sign_text + ed;
    }
  }
  // Grouping works on the comma-and-point form, so the swap has to follow it: 1234.5 becomes
  // 1,234.50 and then, with European punctuation, 1.234,50.
  if (thousands) s = with_thousands(s);
  s = swapped(s, c);
  if (percent) s += "%";
  return s;
}

bool is_number_start(char ch, int version) { return ch == '0' || ch == '#' || (ch == '?' && version >= 3); }

size_t run_of(const std::string& s, size_t i, char lower) {
  size_t n = 0;
  while (i + n < s.size() && s[i + n] == lower) ++n;
  return n;
}

}  // namespace

// Drops the fraction, then takes off whole years and whole months until a day of the month is
// left. Serial 60 in the 1900 system loses the 31 days of January and gives 29 February 1900.
XlsDate xls_serial_to_date(double value, const XlsContext& c) {
  // Past the last day shown, or not a number at all: the ends of the range.
  long n = value >= 1 ? (value < 65381 ? long(value) : 65380) : 0;
  int base = c.date_1904 ? 1904 : 1900;
  // In the 1904 system day 0 is 1 January 1904.
  if (c.date_1904) ++n;
  // In the 1900 system a value below 1 shows as day 0 of January 1900, so 0.75 in form 12 reads
  // 1/0/00.
  if (n <= 0) return {c.date_1904 ? 1 : 0, 1, base - 1900, base};
  int y = base;
  for (;;) {
    // Every fourth year counts as leap, 1900 included, which is how Excel numbers its days. The
    // range ends in 2083 at the latest and 2000 is a true leap year, so no other century matters.
    long length = y % 4 == 0 ? 366 : 365;
    if (n <= length) break;
    n -= length;
    ++y;
  }
  int month = 1;
  for (;;) {
    int days = MONTH_DAYS[month - 1] + (month == 2 && y % 4 == 0 ? 1 : 0);
    if (n <= days || month == 12) break;
    n -= days;
    ++month;
  }
  return {int(n), month, y - 1900, y};
}

// Follows the Gregorian rule, under which 1900 is no leap year, unlike xls_serial_to_date. year /
// 4 already counts this year's leap day, so leap is taken off and comes back once February is
// passed. For 1 January 2000, 730000 - 1 + 500 - 20 + 5 + 1 = 730485 divides by 7 and gives 0.
int xls_weekday(int month, int day, int year) {
  int leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
  long d = 365L * year - leap + year / 4 - year / 100 + year / 400 + day;
  for (int m = 1; m < month && m <= 12; ++m) d += MONTH_DAYS[m - 1] + (m == 2 ? leap : 0);
  return int(((d % 7) + 7) % 7);
}

std::string xls_general(double v, int w, const XlsContext& c) {
  std::string s = trim_zeros(format_text("%.3f", v));
  size_t point = s.find('.');
  if (point != std::string::npos) {
    // The decimals are cut to what the width leaves after the point, but at least one stays:
    // 1234.5678 is 1234.568 at width 12 and 1234.57 at width 7, where p is 2.
    int p = w - int(point) - 1;
    if (p < 1) p = 1;
    if (p < 3) s = trim_zeros(format_text("%.*f", p, v));
  }
  s = swapped(s, c);
  // At width 5 the same value is still 1234.6, six characters, so it turns into 1.23E+03. If that
  // is too wide as well, xls_cell_text shows # marks.
  if (int(s.size()) > w) s = cut_exponent(format_text("%.2E", v));
  return s;
}

// Picks one section of the format for the value, then walks it code by code and appends to out. On
// false, out may hold a partial text, which xls_number_text overwrites.
bool xls_format_parse(const std::string& format, double v, int w, const XlsContext& c, std::string& out) {
  out.clear();
  std::string section;
  bool conditional = format.size() > 1 && format[0] == '[' && std::strchr("<=>", format[1]);
  std::vector<std::string> sections;
  for (size_t start = 0;;) {
    size_t semi = format.find(';', start);
    sections.push_back(format.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  if (conditional) {
    if (c.version == 2) return false;
    bool chosen = false;
    // The first section whose condition holds wins, and one without a condition takes whatever
    // reaches it. The value keeps its sign here.
    for (const std::string& s : sections) {
      size_t close = s.find(']');
      if (s.size() > 1 && s[0] == '[' && std::strchr("<=>", s[1]) && close != std::string::npos) {
        std::string op;
        size_t i = 1;
        while (i < close && std::strchr("<=>", s[i])) op += s[i++];
        double n = std::strtod(s.substr(i, close - i).c_str(), nullptr);
        bool ok = op == "<" ? v < n : op == "<=" ? v <= n : op == "<>" ? v != n : op == "=" ? v == n
                : op == ">" ? v > n : op == ">=" ? v >= n : false;
        if (ok) {
          section = s.substr(close + 1);
          chosen = true;
          break;
        }
      } else {
        section = s;
        chosen = true;
        break;
      }
    }
    if (!chosen) {
      // No condition held, so the last section is used without its bracket: [<0]0;[>9]0.0 shows 5
      // as 5.0.
      const std::string& last = sections.back();
      size_t close = last.find(']');
      section = last[0] == '[' && close != std::string::npos ? last.substr(close + 1) : last;
    }
  } else if (sections.size() == 1) {
    section = sections[0];
  } else if (v < 0 && !sections[1].empty()) {
    section = sections[1];
    // The second section writes its own minus or brackets, so the sign is dropped: -1234.5 under
    // #,##0.00;(#,##0.00) gives (1,234.50). If that section is empty, the first one is used and
    // the minus stays.
    v = -v;
  } else if (v == 0 && sections.size() > 2 && !sections[2].empty()) {
    section = sections[2];
  } else {
    section = sections[0];
  }

  Parts p = parts_of(v, c);
  // hour_at is where the latest hour starts in out, or -1. While it is set, m and mm mean minutes
  // and AM/PM can rewrite the hour. Plain marks, escaped characters and seconds leave it set;
  // numbers, quoted text and the other date codes clear it.
  int hour_at = -1, hour_width = 0, hour_digits = 1;
  char fill = 0;
  const std::string& s = section;
  size_t i = 0;
  while (i < s.size()) {
    char ch = s[i];
    if (std::strchr(" $()+-/:", ch)) {
      out += ch;
      ++i;
    } else if (ch == '\\' && i + 1 < s.size()) {
      out += s[i + 1];
      i += 2;
    } else if (ch == '"') {
      size_t close = s.find('"', i + 1);
      if (close == std::string::npos) return false;
      out += s.substr(i + 1, close - i - 1);
      i = close + 1;
      hour_at = -1;
    } else if (ch == '*' && i + 1 < s.size()) {
      fill = s[i + 1];
      i += 2;
      hour_at = -1;
    } else if (ch == '[') {
      size_t close = s.find(']', i);
      if (close == std::string::npos) return false;
      i = close + 1;
      hour_at = -1;
    } else if (s.compare(i, 7, "General") == 0) {
      out += xls_general(v, w, c);
      i += 7;
      hour_at = -1;
    } else if (is_number_start(ch, c.version) ||
               ((ch == 'E' || ch == 'e') && i + 2 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') &&
                std::strchr("0#?", s[i + 2]))) {
      // The whole run of placeholders goes to number_part in one piece, because the value can be
      // rounded only once the decimals are counted. A % with no placeholder before it is refused
      // further down.
      size_t j = i;
      while (j < s.size() && std::strchr("0#?,.", s[j])) ++j;
      if (j + 1 < s.size() && (s[j] == 'E' || s[j] == 'e') && (s[j + 1] == '+' || s[j + 1] == '-')) {
        j += 2;
        while (j < s.size() && std::strchr("0#?", s[j])) ++j;
      }
      if (j < s.size() && s[j] == '%') ++j;
      out += number_part(s.substr(i, j - i), v, c);
      i = j;
      hour_at = -1;
    } else if (c.version == 2 && (ch == '?' || ch == '@' || ch == '_')) {
      return false;
    } else if (ch == '@') {
      ++i;
    } else if (ch == '_') {
      i += 2;
    } else if (s.compare(i, 5, "AM/PM") == 0 || s.compare(i, 5, "am/pm") == 0 || s.compare(i, 3, "A/P") == 0 ||
               s.compare(i, 3, "a/p") == 0) {
      if (hour_at < 0) return false;
      size_t len = s[i + 1] == '/' ? 3 : 5;
      std::string token = s.substr(i, len);
      size_t slash = token.find('/');
      // The hour was written on the 24-hour clock, since the marker comes later. At 18:00 the 18
      // becomes 6 with a blank in front to keep the width; at midnight 0 grows to 12 and the
      // minutes move along.
      std::string old = out.substr(size_t(hour_at), size_t(hour_width));
      std::string hour = format_text(hour_digits == 1 ? "%d" : "%02d", clock12(p.time.hours));
      out.replace(size_t(hour_at), old.size(), hour.size() < old.size() ? " " + hour : hour);
      out += p.time.hours < 12 ? token.substr(0, slash) : token.substr(slash + 1);
      i += len;
      hour_at = -1;
    } else if (ch == 'd' || ch == 'm' || ch == 'y' || ch == 'h' || ch == 's') {
      size_t n = run_of(s, i, ch);
      switch (ch) {
        case 'd':
          if (n == 1) out += format_text("%d", p.date.day);
          else if (n == 2) out += format_text("%02d", p.date.day);
          else if (n == 3) out += WEEKDAYS[xls_weekday(p.date.month, p.date.day, p.date.year)];
          else if (n == 4) out += WEEKDAY_NAMES[xls_weekday(p.date.month, p.date.day, p.date.year)];
          else return false;
          hour_at = -1;
          break;
        case 'm':
          if (n <= 2) {
            // h:mm reads the minutes, but mm:ss has no hour before it and reads the month, so
            // 36526 gives 01:00.
            int value = hour_at >= 0 ? p.time.minutes : p.date.month;
            out += format_text(n == 1 ? "%d" : "%02d", value);
          } else if (n == 3) {
            out += month_abbreviation(p.date.month);
            hour_at = -1;
          } else if (n == 4) {
            out += month_name(p.date.month);
            hour_at = -1;
          } else {
            return false;
          }
          break;
        case 'y':
          if (n == 2) out += format_text("%02d", two_digit(p.date.year_offset));
          else if (n == 4) out += format_text("%04d", p.date.year);
          else return false;
          hour_at = -1;
          break;
        case 'h':
          if (n > 2) return false;
          hour_at = int(out.size());
          hour_digits = int(n);
          out += format_text(n == 1 ? "%d" : "%02d", p.time.hours);
          hour_width = int(out.size()) - hour_at;
          break;
        default:
          if (n > 2) return false;
          out += format_text(n == 1 ? "%d" : "%02d", p.time.seconds);
          break;
      }
      i += n;
    } else {
      // Whatever has no meaning here refuses the whole format, such as a capital D or a comma
      // outside a number.
      return false;
    }
  }
  // The fill goes behind the finished text, wherever the * stood: 0*- with 5 at width 6 gives
  // 5-----.
  if (fill && int(out.size()) < w) out.append(size_t(w) - out.size(), fill);
  return true;
}

std::string xls_number_text(double v, const CellAttributes& a, int w, const XlsContext& c) {
  int f = a.format & 0x3F;
  Mapped m = map_format(f, c.version);
  Parts p = parts_of(v, c);
  int yy = two_digit(p.date.year_offset);
  bool intl = c.punctuation.international_dates;
  int first = intl ? p.date.day : p.date.month, second = intl ? p.date.month : p.date.day;
  // Version 4 indexes 5 and 9 both map to form 5, so the unmapped index f has to tell them apart:
  // 1234 is "1,234 " for 5 and "$1,234 " for 9.
  bool v4_plain = c.version == 4 && m.index >= 5 && m.index <= 8 && f >= 5 && f <= 8;
  std::string s;
  switch (m.index) {
    case 0: return xls_general(v, w, c);
    case 1: s = format_text("%.f", v); break;
    case 2: s = swapped(format_text("%.2f", v), c); break;
    case 3: s = swapped(with_thousands(format_text("%.f", v)), c); break;
    case 4: s = swapped(with_thousands(format_text("%.2f", v)), c); break;
    case 5:
    case 6: s = swapped(currency(with_thousands(format_text("%.f", v)), v4_plain), c); break;
    case 7:
    case 8: s = swapped(currency(with_thousands(format_text("%.2f", v)), v4_plain), c); break;
    case 9: s = format_text("%.f%%", v * 100); break;
    case 10: s = swapped(format_text("%.2f%%", v * 100), c); break;
    case 11: s = cut_exponent(format_text("%.2E", v)); break;
    case 12: s = format_text("%d/%d/%02d", first, second, yy); break;
    case 13: s = format_text("%d-%s-%02d", p.date.day, month_abbreviation(p.date.month), yy); break;
    case 14: s = format_text("%d-%s", p.date.day, month_abbreviation(p.date.month)); break;
    case 15: s = format_text("%s-%02d", month_abbreviation(p.date.month), yy); break;
    case 16:
      s = format_text("%d:%02d %s", clock12(p.time.hours), p.time.minutes, p.time.hours >= 12 ? "PM" : "AM");
      break;
    case 17:
      s = format_text("%d:%02d:%02d %s", clock12(p.time.hours), p.time.minutes, p.time.seconds,
                      p.time.hours >= 12 ? "PM" : "AM");
      break;
    case 18: s = format_text("%d:%02d", p.time.hours, p.time.minutes); break;
    case 19: s = format_text("%d:%02d:%02d", p.time.hours, p.time.minutes, p.time.seconds); break;
    case 20: s = format_text("%d/%d/%02d %d:%02d", first, second, yy, p.time.hours, p.time.minutes); break;
    default: {
      // Looked up by f, the index stored in the cell, not by the mapped one. Without a reader, a
      // string or a format the parser handles, the value shows as General.
      const std::string* text = c.reader ? c.reader->format_text(size_t(f)) : nullptr;
      if (!text || !xls_format_parse(*text, v, w, c, s)) s = xls_general(v, w, c);
      break;
    }
  }
  return s;
}

// Numbers, booleans and errors wider than the column become # marks. This comes before the hidden
// test, so a hidden number that does not fit shows them too. Labels skip this step.
std::string xls_align(const std::string& text, const CellAttributes& a, DisplayClass cls, int w) {
  if (cls != DisplayClass::LABEL && int(text.size()) > w) return std::string(size_t(w > 0 ? w : 0), '#');
  if (a.hidden()) return padded("", w);
  switch (a.alignment) {
    case 0:
      if (cls == DisplayClass::NUMBER) return right_in_column(text, w);
      if (cls == DisplayClass::LABEL) return padded(text, w);
      return centred_in_column(text, w);
    case 2: return int(text.size()) < w ? centred_in_column(text, w) : text;
    case 3: return int(text.size()) < w ? right_in_column(text, w) : text;
    case 4: {
      // An empty text has to leave here, because the loop below would add nothing and never end.
      if (text.empty()) return padded("", w);
      std::string out;
      while (int(out.size() + text.size()) <= w) out += text;
      return padded(out, w);
    }
    default: return padded(text, w);
  }
}

std::string xls_boolerr_text(uint8_t value, uint8_t flag, const CellAttributes& a, int w) {
  if (flag == 0) return xls_align(value ? "TRUE" : "FALSE", a, DisplayClass::BOOLEAN, w);
  return xls_align(error_text(value), a, DisplayClass::ERROR, w);
}

std::string xls_cell_text(BiffReader& reader, const SheetRecord& r, int w, const XlsContext& c, int* lead) {
  if (lead) *lead = 0;
  BiffCell cell;
  reader.cell_value(r, cell, 2049);
  CellAttributes a = reader.attributes(r);
  auto number = [&](double v) {
    std::string s = xls_number_text(v, a, w, c);
    if (int(s.size()) > w) return std::string(size_t(w > 0 ? w : 0), '#');
    return xls_align(s, a, DisplayClass::NUMBER, w);
  };
  // A centred or right-aligned label wider than its column reaches left.
  auto label = [&](const std::string& text) {
    const int n = int(text.size());
    // Ten characters in a column of four start 5 - 2 = 3 places to the left when centred and 6
    // when right-aligned.
    if (lead && !a.hidden() && n > w && (a.alignment == 2 || a.alignment == 3))
      *lead = a.alignment == 2 ? n / 2 - w / 2 : n - w;
    return xls_align(text, a, DisplayClass::LABEL, w);
  };
  switch (cell.kind) {
    case 'w': return number(cell.word);
    case 'd': return number(cell.number);
    case 's': return label(cell.text);
    case 'b': return xls_boolerr_text(uint8_t(cell.word), uint8_t(cell.word >> 8), a, w);
    case 'f': {
      size_t result = reader.version() == 2 ? 7 : 6;
      if (r.byte(15)) return centred_in_column("(recalc)", w);
      // 0xFF in the top two bytes of the eight-byte result marks something other than a number; as
      // a double it would be a NaN, so ordinary numbers do not clash. The first byte gives the
      // kind, and a truth value or error code sits two bytes on.
      if (r.byte(result + 6) == 0xFF && r.byte(result + 7) == 0xFF) {
        switch (r.byte(result)) {
          case 0: return label(reader.formula_string(r));
          case 1: return xls_boolerr_text(r.byte(result + 2), 0, a, w);
          case 2: return xls_boolerr_text(r.byte(result + 2), 1, a, w);
          default: return padded("", w);
        }
      }
      return number(cell.number);
    }
    default: return padded("", w);
  }
}

std::string xls_status_line(BiffReader& reader, const SheetRecord* r, int row, int column, const XlsContext&) {
  std::string line = column_letters(column) + std::to_string(row + 1) + ": ";
  if (!r) return line;
  BiffCell cell;
  reader.cell_value(*r, cell, 2049);
  if (reader.attributes(*r).hidden()) line += "(H) ";
  // Gives fourteen significant digits whatever the cell's format. A value that is not finite gives
  // an empty text, so such a formula shows just "(formula)".
  auto g14 = [](double v) { return std::isfinite(v) ? cut_exponent(format_text("%.14G", v)) : std::string(); };
  switch (cell.kind) {
    case 'w': line += format_text("%u", unsigned(cell.word)); break;
    case 'd': line += g14(cell.number); break;
    case 's': line += cell.text; break;
    case 'b':
      if ((cell.word >> 8) == 0) line += (cell.word & 0xFF) ? "TRUE" : "FALSE";
      break;
    case 'f': {
      line += "(formula)";
      std::string t = g14(cell.number);
      if (!t.empty()) line += " " + t;
      break;
    }
    default: break;
  }
  if (line.size() > 79) line.resize(79);
  return line;
}

}  // namespace vxr::dataview
