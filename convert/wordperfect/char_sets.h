// WordPerfect 5 characters outside plain ASCII: a character set number and
// a character number within the set. Each maps to a code page 437 byte (the
// intermediate format's own page) and, where another code page known to the
// engine has the character, to that page's byte as well.
#pragma once
#include <cstdint>
#include <span>

namespace vxr::wp {

struct CharPair {
  uint8_t first;
  uint8_t second;
};

// {byte in the code page, set, number}
struct CodePageRow {
  uint8_t byte;
  uint8_t set;
  uint8_t number;
};

struct MappedChar {
  uint16_t codePage;  // 437 when no other page has the character
  uint8_t character;  // in that code page
  uint8_t fallback;   // in code page 437; a blank when 437 has none
};

// The character of set 0 (ASCII) or 1-8 in code page 437, or a blank.
uint8_t wordPerfectTo437(uint8_t set, uint8_t number);

// The whole mapping: 437 first (the set tables, then the characters of 437
// they leave out), then the code page lists in the order 850, 819, 9999,
// 9998, 8592; the first list that holds the character wins.
MappedChar mapWordPerfectChar(uint8_t set, uint8_t number);

// Searches count rows {result, source} for the first whose source equals
// *character; replaces it by the row's result and returns 0, else leaves it
// and returns -1.
int lookupCharPair(int count, const CharPair* table, uint8_t* character);

// The pair table of a set (rows {number, 437 byte}) and the list of a code
// page (ended by a 0 row, which the span does not include); empty for others.
std::span<const CharPair> setPairTable(uint8_t set);
std::span<const CodePageRow> codePageList(uint16_t codePage);

}  // namespace vxr::wp
