// The scanner's application list: the scramble of its bytes, its lines of
// quoted fields (program file, title, subtitle, group, extras), and the
// match conditions over the file found.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::menu {

inline constexpr size_t SCRAMBLE_SIZE = 97;
// Each byte at file position p is XORed with this table at (p + 5) mod 97.
// A format detail, not a protection: anyone can write such a list.
uint8_t scramble_byte(uint8_t b, uint64_t position);
void scramble(std::span<uint8_t> bytes, uint64_t first_position);

inline constexpr size_t LIST_LINE_MAX = 255;
inline constexpr size_t LIST_NAME_KEPT = 11;
inline constexpr size_t LIST_TITLE_MAX = 51;
inline constexpr size_t LIST_GROUP_MAX = 54;
inline constexpr size_t LIST_EXTRA_MAX = 79;
inline constexpr size_t LIST_CONDITION_MAX = 78;

enum class LineKind : uint8_t { SKIPPED, PROGRAM, NO_FIELD, SHORT_NAME };
inline constexpr int ERROR_NO_FIELD = 10, ERROR_SHORT_NAME = 11;

struct ListLine {
  LineKind kind = LineKind::SKIPPED;
  std::string name;       // upper case, at most 11 characters
  std::string title;      // with " (subtitle)" when both fit
  std::string group;      // upper case
  std::string before, after;
  std::string condition;  // empty: none
};

// One line as read (without its LF; a CR before it is still there).
ListLine parse_list_line(std::string_view line);

// What a condition asks of the file found.
struct ConditionTests {
  std::function<bool(std::string_view text)> contains;
  std::function<bool(std::string_view name)> exists;
  uint32_t size = 0;
};

inline constexpr size_t CONDITION_TOKENS_MAX = 50;
// False for a condition that breaks the rules.
bool evaluate_condition(std::string_view condition, const ConditionTests& tests);

// A stream of bytes holds the text as a byte string (a match may span the
// blocks it is read in); read gives the next block, 0 at the end.
bool stream_contains(const std::function<size_t(uint8_t*, size_t)>& read, std::string_view text);

}  // namespace vxr::menu
