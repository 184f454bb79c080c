// Characters of any code page written into the intermediate format, the
// code-page table behind it, character widths of the common font families,
// and the byte-order and case helpers the readers share.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "convert/engine/code_registry.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv {

class Engine;

// ---- code pages

// The columns of the table, in order.
inline constexpr int CODE_PAGES[7] = {437, 9999, 850, 819, 8591, 9998, 8592};
inline constexpr int CODE_PAGE_PC = 437;  // the intermediate format's own
inline constexpr size_t CODE_PAGE_ROWS = 268;

struct CodePageRow {
  uint8_t code[7];  // the character in each column, or its nearest substitute (0 = none)
  uint8_t flags;    // bit k: column k really has the character
};
struct StandInText {
  uint16_t row;
  const char* text;
};
extern const CodePageRow CODE_PAGE_TABLE[CODE_PAGE_ROWS];

// 0-6, or -1 for a page the table does not know.
int codePageColumn(int codePage);
// The character in the other page, or -1 when it has none or a page is unknown.
int mapCodePageChar(int fromPage, int toPage, int character);
// The oldest builds: an unknown page keeps the character, no counterpart is 0.
int mapCodePageCharV39(int fromPage, int toPage, int character);
// The active code page; this machine's DOS always answers 437.
int getCodePage();

// The row of a page's character, or -1 when no row has it (or the page is unknown).
int codePageRow(int codePage, int character);
// The Unicode character of a row (so tests can fold a peer's text the same way).
uint16_t codePageRowUnicode(size_t row);
// A short text that stands in for a row 437 cannot show even by a near
// character ("(c)" for the copyright sign), or nullptr.
const char* standInText(int row);

// What 437 shows for a character of another page: the same or a near
// character, else a stand-in text, else nothing (character -1).
struct PcFallback {
  int character;
  const char* text;
};
PcFallback pcFallback(int codePage, int character, bool olderBuild);

// 437 draws a glyph for every byte below 20h, but in the text the output
// pass writes a few of them mean something else (tab, line end, page end,
// the ESC it keeps for page numbers): those glyphs show as a near character.
uint8_t textGlyph(uint8_t character);

// Any character into the output: a character of another page is written as
// CODE_PAGE_CHAR (page, character) and then as what 437 shows for it (its
// own character, a near one or a stand-in text); 80h-FFh as EXTENDED_CHAR,
// 01h-1Fh as CONTROL_CHAR, 20h-7Fh as itself, and 0 or a character that
// 437 cannot show at all as "_".
template <ByteWriter Out>
void writeChar(Out& out, int character, int codePage, bool olderBuild = false) {
  if (character > 0xFF) character = -1;  // no 8-bit page has it
  if (codePage != CODE_PAGE_PC && character >= 0) {
    beginCode(out, Code::CODE_PAGE_CHAR);
    writeDecimalParam(out, static_cast<uint16_t>(codePage));
    writeHexByteParam(out, static_cast<uint8_t>(character));
    endCode(out);
    const PcFallback f = pcFallback(codePage, character, olderBuild);
    if (f.text != nullptr) {
      for (const char* t = f.text; *t != '\0'; ++t) out.putByte(static_cast<uint8_t>(*t));
      return;
    }
    character = f.character;
  }
  if (character >= 0x80 || (character >= 0x01 && character < 0x20)) {
    beginCode(out, character >= 0x80 ? Code::EXTENDED_CHAR : Code::CONTROL_CHAR);
    writeHexByteParam(out, static_cast<uint8_t>(character));
    endCode(out);
  } else if (character <= 0) {
    out.putByte('_');
  } else {
    out.putByte(static_cast<uint8_t>(character));
  }
}
// Into the engine's output, mapped as the engine's build maps.
void writeChar(Engine& engine, int character, int codePage);

// ---- font widths

inline constexpr int FONT_BOLD = 1, FONT_ITALIC = 2;
inline constexpr uint16_t FIXED_WIDTH_FROM = 100;  // a second value this high is a fixed width

struct FontWidthRow {
  const char* names[4];          // matched in this order; nullptr ends the list
  const uint8_t* widths[4];      // plain, bold, italic, bold italic: 20h-FFh at 12 points
  uint16_t second[4];            // below 100: spacing added to every width; else a fixed width
};
extern const FontWidthRow FONT_WIDTH_ROWS[3];

// The chosen row and style, and the point size.
struct FontSelection {
  const uint8_t* widths = nullptr;
  uint16_t second = 0;
  uint16_t size = 12;

  FontSelection();
  // The first row whose name occurs in the font name (any case), else the first row.
  int selectFont(std::string_view fontName, uint16_t pointSize, int style);
  // Twips; characters below 20h are measured as "W". Inline: a reader that
  // finds its own line ends measures every character.
  uint32_t getCharWidth(int character) const {
    uint32_t width = unscaled(character);
    if (size != BASE_SIZE) width = width * size / BASE_SIZE;
    if (second < FIXED_WIDTH_FROM) width += second;
    return width;
  }
  uint32_t getTextWidth(std::string_view text) const;

 private:
  static constexpr uint16_t BASE_SIZE = 12;
  // The last name looked up and its row: readers select the same font over
  // and over as bold and italic come and go.
  std::string lastName_;
  const FontWidthRow* lastRow_ = nullptr;
  uint32_t unscaled(int character) const {
    if (character < 0x20 || character > 0xFF) character = 'W';
    return second >= FIXED_WIDTH_FROM || widths == nullptr ? second : widths[character - 0x20];
  }
};

// ---- byte order (flag 1: the bytes are reversed, i.e. big-endian data)

// The little-endian word of two bytes.
constexpr uint16_t makeWord(uint8_t low, uint8_t high) { return static_cast<uint16_t>(high << 8 | low); }
// The little-endian word at `at` of a header or record read whole; 0 where
// the bytes end before its second byte.
constexpr uint16_t wordAt(std::span<const uint8_t> bytes, size_t at) {
  return at + 1 < bytes.size() ? makeWord(bytes[at], bytes[at + 1]) : 0;
}
constexpr uint16_t swapWord(uint16_t v, int flag) { return flag == 1 ? static_cast<uint16_t>(v << 8 | v >> 8) : v; }
constexpr uint32_t swapLong(uint32_t v, int flag) {
  return flag == 1 ? (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24) : v;
}
inline uint16_t loadWord(const void* address, int flag) {
  const auto* p = static_cast<const uint8_t*>(address);
  return swapWord(static_cast<uint16_t>(p[0] | p[1] << 8), flag);
}
inline uint16_t loadWordAt(const void* address, int flag) { return loadWord(address, flag); }
inline uint32_t loadLong(const void* address, int flag) {
  const auto* p = static_cast<const uint8_t*>(address);
  return swapLong(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                      static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24,
                  flag);
}
inline void storeWord(uint16_t value, void* address, int flag) {
  auto* p = static_cast<uint8_t*>(address);
  value = swapWord(value, flag);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void storeLong(uint32_t value, void* address, int flag) {
  auto* p = static_cast<uint8_t*>(address);
  value = swapLong(value, flag);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- case (a-z folded to A-Z, nothing else)

constexpr int toUpperAscii(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
// The first match of pattern in text, or nullptr.
const char* findTextNoCase(const char* text, const char* pattern);
// 1 when text starts with pattern.
int matchPrefixNoCase(const char* text, const char* pattern);

}  // namespace vxr::conv
