/*
 * Keeps the output's codes in step with the state the readers share. The attribute and
 * line-spacing routines compare a request with what is already in force and write a code only for
 * a change, recording it at once, so callers may repeat a request freely. The two functions at the
 * end hold no state: one turns paragraph indents into codes, the other maps Symbol font numbers to
 * characters.
 */
#include "convert/microsoft/shared_reader.h"

#include <algorithm>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::ms {

int SharedReader::beginAttribute(uint16_t mask, Code code) {
  // A mask of several bits counts as open only when all are set. With mask 0x3 and only 0x1 open,
  // the code is written and both bits are set, while endAttribute would do nothing.
  if (!hasAttribute(mask)) {
    writeCode(io_, code);
    state.attributes |= mask;
  }
  return 0;
}

int SharedReader::endAttribute(uint16_t mask, Code code) {
  if (hasAttribute(mask)) {
    writeCode(io_, code);
    state.attributes &= static_cast<uint16_t>(~mask);
  }
  return 0;
}

int SharedReader::setPendingFlag(uint16_t mask) {
  if (hasPending(mask)) return 0;
  state.pending |= mask;
  return 1;
}

int SharedReader::takePendingFlag(uint16_t mask) {
  if (!hasPending(mask)) return 0;
  state.pending &= static_cast<uint16_t>(~mask);
  return 1;
}

void SharedReader::writeControlChar(uint8_t ch) {
  beginCode(io_, roleCode("control-character"));
  writeHexByte(io_, ch, 0);
  endCode(io_);
}

int SharedReader::writePageNumberChar() {
  if (state.specialRun != 0) writeCode(io_, roleCode("page-number"));
  else writeControlChar(0x01);
  return 0;
}

int SharedReader::writeDecimalCode(Code code, int16_t first, uint16_t second) {
  beginCode(io_, code);
  if (first >= 0) writeDecimalParam(io_, static_cast<uint16_t>(first));
  writeDecimalParam(io_, second);
  endCode(io_);
  return 0;
}

int SharedReader::setLineSpacing(int16_t height) {
  uint16_t lpi;
  if (height <= 0 || height == SINGLE_LINE_HEIGHT) {
    lpi = INITIAL_LINES_PER_INCH;
    state.attributes &= static_cast<uint16_t>(~ATTR_LINE_SPACING);
  } else {
    // Whole lines per inch, rounded down: a height of 36 gives 4, and 32 gives 4 as well.
    lpi = static_cast<uint16_t>(144 / height);
    state.attributes |= ATTR_LINE_SPACING;
  }
  if (lpi != state.linesPerInch) {
    beginCode(io_, roleCode("lines-per-inch"));
    // The code carries the old value and then the new one, so linesPerInch may be updated only
    // after both are written.
    writeDecimalParam(io_, state.linesPerInch);
    writeDecimalParam(io_, lpi);
    endCode(io_);
    state.linesPerInch = lpi;
  }
  return 0;
}

// With a margin of 1440, stops at 2160 and 2880 and a left indent of 2880, the indents go from
// column 10 to 15 and on to 20. A first line at 1800 then takes back tabs of 720 and 360 twips.
// The left indent must itself be a stop for the indents to reach it.
void writeIndentCodes(Streams& io, std::span<const int> stops, int margin, int left, int firstLine) {
  constexpr int TWIPS_PER_COLUMN = 144;
  auto u16 = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); };
  int previous = margin;
  for (const int t : stops) {
    if (t <= margin || t > left) continue;
    beginCode(io, roleCode("left-indent"));
    writeDecimalParam(io, u16(previous / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(t / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(previous));
    writeDecimalParam(io, u16(t));
    endCode(io);
    previous = t;
  }
  auto backTab = [&](int distance) {
    beginCode(io, roleCode("back-tab"));
    writeDecimalParam(io, u16(distance / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(distance));
    endCode(io);
  };
  if (firstLine < left) {
    previous = left;
    for (auto t = stops.rbegin(); t != stops.rend(); ++t) {
      if (*t >= left || *t < firstLine) continue;
      backTab(previous - *t);
      previous = *t;
    }
    // Covers what is left when the first line does not fall on a stop.
    if (previous > firstLine) backTab(previous - firstLine);
  } else if (firstLine > left) {
    for (const int t : stops)
      if (t > left && t <= firstLine) writeCode(io, roleCode("tab"));
  }
}

// Those the PC has are themselves, the rest of the control range a blank,
// the box lines 437's, four of code page 819; the others it lacks.
SymbolChar symbolFontChar(int number) {
  const int n = number;
  // Digits and common punctuation pass through. Letters are not in these ranges and end as NONE,
  // since the Symbol font shows other signs in their places.
  if (n == 32 || n == 33 || n == 35 || n == 37 || n == 38 || (n >= 40 && n <= 63) || n == 91 || n == 93 || n == 95 ||
      (n >= 123 && n <= 126))
    return {SymbolKind::TEXT, static_cast<uint8_t>(n)};
  if ((n >= 127 && n <= 160) || n == 240 || n == 255) return {SymbolKind::TEXT, ' '};
  if (n == 164) return {SymbolKind::TEXT, '/'};
  if (n == 189) return {SymbolKind::EXTENDED, 179};
  if (n == 190) return {SymbolKind::EXTENDED, 196};
  if (n == 96) return {SymbolKind::LATIN, 175};
  if (n >= 226 && n <= 228) {
    static constexpr uint8_t LATIN[] = {174, 169, 153};
    return {SymbolKind::LATIN, LATIN[n - 226]};
  }
  return {SymbolKind::NONE, static_cast<uint8_t>(n)};
}

}  // namespace vxr::conv::ms
