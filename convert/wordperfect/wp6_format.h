// The WordPerfect 6 document as the reader sees it: the fixed offsets of the
// header and the packet index, and the tables that drive the main loop.
#pragma once
#include <cstdint>

namespace vxr::wp::wp6 {

inline constexpr uint32_t HEADER_SIZE = 16;
inline constexpr uint32_t INDEX_HEADER_SIZE = 14;
inline constexpr uint32_t INDEX_ENTRY_SIZE = 14;
inline constexpr uint8_t PACKET_INITIAL_FONT = 0x25;
inline constexpr uint8_t PACKET_FONT_DESCRIPTOR = 0x55;

inline constexpr int MAX_TAB_STOPS = 256;
// Longest font name kept from a descriptor; the rest is cut.
inline constexpr size_t MAX_FONT_NAME = 79;

enum class Kind : uint8_t { SINGLE = 1, FIXED = 2, VARIABLE = 4 };

enum class Action : uint8_t {
  SKIP,
  BLANK,
  HARD_SPACE,
  SOFT_HYPHEN,
  SOFT_HYPHEN_LINE_END,
  HARD_HYPHEN,
  END_ALIGNMENT,
  END_DECIMAL_ALIGNMENT,
  PAGE_END,
  COLUMN_END,
  HARD_LINE_END,
  SOFT_LINE_END,
  CHARACTER,
  OUTPUT_SWITCH,
  ATTRIBUTE_ON,
  ATTRIBUTE_OFF,
  CODE_SNL,
  CODE_SOFT_COLUMN_BREAK,
  CODE_HNL,
  CODE_HCB,
  CODE_HNP,
  TOP_MARGIN,
  BOTTOM_MARGIN,
  PAGE_SIZE,
  LEFT_MARGIN,
  RIGHT_MARGIN,
  READ_AND_DROP,
  LINE_HEIGHT,
  LINE_SPACING,
  TAB_SET,
  JUSTIFICATION,
  UNDERLINE_MODE,
  COLOUR,
  FONT,
  FONT_SIZE,
  LANGUAGE,
  TAB_GROUP,
};

inline constexpr uint8_t ANY_SUBFUNCTION = 0xFF;

// One row of the function table; a range of function bytes and of
// subfunctions stands for every row it covers.
struct FunctionRow {
  uint8_t first, last;        // function bytes
  uint8_t subFirst, subLast;  // ANY_SUBFUNCTION: any
  Kind kind;
  uint8_t length;             // fixed rows: the whole function
  Action action;
};

// The row of a function byte and subfunction, or nullptr.
const FunctionRow* findFunction(uint8_t function, uint8_t subfunction);

// The number in character set 1 of a byte 01h-1Fh, or -1.
int singleByteCharacter(uint8_t byte);

// A character of a set: its code page and character; character -1 when the
// set has none at that number (or no table).
struct SetEntry {
  uint16_t codePage;
  int16_t character;
};
SetEntry setCharacter(uint8_t set, uint16_t number);

// The language number of two letters; 0 for the letters the table marks so,
// -1 for letters it does not hold.
int languageNumber6(uint8_t first, uint8_t second);

}  // namespace vxr::wp::wp6
