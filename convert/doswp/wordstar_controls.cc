// The control characters of WordStar text: one row a byte, first match.
#include <iterator>

#include "convert/doswp/wordstar_internal.h"

namespace vxr::conv::doswp::ws {

namespace {

// Turns the control bytes of WordStar text into output codes. findControl looks a byte up in the
// table, and Reader::control switches on the action of the row found, writing the row's codes and
// updating state kept in the reader: open attributes, tabs met on the line, the index entry,
// columns. Where one byte both opens and closes something, that state alone decides which code is
// written. Some actions read on in the input or hand over to other reader methods.
constexpr Code NONE = Code::UNCONVERTED;

constexpr ControlRow CONTROL_ROWS[] = {
    {0x01, Action::CODE, roleCode("alternate-pitch"), NONE, 0},
    {0x02, Action::TOGGLE, roleCode("bold-start"), roleCode("bold-end"), ATTR_BOLD},
    {0x03, Action::PRINT_PAUSE, roleCode("print-pause"), NONE, 0},
    // the same code opens and closes double strike
    {0x04, Action::TOGGLE, roleCode("double-strike"), roleCode("double-strike"), ATTR_DOUBLE},
    {0x05, Action::CONTROL_US, roleCode("control-character"), NONE, 0},
    {0x06, Action::CODE, roleCode("phantom-space"), NONE, 0},
    {0x07, Action::CODE, roleCode("phantom-rubout"), NONE, 0},
    {0x08, Action::NOTHING, NONE, NONE, 0},
    {0x09, Action::TAB, roleCode("tab"), NONE, 0},
    {0x0A, Action::HARD_NEW_LINE, roleCode("hard new-line"), NONE, 0},
    {0x0B, Action::INDEX_MARK, roleCode("index-entry"), NONE, 0},
    {0x0C, Action::PAGE_BREAK, roleCode("hard page-break"), NONE, 0},
    {0x0E, Action::FONT_CHANGE, roleCode("font-change"), NONE, 0},
    {0x0F, Action::CODE, roleCode("hard-space"), NONE, 0},
    {0x11, Action::CODE, roleCode("control-character"), NONE, 0},
    {0x12, Action::CODE, roleCode("control-character"), NONE, 0},
    {0x13, Action::TOGGLE, roleCode("underline-start"), roleCode("underline-end"), ATTR_UNDERLINE},
    {0x14, Action::TOGGLE, roleCode("superscript-start"), roleCode("superscript-end"), ATTR_SUPERSCRIPT},
    {0x16, Action::TOGGLE, roleCode("subscript-start"), roleCode("subscript-end"), ATTR_SUBSCRIPT},
    {0x17, Action::CONTROL_US, roleCode("control-character"), NONE, 0},
    {0x18, Action::STRIKE_TOGGLE, roleCode("strike-out-start"), roleCode("strike-out-end"), ATTR_STRIKE},
    {0x19, Action::TOGGLE, roleCode("italic-start"), roleCode("italic-end"), ATTR_ITALIC},
    {0x1B, Action::CHARACTERS, NONE, NONE, 0},
    {0x1D, Action::SEQUENCE, NONE, NONE, 0},
    {0x1E, Action::HYPHEN, roleCode("optional-hyphen"), NONE, 0},
    {0x1F, Action::HYPHEN, roleCode("wrap-after-hyphen"), NONE, 0},
};

}  // namespace

// Gives null for a byte without a row, such as 0x0D or 0x1A, so the result must be tested before
// it is passed to control as a reference.
const ControlRow* findControl(uint8_t byte) {
  for (const ControlRow& row : CONTROL_ROWS)
    if (row.byte == byte) return &row;
  return nullptr;
}

void Reader::control(const ControlRow& row, uint8_t byte) {
  switch (row.action) {
    case Action::CODE:
      code(row.code);
      break;
    case Action::TOGGLE:
    case Action::STRIKE_TOGGLE: {
      // Read before the flip below: the first 0x02 finds the bit clear, sets it and writes
      // bold-start; the second finds it set, clears it and writes bold-end.
      const bool open = (attributes_ & row.bit) != 0;
      attributes_ ^= row.bit;
      if (open) {
        code(row.endCode);
      } else if (row.action == Action::STRIKE_TOGGLE) {
        // The start code carries the strike character, which .XX and .00 can change; the end code
        // goes without it.
        begin(row.code);
        writeChar(io_, strikeChar_, getCodePage());
        end();
      } else {
        code(row.code);
      }
      break;
    }
    case Action::PRINT_PAUSE:
      begin(row.code);
      io_.putByte(IDF_US);
      end();
      break;
    case Action::CONTROL_US:
      begin(row.code);
      writeHexByteParam(io_, byte);
      end();
      break;
    case Action::NOTHING:
      break;
    case Action::TAB: {
      // The count of tabs already met is the index of this tab's stop, so the third tab looks at
      // kinds[2]. Past the last stop a plain tab is written.
      const bool decimal = tabsOnLine_ < tabs_.count && tabs_.kinds[static_cast<size_t>(tabsOnLine_)] == 'D';
      code(decimal ? roleCode("decimal-tab") : roleCode("tab"));
      ++tabsOnLine_;
      break;
    }
    case Action::HARD_NEW_LINE:
      code(row.code);
      column_ = 0;
      tabsOnLine_ = 0;
      if (indentState_ != 0) pendingIndent_ = 2;
      break;
    case Action::INDEX_MARK:
      if (indexOpen_) {
        hexes(roleCode("index-entry-end"), {0x20});
      } else {
        begin(row.code);
        hex(0x20);
        io_.putByte(IDF_US);
        end();
      }
      indexOpen_ = !indexOpen_;
      break;
    case Action::PAGE_BREAK:
      if (columnsActive_) {
        // Shares lastWasHcb_ with dotPageBreak, so while it stays set a further break in columns
        // writes no second code.
        if (!lastWasHcb_) code(roleCode("hard column-break"));
        lastWasHcb_ = true;
      } else {
        code(row.code);
        pageBreakWritten_ = true;
        textOnPage_ = false;
      }
      break;
    case Action::FONT_CHANGE: {
      // Only a look ahead: the digit goes back because characterWidth reads the whole number
      // itself. Without a digit, the pitch and font in force are written unchanged.
      const int d = next();
      unget(d);
      if (d >= '0' && d <= '9') {
        characterWidth(row.code);
        break;
      }
      decimals(row.code, {pitch_, fontNumber_});
      break;
    }
    case Action::SEQUENCE:
      extendedSequence();
      break;
    case Action::CHARACTERS:
      extendedCharacters();
      break;
    case Action::HYPHEN:
      code(row.code);
      swallowLineEnd();
      break;
  }
}

}  // namespace vxr::conv::doswp::ws
