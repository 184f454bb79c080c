// The WordStar reader's record: its state and the routines of the byte
// loop, the control characters, the dot commands and the extended
// sequences and styles of versions 5 and 6.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp::ws {

// Version levels the reader tests against.
inline constexpr int LEVEL_BANNER = 0, LEVEL_OTHER_LETTER = 1, LEVEL_OLD = 3, LEVEL_5 = 4, LEVEL_6 = 6;

// Attribute bits.
inline constexpr uint8_t ATTR_STRIKE = 0x01, ATTR_DOUBLE = 0x02, ATTR_UNDERLINE = 0x08,
                         ATTR_SUBSCRIPT = 0x10, ATTR_SUPERSCRIPT = 0x20, ATTR_BOLD = 0x40, ATTR_ITALIC = 0x80;

inline constexpr int MAX_TAB_STOPS = 250;
inline constexpr int DEFAULT_STOP_TWIPS = 720;
inline constexpr int NOTE_DEPTH = 2;  // notes in notes this deep, no deeper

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
  CHARACTERS,      // 1Bh: extended characters
  HYPHEN,          // the row's code; a line end right after it is swallowed
};

struct ControlRow {
  uint8_t byte;
  Action action;
  Code code;
  Code endCode;    // TOGGLE: the end code
  uint8_t bit;     // TOGGLE: the attribute bit
};

// Tab stops in 1/1440 inch, ascending, with a kind letter each: 'N'
// normal, 'D' decimal, 'R' right.
struct TabStops {
  int count = 0;
  std::array<uint16_t, MAX_TAB_STOPS> twips{};
  std::array<uint8_t, MAX_TAB_STOPS> kinds{};
  bool operator==(const TabStops&) const = default;
  // Puts a stop in its place; one at a position already set changes kind.
  void insert(int position, uint8_t kind);
  void setDefaults();
};

// One paragraph style of the style table.
struct Style {
  std::string name;
  uint16_t number = 0;
  int16_t width = 180, height = 240;  // 1/1800 inch; the size parameter
  uint16_t fontFlags = 0;
  int16_t leftMargin = 0, rightMargin = 65;
  int16_t paragraphMargin = -1;       // columns, or -1
  uint8_t normalStops = 0, decimalStops = 0;
  std::array<int16_t, 32> stops{};
  int16_t alignment = 0;              // -3 flush right, -2 centred, 1 justified
  int16_t lineHeight = 0;             // twips; 0 none, below 0 automatic
  uint8_t attributes = 0;
  uint8_t colour = 0xFF;
  bool rulerChanged = false;
};

// Reads the style table of a version 5/6 document (the handle stays at 0).
std::vector<Style> readWordStarStyleTable(FileLayer& files, int document);

// Roman numerals or letters for numbering pictures: style 2 lower-case
// letters, 3 upper-case letters, 4 lower-case Roman, 5 upper-case Roman.
std::string formatOrdinal(uint32_t value, int style);

// The red, green and blue of colour flags (FFh: none).
struct Rgb {
  uint8_t r, g, b;
};
Rgb colourOf(uint8_t flags);

class Reader;
struct DotCommand;
using DotHandler = void (Reader::*)(const DotCommand&);

// One row of the dot-command table: the name, the code the handler writes,
// and for the commands of one vertical measure the count of zeros before
// it, plus one.
struct DotCommand {
  char name[3];
  Code code;
  DotHandler handler;
  uint8_t kind;
};

class Reader : private CodeWriter<Streams, DecimalRange::LONG> {
 public:
  Reader(Engine& eng, int level, bool justifyAlways) : CodeWriter(eng.io), eng_(eng), io_(eng.io), level_(level), justifyAlways_(justifyAlways) {}

  void setStyles(std::vector<Style> styles) { styles_ = std::move(styles); }
  void setDefaults();
  void writePrologue();
  // The byte loop, to the end of input or a 1Ah.
  void convertText();
  void finish();

  // One control byte, high-bit byte or dot command.
  void dispatch(int byte);

  // A measurement in 1/1440 inch (kind 1 across, in columns by default;
  // kind 2 down, in lines), from 0 to 32000; -1 when nothing was read.
  int readMeasure(int current, int kind);

  static const DotCommand DOT_COMMANDS[76];
  static const DotCommand* findDot(std::string_view name);

 private:
  // A text read again as a document: a note, a comment, an index entry.
  struct NestedInput {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    std::vector<uint8_t> back;  // bytes given back, the last first
  };
  // What a head, a note or a hidden line saves and clears while it is copied.
  struct SavedState {
    uint8_t attributes;
    bool centring, flushRight, justifying;
    int centreMode, style, column;
  };

  bool oldVersion() const { return level_ < LEVEL_5; }
  int next();
  void unget(int byte);

  // ---- text and line ends (wordstar_reader.cc)
  void runBytes(bool nested);
  void writeText(uint8_t byte);
  void beforeText();
  void lineEnd(int first, int second);
  void control(const ControlRow& row, uint8_t byte);
  void softSpace();
  void softIndent();
  void justifyBack();
  void defaultFoot();
  bool mergeField();
  void swallowLineEnd();
  void writeTabStopsCode();
  void writeMargins(int oldLeft, int oldRight);
  void writeIndentCodes();
  void indentToStops(int fromColumn, int toColumn);
  SavedState saveAndClear();
  void restore(const SavedState& s);
  void closeAttributes();

  // ---- dot commands (wordstar_dots.cc)
  void dotCommand();
  void skipLine();
  std::string readLine();
  int firstLetter();
  bool readOnOff(bool& on);
  int readNumber(int fallback);
  void writePageLength(int oldLines, int oldText);
  void copyLine(bool head);
  void dotSkip(const DotCommand&);
  void dotLineSpacing(const DotCommand&);
  void dotVertical(const DotCommand&);
  void dotTopMargin(const DotCommand&);
  void dotBottomMargin(const DotCommand&);
  void dotPageLength(const DotCommand&);
  void dotJustify(const DotCommand&);
  void dotPageBreak(const DotCommand&);
  void dotOmitPageNumbers(const DotCommand&);
  void dotPageNumbersOn(const DotCommand&);
  void dotPageNumber(const DotCommand&);
  void dotPageNumberColumn(const DotCommand&);
  void dotPageOffset(const DotCommand&);
  void dotHead(const DotCommand&);
  void dotMargin(const DotCommand&);
  void dotRuler(const DotCommand&);
  void dotTabs(const DotCommand&);
  void dotParagraphMargin(const DotCommand&);
  void dotLineHeight(const DotCommand&);
  void dotCharacterWidth(const DotCommand&);
  void characterWidth(Code fontChangeCode);
  void dotCentre(const DotCommand&);
  void dotSwitch(const DotCommand&);
  void dotUnderlineMode(const DotCommand&);
  void dotLetterQuality(const DotCommand&);
  void dotOrientation(const DotCommand&);
  void dotLanguage(const DotCommand&);
  void dotLineNumbering(const DotCommand&);
  void dotParagraphNumbering(const DotCommand&);
  void dotNoteNumbering(const DotCommand&);
  void dotColumns(const DotCommand&);
  void dotCode(const DotCommand&);
  void dotStrikeCharacter(const DotCommand&);
  void dotTextCode(const DotCommand&);
  void dotUntranslated(const DotCommand&);
  void dotHidden(const DotCommand&);
  void dotIndex(const DotCommand&);
  void dotContents(const DotCommand&);
  void columnsAfterRuler();
  void afterMarginChange(int oldLeft, int oldRight, const TabStops& oldStops);

  // ---- extended sequences, characters and styles (wordstar_sequences.cc)
  void extendedSequence();
  void extendedCharacters();
  void sequenceColour(uint8_t flags);
  void fontSequence(const uint8_t* data, size_t size);
  void fontChange(int oldPitch, int oldFont, int width, int flags, int size);
  void noteSequence(int type, const uint8_t* data, size_t size);
  void embeddedText(const uint8_t* data, size_t size, uint8_t marker, Code code);
  void runNested(std::vector<uint8_t> bytes);
  void softTab(const uint8_t* data, size_t size);
  void numberingPicture(const uint8_t* data, size_t size);
  void untranslatedSequence(int type, const uint8_t* data, size_t size, int lengthLow, int lengthHigh);
  void selectStyle(const uint8_t* data, size_t size);
  void applyStyle(int index, int mode);
  void styleStops(const Style& s);
  void endStyleUse();
  void startStyleUse();
  void writeStyleDefinitions();

  Engine& eng_;
  Streams& io_;
  int level_;
  bool justifyAlways_;

  int leftColumn_ = 0, rightColumn_ = 65, width_ = 65;
  int leftTwips_ = 0, rightTwips_ = 9360;
  TabStops tabs_, savedStops_;
  int indentState_ = 0, indentStop_ = -1, pendingIndent_ = 0;
  int lineIndent_ = 0;  // the soft-space indent of the last line that had one
  int indentColumn_ = 0;  // where the paragraph's lines begin after soft tabs
  uint8_t attributes_ = 0;
  bool centring_ = false, flushRight_ = false, justifying_ = false;
  int centreMode_ = 0;
  int lineSpacing_ = 2, lineCounter_ = 0;
  int column_ = 0, tabsOnLine_ = 0;
  int pitch_ = 10, fontNumber_ = 5, linesPerInch_ = 6;
  int pageTwips_ = 15840, topLines_ = 3, topTwips_ = 720, bottomLines_ = 8, bottomTwips_ = 1920;
  int pageLines_ = 66, textLines_ = 55;
  int offsetColumns_ = 8, evenOffsetColumns_ = 0, evenOffsetTwips_ = 0;
  uint8_t strikeChar_ = '-';
  bool omitPageNumbers_ = false, footDefined_ = false, textOnPage_ = false, pageBreakWritten_ = false;
  bool pageNumberColumnSet_ = false;
  int pageNumberColumn_ = 0;
  bool indexOpen_ = false, columnsActive_ = false;
  int previousChar_ = 0x0A, currentChar_ = 0x0A;  // CR and 8Dh read as LF
  bool afterSequence_ = false;
  DotHandler lastDot_ = nullptr;  // the dot command of the line before, if any
  bool ended_ = false;
  bool copying_ = false;      // a head line is copied: no foot, no indent, no merge
  bool lastWasHcb_ = false;
  int orientation_ = 0;
  int lineNumberFlags_ = 0, lineNumberOffset_ = 0;
  std::array<int, 2> noteStyle_{-1, -1};  // footnotes, endnotes
  std::string numberingPicture_;

  std::vector<Style> styles_;
  int styleInUse_ = -1;
  bool styleFlushRight_ = false;
  std::vector<NestedInput> nested_;
};

const ControlRow* findControl(uint8_t byte);

}  // namespace vxr::conv::doswp::ws
