// The private layout marks of the Manuscript reader's temporary stream: the
// first pass writes them among the codes and text, the second reads them
// and makes pages. Everything that is not a mark is copied through.
//
// Design note (what the marks carry, settled here):
// - A mark is one byte E9h-FFh. Its operands follow as decimals (an
//   optional '-' and digits, ended by US) or hex bytes (two digits, US).
// - Data bytes E9h-FFh (an attribute value, a file name) never stand
//   alone: FFh followed by such a byte is that byte. FFh followed by
//   anything else is a column position (a decimal, the current left offset
//   added by the second pass), so the two forms cannot be confused.
// - Heights are half-lines (1/12 inch), positions columns (1/10 inch),
//   counted from the left edge of the text. A line is FEh g h, written
//   before the line's text; h is 1 for a line the paragraph set-up adds
//   (space before), else 0. F9h ends each line.
// - Paragraph-end pairs (ECh-EEh) and the indent marks (EAh, EBh) carry
//   the left and right column of the paragraph, relative to the text edge.
// - E9h carries a second decimal: 0, or the page-style set (see PageSetup)
//   that applies from the next page on; kind 3 is such a change without a
//   break of its own.
// - Headers and footers do not travel in the stream: the first pass makes
//   each captured definition a code stream of its own at the begin-of-text
//   record (header-start or footer-start code, the text, running-head-end
//   code) and hands it to the second pass with the page slots.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "convert/engine/idf_write.h"

namespace vxr::conv::other {

enum class Mark : uint8_t {
  PAGE_BREAK = 0xE9,        // kind (0 any page, 1 next odd, 2 even, 3 none), page-style set
  INDENT_RETURN = 0xEA,     // left, right
  LEFT_INDENT = 0xEB,       // left, right
  RULE_PAIR = 0xEC,         // for the paragraph end: the rule code
  BORDER_PAIR = 0xED,       // for the paragraph end: an indent, rule flag set
  INDENT_PAIR = 0xEE,       // for the paragraph end: an indent
  COLUMN_BREAK = 0xEF,
  COLUMNS_END = 0xF0,
  COLUMNS_BEGIN = 0xF1,
  PAGINATE_ON = 0xF2,
  PAGINATE_OFF = 0xF3,
  NOTE_BEGIN = 0xF4,        // hex kind
  LINE_HEIGHT = 0xF5,       // half-lines
  KEEP_END = 0xF6,
  KEEP_BEGIN = 0xF7,
  RULER = 0xF8,             // 52 hex bytes
  LINE_END = 0xF9,
  STREAM_END = 0xFA,
  VERTICAL_SPACE = 0xFB,    // half-lines, count
  NEXT_COLUMN = 0xFC,
  COLUMN_DEFINITION = 0xFD, // hex kind, count, count pairs of left and right
  LINE = 0xFE,              // height in half-lines, flag
  POSITION = 0xFF,          // a column, or an escaped data byte
};

inline constexpr uint8_t FIRST_MARK = 0xE9;
inline constexpr int MOST_COLUMNS = 25;
inline constexpr int MARK_OPERANDS_MOST = 2 + 2 * MOST_COLUMNS;
static_assert(MARK_OPERANDS_MOST >= 52);

constexpr bool isMark(int byte) { return byte >= FIRST_MARK && byte <= 0xFF; }

// The 52-byte ruler, in the layout of the tab-stops code: a bitmap of 256
// positions (position p is bit 7 - p mod 8 of byte p / 8), then the kinds of
// the first 40 stops, two 4-bit kinds a byte, the even stop in the high half.
struct TabRuler {
  static constexpr int STOPS_MOST = 40;
  enum Kind : uint8_t { LEFT = 0, CENTRE = 1, RIGHT = 2, DECIMAL = 3 };
  std::array<uint8_t, 52> bytes{};

  bool has(int position) const {
    return position >= 0 && position < 256 && (bytes[position / 8] & (0x80 >> (position % 8))) != 0;
  }
  int count() const;
  // Sets a stop; false when 40 are set already (the stop is ignored).
  bool add(int position, Kind kind);
  // The first stop after the position, or -1.
  int next(int position) const;
  // The ruler moved right by offset columns (stops beyond 255 fall off).
  TabRuler shifted(int offset) const;
  bool operator==(const TabRuler&) const = default;
};

// The ruler at start: stops at 0 and 6.
TabRuler defaultRuler();

// One mark and its operands, as read back.
struct MarkRecord {
  uint8_t mark = 0;
  int count = 0;
  std::array<int32_t, MARK_OPERANDS_MOST> values{};
  int32_t operator[](int i) const { return i < count ? values[static_cast<size_t>(i)] : 0; }
};

// ---- writing (first pass)

template <ByteWriter Out>
void writeMarkDecimal(Out& out, int32_t value) {
  char digits[12];
  int n = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out.putByte('-');
  while (n > 0) out.putByte(static_cast<uint8_t>(digits[--n]));
  out.putByte(IDF_US);
}

template <ByteWriter Out>
void writeMark(Out& out, Mark mark, std::initializer_list<int32_t> decimals = {}) {
  out.putByte(static_cast<uint8_t>(mark));
  for (const int32_t v : decimals) writeMarkDecimal(out, v);
}

// A data byte of a code's parameter: E9h-FFh escaped, other bytes as they are.
template <ByteWriter Out>
void writeMarkData(Out& out, uint8_t byte) {
  if (isMark(byte)) out.putByte(static_cast<uint8_t>(Mark::POSITION));
  out.putByte(byte);
}

// A column position inside a code's parameter.
template <ByteWriter Out>
void writeMarkPosition(Out& out, int32_t column) {
  writeMark(out, Mark::POSITION, {column});
}

template <ByteWriter Out>
void writeRulerMark(Out& out, const TabRuler& ruler) {
  out.putByte(static_cast<uint8_t>(Mark::RULER));
  for (const uint8_t b : ruler.bytes) writeHexByteParam(out, b);
}

template <ByteWriter Out>
void writeNoteMark(Out& out, uint8_t kind) {
  out.putByte(static_cast<uint8_t>(Mark::NOTE_BEGIN));
  writeHexByteParam(out, kind);
}

// Kind as hex, then the count and each column's left and right.
template <ByteWriter Out>
void writeColumnsMark(Out& out, uint8_t kind, std::span<const int32_t> edges) {
  out.putByte(static_cast<uint8_t>(Mark::COLUMN_DEFINITION));
  writeHexByteParam(out, kind);
  writeMarkDecimal(out, static_cast<int32_t>(edges.size() / 2));
  for (const int32_t e : edges) writeMarkDecimal(out, e);
}

// ---- reading (second pass)

enum class MarkRead { OK, ESCAPED, BROKEN };

// The operands of a mark whose byte was just read, from get() (the next
// byte or -1). ESCAPED: an FFh that stands for the data byte in values[0].
// BROKEN: the input ended or an operand is not of its form.
template <class Get>
MarkRead readMarkOperands(uint8_t mark, Get&& get, MarkRecord& m) {
  m.mark = mark;
  m.count = 0;
  // A decimal whose first byte is b.
  auto decimalFrom = [&](int b, int32_t& value) {
    const bool negative = b == '-';
    if (negative) b = get();
    int64_t v = 0;
    int digits = 0;
    for (; b >= '0' && b <= '9'; b = get(), ++digits) v = std::min<int64_t>(v * 10 + (b - '0'), 0x7FFFFFFF);
    if (b != IDF_US || digits == 0) return false;
    value = static_cast<int32_t>(negative ? -v : v);
    return true;
  };
  auto decimal = [&](int32_t& value) { return decimalFrom(get(), value); };
  auto hex = [&](int32_t& value) {
    value = 0;
    for (int i = 0; i < 2; ++i) {
      const int b = get();
      const int d = b >= '0' && b <= '9' ? b - '0' : b >= 'A' && b <= 'F' ? b - 'A' + 10 : -1;
      if (d < 0) return false;
      value = value * 16 + d;
    }
    return get() == IDF_US;
  };
  auto take = [&](auto&& one, int n) {
    for (int i = 0; i < n; ++i)
      if (m.count >= MARK_OPERANDS_MOST || !one(m.values[static_cast<size_t>(m.count++)])) return false;
    return true;
  };
  bool ok = true;
  switch (static_cast<Mark>(mark)) {
    case Mark::LINE_HEIGHT: ok = take(decimal, 1); break;
    case Mark::PAGE_BREAK:
    case Mark::INDENT_RETURN:
    case Mark::LEFT_INDENT:
    case Mark::RULE_PAIR:
    case Mark::BORDER_PAIR:
    case Mark::INDENT_PAIR:
    case Mark::VERTICAL_SPACE:
    case Mark::LINE: ok = take(decimal, 2); break;
    case Mark::NOTE_BEGIN: ok = take(hex, 1); break;
    case Mark::RULER: ok = take(hex, 52); break;
    case Mark::COLUMN_DEFINITION: {
      ok = take(hex, 1) && take(decimal, 1);
      const int32_t n = m.values[1];
      ok = ok && n >= 0 && n <= MOST_COLUMNS && take(decimal, 2 * n);
      break;
    }
    case Mark::POSITION: {
      const int b = get();
      m.count = 1;
      if (isMark(b)) {
        m.values[0] = b;
        return MarkRead::ESCAPED;
      }
      ok = decimalFrom(b, m.values[0]);
      break;
    }
    default: break;  // the marks without operands
  }
  return ok ? MarkRead::OK : MarkRead::BROKEN;
}

}  // namespace vxr::conv::other
