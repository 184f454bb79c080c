// The line state and routines the PFS and IBM Writing Assistant readers
// share: both store text as lines ended by a line-type byte, with attribute
// bytes before formatted characters and commands between '*' characters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint8_t PFS_HARD_BIT = 0x10;
inline constexpr size_t PFS_MAX_STOPS = 40, PFS_BITMAP_BYTES = 20, PFS_LINE_LIMIT = 300;

// Attribute bits of the formatted characters, in the order their codes go.
enum : uint8_t { PFS_UNDER = 1, PFS_BOLD = 2, PFS_ITALIC = 4, PFS_SUPER = 8, PFS_SUB = 16 };

struct PfsLines {
  int left = 10, right = 70, pageLines = 60;
  int lineCount = 1, column = 0, spacing = 2;
  bool endFlag = false, decimalPending = false;
  uint8_t open = 0;  // attributes whose start code is written
  // Tab state: the first entry the first stop's column, each further one the
  // distance from the stop before.
  std::vector<int> stops;
  // kinds has one letter a stop; with a margin entry, stops has one more.
  std::vector<char> kinds;
  uint8_t bitmap[PFS_BITMAP_BYTES] = {};
  uint32_t softAt = 0;  // output count just after the last soft new-line code, 0: none
  uint32_t hardAt = 0;  // the same for the last hard new-line code

  int width() const { return right - left; }
  // The column the walk and the decimal check count from.
  int base() const { return left < 2 ? 0 : left; }
  // Stops from ascending absolute columns with their 'N' or 'D'; a margin
  // column above the last stop adds the entry that reaches it.
  void setStops(const std::vector<int>& columns, const std::vector<char>& kinds, int margin = -1);
  // The absolute column of each stop, without the margin entry.
  std::vector<int> stopColumns() const;
  // Puts an 'N' stop at a column between two entries; false when it is on
  // one already, outside them, or the state is full.
  bool insertStop(int column);
};

// Turns the soft new-line code just written, if nothing followed it, into the hard one.
void rewriteSoftLineEnd(Engine& eng, PfsLines& s);
// Walk state of nextTabStop.
struct TabWalk {
  size_t entry = 0;
  int position = 0;
};
int nextTabStop(const PfsLines& s, TabWalk& w, int indent);
// For each stop the indent passes: the bare left-indent code, the left-indent
// code with the stop's start and end column, or the tab code. Blanks without stops.
enum class IndentStyle { BARE, COLUMNS, TABS };
void writeIndentCodes(Engine& eng, const PfsLines& s, int indent, IndentStyle style = IndentStyle::BARE);
// At '.': after a digit at a decimal stop, the number gets the decimal-tab
// code in front and the line end that follows becomes hard. Writes the '.'.
void checkDecimalTab(Engine& eng, PfsLines& s);
void writeLineSpacing(Engine& eng, PfsLines& s, int spacing);
void endOfText(PfsLines& s);
void skipByte(Engine& eng);
void resetLineCount(PfsLines& s);
// The text after the first blank up to '*', US, the code ended, and a soft new line begins.
void writeCommandText(Engine& eng, PfsLines& s, const std::string& command);
void startAttributes(Engine& eng, PfsLines& s, uint8_t bits);
void closeAttributes(Engine& eng, PfsLines& s);
// The tab-leader and tab-stops codes from the bitmap and kinds.
void writeTabCodes(Engine& eng, const PfsLines& s, bool leader);
// The line end of a line-end row: the code, the page count and its soft page break.
void writeLineEnd(Engine& eng, PfsLines& s, bool hard);

// Commands between '*': which rows of the command table a reader has.
enum class StarRows { ALL, FIRST_CHOICE };
inline constexpr size_t PFS_COMMAND_LIMIT = 2048;
// After a '*': reads to the next '*' and writes the command's code; bytes
// that make no command are written back as text.
void readStarCommand(Engine& eng, PfsLines& s, StarRows rows);
// The code of a command's text (without its '*'s): a row's, or the embedded-command code.
void writeStarCommand(Engine& eng, PfsLines& s, const std::string& text, StarRows rows);

// The document header that both readers share the layout of (1024 bytes).
inline constexpr size_t PFS_HEADER = 1024;
// The description code (and the comment code when there is one).
void writeDescription(Engine& eng, const uint8_t* header);
// A head or foot line's text: "*1" and a byte give the page number; other
// bytes below 20h or above 7Eh are skipped, or written as the
// extended-character code when `controlsAsCodes`. A CR ends the line.
void writeHeadText(Engine& eng, const uint8_t* text, size_t length, bool controlsAsCodes);
// The header's tab count and kinds (every second byte from 16), as the tab
// kinds code, and the stops of its positive positions (at most `limit`).
void readHeaderTabs(Engine& eng, const uint8_t* header, int limit, std::vector<int>& columns,
                    std::vector<char>& kinds);

}  // namespace vxr::conv::doswp
