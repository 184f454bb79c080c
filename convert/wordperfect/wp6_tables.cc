// The WordPerfect 6 reader's tables: functions, the single-byte characters,
// the character sets it maps and its own language list.
#include <array>
#include <string_view>

#include "convert/wordperfect/wp6_format.h"

namespace vxr::wp::wp6 {
namespace {

using namespace std::string_view_literals;
using enum Action;
// A subfunction range starting with ANY matches the whole byte range; makeIndex and rowsCovered
// both test subFirst alone for it.
constexpr uint8_t ANY = ANY_SUBFUNCTION;
constexpr Kind S = Kind::SINGLE, F = Kind::FIXED, V = Kind::VARIABLE;

// 113 rows where each range is counted out.
constexpr FunctionRow FUNCTIONS[] = {
    {0x80, 0x80, 0, 0, S, 1, BLANK},
    {0x81, 0x81, 0, 0, S, 1, HARD_SPACE},
    {0x82, 0x82, 0, 0, S, 1, SOFT_HYPHEN},
    {0x83, 0x83, 0, 0, S, 1, SOFT_HYPHEN_LINE_END},
    {0x85, 0x85, 0, 0, S, 1, SOFT_HYPHEN_LINE_END},
    {0x84, 0x84, 0, 0, S, 1, HARD_HYPHEN},
    {0x86, 0x87, 0, 0, S, 1, SKIP},
    {0x8A, 0x97, 0, 0, S, 1, SKIP},
    {0xBD, 0xC6, 0, 0, S, 1, SKIP},
    {0x88, 0x88, 0, 0, S, 1, END_ALIGNMENT},
    {0x89, 0x89, 0, 0, S, 1, END_DECIMAL_ALIGNMENT},
    {0xB4, 0xB4, 0, 0, S, 1, PAGE_END},
    {0xC7, 0xC7, 0, 0, S, 1, PAGE_END},
    {0xB5, 0xB6, 0, 0, S, 1, COLUMN_END},
    {0xC8, 0xC9, 0, 0, S, 1, COLUMN_END},
    {0xB7, 0xB9, 0, 0, S, 1, HARD_LINE_END},
    {0xCA, 0xCC, 0, 0, S, 1, HARD_LINE_END},
    {0xBA, 0xBC, 0, 0, S, 1, SOFT_LINE_END},
    {0xCD, 0xCF, 0, 0, S, 1, SOFT_LINE_END},
    {0xF0, 0xF0, 0, 0, F, 4, CHARACTER},
    {0xF1, 0xF1, 0, 0, F, 5, OUTPUT_SWITCH},
    {0xF2, 0xF2, 0, 0, F, 3, ATTRIBUTE_ON},
    {0xF3, 0xF3, 0, 0, F, 3, ATTRIBUTE_OFF},
    {0xF4, 0xF5, 0, 0, F, 3, SKIP},
    {0xF6, 0xF8, 0, 0, F, 4, SKIP},
    {0xF9, 0xFA, 0, 0, F, 5, SKIP},
    {0xFB, 0xFC, 0, 0, F, 6, SKIP},
    {0xFD, 0xFE, 0, 0, F, 8, SKIP},
    {0xFF, 0xFF, 0, 0, F, 1, SKIP},
    {0xD0, 0xD0, 0x01, 0x01, V, 0, CODE_SNL},
    {0xD0, 0xD0, 0x14, 0x16, V, 0, CODE_SNL},
    {0xD0, 0xD0, 0x02, 0x03, V, 0, CODE_SOFT_COLUMN_BREAK},
    {0xD0, 0xD0, 0x04, 0x06, V, 0, CODE_HNL},
    {0xD0, 0xD0, 0x17, 0x19, V, 0, CODE_HNL},
    {0xD0, 0xD0, 0x07, 0x08, V, 0, CODE_HCB},
    {0xD0, 0xD0, 0x1A, 0x1C, V, 0, CODE_HCB},
    {0xD0, 0xD0, 0x09, 0x09, V, 0, CODE_HNP},
    {0xD0, 0xD0, 0x0A, 0x13, V, 0, SKIP},
    {0xD1, 0xD1, 0x00, 0x00, V, 0, TOP_MARGIN},
    {0xD1, 0xD1, 0x01, 0x01, V, 0, BOTTOM_MARGIN},
    {0xD1, 0xD1, 0x11, 0x11, V, 0, PAGE_SIZE},
    {0xD2, 0xD2, 0x00, 0x00, V, 0, LEFT_MARGIN},
    {0xD2, 0xD2, 0x01, 0x01, V, 0, RIGHT_MARGIN},
    {0xD2, 0xD2, 0x02, 0x02, V, 0, READ_AND_DROP},
    {0xD3, 0xD3, 0x00, 0x00, V, 0, LINE_HEIGHT},
    {0xD3, 0xD3, 0x01, 0x01, V, 0, LINE_SPACING},
    {0xD3, 0xD3, 0x04, 0x04, V, 0, TAB_SET},
    {0xD3, 0xD3, 0x05, 0x05, V, 0, JUSTIFICATION},
    {0xD4, 0xD4, 0x02, 0x03, V, 0, UNDERLINE_MODE},
    {0xD4, 0xD4, 0x18, 0x18, V, 0, COLOUR},
    {0xD4, 0xD4, 0x1A, 0x1A, V, 0, FONT},
    {0xD4, 0xD4, 0x1B, 0x1B, V, 0, FONT_SIZE},
    {0xD4, 0xD4, 0x1C, 0x1C, V, 0, LANGUAGE},
    {0xE0, 0xE0, ANY, ANY, V, 0, TAB_GROUP},
};

// Counts one for each pair of function byte and subfunction a row covers: 8Ah-97h adds 14, D0h
// with 14h-16h adds 3. An ANY row counts once per byte, not 256 times.
constexpr int rowsCovered() {
  int n = 0;
  for (const FunctionRow& r : FUNCTIONS)
    n += (r.last - r.first + 1) * (r.subFirst == ANY ? 1 : r.subLast - r.subFirst + 1);
  return n;
}
// Stops the build when an edit to a range changes the total, so the number has to change with the
// table. Two edits that cancel out pass unnoticed.
static_assert(rowsCovered() == 113);

// The row of every function byte and subfunction, found once: only D0h-E0h
// have rows that depend on the subfunction.
struct FunctionIndex {
  // Row numbers in FUNCTIONS, or -1 for no row. An int8_t limits the table to 128 rows.
  std::array<int8_t, 256> single{};
  // First index is the function byte less D0h, 17 in all; the second is the subfunction.
  std::array<std::array<int8_t, 256>, 0xE1 - 0xD0> bySub{};
};

// Rows are entered in table order, so where two ranges overlap the later row wins.
constexpr FunctionIndex makeIndex() {
  FunctionIndex x{};
  // Zero is a valid row number, the one for 80h, so empty places need -1.
  x.single.fill(-1);
  for (auto& a : x.bySub) a.fill(-1);
  for (size_t i = 0; i < std::size(FUNCTIONS); ++i) {
    const FunctionRow& r = FUNCTIONS[i];
    for (int b = r.first; b <= r.last; ++b) {
      // Outside D0h-E0h the row's subfunction range is ignored.
      if (b < 0xD0 || b > 0xE0) {
        x.single[b] = static_cast<int8_t>(i);
        continue;
      }
      const int from = r.subFirst == ANY ? 0 : r.subFirst, to = r.subFirst == ANY ? 255 : r.subLast;
      // The counter is an int because an ANY row runs to 255, where a uint8_t would wrap to 0 and
      // never end the loop.
      for (int s = from; s <= to; ++s) x.bySub[b - 0xD0][s] = static_cast<int8_t>(i);
    }
  }
  return x;
}
constexpr FunctionIndex FUNCTION_INDEX = makeIndex();

// Numbers in set 1 of the bytes 01h-1Fh.
constexpr uint8_t SINGLE_BYTE_CHARS[31] = {35, 34, 37, 36, 31, 30, 27, 33, 29, 77, 76, 39, 38, 45, 41, 40,
                                           47, 43, 49, 57, 56, 81, 80, 83, 82, 63, 62, 71, 70, 67, 73};

// Runs of mapped numbers: set, first number, code page, the characters.
struct SetRun {
  // Must be one of MAPPED_SETS, since its slot is used as an index unchecked.
  uint8_t set;
  uint8_t first;
  uint16_t codePage;
  // One byte for each consecutive number from first, in codePage; first plus the length may not
  // pass 256.
  std::string_view chars;
};
constexpr SetRun SET_RUNS[] = {
#include "convert/wordperfect/wp6_char_runs.inc"
};

// The sets the reader maps and the size of each one's table.
constexpr uint8_t MAPPED_SETS[] = {1, 3, 4, 5, 6, 7, 8, 10};
// In the order of MAPPED_SETS, so both change together. Set 5 has 256 numbers, too many for a
// uint8_t.
constexpr uint16_t SET_SIZES[] = {242, 88, 102, 256, 238, 230, 219, 250};

// Set 10 gives slot 7; set 2, not being mapped, gives -1.
constexpr int setSlot(uint8_t set) {
  for (size_t i = 0; i < std::size(MAPPED_SETS); ++i)
    if (MAPPED_SETS[i] == set) return static_cast<int>(i);
  return -1;
}

using SetTable = std::array<SetEntry, 256>;
constexpr std::array<SetTable, std::size(MAPPED_SETS)> makeSets() {
  std::array<SetTable, std::size(MAPPED_SETS)> t{};
  // A character of -1 marks a number that no run covers.
  for (SetTable& s : t) s.fill(SetEntry{0, -1});
  for (const SetRun& r : SET_RUNS)
    for (size_t i = 0; i < r.chars.size(); ++i)
      t[setSlot(r.set)][r.first + i] = SetEntry{r.codePage, static_cast<int16_t>(static_cast<uint8_t>(r.chars[i]))};
  return t;
}
// Built during compilation, so a run with an unmapped set or one passing the end of its table
// fails the build.
constexpr auto SETS = makeSets();

// Two letters and their closing zero, with the language number.
struct Language {
  char letters[3];
  uint16_t number;
};
constexpr Language LANGUAGES[] = {
    {"US", 1033}, {"DK", 1030}, {"NL", 1043}, {"SU", 1035}, {"FR", 1036}, {"DE", 1031}, {"IS", 1039},
    {"IT", 1040}, {"NO", 2068}, {"PO", 2070}, {"ES", 1034}, {"SV", 1053}, {"UK", 2057}, {"CF", 3084},
    {"SD", 2055}, {"GR", 1032}, {"MA", 1038}, {"JP", 1041}, {"PL", 1045}, {"BR", 1046}, {"RU", 1049},
    {"SL", 1051}, {"TR", 1055}, {"CA", 1027}, {"HR", 1050}, {"CZ", 1029}, {"OZ", 3081}, {"CE", 1033},
    {"SO", 0},    {"AF", 0},    {"GA", 0},
};

}  // namespace

// Gives a pointer into the static table, or null when no row matches: D1h with 11h finds
// PAGE_SIZE, D1h with 02h finds nothing. The subfunction matters just for D0h-E0h.
const FunctionRow* findFunction(uint8_t function, uint8_t subfunction) {
  int row = -1;
  if (function >= 0xD0 && function <= 0xE0) row = FUNCTION_INDEX.bySub[function - 0xD0][subfunction];
  else row = FUNCTION_INDEX.single[function];
  return row < 0 ? nullptr : &FUNCTIONS[row];
}

// The result is a number in set 1, not a character code: 01h gives 35 and 1Fh gives 73. Other
// bytes, 00h included, give -1.
int singleByteCharacter(uint8_t byte) {
  return byte >= 0x01 && byte <= 0x1F ? SINGLE_BYTE_CHARS[byte - 1] : -1;
}

// The size check comes before the lookup because number can exceed the 256 entries of a table. Set
// 3 has 88 numbers, so 88 is refused there; a refused number and a gap between runs give the same
// {0, -1}.
SetEntry setCharacter(uint8_t set, uint16_t number) {
  const int slot = setSlot(set);
  if (slot < 0 || number >= SET_SIZES[slot]) return SetEntry{0, -1};
  return SETS[slot][number];
}

// Letters must match in upper case. Callers have to tell 0 from -1: SO, AF and GA are listed with
// number 0, while -1 means the pair isn't listed.
int languageNumber6(uint8_t first, uint8_t second) {
  for (const Language& l : LANGUAGES)
    if (static_cast<uint8_t>(l.letters[0]) == first && static_cast<uint8_t>(l.letters[1]) == second) return l.number;
  return -1;
}

}  // namespace vxr::wp::wp6
