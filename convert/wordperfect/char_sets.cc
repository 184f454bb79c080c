/*
 * Translates a set and character number into code page bytes by linear search through constant
 * tables. The 437 byte comes first, from the set tables and then from the extra 437 rows; after
 * that the code page lists are walked, and their first hit replaces page and byte but leaves the
 * 437 fallback alone. A blank stands for "not found" in the 437 lookups, and a row with byte 0
 * ends each list from the include. No state is kept between calls, so their order does not matter.
 */
#include "convert/wordperfect/char_sets.h"

#include <array>
#include <iterator>

namespace vxr::wp {
namespace {

// Rows {character number, code page 437 byte}, searched in order.
constexpr CharPair SET1[] = {
    {3, 0x5E},   {23, 0xE1},  {27, 0xA0}, {29, 0x83}, {30, 0x8E}, {31, 0x84}, {33, 0x85},
    {34, 0x8F},  {35, 0x86},  {36, 0x92}, {37, 0x91}, {38, 0x80}, {39, 0x87}, {40, 0x90},
    {41, 0x82},  {43, 0x88},  {45, 0x89}, {47, 0x8A}, {49, 0xA1}, {51, 0x8C}, {53, 0x8B},
    {55, 0x8D},  {56, 0xA5},  {57, 0xA4}, {59, 0xA2}, {61, 0x93}, {62, 0x99}, {63, 0x94},
    {65, 0x95},  {67, 0xA3},  {69, 0x96}, {70, 0x9A}, {71, 0x81}, {73, 0x97}, {139, 0x98},
};
constexpr CharPair SET2[] = {{6, 0x3D}};
constexpr CharPair SET3[] = {
    {0, 0xB0},  {1, 0xB1},  {2, 0xB2},  {3, 0xDB},  {4, 0xDD},  {5, 0xDF},  {6, 0xDE},  {7, 0xDC},
    {8, 0xC4},  {9, 0xB3},  {10, 0xDA}, {11, 0xBF}, {12, 0xD9}, {13, 0xC0}, {14, 0xC3}, {15, 0xC2},
    {16, 0xB4}, {17, 0xC1}, {18, 0xC5}, {19, 0xCD}, {20, 0xBA}, {21, 0xC9}, {22, 0xBB}, {23, 0xBC},
    {24, 0xC8}, {25, 0xCC}, {26, 0xCB}, {27, 0xB9}, {28, 0xCA}, {29, 0xCE}, {30, 0xD5}, {31, 0xB8},
    {32, 0xBE}, {33, 0xD4}, {34, 0xD6}, {35, 0xB7}, {36, 0xBD}, {37, 0xD3}, {38, 0xC6}, {39, 0xD2},
    {40, 0xB5}, {41, 0xD0}, {42, 0xC7}, {43, 0xD1}, {44, 0xB6}, {45, 0xCF}, {46, 0xD7}, {47, 0xD8},
};
constexpr CharPair SET4[] = {
    {0, 0x07},  {1, 0x09},  {2, 0xFE},  {5, 0x14},  {6, 0x15},  {7, 0xAD},  {8, 0xA8},
    {9, 0xAE},  {10, 0xAF}, {11, 0x9C}, {12, 0x9D}, {13, 0x9E}, {14, 0x9F}, {15, 0xA6},
    {16, 0xA7}, {17, 0xAB}, {18, 0xAC}, {19, 0x9B}, {20, 0xFD}, {21, 0xFC},
};
constexpr CharPair SET5[] = {
    {0, 0x03},  {1, 0x04},  {2, 0x05},  {3, 0x06},  {4, 0x0B},  {5, 0x0C},  {6, 0x0F},
    {7, 0x01},  {8, 0x02},  {9, 0x0D},  {10, 0x0E}, {11, 0x16}, {13, 0x13}, {15, 0x17},
    {16, 0xA9}, {17, 0x1C}, {18, 0x08}, {19, 0x0A},
};
constexpr CharPair SET6[] = {
    {1, 0xF1},  {2, 0xF3},  {3, 0xF2},  {8, 0xF6},  {9, 0xB3},  {13, 0xF7}, {14, 0xF0}, {16, 0xEF},
    {19, 0xEC}, {20, 0xAA}, {21, 0x1A}, {22, 0x1B}, {23, 0x18}, {24, 0x19}, {25, 0x1D}, {26, 0x12},
    {27, 0x10}, {28, 0x11}, {29, 0x1E}, {30, 0x1F}, {31, 0xF9}, {32, 0xFA}, {36, 0xF8},
};
constexpr CharPair SET7[] = {{0, 0xF4}, {1, 0xF5}, {4, 0xFB}};
constexpr CharPair SET8[] = {
    {1, 0xE0},  {3, 0xE1},  {6, 0xE2},  {9, 0xEB},  {11, 0xEE}, {16, 0xE9}, {25, 0xE6},
    {33, 0xE3}, {36, 0xE4}, {37, 0xE5}, {41, 0xE7}, {44, 0xE8}, {45, 0xED}, {50, 0xEA},
};

// A row added to or lost from a set table stops the build until the count here is changed with it.
static_assert(std::size(SET1) == 35 && std::size(SET2) == 1 && std::size(SET3) == 48 &&
              std::size(SET4) == 20 && std::size(SET5) == 18 && std::size(SET6) == 23 &&
              std::size(SET7) == 3 && std::size(SET8) == 14);

// Indexed by set number. The empty entry for set 0 keeps set n at index n; wordPerfectTo437
// answers set 0 without a table.
constexpr std::array<std::span<const CharPair>, 9> SET_TABLES = {
    std::span<const CharPair>{}, SET1, SET2, SET3, SET4, SET5, SET6, SET7, SET8};

#include "convert/wordperfect/char_lists.inc"

struct CodePageList {
  uint16_t codePage;
  // Carries no length: the list must end with a row whose byte is 0, or the loops over it run past
  // its end.
  const CodePageRow* rows;
};
// Searched in this order.
constexpr CodePageList CODE_PAGE_LISTS[] = {
    {850, CODE_PAGE_850_ROWS},
    {819, CODE_PAGE_819_ROWS},
    {9999, CODE_PAGE_9999_ROWS},
    {9998, CODE_PAGE_9998_ROWS},
    // Last, so that it takes only what the others lack: without it the
    // letters of central Europe would show as "_" where 437 has a near one.
    {8592, CODE_PAGE_8592_ROWS},
};

// Counts the rows anew on each call. Byte 0 is the end mark, so a list cannot hold a character
// that maps to 0.
std::span<const CodePageRow> rowsUntilEnd(const CodePageRow* rows) {
  size_t n = 0;
  while (rows[n].byte != 0) ++n;
  return {rows, n};
}

}  // namespace

std::span<const CharPair> setPairTable(uint8_t set) {
  // A set above 8 gets an empty span, so wordPerfectTo437 can loop over the result without a check
  // of its own.
  return set < SET_TABLES.size() ? SET_TABLES[set] : std::span<const CharPair>{};
}

std::span<const CodePageRow> codePageList(uint16_t codePage) {
  // 437 is not among these lists, so it gives an empty span although mapWordPerfectChar can name
  // it as the page.
  for (const CodePageList& list : CODE_PAGE_LISTS)
    if (list.codePage == codePage) return rowsUntilEnd(list.rows);
  return {};
}

uint8_t wordPerfectTo437(uint8_t set, uint8_t number) {
  // Set 0 is ASCII.
  if (set == 0) return number >= 0x20 && number < 0x7F ? number : ' ';
  // Set 1, number 41 finds 0x82 here. An unknown set or number runs out of rows and ends at the
  // blank below.
  for (const CharPair& row : setPairTable(set))
    if (row.first == number) return row.second;
  return ' ';
}

namespace {
// A character that 437 has but the set tables leave out, or a blank.
uint8_t moreOf437(uint8_t set, uint8_t number) {
  for (const CodePageRow* row = IN_437_ROWS; row->byte != 0; ++row)
    if (row->set == set && row->number == number) return row->byte;
  return ' ';
}
}  // namespace

MappedChar mapWordPerfectChar(uint8_t set, uint8_t number) {
  uint8_t fallback = wordPerfectTo437(set, number);
  // A blank may mean no match or the real space of set 0; both try the extra rows and stay blank
  // when those have nothing.
  if (fallback == ' ') fallback = moreOf437(set, number);
  // The answer when no list holds the character: page 437, with the same byte in both fields.
  MappedChar mapped{437, fallback, fallback};
  // Searched even when 437 has the character, so one found in both is reported with the list's
  // page, and its 437 byte stays in fallback.
  for (const CodePageList& list : CODE_PAGE_LISTS) {
    for (const CodePageRow* row = list.rows; row->byte != 0; ++row) {
      if (row->set == set && row->number == number) {
        mapped.codePage = list.codePage;
        mapped.character = row->byte;
        return mapped;
      }
    }
  }
  return mapped;
}

// Works against the direction of wordPerfectTo437: it matches second and hands back first, so with
// the table of set 1 the byte 0x82 becomes 41. The table needs at least count rows; a count of 0
// reads none and returns -1.
int lookupCharPair(int count, const CharPair* table, uint8_t* character) {
  for (int i = 0; i < count; ++i) {
    if (table[i].second == *character) {
      *character = table[i].first;
      // Leaves at once, since *character now holds the result and further rows would be compared
      // with that instead of the source.
      return 0;
    }
  }
  return -1;
}

}  // namespace vxr::wp
