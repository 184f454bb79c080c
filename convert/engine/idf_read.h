// Readers of the intermediate document format, for programs that take codes
// apart again (the output pass, readers that look back at their output).
// They are tolerant: characters that do not belong in a number are skipped,
// and a code's end (RS) is given back for the caller to see.
//
// They work on anything with getByte() (-1 at the end) and ungetByte(int).
#pragma once
#include <concepts>
#include <cstdint>

#include "convert/engine/code_registry.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv {

template <class In>
concept ByteReader = requires(In& in, int b) {
  { in.getByte() } -> std::convertible_to<int>;
  in.ungetByte(b);
};

namespace detail {
constexpr int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits in the given base up to US; RS is given back. At US the value; at RS
// or the end the value when it is above 0, else -1.
template <ByteReader In>
int64_t readNumberParam(In& in, unsigned base, uint64_t mask) {
  uint64_t value = 0;
  for (;;) {
    const int c = in.getByte();
    if (c == IDF_US) return static_cast<int64_t>(value);
    if (c < 0 || c == IDF_RS) {
      if (c == IDF_RS) in.ungetByte(c);
      return value > 0 ? static_cast<int64_t>(value) : -1;
    }
    const int d = base == 16 ? hexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d >= 0) value = (value * base + static_cast<unsigned>(d)) & mask;
  }
}
}  // namespace detail

// A hexadecimal parameter (either case) up to its US.
template <ByteReader In>
int32_t readHexParam(In& in) {
  return static_cast<int32_t>(detail::readNumberParam(in, 16, 0xFFFF));
}

// A decimal parameter up to its US.
template <ByteReader In>
int32_t readDecimalParam(In& in) {
  return static_cast<int32_t>(detail::readNumberParam(in, 10, 0xFFFF));
}

// A 32-bit decimal parameter up to its US.
template <ByteReader In>
int64_t readLongParam(In& in) {
  return detail::readNumberParam(in, 10, 0xFFFFFFFFu);
}

// At most two characters of a hexadecimal byte: US ends it early (the value,
// -1 when no digit came), RS is given back, the end of input gives -1; after
// the second character it returns at once and leaves what follows unread.
template <ByteReader In>
int32_t readHexPairParam(In& in) {
  int value = 0;
  bool digit = false;
  for (int n = 0; n < 2; ++n) {
    const int c = in.getByte();
    if (c < 0) return -1;
    if (c == IDF_US || c == IDF_RS) {
      if (c == IDF_RS) in.ungetByte(c);
      return digit ? value : -1;
    }
    const int d = detail::hexValue(c);
    if (d >= 0) {
      value = value * 16 + d;
      digit = true;
    }
  }
  return digit ? value : -1;
}

// Reads up to and including the RS that closes the current code, nested
// codes included (ESC one level deeper, RS one back).
template <ByteReader In>
int skipCode(In& in) {
  int depth = 1;
  for (int c; (c = in.getByte()) >= 0;) {
    if (c == IDF_ESC) ++depth;
    else if (c == IDF_RS && --depth == 0) break;
  }
  return 0;
}

// Reads up to and including the next RS, nested or not.
template <ByteReader In>
int skipToCodeEnd(In& in) {
  for (int c; (c = in.getByte()) >= 0;)
    if (c == IDF_RS) break;
  return 0;
}

// The last character of a text parameter, read up to its US (0 when it is
// empty); a nested code counts as "." and is skipped whole. RS is given back
// and gives -1, as does the end of input.
template <ByteReader In>
int readTextParamChar(In& in) {
  int last = 0;
  for (;;) {
    const int c = in.getByte();
    if (c < 0) return -1;
    if (c == IDF_US) return last;
    if (c == IDF_RS) {
      in.ungetByte(c);
      return -1;
    }
    if (c == IDF_ESC) {
      skipCode(in);
      last = '.';
    } else {
      last = c;
    }
  }
}

// 0 when the next five bytes are a code of this name (the second GS, the last
// three its letters), else -1. The bytes stay unread.
template <ByteReader In>
int peekCodeName(In& in, Code code) {
  int bytes[5];
  int n = 0;
  while (n < 5 && (bytes[n] = in.getByte()) >= 0) ++n;
  const auto letters = codeLetters(codeNumber(code));
  const bool match = n == 5 && bytes[1] == IDF_GS && bytes[2] == static_cast<uint8_t>(letters[0]) &&
                     bytes[3] == static_cast<uint8_t>(letters[1]) && bytes[4] == static_cast<uint8_t>(letters[2]);
  while (n > 0) in.ungetByte(bytes[--n]);
  return match ? 0 : -1;
}

// Looks ahead, at most 30 bytes, for the first code; 0 when it has this name.
// Gives back exactly the bytes it read.
template <ByteReader In>
int peekNestedCodeName(In& in, Code code) {
  constexpr int LOOK_AHEAD = 30;
  int bytes[LOOK_AHEAD];
  int n = 0;
  int esc = -1;
  while (n < LOOK_AHEAD && (esc < 0 || n < esc + 5)) {
    const int c = in.getByte();
    if (c < 0) break;
    if (c == IDF_ESC && esc < 0) esc = n;
    bytes[n++] = c;
  }
  const auto letters = codeLetters(codeNumber(code));
  const bool match = esc >= 0 && n >= esc + 5 && bytes[esc + 1] == IDF_GS &&
                     bytes[esc + 2] == static_cast<uint8_t>(letters[0]) &&
                     bytes[esc + 3] == static_cast<uint8_t>(letters[1]) &&
                     bytes[esc + 4] == static_cast<uint8_t>(letters[2]);
  while (n > 0) in.ungetByte(bytes[--n]);
  return match ? 0 : -1;
}

// Recognises and skips the header code at the start of a stream, recording
// its source format (0 when there is none or it is 0). Any other start is
// left exactly as it was.
template <ByteReader In>
int readHeaderCode(In& in, uint16_t& sourceFormat) {
  sourceFormat = 0;
  const int first = in.getByte();
  if (first != IDF_ESC) {
    in.ungetByte(first);
    return 0;
  }
  int bytes[4];
  int n = 0;
  while (n < 4 && (bytes[n] = in.getByte()) >= 0) ++n;
  const auto letters = codeLetters(codeNumber(Code::DOCUMENT_HEADER));
  const bool header = n == 4 && bytes[0] == IDF_GS && bytes[1] == static_cast<uint8_t>(letters[0]) &&
                      bytes[2] == static_cast<uint8_t>(letters[1]) && bytes[3] == static_cast<uint8_t>(letters[2]);
  if (!header) {
    while (n > 0) in.ungetByte(bytes[--n]);
    in.ungetByte(first);
    return 0;
  }
  const int32_t format = readDecimalParam(in);
  if (format > 0) sourceFormat = static_cast<uint16_t>(format);
  skipCode(in);
  return 0;
}

}  // namespace vxr::conv
