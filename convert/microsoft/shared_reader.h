// Reader routines that the Microsoft-family readers (and a few DOS ones)
// share: counted reading against the end of the text, attributes that open
// and close exactly once, a word of pending states, and three small codes.
// Each converter is one reader, so it keeps one SharedReader.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "convert/engine/code_registry.h"
#include "convert/engine/engine.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/streams.h"

namespace vxr::conv::ms {

// Bit of SharedReaderState::attributes that setLineSpacing owns: set while
// the spacing is other than 6 lines per inch.
inline constexpr uint16_t ATTR_LINE_SPACING = 0x0800;
inline constexpr uint16_t INITIAL_LINES_PER_INCH = 6;
// Line height of single spacing in 1/144 inch.
inline constexpr int16_t SINGLE_LINE_HEIGHT = 24;

struct SharedReaderState {
  uint32_t position = 0;   // document offset of the next counted byte
  uint32_t textEnd = 0;    // counted reading delivers nothing at or beyond it
  uint16_t attributes = 0; // attributes open in the output (bits are the reader's)
  uint16_t pending = 0;    // states entered that must be left later (the reader's)
  uint16_t specialRun = 0; // the current run carries the page-number mark
  uint16_t linesPerInch = INITIAL_LINES_PER_INCH;
};

class SharedReader {
 public:
  explicit SharedReader(Streams& io) : io_(io) {}

  // The next byte below textEnd, or -1. The position moves on either way.
  int getCountedByte() {
    const uint32_t at = state.position++;
    return at < state.textEnd ? io_.getByte() : -1;
  }
  // Gives back a byte that getCountedByte delivered.
  void ungetCountedByte(int byte) {
    --state.position;
    io_.ungetByte(byte);
  }

  // Writes code once when not all bits of mask are open, and opens them.
  int beginAttribute(uint16_t mask, Code code);
  // Writes code once when all bits of mask are open, and closes them.
  int endAttribute(uint16_t mask, Code code);
  // 1 (and the bits set) when not all bits of mask were set, else 0.
  int setPendingFlag(uint16_t mask);
  // 1 (and the bits cleared) when all bits of mask were set, else 0.
  int takePendingFlag(uint16_t mask);
  bool hasPending(uint16_t mask) const { return (state.pending & mask) == mask; }
  bool hasAttribute(uint16_t mask) const { return (state.attributes & mask) == mask; }

  // Source character 01h: the page number inside a special run, else the
  // control character itself.
  int writePageNumberChar();
  // code with first (when not negative) and second as decimal parameters.
  int writeDecimalCode(Code code, int16_t first, uint16_t second);
  // Line height in 1/144 inch: the lines-per-inch code when the value changes.
  int setLineSpacing(int16_t height);
  // The control-character code as these readers write it: two hex digits
  // directly followed by RS.
  void writeControlChar(uint8_t ch);

  Streams& io() { return io_; }
  SharedReaderState state;

 private:
  Streams& io_;
};

// The codes that take a paragraph from the margin to its left indent, one
// indent-to-tab code a stop on the way, then to its first line: back tabs
// through the stops between, or a tab code for each stop passed. Positions
// in twips, stops ascending.
void writeIndentCodes(Streams& io, std::span<const int> stops, int margin, int left, int firstLine);

// A character of the Symbol font, given by its number (a symbol field), as
// the PC shows it: a plain character, a code page 437 one above 7Fh, one
// of code page 819, or none (the number then goes into code page 9998's
// code and "_" stands for it).
enum class SymbolKind : uint8_t { TEXT, EXTENDED, LATIN, NONE };
struct SymbolChar {
  SymbolKind kind;
  uint8_t byte;  // the character; for NONE the number's low byte
};
SymbolChar symbolFontChar(int number);
inline constexpr int SYMBOL_CODE_PAGE = 9998;

// The readers run in the engine's shared frame.
using conv::ReaderFrame;
using conv::runReaderFrame;

}  // namespace vxr::conv::ms
