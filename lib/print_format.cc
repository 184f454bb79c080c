/*
 * Expands a percent format over a list of arguments and hands the result to a sink one character
 * at a time. One parser serves the screen, DOS output, buffer and string forms, which differ in
 * the sink they pass. For a conversion it reads flags, width and size, takes an argument, builds
 * the digits or text and lets emit add sign, padding and case. Arguments are used strictly in
 * order, a star width before its value.
 */
#include "lib/print_format.h"


#include "lib/host_services.h"
#include "platform/dos/dos.h"

namespace vxr::lib {

namespace {

constexpr char DIGITS[] = "0123456789abcdef";

struct Spec {
  bool left = false, zero = false, is_long = false, upper = false;
  unsigned width = 0;
  char letter = 0;  // lower case
};

// Digits from the least significant end, a separator between groups.
std::string digits_of(uint32_t v, unsigned radix, unsigned group) {
  // Octal gives the longest plain number, 11 digits, and grouped decimal takes 13 characters, so
  // both fit.
  char tmp[48];
  size_t n = 0;
  unsigned in_group = 0;
  do {
    if (group && in_group == group) {
      tmp[n++] = ',';
      in_group = 0;
    }
    tmp[n++] = DIGITS[v % radix];
    v /= radix;
    ++in_group;
  } while (v != 0);
  std::string out;
  while (n > 0) out += tmp[--n];
  return out;
}

// The field: blanks, or the sign and then zeros, before the body; with "-"
// blanks after it. The sign counts toward the width.
void emit(const std::function<void(char)>& put, const Spec& s, std::string_view sign, std::string_view body) {
  size_t len = sign.size() + body.size();
  size_t pad = s.width > len ? s.width - len : 0;
  auto out = [&](std::string_view t) {
    // Case is changed on the way out, so an upper case S conversion raises the text itself, just
    // as X raises the hexadecimal digits.
    for (char c : t) put(s.upper && c >= 'a' && c <= 'z' ? char(c - 32) : c);
  };
  if (s.left) {
    out(sign);
    out(body);
    for (size_t i = 0; i < pad; ++i) put(' ');
  } else if (s.zero) {
    out(sign);
    for (size_t i = 0; i < pad; ++i) put('0');
    out(body);
  } else {
    for (size_t i = 0; i < pad; ++i) put(' ');
    out(sign);
    out(body);
  }
}

// Without a NUL, find returns npos and substr keeps the whole text.
std::string_view text_to_nul(std::string_view t) { return t.substr(0, t.find('\0')); }

}  // namespace

void print_format_to(const std::function<void(char)>& put, std::string_view format,
                     std::span<const PrintArg> args) {
  size_t next = 0;
  // Past the last argument a numeric 0 stands in: number conversions print 0, and s prints nothing
  // but its padding.
  auto take = [&]() -> PrintArg { return next < args.size() ? args[next++] : PrintArg(0); };
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      put(c);
      continue;
    }
    if (++i >= format.size()) break;  // a lone "%" at the end sends nothing
    if (format[i] == '%') {
      put('%');
      continue;
    }
    Spec s;
    if (format[i] == '-') s.left = true, ++i;
    if (i < format.size() && format[i] == '0') s.zero = true, ++i;
    if (i < format.size() && format[i] == '*') {
      PrintArg w = take();
      s.width = w.is_text ? 0 : uint16_t(w.value);
      ++i;
    } else {
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        s.width = s.width * 10 + unsigned(format[i] - '0');
        // Capping after each digit keeps the multiplication from wrapping on a long run of digits.
        if (s.width > 0xFFFF) s.width = 0xFFFF;
        ++i;
      }
    }
    if (i < format.size() && (format[i] == 'l' || format[i] == 'L')) s.is_long = true, ++i;
    if (i >= format.size()) break;
    char letter = format[i];
    s.upper = letter >= 'A' && letter <= 'Z';
    s.letter = s.upper ? char(letter + 32) : letter;
    // Taken before the letter is examined, so an unknown conversion still uses up its argument and
    // the later ones stay aligned.
    PrintArg a = take();
    // Without l the low word alone counts: 65537 prints as 1.
    uint32_t v = a.is_text ? 0 : s.is_long ? a.value : uint16_t(a.value);
    switch (s.letter) {
      case 'c': {
        char ch = char(uint8_t(v));
        emit(put, s, {}, std::string_view(&ch, 1));
        break;
      }
      case 's':
        emit(put, s, {}, a.is_text ? text_to_nul(a.text) : std::string_view());
        break;
      case 'd': {
        int32_t sv = s.is_long ? int32_t(v) : int32_t(int16_t(uint16_t(v)));
        // Negating as unsigned gives the right magnitude even for -2147483648, which has no
        // positive int32_t.
        uint32_t mag = sv < 0 ? 0u - uint32_t(sv) : uint32_t(sv);
        emit(put, s, sv < 0 ? "-" : "", digits_of(mag, 10, 3));
        break;
      }
      case 'u':
        emit(put, s, {}, digits_of(v, 10, 3));
        break;
      case 'x':
        emit(put, s, {}, digits_of(v, 16, 4));
        break;
      case 'o':
        emit(put, s, {}, digits_of(v, 8, 0));
        break;
      default:  // the argument is skipped
        break;
    }
  }
}

void print_screen(host::HostServices& host, std::string_view format, PrintArgs args) {
  print_format_to([&](char c) { host.host_write_char(uint8_t(c)); }, format, {args.begin(), args.size()});
}

void print_stdout(dos::Dos& dos, std::string_view format, PrintArgs args) {
  print_format_to(
      [&](char c) {
        if (c == '\n') dos.put_char('\r');
        dos.put_char(uint8_t(c));
      },
      format, {args.begin(), args.size()});
}

size_t print_to_buffer(std::span<char> buffer, std::string_view format, PrintArgs args) {
  if (buffer.empty()) return 0;
  // One place is held back for the NUL, so the returned count is at most the buffer size less one.
  size_t n = 0, room = buffer.size() - 1;
  print_format_to(
      [&](char c) {
        if (n < room) buffer[n++] = c;
      },
      format, {args.begin(), args.size()});
  buffer[n] = '\0';
  return n;
}

std::string print_to_string(std::string_view format, PrintArgs args) {
  std::string out;
  print_format_to([&](char c) { out += c; }, format, {args.begin(), args.size()});
  return out;
}

}  // namespace vxr::lib
