/*
 * Turns worksheet cells into grid text and into the status line of the cursor cell. A format byte
 * carries a type in bits 4 to 6 and a decimal count or subtype in the low four bits; shape_of
 * reduces it to a Shape, and format_number picks the unaligned number text by that. cell_text
 * reads a cell, chooses by its kind, converts its characters and fits the result to the column.
 * status_line shows the content itself instead, behind the address and a format tag. The look
 * passed in must already hold the effective format, since a redirect to the default is not
 * resolved again here.
 */
#include "dataview/lotus/cell_display.h"

#include <cmath>

#include "dataview/lotus/formula_text.h"

namespace vxr::dataview {

namespace {

// The date and time shapes have no case of their own in format_number and reach date_time_text
// through its default. A new shape without a case would end there too and show as empty text.
enum class Shape : uint8_t {
  FIXED, SCIENTIFIC, CURRENCY, PERCENT, COMMA, GENERAL, BAR, TEXT, HIDDEN, PLAIN_G, TRIMMED_F,
  D1, D2, D3, D4, D5, T1, T2, T3, T4
};

// Shape and tag share a row so that the grid and the status line read the same subtype alike.
struct SpecialRow {
  Shape shape;
  const char* tag;  // "" for none
};
// Type 7, by subtype.
constexpr SpecialRow SPECIAL[16] = {
    {Shape::BAR, "(+)"},       {Shape::GENERAL, "(G)"}, {Shape::D1, "(D1)"},       {Shape::D2, "(D2)"},
    {Shape::D3, "(D3)"},       {Shape::TEXT, "(T)"},    {Shape::HIDDEN, "(H)"},     {Shape::T1, "(T1)"},
    {Shape::T2, "(T2)"},       {Shape::D4, "(D4)"},     {Shape::D5, "(D5)"},        {Shape::T3, "(T3)"},
    {Shape::T4, "(T4)"},       {Shape::TRIMMED_F, "(L)"}, {Shape::TRIMMED_F, ""},  {Shape::PLAIN_G, ""},
};
// Type 5, subtypes 1-9.
constexpr Shape DATE_TIME[10] = {Shape::PLAIN_G, Shape::D1, Shape::D2, Shape::D3, Shape::D4,
                                 Shape::D5,      Shape::T1, Shape::T2, Shape::T3, Shape::T4};
// Runs parallel to DATE_TIME and must keep its order. Entry 0 is not reached, as both users check
// for subtypes 1 to 9 first.
constexpr const char* DATE_TIME_TAGS[10] = {"", "(D1)", "(D2)", "(D3)", "(D4)", "(D5)", "(T1)", "(T2)", "(T3)", "(T4)"};
constexpr char TYPE_LETTERS[5] = {'F', 'S', 'C', 'P', ','};

// Bit 7 is masked off and has no effect on the shape: 0x72 and 0xF2 both give type 7, subtype 2,
// which is D1.
Shape shape_of(uint8_t f) {
  int type = f >> 4 & 7, sub = f & 15;
  switch (type) {
    case 0: return Shape::FIXED;
    case 1: return Shape::SCIENTIFIC;
    case 2: return Shape::CURRENCY;
    case 3: return Shape::PERCENT;
    case 4: return Shape::COMMA;
    case 5: return sub >= 1 && sub <= 9 ? DATE_TIME[sub] : Shape::PLAIN_G;
    case 6: return Shape::PLAIN_G;
    default: return SPECIAL[sub].shape;
  }
}

// 1987 gives 87 and 2005 gives 5, which the callers print as 05. Only years 1900 to 2099 come out
// below 100.
int two_digit_year(int year) {
  int y = year - 1900;
  return y >= 100 ? y - 100 : y;
}

// The 12-hour clock: midnight is 12 AM and noon 12 PM.
int clock12(int hours) { return hours % 12 == 0 ? 12 : hours % 12; }

std::string date_time_text(Shape shape, double value, const SheetPunctuation& p) {
  // Values past the last serial become exactly 65380, so 70000.5 loses its time of day along with
  // its date.
  double v = value >= 65381 ? 65380 : value;
  long serial = v < 0 ? 0 : long(v);
  SerialDate d = serial_date(serial, 1900);
  TimeOfDay t = time_of_day(v);
  int yy = two_digit_year(d.year);
  const char* ampm = t.hours >= 12 ? "PM" : "AM";
  // The international setting changes only the all-digit forms D4 and D5; those with a month name
  // keep their order.
  int first = p.international_dates ? d.day : d.month, second = p.international_dates ? d.month : d.day;
  switch (shape) {
    case Shape::D1: return format_text("%02d-%s-%02d", d.day, month_abbreviation(d.month), yy);
    case Shape::D2: return format_text("%02d-%s", d.day, month_abbreviation(d.month));
    case Shape::D3: return format_text("%s-%02d", month_abbreviation(d.month), yy);
    case Shape::D4: return format_text("%02d%s%02d%s%02d", first, "-", second, "-", yy);
    case Shape::D5: return format_text("%02d%s%02d", first, "-", second);
    case Shape::T1: return format_text("%02d:%02d:%02d %s", clock12(t.hours), t.minutes, t.seconds, ampm);
    case Shape::T2: return format_text("%02d:%02d %s", clock12(t.hours), t.minutes, ampm);
    case Shape::T3: return format_text("%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
    case Shape::T4: return format_text("%02d:%02d", t.hours, t.minutes);
    default: return {};
  }
}

std::string european(const std::string& s, const SheetPunctuation& p) { return p.european ? swap_punctuation(s) : s; }

// Shows as many decimals as fit, then drops trailing zeros. For 1234.5 in width 9 the exponent is
// 3, four digits precede the point, 9 - 4 - 2 leaves three decimals, and "1234.500" is trimmed to
// "1234.5".
std::string general_text(double v, int w, const SheetPunctuation& p) {
  std::string e = format_text("%-E", v);
  int exponent = std::atoi(e.c_str() + e.find('E') + 1);
  std::string s;
  if (exponent < 0) {
    // Leaves room for "0.", the sign and one free column: width 9 gives six decimals, or five for
    // a negative value.
    int decimals = w - (v < 0 ? 4 : 3);
    s = format_text("%-*.*f", w, decimals < 0 ? 0 : decimals, v);
  } else {
    // An integer part that cannot fit, sign included, becomes stars; eleven digits in width 9 show
    // as nine stars.
    if (exponent + 1 + (v < 0 ? 1 : 0) > w) return std::string(size_t(w > 0 ? w : 0), '*');
    std::string full = format_text("%-.15f", v);
    int before = int(full.find('.'));
    int decimals = w - before - 2 - (v < 0 ? 1 : 0);
    s = format_text("%-*.*f", w, decimals < 0 ? 0 : decimals, v);
  }
  // Cuts off the padding that the left-aligned format added, so that the zeros are at the end for
  // trimming.
  s = s.substr(0, s.find(' '));
  s = trim_zeros(s);
  s = european(s, p);
  // A tiny negative value can round to zero and keep its sign.
  if (s == "-0") s = "0";
  return s;
}

// Grouping works on the absolute value so it does not meet a sign; negatives get parentheses
// around the currency mark as well, as in ($1,234.50) for -1234.5 with two decimals.
std::string signed_thousands(double v, int precision, const char* currency) {
  std::string digits = with_thousands(format_text("%.*f", precision, std::fabs(v)));
  if (v < 0) return format_text("(%s%s)", currency, digits.c_str());
  return std::string(currency) + digits;
}

// Falls back to an exponent when the text is too wide: 1234567 with two decimals takes ten
// characters, so width 9 gives "1.23E+06". That text may still be too wide, in which case
// as_number stars it.
std::string bounded(std::string s, int w, double v) {
  if (int(s.size()) > w) return format_text("%.2E", v);
  return s;
}

}  // namespace

bool format_is_hidden(uint8_t format) { return shape_of(format) == Shape::HIDDEN; }

// Bit 7 does not take part in the test, so 0x7F and 0xFF both redirect. The default byte is then
// used whole, including its own bit 7.
uint8_t effective_format(uint8_t format, uint8_t default_format) {
  return (format & 0x7F) == 0x7F ? default_format : format;
}

// Special values are settled before the shape is looked at. NA and ERR return their text even in
// the hidden format, while a missing value and other non-finite numbers are blank there.
std::string format_number(double v, const CellLook& look) {
  uint8_t f = look.format;
  Shape shape = shape_of(f);
  bool hidden = shape == Shape::HIDDEN;
  if (is_wks_no_value(v)) return hidden ? "" : "(formula)";
  if (is_wks_na(v)) return "NA";
  if (is_wks_err(v)) return "ERR";
  if (!std::isfinite(v)) return hidden ? "" : "ERR";
  int precision = f & 15, w = look.width;
  const SheetPunctuation& p = look.punctuation;
  switch (shape) {
    case Shape::PLAIN_G: return format_text("%g", v);
    case Shape::HIDDEN: return {};
    case Shape::BAR: {
      double n = std::trunc(v);
      int most = look.screen_width;
      // The limit is compared as a double before the cast, so a huge value cannot overflow the
      // int. 3.9 draws three signs, and anything strictly between -1 and 1 draws none.
      if (n >= 1) return std::string(size_t(n < most ? int(n) : most), '+');
      if (n <= -1) return std::string(size_t(-n < most ? int(-n) : most), '-');
      return {};
    }
    case Shape::GENERAL:
    case Shape::TEXT: return general_text(v, w, p);
    case Shape::FIXED: return european(bounded(format_text("%.*f", precision, v), w, v), p);
    case Shape::SCIENTIFIC: return cut_exponent(format_text("%.*E", precision, v));
    case Shape::CURRENCY: return signed_thousands(v, precision, "$");
    // The width check sees the scaled number without its percent sign, which is added last: 0.125
    // with one decimal gives "12.5%".
    case Shape::PERCENT: return european(bounded(format_text("%.*f", precision, v * 100), w, v * 100), p) + "%";
    case Shape::COMMA: return european(signed_thousands(v, precision, ""), p);
    case Shape::TRIMMED_F: return european(bounded(trim_zeros(format_text("%f", v)), w, v), p);
    default: return date_time_text(shape, v, p);
  }
}

// Takes exactly eight digits, YYYYMMDD, and returns empty text for anything it cannot show. The
// low format bits follow the type 7 subtypes, so 2 is D1 and 10 is D5. The day is checked against
// 31 only, not against its month.
std::string date_formula_text(const std::string& t, uint8_t format) {
  if (t.size() != 8) return {};
  int year = std::atoi(t.substr(0, 4).c_str()), month = std::atoi(t.substr(4, 2).c_str()),
      day = std::atoi(t.substr(6, 2).c_str());
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  int yy = two_digit_year(year);
  switch (format & 15) {
    case 2: return format_text("%02d-%s-%02d", day, month_abbreviation(month), yy);
    case 3: return format_text("%02d-%s", day, month_abbreviation(month));
    case 4: return format_text("%s-%02d", month_abbreviation(month), yy);
    case 9: return format_text("%02d-%02d-%02d", month, day, yy);
    case 10: return format_text("%02d-%02d", month, day);
    default: return {};
  }
}

namespace {

// A number too wide for its column turns into stars rather than being cut, since lost digits would
// read as another value.
std::string as_number(const std::string& text, int w) {
  if (int(text.size()) > w) return std::string(size_t(w > 0 ? w : 0), '*');
  return right_in_column(text, w);
}

void to_pc(const WksReader& reader, std::string& text) {
  if (reader.wk3()) lics_to_pc(text);
  else wk1_to_pc(text);
}

}  // namespace

// Labels and strings may come back wider than the column and spill; the other kinds are fitted to
// it by padded or as_number.
std::string cell_text(WksReader& reader, const SheetRecord& r, const CellLook& look) {
  WksCell c;
  reader.cell_value(r, c, 2049);
  int w = look.width;
  bool hidden = format_is_hidden(look.format);
  CellPlace at = reader.place(r);
  switch (c.kind) {
    case 'i':
    case 'd': {
      double v = c.kind == 'i' ? double(c.integer) : c.number;
      if (reader.wk3() && v == 0) {
        // A WK3 sheet can have its own text for zero. It is converted in a copy, and its first
        // character is dropped like a label prefix; a text of one character or none leaves the
        // cell blank.
        if (const std::string* zero = reader.sheet_zero_text(at.sheet)) {
          std::string t = *zero;
          lics_to_pc(t);
          return padded(t.size() > 1 ? t.substr(1) : std::string(), w);
        }
      }
      return as_number(format_number(v, look), w);
    }
    case 's': {
      if (reader.wk3() && hidden) return padded("", w);
      std::string t = c.text;
      to_pc(reader, t);
      if (t.empty()) return padded("", w);
      std::string body = t.substr(1);
      // The first character of a label is its alignment prefix. A backslash repeats the next
      // character across the column, so "\-" in width 9 draws nine dashes. Without a known prefix
      // the whole text is shown, first character included.
      switch (t[0]) {
        case '\'': return padded(body, w);
        case '"': return int(body.size()) < w ? std::string(size_t(w) - body.size(), ' ') + body : body;
        case '^': return centred_in_column(body, w);
        case '\\': return body.empty() ? padded("", w) : std::string(size_t(w > 0 ? w : 0), body[0]);
        default: return t;
      }
    }
    case 'g': {
      if (reader.wk3() && hidden) return padded("", w);
      std::string t = c.text;
      to_pc(reader, t);
      return t + std::string(80, ' ');
    }
    case 't': return padded(date_formula_text(c.text, look.format), w);
    case 'f': {
      if (hidden) return padded("", w);
      std::string formula;
      bool text_format = (look.format >> 4 & 7) == 7 && (look.format & 15) == 5;
      if (text_format) {
        // Any failure leaves the formula text empty, so a placeholder goes in. WK3 files always
        // take this path, as formula_to_text refuses them.
        if (formula_to_text(reader, at.column, at.row, c.code, formula) != 0) formula = "(formula)";
        return padded(formula, w);
      }
      std::string n = format_number(c.number, look);
      // In the extended family an ERR result shows the formula behind it instead, or "(link)" when
      // that cannot be written out.
      if (reader.family() == WksFamily::EXTENDED && n.find("ERR") != std::string::npos) {
        if (formula_to_text(reader, at.column, at.row, c.code, formula) != 0) formula = "(link)";
        return padded(formula, w);
      }
      return as_number(n, w);
    }
    default: return padded("", w);
  }
}

// A decimal count of zero is left out of the tag: 0x02 gives "(F2)" and 0x20 gives "(C)".
std::string format_tag(const WksReader& reader, char kind, uint8_t f) {
  if (kind == 's' || kind == 'g') return reader.wk3() && format_is_hidden(f) ? "(H) " : "";
  int type = f >> 4 & 7, sub = f & 15;
  if (type <= 4) return sub ? format_text("(%c%d)", TYPE_LETTERS[type], sub) : format_text("(%c)", TYPE_LETTERS[type]);
  if (type == 5) return sub >= 1 && sub <= 9 ? DATE_TIME_TAGS[sub] : "";
  if (type == 6) return "";
  return SPECIAL[sub].tag;
}

std::string status_line(WksReader& reader, const SheetRecord* r, int sheet, int row, int column) {
  std::string line;
  if (reader.wk3()) line += column_letters(sheet) + ":";
  line += column_letters(column) + std::to_string(row + 1) + ": ";
  if (r) {
    WksCell c;
    reader.cell_value(*r, c, 2049);
    // The tag and the U mark below both use the redirected byte, so a cell on the default format
    // shows the default's settings.
    uint8_t f = effective_format(reader.cell_format(*r), reader.default_format);
    line += format_tag(reader, c.kind, f);
    if (!(f & 0x80)) line += " U ";
    int width = reader.widths[size_t(column & 255)];
    if (width != reader.default_width) line += format_text("[W%d] ", width);
    std::string content;
    switch (c.kind) {
      case 'd':
        // Special and non-finite values leave the content empty, and the line ends after the tags.
        if (std::isfinite(c.number) && !is_wks_err(c.number) && !is_wks_na(c.number)) content = format_text("%f", c.number);
        break;
      case 'i': content = format_text("%d", c.integer); break;
      case 's':
      case 'g': content = c.text; break;
      case 't': {
        int y = std::atoi(c.text.substr(0, 4).c_str()), m = std::atoi(c.text.substr(4, 2).c_str()),
            d = std::atoi(c.text.substr(6, 2).c_str());
        // Format 2 serves only as a probe here: empty text means the date is invalid, whatever
        // format the cell has. "19870305" gives "@date(87,3,5)".
        content = date_formula_text(c.text, 2).empty() ? "(invalid date formula)"
                                                       : format_text("%s(%d,%d,%d)", "@date", y - 1900, m, d);
        break;
      }
      case 'f': {
        CellPlace at = reader.place(*r);
        if (formula_to_text(reader, at.column, at.row, c.code, content) != 0) {
          // When the formula cannot be written out, its stored value follows the placeholder if
          // there is a finite one, as in "(formula) 12.500000".
          content = std::isfinite(c.number) && !is_wks_no_value(c.number) ? format_text("%s %f", "(formula)", c.number)
                                                                           : "(formula)";
        }
        break;
      }
      default: break;
    }
    line += content;
  }
  // Labels were added unconverted, and the finished line is converted once. Converting them
  // earlier as well would translate their characters twice.
  if (line.size() > 79) line.resize(79);
  if (reader.wk3()) lics_to_pc(line);
  else wk1_to_pc(line);
  return line;
}

}  // namespace vxr::dataview
