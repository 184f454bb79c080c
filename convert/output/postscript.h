// The fixed data of the PostScript kind and the font name lookup: the prolog
// written at the start, the character map from code page 437, and the table
// of the printer's fonts with their families.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxr::conv {

// The prolog, one line a row; each is followed by CR LF.
inline constexpr size_t PS_PROLOG_LINES = 129;
extern const std::array<std::string_view, PS_PROLOG_LINES> PS_PROLOG;

// How a code page 437 character prints: the byte to show, and whether it is
// shown in the Symbol font.
struct PsCharacter {
  uint8_t symbol;
  uint8_t byte;
};
extern const std::array<PsCharacter, 256> PS_CHARACTERS;
// The characters a backslash goes before in a string.
inline constexpr std::array<bool, 256> PS_BACKSLASHED = [] {
  std::array<bool, 256> t{};
  for (const char c : std::string_view("(<[{/%}]>)\\")) t[static_cast<uint8_t>(c)] = true;
  return t;
}();

// A font of the printer. Fonts of a family stand together: regular, bold,
// italic, bold italic; `style` is the place in the family (-1: a font with
// no variants).
struct PsFont {
  const char* name;
  int8_t style;
};
inline constexpr size_t PS_FONT_COUNT = 31;
extern const std::array<PsFont, PS_FONT_COUNT> PS_FONTS;

// A font name as a document gives it, in the printer's spelling ("Times New
// Roman" -> "TimesNew-").
std::string normalisePsFontName(std::string name);
// The row of the first font whose name holds the name, with the fall-backs
// for names the table does not hold; -1 when none is found.
int findPsFont(std::string_view name);
// The font of the same family with bold and italic as given (bit 1 bold,
// bit 2 italic); the font itself when its family has no variants.
int psFontVariant(int row, int boldItalic);

// Which fonts the program has re-encoded so far: only Courier at the start
// (the prolog does it).
class PsFontTable {
 public:
  PsFontTable() { reencoded_[0] = true; }
  // Whether the row was re-encoded before; it is from now on.
  bool take(int row) {
    const bool was = reencoded_[static_cast<size_t>(row)];
    reencoded_[static_cast<size_t>(row)] = true;
    return was;
  }

 private:
  std::array<bool, PS_FONT_COUNT> reencoded_{};
};

}  // namespace vxr::conv
