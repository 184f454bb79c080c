/*
 * Turns control bytes, command text and ruler characters into codes on the output stream, while
 * the caller's AttributeState and LineEndState carry what is open from one call to the next. A
 * control byte goes through findControl for its table row, then sharedControl, which acts on it or
 * returns false to hand it back. The toggles and changeFont keep the attribute bits in step with
 * the codes written, so closeVolkswriterAttributes can end what is open. The input helpers read
 * one byte too far and give it back, so a line end stays for the caller; skipToLineEnd is the one
 * that consumes it.
 */
#include "convert/doswp/volkswriter_common.h"

#include <algorithm>
#include <cstring>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp::vw {

namespace {

struct Closing {
  uint8_t bit;
  Code end;
};
constexpr Closing CLOSING[] = {
    {SUBSCRIPT, roleCode("subscript-end")}, {SUPERSCRIPT, roleCode("superscript-end")},
    {BOLD, roleCode("bold-end")},           {UNDERLINE, roleCode("underline-end")},
    {STRIKE, roleCode("strike-out-end")},   {SHADOW, roleCode("shadow-end")},
};

bool isLineEnd(int b) { return b < 0 || b == 0x0D || b == 0x0A; }

}  // namespace

void closeVolkswriterAttributes(Streams& io, AttributeState& s) {
  for (const Closing& c : CLOSING)
    if (s.attributes & c.bit) writeCode(io, c.end);
  // The font bit survives this mask so that the next line can see it; changeFont(1) then clears it
  // and leaves no bit set.
  s.attributes &= FONT_2_TO_4;
  if (s.attributes & FONT_2_TO_4) changeFont(io, s, 1);
}

namespace {

void toggleScript(Streams& io, AttributeState& s, uint8_t own, uint8_t other) {
  const auto end = [](uint8_t bit) { return bit == SUPERSCRIPT ? roleCode("superscript-end") : roleCode("subscript-end"); };
  const auto start = [](uint8_t bit) {
    return bit == SUPERSCRIPT ? roleCode("superscript-start") : roleCode("subscript-start");
  };
  // One call writes one code. With superscript open, a subscript toggle only writes
  // superscript-end, and it takes a second one to start subscript.
  for (uint8_t bit : {own, other}) {
    if (s.attributes & bit) {
      s.attributes &= static_cast<uint8_t>(~bit);
      writeCode(io, end(bit));
      return;
    }
  }
  s.attributes |= own;
  writeCode(io, start(own));
}

}  // namespace

void toggleSuperscript(Streams& io, AttributeState& s) { toggleScript(io, s, SUPERSCRIPT, SUBSCRIPT); }
void toggleSubscript(Streams& io, AttributeState& s) { toggleScript(io, s, SUBSCRIPT, SUPERSCRIPT); }

void toggleAttribute(Streams& io, AttributeState& s, uint8_t bit, Code start, Code end) {
  const bool open = (s.attributes & bit) != 0;
  s.attributes ^= bit;
  writeCode(io, open ? end : start);
}

void changeFont(Streams& io, AttributeState& s, int font) {
  const int pitch = s.pitch == 0 ? 10 : s.pitch;
  // The parameters are pitch and font before, then pitch and font after, so s.font must keep the
  // old font until they are written. From font 1 to font 3 at pitch 10 they are 10, 1, 10, 3.
  beginCode(io, roleCode("font-change"));
  writeDecimalParam(io, static_cast<uint16_t>(pitch));
  writeDecimalParam(io, static_cast<uint16_t>(s.font));
  writeDecimalParam(io, static_cast<uint16_t>(pitch));
  writeDecimalParam(io, static_cast<uint16_t>(font));
  endCode(io);
  s.font = font;
  if (font == 1) s.attributes &= static_cast<uint8_t>(~FONT_2_TO_4);
  else s.attributes |= FONT_2_TO_4;
}

void copyCommandParams(Streams& io, const ByteInput& in) {
  for (;;) {
    const int b = in.get();
    if (isLineEnd(b)) {
      // At the end of input this gives back -1, so a reader's unget has to accept it.
      in.unget(b);
      return;
    }
    if (b == 0x14) {
      writeDecimalParam(io, 13);
      writeDecimalParam(io, 10);
    } else {
      writeDecimalParam(io, static_cast<uint16_t>(b));
    }
  }
}

void writeExtendedChars(Streams& io, const ByteInput& in, uint8_t first) {
  beginCode(io, roleCode("extended-character"));
  writeHexByteParam(io, first);
  for (;;) {
    const int b = in.get();
    // The -1 at the end of input is below 80h as well, so it also stops the run.
    if (b < 0x80) {
      in.unget(b);
      break;
    }
    writeHexByteParam(io, static_cast<uint8_t>(b));
  }
  endCode(io);
}

const ControlRow* findControl(Streams& io, std::span<const ControlRow> rows, uint8_t byte) {
  for (const ControlRow& r : rows)
    if (r.byte == byte) return &r;
  beginCode(io, roleCode("control-character"));
  writeHexPair(io, byte);
  endCode(io);
  return nullptr;
}

bool sharedControl(Streams& io, AttributeState& attr, LineEndState& ends, const ControlRow& row, int beforeLineEnd) {
  switch (row.kind) {
    case Control::PARAGRAPH_END:
      closeVolkswriterAttributes(io, attr);
      ends.paragraphEnd = true;
      // Only a break from a line start moves on to 3; one from mid-line stays 1, which lineEnd()
      // treats differently.
      if (ends.pendingPage == 2) ends.pendingPage = 3;
      return true;
    case Control::SUPERSCRIPT:
      toggleSuperscript(io, attr);
      return true;
    case Control::SUBSCRIPT:
      toggleSubscript(io, attr);
      return true;
    case Control::FONT:
      changeFont(io, attr, row.argument);
      return true;
    case Control::TOGGLE:
      toggleAttribute(io, attr, row.argument, row.code, row.end);
      return true;
    case Control::CODE:
      writeCode(io, row.code);
      return true;
    case Control::PAGE_BREAK:
      // Nothing is written yet: the break waits for the line end, which decides whether a new-line
      // goes before it.
      ends.pendingPage = beforeLineEnd == 0x0A ? 2 : 1;
      return true;
    default:
      return false;
  }
}

std::string readRestOfLine(const ByteInput& in) {
  std::string s;
  for (int b = in.get();; b = in.get()) {
    if (isLineEnd(b)) {
      in.unget(b);
      return s;
    }
    // Bytes past the limit are still consumed, so the caller ends up at the line end and not
    // inside the line.
    if (s.size() < 4000) s.push_back(static_cast<char>(b));
  }
}

void skipToLineEnd(const ByteInput& in) {
  for (;;) {
    const int b = in.get();
    if (b < 0 || b == 0x0A) return;
    if (b == 0x0D) {
      const int d = in.get();
      if (d != 0x0A) in.unget(d);
      return;
    }
  }
}

int readPageNumber(const ByteInput& in) {
  int b = in.get();
  while (b == ' ') b = in.get();
  int n = 0, digits = 0;
  // "12345" gives 1234 and the 5 is given back. A lone "0" counts as a digit and returns 0, not
  // -1.
  for (; b >= '0' && b <= '9' && digits < 4; b = in.get(), ++digits) n = n * 10 + (b - '0');
  in.unget(b);
  return digits == 0 ? -1 : n;
}

void writeCodeWithParams(Streams& io, Code code, int first, int second) {
  beginCode(io, code);
  if (first != 0) writeDecimalParam(io, static_cast<uint16_t>(first));
  writeDecimalParam(io, static_cast<uint16_t>(second));
  endCode(io);
}

RulerScan scanRuler(std::span<const uint8_t> ruler, size_t length, const RulerRules& rules) {
  RulerScan r;
  length = std::min(length, ruler.size());
  for (size_t i = 0; i < length; ++i) {
    const int column = static_cast<int>(i) + 1;
    const uint8_t c = ruler[i];
    if (c == '\\') {
      r.left = column;
    } else if (c == '/') {
      // The last margin character wins, for the column and for the kind of line end: a '*' after a
      // '/' replaces both.
      r.right = column;
      r.hardLineEnds = false;
    } else if (c == '*') {
      r.right = column;
      r.hardLineEnds = true;
    } else if (c == '+') {
      r.stops.push_back(column);
    } else if (rules.indents && c == '#') {
      r.indent = column;
    } else if (rules.indents && c == '@') {
      r.columnMarker = column;
    } else if (c != '-' && rules.decimalCharFrom >= 0 && c != '.') {
      // The decimal-tab character: the first other one (never '*', which
      // is the right margin), and every one like it a decimal stop.
      if (r.decimalChar < 0 && i + 1 < length) r.decimalChar = c;
      // In the ruler "--,--,-" the comma becomes the decimal character at column 3, and columns 3
      // and 6 become decimal stops.
      if (c == r.decimalChar) r.decimalStops.push_back(column);
    }
  }
  return r;
}

}  // namespace vxr::conv::doswp::vw
