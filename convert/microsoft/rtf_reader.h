// The RTF reader vxr_vmsr: Rich Text Format documents (format code 19, 50
// for Macintosh RTF) into the intermediate document. The outer layer
// (control words, groups, destinations) is rtf_reader.cc; what the
// formatting words do to the character, paragraph and page state and the
// codes they write is rtf_format.cc.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_write.h"
#include "convert/microsoft/rtf_words.h"

namespace vxr::conv::ms {

int convertRtf(Engine& eng, int argc, char** argv);

inline constexpr const char* RTF_TITLE = "Rich Text Format (RTF)";

namespace rtf {

// A code's first bytes as they are written, with its end when whole.
std::string codeStart(Code code, bool whole = false);

// Character attribute bits.
inline constexpr uint16_t A_BOLD = 0x0001, A_ITALIC = 0x0002, A_UNDERLINE = 0x0004, A_STRIKE = 0x0008,
                          A_DOUBLE = 0x0010, A_CAPS = 0x0020, A_SMALL_CAPS = 0x0040, A_SUPER = 0x0080,
                          A_SUB = 0x0100, A_HIDDEN = 0x0400, A_REVISED = 0x1000, A_SHADOW = 0x2000,
                          A_OUTLINE = 0x8000;
// Alignment flags.
inline constexpr uint16_t Q_CENTER = 1, Q_RIGHT = 2, Q_JUSTIFY = 4;
// The pending word.
inline constexpr uint16_t P_PARAGRAPH = 0x0001, P_SECTION = 0x0002, P_INDENTS = 0x0004, P_ALIGNMENT = 0x0008,
                          P_TABS = 0x0010, P_CHARACTER = 0x0020, P_ROW_START = 0x0040, P_TABLE_END = 0x0080,
                          P_FRAME_START = 0x0100, P_FRAME_END = 0x0200, P_STYLE_START = 0x0800;

// A code of decimals as the reader has always written them: each value's
// low 16 bits.
inline void decimalCode(Streams& io, Code code, std::initializer_list<int> values) {
  beginCode(io, code);
  for (const int v : values) writeDecimalParam(io, static_cast<uint16_t>(v));
  endCode(io);
}

inline constexpr int MAX_GROUPS = 9;
inline constexpr int MAX_FONTS = 150;
inline constexpr int MAX_COLOURS = 32;
inline constexpr int MAX_TABS = 50;
inline constexpr int WORD_BUFFER = 80;
inline constexpr int CHARSET_ANSI = 0, CHARSET_PC = 1, CHARSET_PCA = 2, CHARSET_MAC = 3;

constexpr bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(int c) { return c >= '0' && c <= '9'; }
// A byte that is no hex digit is taken as if it were one.
constexpr int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c & 15;
}

// What a scan of a group's text meets, one item at a time.
struct GroupItem {
  enum Kind : uint8_t {
    CHARACTER,   // a byte of text; an escaped brace or backslash is one too
    HEX,         // \'hh, its value
    SYMBOL,      // a backslash and another character (\~, \*, a field's \@)
    WORD,        // a control word other than bin; its parameter is passed over
    NESTED_END,  // the end of a group inside the one scanned
  } kind;
  int c = 0;
  Word word = NO_WORD;
};
using GroupScan = std::function<void(const GroupItem&)>;

// What a '{' saves and a '}' gives back.
struct GroupLevel {
  uint16_t attributes;
  int16_t size, mappedFont, font;
  int16_t colour;
  uint16_t alignment;
  int16_t left, firstLine, right;
  int16_t charWidth;
  bool annotation, inTable;
  int16_t writtenSize, writtenFont;
};

struct Font {
  int16_t number;
  std::string name;
};

// A line of the font-map file, and the font list written from it.
struct FontMapLine {
  std::string name;
  int16_t value;
};
struct WrittenFont {
  int16_t number;  // the document's font, -1 for none
  int16_t value;   // what the map makes of it
  std::string name;
};

struct TabStop {
  int16_t position;  // twips from the left margin
  uint8_t kind;      // 'N', 'R', 'C', 'D'
  uint8_t leader;
};

// A style of the style sheet: what it sets.
inline constexpr uint8_t S_INDENTS = 0x01, S_TABS = 0x02, S_SPACING = 0x04, S_RIGHT_INDENT = 0x08,
                         S_SPACE_AFTER = 0x10, S_POSITIONED = 0x20, S_CENTRED = 0x40, S_FLUSH_RIGHT = 0x80;
struct Style {
  int16_t number = 0, basedOn = -1;
  std::string name;  // at most 21 characters
  std::string raw;   // the definition as it stands, at most 400 characters
  uint8_t flags = 0;
  bool justified = false;
  uint16_t character = 0;  // attribute bits; 0200h a font, 4000h a size
  int16_t size = -1, font = -1;
  int16_t left = 0, firstLine = 0, right = 0, spacing = 0, spaceAfter = 0;
  std::vector<TabStop> tabs;  // at most 20
};

class Reader;
// A dispatch row: the first row of a word runs its handler with the word
// and the row's code.
struct DispatchRow {
  Word word;
  int16_t code;
  void (Reader::*handler)(Word, int16_t);
};

// Line numbering as a section asks for it.
struct LineNumbering {
  bool requested = false;
  int countBy = 0, distance = 0, start = 1, mode = 0;
  bool operator==(const LineNumbering&) const = default;
};

inline constexpr int MAX_CELLS = 32;

struct Cell {
  int32_t width = 0;    // twips
  uint16_t border = 0;  // four border styles: top, left, bottom, right
  int8_t merge = 0;     // 0 none, d > 0 first of d merged cells, -1 merged into the cell before
  bool operator==(const Cell&) const = default;
};

// A table row as its trowd ... cellx words define it.
struct RowDefinition {
  std::array<Cell, MAX_CELLS> cells{};
  int count = 0;
  int32_t height = 0;
  int16_t gap = 0;    // half the space between cells
  int alignment = 0;  // 0 left, 2 centred, 3 right
  bool operator==(const RowDefinition&) const = default;
};

// A positioned frame's settings.
struct Frame {
  int horizontal = 0;  // 1 left, 2 centred, 3 right, 4 inside, 5 outside, 0 at a position
  int32_t x = 0;
  bool hasX = false;
  int vertical = 0;  // 1 top, 2 centred, 3 bottom, 4 inline, 0 at a position
  int32_t y = 0;
  int32_t width = 0, height = 0, distance = 187;
  int verticalReference = 0;    // 0 margin, 1 page
  int horizontalReference = 0;  // 0 margin, 1 page, 2 column
  bool operator==(const Frame&) const = default;
};

// A destination that ends with its group: a running head or foot, a note.
enum class Destination : uint8_t { NONE, HEAD, FOOTNOTE };

class Reader {
 public:
  explicit Reader(Engine& eng) : eng_(eng), io_(eng.io) {}
  void convert();

 private:
  // ---- input (rtf_reader.cc)
  int next();     // the document without its line ends
  int nextRaw();  // every byte
  void back(int c) {
    if (c >= 0) io_.ungetByte(c);
  }
  bool checkSignature();
  void mainLoop();
  void backslash();
  void controlWord(int first, bool starred);
  int16_t readNumber();
  int32_t readLong();
  // A word without a parameter: its one delimiter.
  void consumeDelimiter();
  // An on/off attribute word: '0' is off, anything else on.
  bool readSwitch();
  void skipUnknownParameter();
  void openGroup();
  void closeGroup();
  // Reads to the '}' that closes the group just opened and gives that '}'
  // back for the main loop; \bin data inside is passed over.
  void scanGroup(const GroupScan& on);
  void skipGroup() { scanGroup({}); }
  // \'hh: the character, or -1 at the end of input.
  int readHexCharacter();
  void passThroughGroup(std::string_view name);
  void skipTemplate();
  // The word whose first letter is given, read to its end; NO_WORD when
  // unknown or too long (its name is then empty).
  Word readWord(int first, std::string_view* name = nullptr);
  void skipBinary(int32_t count);
  void dispatch(Word word);
  static const DispatchRow DISPATCH[];
  static const size_t DISPATCH_ROWS;

  // ---- dispatch handlers: the word and the row's code (rtf_dispatch.cc
  // and the files of their concern)
  void onParagraphEnd(Word, int16_t);
  void onHardPage(Word, int16_t);
  void onTab(Word, int16_t);
  void onSwitch(Word, int16_t bit);
  void onUnderlineNone(Word, int16_t);
  void onScript(Word, int16_t bit);
  void onPlain(Word, int16_t);
  void onFont(Word, int16_t);
  void onColour(Word, int16_t);
  void onAlignment(Word, int16_t flag);
  void onPard(Word, int16_t);
  void onIndent(Word, int16_t);
  void onLineSpacing(Word, int16_t);
  void onSpaceAfter(Word, int16_t);
  void onSpaceBefore(Word, int16_t);
  void onKeep(Word, int16_t);
  void onTabWord(Word, int16_t kindOrLeader);
  void onDefaultTab(Word, int16_t);
  void onMargin(Word, int16_t);
  void onPageLength(Word, int16_t);
  void onSectionPage(Word, int16_t);
  void onOrientation(Word, int16_t);
  void onGutter(Word, int16_t);
  void onSectionDefaults(Word, int16_t);
  void onSection(Word, int16_t);
  void onBreakKind(Word, int16_t kind);
  void onColumns(Word, int16_t);
  void onColumnBreak(Word, int16_t);
  void onVerticalCentre(Word, int16_t);
  void onHeadDistance(Word, int16_t);
  void onTitlePage(Word, int16_t);
  void onLanguage(Word, int16_t);
  void onPageNumber(Word, int16_t);
  void onPageNumberStart(Word, int16_t);
  void onPageNumberStyle(Word, int16_t style);
  void onLineNumbering(Word, int16_t);
  void onCell(Word, int16_t);
  void onCellX(Word, int16_t);
  void onTableGap(Word, int16_t);
  void onRowDefinition(Word, int16_t);
  void onRowAlignment(Word, int16_t alignment);
  void onRowHeight(Word, int16_t);
  void onMerge(Word, int16_t);
  void onInTable(Word, int16_t);
  void onRow(Word, int16_t);
  void onBorderSide(Word, int16_t sides);
  void onBorderStyle(Word, int16_t style);
  void onIgnored(Word, int16_t);
  void onFrameWord(Word, int16_t kind);
  void onSpecialCharacter(Word, int16_t characters);
  void onDateTime(Word, int16_t);
  void onCharacterSet(Word, int16_t set);
  void onDestination(Word, int16_t);

  // ---- tables and frames (rtf_table.cc)
  void rowStart();
  void closeTable();
  void startFrame();
  void endFrame();
  bool inTableColumns() const { return tableOpen_ && inTable_; }

  // ---- styles and document information (rtf_style.cc)
  const Style* findStyle(int16_t number) const;
  void readStyle(int first, bool braced);
  void readStyleSheet();
  void writeStyleName(const Style& s);
  void writeStyleFont(const Style& s);
  void writeStyleDefinition(const Style& s);
  void onStyle();
  void startStyleUse();
  void writeStyleProperties(const Style& s);
  uint16_t stylePending(const Style& s) const;
  bool styleIndents(const Style& s) const;
  static uint16_t styleAlignment(const Style& s);
  void endStyleUse();
  void readInfoGroup();
  void readFontMap();
  // Takes back the last bytes written when they are these; else leaves them.
  bool takeBackExactly(std::string_view bytes);
  void writeHeldHead();

  // ---- sections, columns, page and line numbers (rtf_section.cc)
  void sectionFlush();
  void sectionBreak();
  void closeColumns();
  void writeMargins(int32_t left, int32_t right);
  void writePageWidth();
  bool inColumns() const { return columnsOpen_ && openColumnCount_ > 1; }

  // ---- destinations (rtf_reader.cc)
  void readFontTable();
  void readColourTable();
  void readField();
  void readFieldGroup();
  void readPicture();
  void beginHead(Word word);
  void beginFootnote();
  void endDestination();
  std::string readFieldWord();
  std::string readInstructionRest();
  bool fieldInstruction(const std::string& word, const std::string& rest);
  void pageReference(const std::string& name);
  void symbolCharacter(int number);
  void readBookmark(Word word);
  void takeBackToReference();
  void beginIndexEntry(Word word);
  void indexText(int c);
  void endIndexEntry();
  void beginAnnotation(Word word);
  void skipListText();
  void writeDateTime(std::string_view picture);

  // ---- formatting (rtf_format.cc)
  void writeInitialCodes();
  void flushPending();
  void endAttributes();
  void startAttributes();
  void writeFontChange();
  void attributeWord(uint16_t bit);
  void plain();
  void text(int c);
  void highCharacter(int c);
  void special(Code code);
  void paragraphEnd(bool lineBreak);
  void countLine();
  void softLineEnd();
  void tabCharacter();
  void endAlignment();
  void writeAlignment();
  void writeParagraphProperties(bool forStyle);
  void endCentreOrRight();
  void frameRequests();
  void writeFirstLineIndent();
  struct Indents {
    int32_t left, first, margin;
  };
  Indents indents() const;
  void addTabStop(int32_t position);
  void resetParagraph();
  void defaultTabs();
  void writeTabs();
  void hardPage();
  void pageLengthWord(Word word);
  int availableWidth() const;
  int leftColumn() const;
  int rightColumn() const;

  Engine& eng_;
  Streams& io_;
  char word_[WORD_BUFFER] = {};  // the control word last read
  int depth_ = 0;
  std::vector<GroupLevel> groups_;
  int charset_ = CHARSET_ANSI;
  bool macHeader_ = false;

  // character state
  uint16_t wanted_ = 0, written_ = 0;
  int16_t font_ = 0, defaultFont_ = 0, mappedFont_ = 0, writtenFont_ = -1;
  int16_t size_ = 24, writtenSize_ = 24;
  int16_t charWidth_ = 144;
  int16_t colour_ = -1;
  bool hiddenOpen_ = false;
  bool annotation_ = false;
  int16_t lineDrawFont_ = -1;
  bool lineDrawing_ = false;
  std::vector<Font> fonts_;
  struct Colour {
    uint8_t red, green, blue;
  };
  std::vector<Colour> colours_;
  int16_t writtenColour_ = -1;
  uint8_t underlineMode_ = 2;  // 2 continuous, 0 words only

  // paragraph state
  uint16_t alignment_ = 0;     // wanted
  uint16_t openAlignment_ = 0; // written
  bool rightTabOpen_ = false;
  int16_t left_ = 0, firstLine_ = 0, right_ = 0;
  int16_t writtenLeftColumn_ = 13, writtenRightColumn_ = 72;
  int32_t paragraphMargin_ = 1800;  // the left margin, moved by a negative indent
  // What this paragraph has written of its indents already.
  bool marginWritten_ = false, firstIndentWritten_ = false;
  int32_t rightIndentWritten_ = 0, spaceAfterWritten_ = 0;
  uint16_t pending_ = 0;
  std::vector<TabStop> tabs_;
  std::vector<TabStop> writtenTabs_;
  bool tabsFromTx_ = false;
  bool tabWordSeen_ = false;
  bool tabsSet_ = false;  // by margl: the default table is rebuilt at the next pard
  uint8_t nextKind_ = 'N', nextLeader_ = 0;
  int16_t defaultTab_ = 720;
  bool inTable_ = false;

  // page state
  int32_t pageWidth_ = 12240;
  int32_t leftMargin_ = 1800, rightMargin_ = 1800;
  int textLines_ = 55;  // one more than the first codes say, as the reader has it
  int pageLines_ = 66, topLines_ = 6, bottomLines_ = 6;
  int32_t pageLength_ = 15840, topMargin_ = 1440, bottomMargin_ = 1440;
  int32_t spaceAfter_ = 0;
  int16_t language_ = -1;
  int breakKind_ = 1;  // the section break: 0 none, 1 page, 2 column, 3 even, 4 odd
  int lineCount_ = 0;
  int lineAdvance_ = 1;
  unsigned pageNumber_ = 1;
  int lineWidth_ = 0;
  bool continuation_ = false;

  // section state
  int32_t documentWidth_ = 12240, documentLength_ = 15840;
  int32_t sectionWidth_ = 12240, sectionLength_ = 15840;
  int documentOrientation_ = 0, sectionOrientation_ = 0, writtenOrientation_ = 0;
  int pageNumberStyle_ = 0;
  int headerLines_ = 3, footerLines_ = 3;
  LineNumbering lineNumbering_, writtenLineNumbering_;
  int columnCount_ = 1, columnSpacing_ = 720;
  bool columnsOpen_ = false;
  int openColumnCount_ = 1, openColumnSpacing_ = 720;
  int32_t columnWidth_ = 0;  // twips, of one column's text
  bool breakPending_ = false;
  bool titlePage_ = false;
  int32_t lineSpacing_ = 240, writtenSpacing_ = 240;

  // table state
  RowDefinition row_, writtenRow_;
  int32_t lastCellX_ = 0;
  int currentCell_ = 0;
  bool tableOpen_ = false, newRow_ = true;
  uint16_t border_ = 0, borderSides_ = 0, paragraphBorder_ = 0;
  int8_t cellMerge_ = 0;

  // frame state
  Frame frame_, writtenFrame_;
  bool frameRequested_ = false, frameOpen_ = false;
  bool frameHeld_ = false;  // by an IMPORT field, until the field ends

  // A published bookmark takes the output back to the last cross-reference
  // code, which started at this output count (-1: none).
  bool publishedBookmark_ = false;
  int64_t referenceAt_ = -1;

  // an index or contents entry: its code holds the hidden part of its text
  bool inIndexEntry_ = false, indexCodeOpen_ = false, indexCodeBegun_ = false;
  bool entryHidden_ = false, hiddenBeforeEntry_ = false;
  int indexDepth_ = 0;
  uint8_t indexLevel_ = 0;

  // styles
  std::vector<Style> styles_;
  int activeStyle_ = -1, styleInUse_ = -1;  // positions in styles_
  uint16_t styleAttributes_ = 0;            // held by the style in use
  // Whether the paragraph names its own alignment, its own indents.
  bool alignmentSaid_ = false, indentSaid_ = false;

  // the font-map file's lines; the fonts as the font table code has them
  std::vector<FontMapLine> fontMap_;
  std::vector<WrittenFont> writtenFonts_;

  // A title page's running head waits for the page after it.
  bool holdingHead_ = false;
  std::string heldHead_;
  int32_t headHeight_ = 0;
  bool summaryWritten_ = false;
  bool firstPageHead_ = false;

  // destinations
  Destination destination_ = Destination::NONE;
  int destinationDepth_ = 0;
  int headLines_ = 0;
  uint8_t headPlacement_ = 0;
  bool footnoteNumberWanted_ = false;
  unsigned footnoteNumber_ = 1;
  uint8_t noteKind_ = 0;
  // The body's state while a head or note is read.
  int savedLineWidth_ = 0;
  uint16_t savedAlignment_ = 0;
  std::vector<TabStop> savedTabs_;
};

}  // namespace rtf
}  // namespace vxr::conv::ms
