// Layout written by the engine for every reader: the tab-stop code, the
// column definition of a table, and centred or flush-right lines, whose start
// column is filled in once the line is complete by taking it back from the
// output and measuring it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace vxr::conv {

class Engine;

inline constexpr int TAB_STOP_COLUMNS = 256;      // the bitmap's columns; more would only wrap
inline constexpr int TAB_KINDS_WRITTEN = 40;   // kinds and leaders are written for the first 40
inline constexpr uint32_t ALIGNED_LINE_HOLD = 1024;

// Filled by the reader before it asks for the tab-stop code.
struct TabStopTable {
  uint16_t count = 0;
  std::array<uint16_t, TAB_STOP_COLUMNS> positions{};  // columns, or twips with the flag
  std::array<uint8_t, TAB_KINDS_WRITTEN> kinds{};   // 'D' decimal, 'R' right, 'C' centre, 'V'; else left
  std::array<uint8_t, TAB_KINDS_WRITTEN> leaders{}; // 0 = none
  uint16_t twips = 0;                                // 1: positions are in twips
};

// Alignments and page-break kinds of breakAlignedLine.
inline constexpr int ALIGN_NONE = 0, ALIGN_CENTER = 1, ALIGN_FLUSH_RIGHT = 2, ALIGN_FLUSH_RIGHT_ONLY_END = 3;
inline constexpr int BREAK_NONE = 0, BREAK_PAGE = 1, BREAK_COLUMN = 2;

// TAB_STOPS from engine.tabs, every position moved by offset.
int writeTabStops(Engine& engine, int offset);

// TABLE_DEFINITION: kind, count, widths; the alignment letters when any is
// not "L"; the fill characters when any is set, each through the writer
// when one is given. Returns count, or 0 when nothing was written.
using CharacterWriter = std::function<void(int)>;
int writeColumnDefinition(Engine& engine, int kind, int count, const uint16_t* widths, const uint8_t* letters,
                          const uint8_t* fills, const CharacterWriter& writer);
// The first of count characters that is not c, or nullptr.
const uint8_t* findFirstDifferent(const uint8_t* text, uint8_t c, int count);

// Fills the start column into the current line's CENTER or FLUSH_RIGHT code.
int fixAlignedLine(Engine& engine, int leftMargin, int rightMargin);
// Ends an aligned line before its last word and opens the next line with
// that word; returns the width of the text moved.
int breakAlignedLine(Engine& engine, int pageBreak, int alignment, int leftMargin, int rightMargin);
// The same, the soft line end always marked.
int breakAlignedLineMarked(Engine& engine, int pageBreak, int alignment, int leftMargin, int rightMargin);

}  // namespace vxr::conv
