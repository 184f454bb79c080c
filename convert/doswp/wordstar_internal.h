// The WordStar reader's record: its state and the routines of the byte
// loop, the control characters and the dot commands.
#pragma once
#include <cstdint>
#include <string_view>

#include "convert/engine/engine.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp::ws {

// Version levels the reader tests against.
inline constexpr int LEVEL_BANNER = 0, LEVEL_OTHER_LETTER = 1, LEVEL_OLD = 3, LEVEL_5 = 4, LEVEL_6 = 6;

// Attribute bits.
inline constexpr uint8_t ATTR_STRIKE = 0x01, ATTR_DOUBLE = 0x02, ATTR_UNDERLINE = 0x08,
                         ATTR_SUBSCRIPT = 0x10, ATTR_SUPERSCRIPT = 0x20, ATTR_BOLD = 0x40, ATTR_ITALIC = 0x80;

// What a control row does.
enum class Action : uint8_t {
  CODE,            // the row's code, no parameters
  TOGGLE,          // the row's start code, or its end code when the attribute is open
  PRINT_PAUSE,     // one empty parameter
  CONTROL_US,      // the byte as two hex digits and US
  NOTHING,
  TAB,
  HARD_NEW_LINE,
  INDEX_MARK,
  PAGE_BREAK,
  FONT_CHANGE,
  STRIKE_TOGGLE,
  SEQUENCE,        // 1Dh: an extended sequence
  HYPHEN,          // the row's code; a line end right after it is swallowed
};

struct ControlRow {
  uint8_t byte;
  Action action;
  Code code;
  Code endCode;    // TOGGLE: the end code
  uint8_t bit;     // TOGGLE: the attribute bit
};

class Reader {
 public:
  Reader(Engine& eng, int level, bool justifyAlways) : eng_(eng), io_(eng.io), level_(level), justifyAlways_(justifyAlways) {}

  void setDefaults();
  void writePrologue();
  // The byte loop, to the end of input or a 1Ah.
  void convertText();
  void finish();

  // One control byte, high-bit byte or dot command: 0, 2 or 4.
  int dispatch(int byte);

 private:
  bool oldVersion() const { return level_ < LEVEL_5; }
  int next() { return io_.getByte(); }
  void begin(Code c) { beginCode(io_, c); }
  void end() { endCode(io_); }
  void code(Code c) { writeCode(io_, c); }
  void dec(uint32_t v) { writeLongParam(io_, v); }
  void hex(uint8_t b) { writeHexByteParam(io_, b); }
  void text(std::string_view s) { writeTextParam(io_, s); }

  void writeText(uint8_t byte);
  void lineEnd(int first, int second);
  void control(const ControlRow& row, uint8_t byte);
  void softSpace();
  void justifyBack();
  void defaultFoot();
  bool mergeField();
  void skipSequence();
  void swallowLineEnd();

  friend int dispatchDot(Reader&);
  // Dot commands.
  int dotCommand();
  void skipLine();
  void lineSpacing();
  void topOrBottomMargin(bool top);
  void pageLength();
  void justification();
  void writePageLength(int oldLines, int oldText);

 public:
  // A measurement in 1/1440 inch (kind 1 across, in columns by default;
  // kind 2 down, in lines), from 0 to 32000; -1 when nothing was read.
  int readMeasure(int current, int kind);

 private:

  Engine& eng_;
  Streams& io_;
  int level_;
  bool justifyAlways_;

  int leftColumn_ = 0, width_ = 65;
  uint8_t attributes_ = 0;
  bool centring_ = false, flushRight_ = false, justifying_ = false;
  int lineSpacing_ = 2, lineCounter_ = 0;
  int column_ = 0, tabsOnLine_ = 0;
  int pitch_ = 10, fontNumber_ = 5;
  int pageTwips_ = 15840, topLines_ = 3, topTwips_ = 720, bottomLines_ = 8, bottomTwips_ = 1920;
  int pageLines_ = 66, textLines_ = 55;
  uint8_t strikeChar_ = '-';
  bool omitPageNumbers_ = false, footDefined_ = false, textOnPage_ = false, pageBreakWritten_ = false;
  bool indexOpen_ = false, columnsActive_ = false;
  bool lastWasHcb_ = false;
  int previousChar_ = 0x0A, currentChar_ = 0x0A;  // CR and 8Dh read as LF
  bool afterSequence_ = false;
  bool ended_ = false;
};

int dispatchDot(Reader& r);
const ControlRow* findControl(uint8_t byte);

}  // namespace vxr::conv::doswp::ws
