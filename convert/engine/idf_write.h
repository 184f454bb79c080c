// Writers of the intermediate document format: a code is ESC GS, its three
// name characters, its parameters each ended by US, then RS.
//
//   beginCode(io, Code::MARGINS);
//   writeDecimalParam(io, 10); writeDecimalParam(io, 74); ...
//   endCode(io);
//   writeCode(io, Code::HNL);
//
// They work on anything with putByte(uint8_t): the engine's Streams, or a
// buffer of a test. A reader takes the short forms (code, dec, hex,
// decimals...) from CodeWriter below.
#pragma once
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "convert/engine/code_registry.h"

namespace vxr::conv {

inline constexpr uint8_t IDF_ESC = 0x1B;
inline constexpr uint8_t IDF_GS = 0x1D;
inline constexpr uint8_t IDF_RS = 0x1E;
inline constexpr uint8_t IDF_US = 0x1F;

template <class Out>
concept ByteWriter = requires(Out& out, uint8_t b) { out.putByte(b); };

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

template <ByteWriter Out>
void writeCodeName(Out& out, Code code) {
  const auto letters = codeLetters(codeNumber(code));
  for (char c : letters) out.putByte(static_cast<uint8_t>(c));
}

template <ByteWriter Out>
void beginCode(Out& out, Code code) {
  out.putByte(IDF_ESC);
  out.putByte(IDF_GS);
  writeCodeName(out, code);
}

template <ByteWriter Out>
void endCode(Out& out) {
  out.putByte(IDF_RS);
}

// A whole code without parameters.
template <ByteWriter Out>
void writeCode(Out& out, Code code) {
  beginCode(out, code);
  endCode(out);
}

// One upper-case hexadecimal digit of the value's low four bits.
template <ByteWriter Out>
void writeHexDigit(Out& out, unsigned value) {
  out.putByte(static_cast<uint8_t>(HEX_DIGITS[value & 15]));
}

// Two hexadecimal digits, high first, without US.
template <ByteWriter Out>
void writeHexPair(Out& out, uint8_t byte) {
  writeHexDigit(out, byte >> 4);
  writeHexDigit(out, byte);
}

// Two hexadecimal digits, and US when the flag is not 0.
template <ByteWriter Out>
void writeHexByte(Out& out, uint8_t byte, int flag) {
  writeHexPair(out, byte);
  if (flag != 0) out.putByte(IDF_US);
}

template <ByteWriter Out>
void writeHexByteParam(Out& out, uint8_t byte) {
  writeHexByte(out, byte, 1);
}

// Four hexadecimal digits and US.
template <ByteWriter Out>
void writeHexWordParam(Out& out, uint16_t value) {
  writeHexPair(out, static_cast<uint8_t>(value >> 8));
  writeHexPair(out, static_cast<uint8_t>(value));
  out.putByte(IDF_US);
}

template <ByteWriter Out>
void writeHexWord(Out& out, uint16_t value) {
  writeHexWordParam(out, value);
}

// 1 to 10 decimal digits without leading zeros, then US.
template <ByteWriter Out>
void writeLongParam(Out& out, uint32_t value) {
  uint32_t divisor = 1000000000u;
  while (divisor > value && divisor > 1) divisor /= 10;
  for (; divisor != 0; divisor /= 10) {
    out.putByte(static_cast<uint8_t>('0' + value / divisor));
    value %= divisor;
  }
  out.putByte(IDF_US);
}

// 1 to 5 decimal digits without leading zeros, then US.
template <ByteWriter Out>
void writeDecimalParam(Out& out, uint16_t value) {
  writeLongParam(out, value);
}

// A name or title from a document as a text parameter, then US. Bytes below
// 20h would break the framing, so they become blanks.
template <ByteWriter Out>
void writeTextParam(Out& out, std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    out.putByte(b < 0x20 ? 0x20 : b);
  }
  out.putByte(IDF_US);
}

// How far a reader's decimal parameters reach. A value a reader works out
// (a margin less an indent, a count from the file) can fall outside: it is
// written as the nearer end.
enum class DecimalRange {
  WORD,  // 0 to 65535
  LONG,  // 0 to 4294967295
};

template <DecimalRange Range = DecimalRange::WORD, ByteWriter Out>
void writeClampedParam(Out& out, int64_t value) {
  constexpr int64_t top = Range == DecimalRange::WORD ? 0xFFFF : 0xFFFFFFFF;
  writeLongParam(out, static_cast<uint32_t>(std::clamp<int64_t>(value, 0, top)));
}

// A whole code whose parameters are decimals, each clamped as above.
template <DecimalRange Range = DecimalRange::WORD, ByteWriter Out>
void writeDecimalsCode(Out& out, Code code, std::initializer_list<int64_t> values) {
  beginCode(out, code);
  for (const int64_t v : values) writeClampedParam<Range>(out, v);
  endCode(out);
}

// The writers a reader calls as its own, on the stream it writes to:
//
//   class SamnaReader : private CodeWriter<Streams> { ... dec(left_); ... };
template <ByteWriter Out, DecimalRange Range = DecimalRange::WORD>
class CodeWriter {
 public:
  explicit CodeWriter(Out& out) : codeOut_(out) {}

  void code(Code c) { writeCode(codeOut_, c); }
  void begin(Code c) { beginCode(codeOut_, c); }
  void end() { endCode(codeOut_); }
  void dec(int64_t v) { writeClampedParam<Range>(codeOut_, v); }
  // The low eight bits, as two hexadecimal digits.
  void hex(int v) { writeHexByteParam(codeOut_, static_cast<uint8_t>(v)); }
  void decimals(Code c, std::initializer_list<int64_t> values) { writeDecimalsCode<Range>(codeOut_, c, values); }
  void hexes(Code c, std::initializer_list<int> values) {
    beginCode(codeOut_, c);
    for (const int v : values) hex(v);
    endCode(codeOut_);
  }
  void text(std::string_view s) { writeTextParam(codeOut_, s); }

 private:
  Out& codeOut_;
};

}  // namespace vxr::conv
