// The Ami Pro reader's working record, shared by its three units: the
// sections (amipro_sections.cc), the body (amipro_body.cc) and the frames
// and tables (amipro_frames.cc).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/other/amipro_reader.h"

namespace vxr::conv::other::ami {

// Line lengths of the section reader (a line of n keeps n - 1 bytes).
inline constexpr size_t LINE = 255;
inline constexpr size_t NUMBER_LINE = 20;
inline constexpr size_t LONG_NUMBER_LINE = 30;
inline constexpr size_t FRAME_TEXT_LINE = 2048;

inline constexpr uint32_t BODY_BUFFER = 2048;
inline constexpr uint32_t HEAD_BUFFER = 512;
inline constexpr uint32_t FRAME_BUFFER = 250;
inline constexpr uint32_t CELL_BUFFER = 1280;

// Attribute bits.
inline constexpr uint32_t BOLD = 1, ITALIC = 2, UNDERLINE = 4, WORD_UNDERLINE = 8, CAPITALS = 16,
                          SMALL_CAPITALS = 32, DOUBLE_UNDERLINE = 64, STRIKE = 128, SUPERSCRIPT = 256,
                          SUBSCRIPT = 512, STRIKE_OTHER = 8192;

struct AttributeRow {
  uint32_t bit;
  Code on, off;
};
extern const AttributeRow ATTRIBUTE_ROWS[11];

// The stops in force: positions relative to the left margin.
struct TabState {
  struct Stop {
    int32_t position;
    uint8_t kind;    // 'L' 'C' 'R' 'D' 'V'
    uint8_t leader;  // 0 none
  };
  // At most AMI_MAX_TABS stops, in a fixed array.
  struct Stops {
    std::array<Stop, AMI_MAX_TABS> at{};
    size_t count = 0;
    Stop* begin() { return at.data(); }
    Stop* end() { return at.data() + count; }
    const Stop* begin() const { return at.data(); }
    const Stop* end() const { return at.data() + count; }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    void clear() { count = 0; }
    void push_back(const Stop& s) {
      if (count < at.size()) at[count++] = s;
    }
  } stops;
};

// The runs of decimal digits in a text, in order (each at most INT32_MAX).
std::vector<int32_t> digitRuns(std::string_view text);

class Reader;
using TagHandler = void (Reader::*)(std::string_view tag, int sign);
struct TagRow {
  char character;
  Code code;  // the start code of attribute rows, else unused
  TagHandler handler;
};

class Reader {
 public:
  explicit Reader(Engine& eng) : eng(eng), io(eng.io) {}

  // ---- the run (amipro_reader.cc)
  // "[encrypt]" 15, anything but the version line 9, else 0; the document
  // is read from its start again afterwards.
  int checkFirstBytes();
  void convertAll();

  // ---- sections (amipro_sections.cc)
  int readSections(int handle);
  void readEmbeddedIndex(int handle);
  void readStyleSection();
  void readLayoutSection();
  // Page size, margins and columns, as a layout section and a head's frame
  // layout both hold them: `gapLines` number lines stand between the
  // margins and the five lines before the column count.
  void readPageAndColumns(AmiLayout& l, int gapLines);
  void readRunningHead(AmiRunningHead& head, int furtherLines);
  void readFrameSection();
  void readTocSection();
  void addDefaults();

  // Bytes up to CR (TAB dropped, LF after CR consumed), at most max - 1;
  // false at the end of input with nothing read.
  bool readLine(std::string& line, size_t max = LINE);
  int32_t readNumber(size_t max = NUMBER_LINE);
  void skipLines(int count);
  // Reads lines until one equals `found` (true) or `stop` (false); false at the end too.
  bool searchLine(std::string_view found, std::string_view stop);
  // Input up to the next '[', which is given back; false at the end.
  bool skipToSection();
  // Lines into a new virtual buffer up to and including the line `last`,
  // each followed by CR LF; -1 when no other line was read.
  int storeLines(std::string_view last, uint32_t size, size_t lineLength);
  void readTabs(std::vector<AmiTab>& tabs, size_t bound);

  // ---- the document (amipro_body.cc)
  void convertDocument();
  void writeStartSettings();
  void writeHeaderCodes();
  int fontNumber(const std::string& name);

  int get() { return io.getByte(); }
  void unget(int b) { io.ungetByte(b); }
  // Whether the next bytes are CR LF (CR LF CR LF); they stay in the input.
  bool nextIsLineEnd();
  bool nextIsTwoLineEnds();

  // Each returns -1 where the text being converted ends, else 0.
  int nextChar();
  int specialChar(int c);
  int styleName();
  int readTag();
  int paragraphEnd();
  void handleTag(std::string_view tag);
  void tab();
  void textChar(int c);
  void textStarts();   // the bookkeeping of any character written
  void countColumn();  // and the line wrap after it
  void convertUntilEnd();

  void beginStyle(int flag);
  void endStyle(int flag);
  void writeFontChange(const AmiStyle& s);
  void closeAttributes();
  void writeUnderlineMode(uint32_t bits);
  void writeLineSpacing(int oldValue, int newValue, int twips);
  void writeSpace(Code code, int32_t value);
  void setLayoutTabs(const AmiLayout& l, size_t column);
  void useTabs(const std::vector<AmiTab>& tabs, int32_t origin);
  void writeTabState();
  void applyLayout(bool margins);
  void writeHeadStart(bool footer);
  int findStyle(std::string_view name) const;
  const AmiStyle& style(int index) const { return doc.styles[static_cast<size_t>(index)]; }
  uint32_t styleBits() const;
  int textStyle() const;
  const AmiLayout& layout() const { return doc.layouts[static_cast<size_t>(layoutIndex)]; }
  int32_t leftMargin() const { return layout().left; }
  int32_t rightEdge() const { return layout().pageWidth - layout().right; }

  // Tag handlers; sign is the tag's first character.
  void tagBold(std::string_view, int sign);
  void tagItalic(std::string_view, int sign);
  void tagUnderline(std::string_view, int sign);
  void tagWordUnderline(std::string_view, int sign);
  void tagStrike(std::string_view, int sign);
  void tagStrikeOther(std::string_view, int sign);
  void tagSuperscript(std::string_view, int sign);
  void tagSubscript(std::string_view, int sign);
  void tagSmallCapitals(std::string_view, int sign);
  void tagDoubleUnderline(std::string_view, int sign);
  void tagCapitals(std::string_view, int sign);
  void tagLowerCase(std::string_view, int sign);
  void tagInitialCaps(std::string_view, int sign);
  void tagCentre(std::string_view, int sign);
  void tagFlushRightOrFrame(std::string_view, int sign);
  void tagJustify(std::string_view, int sign);
  void tagIndent(std::string_view, int sign);
  void tagSpacing(std::string_view, int sign);
  void tagFont(std::string_view, int sign);
  void tagPageLayout(std::string_view, int sign);
  void tagRuler(std::string_view, int sign);
  void tagNote(std::string_view, int sign);
  void tagDate(std::string_view, int sign);
  void tagHeader(std::string_view, int sign);
  void tagFooter(std::string_view, int sign);
  void tagCharacter(std::string_view, int sign);
  void tagEntry(std::string_view, int sign);
  // An attribute switched by a tag: its code and its bit in the attribute word.
  void switchAttribute(uint32_t bit, bool on);

  // ---- frames and tables (amipro_frames.cc)
  void writeAnchoredFrames(int32_t page);
  void writeFrameById(int32_t id);
  void writeTextFrame(size_t index);
  void writePicture(size_t index);
  void writeTable(size_t index);
  void writeCellText(const std::string& text);
  void writeRunningHead(AmiRunningHead& head, bool footer);
  void writePendingFrameEnd();
  // Input from a virtual buffer until popInput; nested reads stack.
  void pushInput(int slot);
  void popInput();
  void giveBackLine(const std::string& line);
  void convertInserted(int slot);

  Engine& eng;
  Streams& io;
  AmiDocument doc;
  std::vector<std::string> fonts;  // by font number
  bool styleSectionSeen = false, layoutSectionSeen = false;

  // output and input routing
  int bodySlot = -1;
  int outSlot = -1;
  std::vector<int> inputs;

  // body state
  int current = 0, previous = 0, open = -1;  // styles; open = -1: none
  bool openWithUse = false;
  bool styleChanged = false;
  int layoutIndex = 0;
  TabState tabState;
  bool styleOwnTabs = false;
  uint32_t attributes = 0;
  int underlineStyle = 2;
  int spacing = 2;
  int cpi = 10, fontIndex = 0;
  int32_t red = 0, green = 0, blue = 0;
  int column = 0;
  int32_t pageLines = 0, page = 1, linesPerPage = 54, columnLines = 0;
  bool paragraphStart = true, textWritten = false;
  bool pendingCentre = false, pendingFlushRight = false, justified = false;
  bool pendingFontRestore = false, pendingColourReset = false, skipParagraphEnd = false;
  bool inTable = false, inHead = false, headFromSection = false, noteOpen = false;
  bool pendingFrameEnd = false, spaceAfterPending = false;
  bool lowerCase = false, initialCaps = false, afterBlank = true;
  bool columnsOn = false;
  int columnCount = 1, currentColumn = 0;
  int32_t marginLeft = 0, marginRight = 0;  // in force, 1/1440 inch
  int documentHandle = -1;
  uint16_t noteCounter = 0;
  int headLines = 0;
  int frameDepth = 0;  // frames written inside frames: a bound against self-reference
};

}  // namespace vxr::conv::other::ami
