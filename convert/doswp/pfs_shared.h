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
  std::vector<char> kinds;
  uint8_t bitmap[PFS_BITMAP_BYTES] = {};
  uint32_t softAt = 0;  // output count just after the last soft new-line code, 0: none

  int width() const { return right - left; }
  // Stops from absolute columns; `kindOf` gives 'N' or 'D'.
  void setStops(const std::vector<int>& columns, const std::vector<char>& kinds);
};

// Turns the soft new-line code just written, if nothing followed it, into the hard one.
void rewriteSoftLineEnd(Engine& eng, PfsLines& s);
// Walk state of nextTabStop.
struct TabWalk {
  size_t entry = 0;
  int position = 0;
};
int nextTabStop(const PfsLines& s, TabWalk& w, int indent);
// Writes the left-indent code for each stop the indent passes (blanks without stops).
void writeIndentCodes(Engine& eng, const PfsLines& s, int indent);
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

}  // namespace vxr::conv::doswp
