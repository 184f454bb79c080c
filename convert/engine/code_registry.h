// The code registry: every code of the intermediate document format with its
// letters, parameters and what the output pass does with it. Readers and the
// output pass name codes only as Code::ROLE; nobody spells letters.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace vxr::conv {

// The code character table: a code number holds the positions of its three
// characters, the first in bits 0-4, the second in bits 5-9, the third in
// bits 10-15. The first two characters therefore come from positions 0-31.
inline constexpr std::string_view CODE_CHARACTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"
    "6789abcdefghijklmnopqrstuvwxyz#$";
static_assert(CODE_CHARACTERS.size() == 64);

// Position of c in the code character table, -1 when it is not there.
constexpr int codeCharPosition(char c) {
  for (size_t i = 0; i < CODE_CHARACTERS.size(); ++i)
    if (CODE_CHARACTERS[i] == c) return static_cast<int>(i);
  return -1;
}

// The code number of three name characters, or -1 when they cannot be packed
// (a character outside the table, or one of the first two beyond position 31).
constexpr int32_t packCodeName(const char* name) {
  const int a = codeCharPosition(name[0]);
  const int b = codeCharPosition(name[1]);
  const int c = codeCharPosition(name[2]);
  if (a < 0 || b < 0 || c < 0 || a > 31 || b > 31) return -1;
  return a | (b << 5) | (c << 10);
}

// Three characters from a code number (no NUL).
constexpr std::array<char, 3> codeLetters(uint16_t number) {
  return {CODE_CHARACTERS[number & 31], CODE_CHARACTERS[(number >> 5) & 31],
          CODE_CHARACTERS[(number >> 10) & 63]};
}

namespace detail {
// Used only to build the enumeration: an unpackable name stops the build.
consteval uint16_t packLetters(const char (&name)[4]) {
  const int32_t n = packCodeName(name);
  if (n < 0) throw "code letters outside the code character table";
  return static_cast<uint16_t>(n);
}
}  // namespace detail

// A code by its role; the value is its code number.
enum class Code : uint16_t {
#define VXR_CODE(role, name, ...) role = detail::packLetters(name),
#include "convert/engine/code_registry.def"
#undef VXR_CODE
};

constexpr uint16_t codeNumber(Code c) { return static_cast<uint16_t>(c); }

enum class CodeGroup : uint8_t {
  DOCUMENT, CHARACTERS, BREAKS, ATTRIBUTES, FONTS, PARAGRAPH, PAGE, COLUMNS,
  OBJECTS, NOTES, MARKS, MATH, MERGE,
};

// Where the output pass finds the code (see code_registry.def).
enum class OutputPlace : uint8_t { OWN, LISTED, NOT_IN_TABLE };

struct CodeInfo {
  Code code;
  const char* role;
  char letters[4];
  CodeGroup group;
  OutputPlace place;
  bool quiet;
  uint8_t psMarker;
  const char* pcl;
  const char* meaning;
  const char* parameters;
  const char* output;
};

namespace detail {
constexpr CodeGroup DOCUMENT = CodeGroup::DOCUMENT, CHARACTERS = CodeGroup::CHARACTERS,
                    BREAKS = CodeGroup::BREAKS, ATTRIBUTES = CodeGroup::ATTRIBUTES,
                    FONTS = CodeGroup::FONTS, PARAGRAPH = CodeGroup::PARAGRAPH,
                    PAGE = CodeGroup::PAGE, COLUMNS = CodeGroup::COLUMNS,
                    OBJECTS = CodeGroup::OBJECTS, NOTES = CodeGroup::NOTES,
                    MARKS = CodeGroup::MARKS, MATH = CodeGroup::MATH, MERGE = CodeGroup::MERGE;
constexpr OutputPlace OWN = OutputPlace::OWN, LISTED = OutputPlace::LISTED,
                      NOT_IN_TABLE = OutputPlace::NOT_IN_TABLE;
constexpr bool QUIET = true, SHOWN = false;

inline constexpr CodeInfo REGISTRY_ROWS[] = {
#define VXR_CODE(role, letters, group, place, quiet, ps, pcl, meaning, params, output) \
  {Code::role, #role, letters, group, place, quiet, ps, pcl, meaning, params, output},
#include "convert/engine/code_registry.def"
#undef VXR_CODE
};
}  // namespace detail

inline constexpr std::span<const CodeInfo> CODE_REGISTRY{detail::REGISTRY_ROWS};
inline constexpr size_t CODE_COUNT = std::size(detail::REGISTRY_ROWS);

namespace detail {
// Registry positions ordered by code number, for binary search.
consteval std::array<uint16_t, CODE_COUNT> byNumber() {
  std::array<uint16_t, CODE_COUNT> order{};
  for (size_t i = 0; i < CODE_COUNT; ++i) order[i] = static_cast<uint16_t>(i);
  std::sort(order.begin(), order.end(), [](uint16_t a, uint16_t b) {
    return codeNumber(REGISTRY_ROWS[a].code) < codeNumber(REGISTRY_ROWS[b].code);
  });
  return order;
}
inline constexpr std::array<uint16_t, CODE_COUNT> BY_NUMBER = byNumber();

consteval bool lettersAreUnique() {
  for (size_t i = 1; i < CODE_COUNT; ++i)
    if (REGISTRY_ROWS[BY_NUMBER[i - 1]].code == REGISTRY_ROWS[BY_NUMBER[i]].code) return false;
  return true;
}
consteval size_t countWhere(bool (*test)(const CodeInfo&)) {
  size_t n = 0;
  for (const CodeInfo& c : REGISTRY_ROWS) n += test(c) ? 1 : 0;
  return n;
}
}  // namespace detail

// Names are what every program agrees on: one role, one code, one set of letters.
static_assert(detail::lettersAreUnique(), "two codes share their letters");
// (Role names are enumerators of Code, so the compiler keeps them unique.)
// The output pass's code table: 267 rows, 56 with a handler of their own
// (the layout's 54, and the hard and required spaces, which are blanks);
// 45 codes are skipped without a trace; 8 rows carry a PCL string, 9 a marker.
static_assert(detail::countWhere([](const CodeInfo& c) { return c.place != OutputPlace::NOT_IN_TABLE; }) == 267);
static_assert(detail::countWhere([](const CodeInfo& c) { return c.place == OutputPlace::OWN; }) == 56);
static_assert(detail::countWhere([](const CodeInfo& c) { return c.quiet; }) == 45);
static_assert(detail::countWhere([](const CodeInfo& c) { return c.pcl != nullptr; }) == 8);
static_assert(detail::countWhere([](const CodeInfo& c) { return c.psMarker != 0; }) == 9);

// The registry row of a code.
constexpr const CodeInfo& codeInfo(Code c) {
  size_t lo = 0, hi = CODE_COUNT;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (codeNumber(detail::REGISTRY_ROWS[detail::BY_NUMBER[mid]].code) <= codeNumber(c)) lo = mid;
    else hi = mid;
  }
  return detail::REGISTRY_ROWS[detail::BY_NUMBER[lo]];
}

// The row of a code number read from a stream, or nullptr for a name no
// program of the system writes.
constexpr const CodeInfo* findCode(int32_t number) {
  if (number < 0) return nullptr;
  const CodeInfo& row = codeInfo(static_cast<Code>(number));
  return codeNumber(row.code) == number ? &row : nullptr;
}

// The row of a role name ("BOLD_ON"), or nullptr.
const CodeInfo* findCodeByRole(std::string_view role);

}  // namespace vxr::conv
