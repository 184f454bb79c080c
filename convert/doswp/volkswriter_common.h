// What the Volkswriter 3/4 and Total Word reader and the Volkswriter
// Deluxe reader share: their attribute toggles, the copies of a ".." line
// into a code, extended characters, and the ruler scan of a layout.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/streams.h"

namespace vxr::conv::doswp::vw {

// Attribute bits.
inline constexpr uint8_t SUBSCRIPT = 0x01, SUPERSCRIPT = 0x02, BOLD = 0x04, STRIKE = 0x08, UNDERLINE = 0x10,
                         SHADOW = 0x20, FONT_2_TO_4 = 0x40;

// The input of a reader: the next byte (-1 at the end) and giving one back.
struct ByteInput {
  std::function<int()> get;
  std::function<void(int)> unget;
};

struct AttributeState {
  uint8_t attributes = 0;
  int pitch = 10;
  int font = 1;
};

// What a control byte does in either reader; each reader's table lists the
// bytes it knows, first match.
enum class Control {
  LINE_END, VERTICAL_TAB, NOTE_FLAG, PARAGRAPH_END, SUPERSCRIPT, SUBSCRIPT, FONT, SEQUENCE, TAB, TOGGLE, CODE,
  PAGE_BREAK, NOTE_MARK, CENTRE, END_OF_FILE,
};
struct ControlRow {
  uint8_t byte;
  Control kind;
  Code code, end;
  uint8_t argument;  // the attribute bit or the font
};

// The row of `byte`, or nullptr once the byte is written as a
// control-character code.
const ControlRow* findControl(Streams& io, std::span<const ControlRow> rows, uint8_t byte);

// The paragraph end and page break a line's control bytes leave for its end.
struct LineEndState {
  bool paragraphEnd = false;
  int pendingPage = 0;  // 0 none, 1 from mid-line, 2 from a line start, 3 then a 14h
};

// The rows both readers treat alike (attributes, fonts, plain codes, the
// paragraph end and the page break); false for a reader's own kinds.
// `beforeLineEnd` is the byte before the control one.
bool sharedControl(Streams& io, AttributeState& attr, LineEndState& ends, const ControlRow& row, int beforeLineEnd);

// The end code of every open attribute (subscript, superscript, bold,
// underline, strike-out, shadow), then a change back to font 1.
void closeVolkswriterAttributes(Streams& io, AttributeState& s);
// Each ends whichever of superscript and subscript is open, its own first;
// only when neither is open does it start its own.
void toggleSuperscript(Streams& io, AttributeState& s);
void toggleSubscript(Streams& io, AttributeState& s);
// An attribute toggle: the start code and the bit, or the end code.
void toggleAttribute(Streams& io, AttributeState& s, uint8_t bit, Code start, Code end);
// The font-change code to font 1-4 (pitch 0 taken as 10).
void changeFont(Streams& io, AttributeState& s, int font);
// The rest of a ".." line up to its CR as decimal parameters, byte by
// byte; a 14h is written as 13 and 10. The CR is read again.
void copyCommandParams(Streams& io, const ByteInput& in);
// One extended-character code holding `first` and every byte from 80h
// after it; the first byte below 80h is read again.
void writeExtendedChars(Streams& io, const ByteInput& in, uint8_t first);
// The rest of a line up to its CR or LF (left unread), at most 4000 bytes kept.
std::string readRestOfLine(const ByteInput& in);
// Through the line's end: CR LF, CR, LF, or the end of input.
void skipToLineEnd(const ByteInput& in);
// PGNO's number: up to 4 digits after blanks; -1 when there are none.
int readPageNumber(const ByteInput& in);
// A code with a first decimal parameter (left out when 0) and a second.
void writeCodeWithParams(Streams& io, Code code, int first, int second);

// A ruler: column 1 first; which characters mean what.
struct RulerScan {
  int left = 1, right = 65;
  bool hardLineEnds = false;
  int indent = -1;        // '#'
  int columnMarker = -1;  // '@'
  std::vector<int> stops; // '+' columns, ascending
  std::vector<int> decimalStops;
  int decimalChar = -1;   // the first other character, when asked for
};
struct RulerRules {
  bool indents;           // '#' and '@' are read (Volkswriter 3/4)
  int decimalCharFrom;    // -1: no decimal-tab character; else the one in force
};
// `length` ruler characters of `ruler` (at most its size).
RulerScan scanRuler(std::span<const uint8_t> ruler, size_t length, const RulerRules& rules);

}  // namespace vxr::conv::doswp::vw
