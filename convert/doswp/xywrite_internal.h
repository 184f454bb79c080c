// The XyWrite reader's record and what its files share: the byte
// classifier, the line and page model, characters and heads
// (xywrite_reader.cc); the command table and its handlers
// (xywrite_commands.cc); styles, margins, columns, index entries and line
// numbers (xywrite_layout.cc).
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::doswp::xywrite {

inline constexpr uint32_t BUFFER_SIZE = 0x3000;
inline constexpr int OPEN = 0xAE, CLOSE = 0xAF;
inline constexpr size_t ARGUMENT_MAX = 4096;

// Attribute and pending bits (the shared reader's words).
enum : uint16_t { BOLD = 1, UNDERLINE = 2, SUPERSCRIPT = 4, SUBSCRIPT = 8, REVERSE = 16, FLASH = 32, STRIKE = 128, ITALIC = 512 };
enum : uint16_t { CENTRING = 1, FLUSH_RIGHT = 2, IN_HEAD = 256, CENTRED_TAB = 1024, RIGHT_TAB = 2048 };

struct AttributeCodes {
  uint16_t bit;
  Code on, off;
};
inline constexpr AttributeCodes ATTRIBUTES[] = {
    {BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {SUPERSCRIPT, roleCode("superscript-start"), roleCode("superscript-end")},
    {SUBSCRIPT, roleCode("subscript-start"), roleCode("subscript-end")},
    {FLASH, roleCode("flash-start"), roleCode("flash-end")},
    {REVERSE, roleCode("reverse-start"), roleCode("reverse-end")},
    {STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {ITALIC, roleCode("italic-start"), roleCode("italic-end")},
};

struct Stop {
  int twips;
  char kind;  // 'N', 'C', 'R', 'D'
};

// Every setting a style can hold: what SS stores and US puts back.
struct Settings {
  int leftColumn = 1, rightColumn = 78, leftTwips = 144, rightTwips = 11232;  // margins, columns and twips
  int lineHeight = 240, topMargin = 1, formDepth = 66, pageLength = 54, bottom = 0;
  int pitch = 10, fontNumber = 0, pointSize = 0;
  std::string pitchCommand;  // the last PT argument
  std::vector<Stop> tabStops;
  int firstIndent = 0, leftIndent = 0;  // IP, twips from the left margin
  bool indentActive = false, justify = false;
  int extraLines = 0, lineSpacing = -1;  // LL; LS in twips before auto leading (-1 none)
  int pageStyle = 0, pageNumber = 1;
  int oddOffset = 0, evenOffset = 0;  // OF, twips
  char autoLeading = '0', alignment = 'L', hyphenation = '0';
  std::string modeKey = "NM";  // the last MD mode
};

struct Counter {
  long value = 1;
  int style = 0;  // 0 digits, 2 lower-case letters, 3 upper-case letters
};

class XyReader : private CodeWriter<Streams> {
 public:
  XyReader(Engine& eng, int variant) : CodeWriter(eng.io), eng_(eng), io_(eng.io), shared_(eng.io), variant_(variant) {
    const bool late = variant >= 2;
    cur_.leftColumn = late ? 10 : 1;
    cur_.rightColumn = late ? 75 : 78;
    cur_.leftTwips = late ? 1440 : 144;
    cur_.rightTwips = late ? 10800 : 11232;
    cur_.lineHeight = late ? 280 : 240;
    cur_.topMargin = late ? 6 : 1;
    for (int i = 0; i < 19; ++i) cur_.tabStops.push_back({late ? 1440 + 720 * i : 1296 + 1152 * i, 'N'});
    column_ = cur_.leftColumn;
  }
  void prologue();
  void run();

 private:
  // The next byte: of the commands being replayed (-1 at their end), else of the document.
  int next() {
    if (replays_.empty()) return io_.getByte();
    Replay& r = replays_.back();
    return r.at < r.bytes.size() ? static_cast<uint8_t>(r.bytes[r.at++]) : -1;
  }
  void back(int b) {
    if (b < 0) return;
    if (replays_.empty()) io_.ungetByte(b);
    else if (replays_.back().at > 0) --replays_.back().at;
  }

  void classifyXyWriteByte(int b);
  void command();
  std::string readArgument();
  void copyCommandText();
  void handleXyWriteLineEnd();
  void wrapXyWriteLine();
  bool pageFull() const;
  void tab();
  void writeHighCharacter(int b);
  void tableCharacter(size_t row);
  void closeAlignment();
  void dropReopened();
  void endAttributes();
  void mode(std::string_view argument);
  void runningHead(bool foot, std::string_view letter);
  void footnote(char letter);
  int readXyWriteMeasure(std::string_view text, int kind, size_t* used = nullptr);
  int readHundredths(std::string_view text) const;
  void tabStops(std::string_view argument);
  void sourceCommand(char first, char second, const std::string& argument);
  void keptCommand(int kind, std::string_view bytes);
  void writeCounter(int n);
  void firstLineIndent();
  int lineAhead() { return static_cast<int>(textAhead(true).size()); }
  std::string textAhead(bool toTab);
  void replay(std::string commands);
  void quiet(bool on);
  std::string settingCommands(const Settings& to) const;
  void applySettings(const Settings& to);
  void restoreAttributes(uint16_t attributes);
  void setPageNumbering(int style, int value);
  void saveStyle(std::string_view argument);
  void useStyle(int index);
  void styleCode(Code c, int index, bool number);
  void writeStyleDefinitions();
  void setMargins(int leftTwips, int rightTwips);
  bool columnsFollow();
  void startColumns(bool table, std::string_view argument);
  void nextColumn(int index);
  void endColumns();
  void indexWithoutText(bool first);
  void lineNumbering(std::string_view argument);
  int leftEdge() const { return columnsActive_ ? columns_[columnAt_].start / 144 : cur_.leftColumn; }
  int rightEdge() const { return columnsActive_ ? columns_[columnAt_].end / 144 : cur_.rightColumn; }
  int reservedLines() const;
  int effectiveRight() const { return cur_.pitch == 10 ? rightEdge() : rightEdge() * cur_.pitch / 10; }

  Engine& eng_;
  Streams& io_;
  ms::SharedReader shared_;
  int variant_;
  int codePage_ = getCodePage();
  Settings cur_;
  int column_;
  int lineCount_ = 0, headLines_ = 0, pageCount_ = 0, noteNumber_ = 0, noteKind_ = 0, headDepth_ = 0;
  int reserved_[6] = {};  // lines each kind of head or foot takes from the page
  int previousHeadKind_ = 0;
  bool inNote_ = false;
  int copyDepth_ = 0;
  uint32_t reopenedAt_ = 0;
  int reopenedLength_ = 0;
  int underlineMode_ = 2, blankLines_ = 0;
  bool indentDue_ = false;
  Counter counters_[10];
  bool rulerUnits_ = false, indexOpen_ = false, forceNumber_ = false, revisionOpen_ = false;
  int pageWidth_ = 12240;
  // Commands built by the reader (a style's settings, its text), read in place of the document.
  struct Replay {
    std::string bytes;
    size_t at = 0;
  };
  std::vector<Replay> replays_;
  int inStyleDefinition_ = 0;  // while above 0 nothing is written (a style being saved)
  struct XyWriteStyle {
    std::string name;
    Settings settings;
  };
  std::vector<XyWriteStyle> styles_;
  size_t defined_ = 0;  // styles already written as definitions
  int styleInUse_ = -1;
  // Text columns, in twips.
  struct TextColumn {
    int start, end, gap;
  };
  std::vector<TextColumn> columns_;
  bool columnsActive_ = false;
  size_t columnAt_ = 0;
  int columnLeft_ = -1, columnRight_ = -1;  // LM/RM just before CT or SN
  int marginsBefore_[2] = {0, 0};
  // Line numbering: its options and whether it is on.
  bool numbering_ = false, numberingB_ = false, numberingC_ = false;
  int numberingOffset_ = 0;
};

inline constexpr size_t MAX_REPLAY_DEPTH = 8, MAX_STYLES = 25, STYLE_NAME_MAX = 10, MAX_COLUMNS = 24;
inline constexpr uint32_t WORD_LOOK_BACK = 512;

}  // namespace vxr::conv::doswp::xywrite
