/*
 * Expands a format string and its arguments into one string. format_output walks the format once,
 * copying plain text and gathering flags, width and size after each "%"; digits turns numbers into
 * text and pad_into brings the result to its width. Arguments are taken strictly in order, a "*"
 * width before the value it applies to.
 */
#include "compare/format_output.h"

#include <vector>

namespace vxr::compare {

namespace {

// The width is a minimum: a longer body is written whole, never cut.
void pad_into(std::string& out, std::string_view body, int width, bool left, char fill) {
  int pad = width - int(body.size());
  if (pad <= 0) {
    out += body;
    return;
  }
  if (left) {
    out += body;
    out.append(size_t(pad), ' ');
    return;
  }
  // Zero fill goes between the sign and the digits.
  if (fill == '0' && !body.empty() && body[0] == '-') {
    out += '-';
    out.append(size_t(pad), '0');
    out += body.substr(1);
    return;
  }
  out.append(size_t(pad), fill);
  out += body;
}

// The loop runs at least once, so 0 gives "0". A 64-bit value needs at most 20 decimal digits,
// which buf can hold.
std::string digits(uint64_t v, unsigned base) {
  static const char HEX[] = "0123456789ABCDEF";
  char buf[24];
  int n = 0;
  do {
    buf[n++] = HEX[v % base];
    v /= base;
  } while (v);
  std::string s;
  while (n) s += buf[--n];
  return s;
}

}  // namespace

std::string format_output(std::string_view f, std::initializer_list<FormatArg> list) {
  std::vector<FormatArg> args(list);
  size_t next = 0;
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%' || i + 1 >= f.size()) {
      out += f[i];
      continue;
    }
    size_t start = i++;
    bool left = false;
    char fill = ' ';
    // Zeros here are flags, not width: in "%04x" the 0 selects the fill and the 4 is read as the
    // width below.
    for (; i < f.size() && (f[i] == '-' || f[i] == '0'); ++i) {
      if (f[i] == '-') left = true; else fill = '0';
    }
    int width = 0;
    if (i < f.size() && f[i] == '*') {
      const FormatArg* a = take();
      width = a ? int(a->number) : 0;
      if (width < 0) { left = true; width = -width; }
      ++i;
    } else {
      for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) width = width * 10 + (f[i] - '0');
    }
    bool wide = false;
    if (i < f.size() && f[i] == 'l') { wide = true; ++i; }
    if (i >= f.size()) { out += f.substr(start); break; }
    if (left) fill = ' ';
    char conv = f[i];
    if (conv == '%') { out += '%'; continue; }
    // An unknown conversion takes no argument and is copied as it stands. When the arguments run
    // out, NONE stands in and prints as 0 or as empty text.
    const FormatArg* a = (conv == 'c' || conv == 's' || conv == 'd' || conv == 'u' || conv == 'x') ? take() : nullptr;
    static const FormatArg NONE{0};
    if (!a) a = &NONE;
    switch (conv) {
      case 'c': pad_into(out, std::string(1, char(a->number)), width, left, fill); break;
      case 's': pad_into(out, a->text, width, left, ' '); break;
      case 'd': {
        // The cut to 16 bits shows in the result: 40000 prints as -25536 with "%d" and as 40000
        // with "%ld".
        int64_t v = wide ? int64_t(int32_t(a->number)) : int64_t(int16_t(a->number));
        std::string body = v < 0 ? "-" + digits(uint64_t(-v), 10) : digits(uint64_t(v), 10);
        pad_into(out, body, width, left, fill);
        break;
      }
      case 'u':
      case 'x': {
        uint64_t v = wide ? uint64_t(uint32_t(a->number)) : uint64_t(uint16_t(a->number));
        pad_into(out, digits(v, conv == 'u' ? 10 : 16), width, left, fill);
        break;
      }
      default: out += f.substr(start, i - start + 1); break;
    }
  }
  return out;
}

}  // namespace vxr::compare
