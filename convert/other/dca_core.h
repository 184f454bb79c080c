// What the two DCA readers share: the EBCDIC character tables, the colour
// index, bounded big-endian reads, the 2Bh control scanner and the walker
// over nested parameters. The handlers differ between the readers; only the
// tables and the parsing are shared.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "convert/engine/characters.h"
#include "convert/engine/ebcdic.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv::other::dca {

// The PC character of each EBCDIC byte, FFh where there is none. Table A is
// the engine's (the default set), table B the symbols of code page 259.
using CharacterTable = std::array<uint8_t, 256>;
inline const CharacterTable& TABLE_A = EBCDIC_TO_PC;
extern const CharacterTable TABLE_B;
inline constexpr uint16_t SYMBOLS_CODE_PAGE = 259;

// Bytes that table A leaves without a PC character, and their character in
// code page 850; -1 for any other byte.
int cp850Character(uint8_t ebcdic);
inline constexpr size_t CP850_PAIRS = 37;

// One PC character: 20h-7Eh as text, below 20h as the control-character
// code, the rest as the extended-character code.
template <ByteWriter Out>
void writePcCharacter(Out& out, uint8_t pc) {
  if (pc >= 0x20 && pc < 0x7F) {
    out.putByte(pc);
    return;
  }
  beginCode(out, pc < 0x20 ? Code::CONTROL_CHAR : Code::EXTENDED_CHAR);
  writeHexByteParam(out, pc);
  endCode(out);
}

// One EBCDIC text byte through a table; a byte the table has no character
// for but code page 850 has goes as that character (the code-page code and
// what 437 shows for it).
template <ByteWriter Out>
void writeEbcdicChar(Out& out, const CharacterTable& table, uint8_t byte) {
  const uint8_t pc = table[byte];
  const int other = pc == EBCDIC_NO_CHARACTER ? cp850Character(byte) : -1;
  if (other >= 0) writeChar(out, other, 850);
  else writePcCharacter(out, pc);
}

// The colour of a colour index: colour flags (8 bright, 4 red, 2 green,
// 1 blue) and red, green, blue; black for an index the table lacks.
struct Colour {
  uint8_t number, red, green, blue;
  bool operator==(const Colour&) const = default;
};
Colour colourOfIndex(int index);

// A run of bytes read only within its bounds.
struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;

  // The byte at an offset, or -1 past the end.
  int at(size_t offset) const { return offset < size ? data[offset] : -1; }
  uint8_t byteOr(size_t offset, uint8_t fallback) const { return offset < size ? data[offset] : fallback; }
  // A big-endian word, or nothing when it does not lie whole inside.
  std::optional<uint16_t> word(size_t offset) const {
    if (offset + 2 > size || offset + 2 < offset) return std::nullopt;
    return static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]);
  }
  uint16_t wordOr(size_t offset, uint16_t fallback) const { return word(offset).value_or(fallback); }
  // The bytes from an offset on, at most count of them.
  Bytes from(size_t offset, size_t count = SIZE_MAX) const {
    if (offset >= size) return {data + size, 0};
    return {data + offset, count < size - offset ? count : size - offset};
  }
};

// A multi-byte control: 2Bh, class, count, function, parameters. The count
// counts itself and every byte after it; a count below 2 is taken as 2, and
// a control is cut at the end of the bytes it lies in.
struct Control {
  uint8_t kind = 0;      // the class byte
  uint8_t count = 0;     // as stored
  uint8_t function = 0;
  size_t length = 0;     // bytes the control takes, 2Bh included, never beyond its run
  Bytes whole;           // from the 2Bh on
};
Control scanControl(Bytes at);

// Nested parameters: a length byte counting itself, a type byte, data. The
// walk stops at a length below 2, at a parameter that would run past the
// end, or when the visitor returns false. Visitor: bool(uint8_t type, Bytes parameter).
template <class Visit>
void walkParameters(Bytes run, Visit&& visit) {
  size_t at = 0;
  while (at + 2 <= run.size) {
    const size_t length = run.data[at];
    if (length < 2 || at + length > run.size) return;
    if (!visit(run.data[at + 1], run.from(at, length))) return;
    at += length;
  }
}

}  // namespace vxr::conv::other::dca
