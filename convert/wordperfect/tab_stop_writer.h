// The tab-stop and column-definition codes, written from a table of stops.
// (The engine is to carry these writers for every reader; until it does, the
// WordPerfect readers use this one.)
#pragma once
#include <cstdint>
#include <span>

#include "convert/engine/idf_write.h"

namespace vxr::wp {

inline constexpr int TAB_STOP_KINDS_KEPT = 40;

struct TabStopTable {
  int count = 0;
  uint16_t positions[256] = {};   // columns, or twips with the twips flag
  uint8_t kinds[256] = {};        // 'D' decimal, 'R' right, 'C' centre, 'V'; other = left
  uint8_t leaders[256] = {};      // 0 = none
  bool twips = false;
};

constexpr uint8_t tabKindNumber(uint8_t kind) {
  switch (kind) {
    case 'C': return 1;
    case 'R': return 2;
    case 'D': return 3;
    case 'V': return 8;
    default: return 0;
  }
}

// TAB_STOPS: a 32-byte bitmap of columns, 20 bytes of kinds (two stops a
// byte, the even one high), the leaders, and in twips mode the positions.
template <conv::ByteWriter Out>
void writeTabStops(Out& out, const TabStopTable& t, uint16_t offset) {
  uint8_t bitmap[32] = {};
  for (int i = 0; i < t.count; ++i) {
    uint32_t column = static_cast<uint32_t>(t.positions[i]) + offset;
    if (t.twips) column = (column + 72) / 144;
    column %= 256;
    bitmap[column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
  }
  conv::beginCode(out, conv::Code::TAB_STOPS);
  for (uint8_t b : bitmap) conv::writeHexByteParam(out, b);
  uint8_t kinds[TAB_STOP_KINDS_KEPT / 2] = {};
  bool anyLeader = false;
  for (int i = 0; i < t.count && i < TAB_STOP_KINDS_KEPT; ++i) {
    const uint8_t k = tabKindNumber(t.kinds[i]);
    kinds[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? k << 4 : k);
    anyLeader |= t.leaders[i] != 0;
  }
  for (uint8_t b : kinds) conv::writeHexByteParam(out, b);
  if (anyLeader || t.twips) {
    for (int i = 0; i < TAB_STOP_KINDS_KEPT; ++i)
      conv::writeHexByteParam(out, anyLeader && i < t.count ? t.leaders[i] : 0);
  }
  if (t.twips) {
    conv::writeDecimalParam(out, static_cast<uint16_t>(t.count));
    for (int i = 0; i < t.count; ++i) conv::writeDecimalParam(out, static_cast<uint16_t>(t.positions[i] + offset));
  }
  conv::endCode(out);
}

// TABLE_DEFINITION: kind, count and widths; the alignment letters when one
// is not "L"; the fill characters when one is set. The count, or 0 when
// nothing was written.
template <conv::ByteWriter Out>
int writeColumnDefinition(Out& out, uint8_t kind, std::span<const uint16_t> widths,
                          const uint8_t* letters, const uint8_t* fills) {
  const int count = static_cast<int>(widths.size());
  if (count == 0) return 0;
  conv::beginCode(out, conv::Code::TABLE_DEFINITION);
  conv::writeHexByteParam(out, kind);
  conv::writeDecimalParam(out, static_cast<uint16_t>(count));
  for (uint16_t w : widths) conv::writeDecimalParam(out, w);
  bool lettersWritten = false;
  if (letters != nullptr) {
    bool notLeft = false;
    for (int i = 0; i < count; ++i) notLeft |= letters[i] != 'L' && letters[i] != 0;
    if (notLeft) {
      for (int i = 0; i < count; ++i) {
        out.putByte(letters[i] == 0 ? 'L' : letters[i]);
        out.putByte(conv::IDF_US);
      }
      lettersWritten = true;
    }
  }
  if (fills != nullptr) {
    bool anyFill = false;
    for (int i = 0; i < count; ++i) anyFill |= fills[i] != 0;
    if (anyFill) {
      if (!lettersWritten) {
        for (int i = 0; i < count; ++i) {
          out.putByte('L');
          out.putByte(conv::IDF_US);
        }
      }
      for (int i = 0; i < count; ++i) {
        out.putByte(conv::IDF_US);  // an empty parameter: no writer of its own
        out.putByte(fills[i] >= 0x20 && fills[i] <= 0x7F ? fills[i] : '.');
        out.putByte(conv::IDF_US);
      }
    }
  }
  conv::endCode(out);
  return count;
}

}  // namespace vxr::wp
