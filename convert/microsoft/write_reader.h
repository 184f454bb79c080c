// The Windows Write reader: a Write 3.0 or 3.1 document into the
// intermediate format. The reader does its own line and page accounting:
// it measures every character, breaks long lines with soft new-lines and
// ends pages when the line heights fill the text height.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::ms {

// The converter's entry (vxr_vwwr).
int convertWindowsWrite(Engine& eng, int argc, char** argv);

inline constexpr uint16_t WRITE_SOURCE_FORMAT = 43;
inline constexpr uint32_t WRITE_PAGE = 128;           // the document is a sequence of such pages
inline constexpr uint32_t WRITE_IO_BUFFER = 6144;
inline constexpr uint32_t AREA_BUFFER_SIZE = 3072;
inline constexpr uint32_t NEVER = 0xFFFFFFFFu;        // a threshold that is never reached
inline constexpr size_t WRITE_MAX_FONTS = 50;
inline constexpr size_t WRITE_FONT_NAME_IN_CODE = 30;
inline constexpr int WRITE_TABS = 14;                 // 12 with the variant "1"
inline constexpr int WRITE_TABS_VARIANT = 12;
inline constexpr int WRITE_LOOK_AHEAD = 512;          // bytes a centre/right/decimal tab looks ahead

// A twips or column value as a 16-bit parameter: clamped, never wrapped.
inline uint16_t u16(int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// The seven areas after the text, in file order.
enum WriteArea : int {
  AREA_CHARACTER, AREA_PARAGRAPH, AREA_FOOTNOTES, AREA_SECTION_PROPERTIES,
  AREA_SECTION_TABLE, AREA_PAGE_TABLE, AREA_FONT_NAMES, AREA_COUNT
};

// One area: its pages copied into a virtual buffer, read a page at a time.
struct AreaCursor {
  uint16_t firstPage = 0;
  uint16_t pageCount = 0;           // 0: the area is empty
  int buffer = -1;                  // -1: none, or exhausted
  std::array<uint8_t, WRITE_PAGE> window{};
  bool loaded = false;              // the window holds a page
  uint16_t entryOffset = 0;
  uint16_t entryCount = 0;          // entries of the window's page already used
  uint32_t nextPosition = NEVER;    // text position at which the next entry applies
};

// A character or paragraph property copied out of its page. Byte n of the
// property is present when the stored length covers it; missing bytes are
// the defaults.
struct WriteProperty {
  bool isDefault = true;
  uint8_t stored = 0;  // the length byte as the page gives it
  uint8_t length = 0;  // what of it lies inside the page
  std::array<uint8_t, WRITE_PAGE> bytes{};
  bool has(int n) const { return !isDefault && n < length; }
  uint8_t at(int n, uint8_t fallback = 0) const { return has(n) ? bytes[n] : fallback; }
  uint16_t word(int n, uint16_t fallback) const {
    return has(n + 1) ? static_cast<uint16_t>(bytes[n] | bytes[n + 1] << 8) : fallback;
  }
};

struct WriteTab {
  uint16_t position = 0;  // twips from the page edge
  uint8_t kind = 0;       // 0 left, 1 centre, 2 right, 3 decimal
  uint8_t leader = 0;
  bool operator==(const WriteTab&) const = default;
};

struct WriteFootnote {
  uint32_t reference = 0;  // document offsets
  uint32_t text = 0;
};

struct WriteSection {
  uint32_t position = 0;
  uint8_t columns = 0;
  uint16_t gap = 0;
};

// Attribute bits of SharedReaderState::attributes.
inline constexpr uint16_t ATTR_BOLD = 1, ATTR_ITALIC = 2, ATTR_UNDERLINE = 4, ATTR_SUPERSCRIPT = 128,
                          ATTR_SUBSCRIPT = 256;
// Pending bits of SharedReaderState::pending.
inline constexpr uint16_t PEND_CENTER = 1, PEND_FLUSH_RIGHT = 2, PEND_JUSTIFY = 4, PEND_8 = 8, PEND_16 = 16,
                          PEND_LINE_SPACING = 64, PEND_HEAD = 256, PEND_TABS = 512, PEND_TAB_CENTER = 1024,
                          PEND_TAB_FLUSH_RIGHT = 2048;

class WriteReader {
 public:
  WriteReader(Engine& eng);
  ~WriteReader();
  WriteReader(const WriteReader&) = delete;
  WriteReader& operator=(const WriteReader&) = delete;

  // Header, areas, font table, footnote and section tables; the document is
  // rewound to offset 0. 0, 2, 8 or 9.
  int wriReadHeader(int document);
  // Everything after the buffers are open: the codes of the whole document.
  void convert();

  // ---- header and areas (write_header.cc)
  bool loadNextPage(AreaCursor& area);
  void closeArea(AreaCursor& area);
  void readFontTable();
  bool readAreaBytes(AreaCursor& area, std::vector<uint8_t>& into, size_t limit);
  void readFootnoteTable();
  void readSectionTable();
  int copyFootnoteText(int document);
  // The property of the entry at the area's cursor, loading pages as needed;
  // false when there is none left.
  bool peekEntry(AreaCursor& area, WriteProperty& property, uint32_t& end);
  void readSectionProperties();

  // ---- runs and paragraphs (write_text.cc)
  void writeFontTable();
  void writePageSetUp();
  void writeMargins(int left, int right);
  void writeTabTable();
  void setDefaultTabs();
  void applyThresholds();
  void closeRun(const WriteProperty& next);
  void openRun(const WriteProperty& next);
  void writeFontChange(uint16_t number, uint8_t size);
  void applyParagraph(const WriteProperty& p);
  void applyDefaultParagraph();
  void applyLineSpacing(const WriteProperty& p);
  bool applyTabs(const WriteProperty& p);
  void applyIndents();
  void startRunningHead(uint8_t flags);
  bool joinRunningHead();
  void handleByte(int byte);
  void handleControl(int byte);

  // ---- layout (write_layout.cc)
  void softLineBreak();
  void finishAlignment();
  void paragraphEnd();
  void forcedLineBreak();
  void hardPageBreak();
  void tab();
  // The text after a centre, right or decimal stop in twips, or -1.
  int lookAheadWidth(uint8_t kind);
  void growVertical();
  void applySection();
  void writeFootnote();
  void endOfDocument();

  // ---- pictures and objects (write_picture.cc)
  int writeWritePicture();

  // Counted input, or the footnote text while one is written.
  int nextByte();
  void putBack(int byte);

  Engine& eng;
  SharedReader shared;
  std::array<AreaCursor, AREA_COUNT> areas{};
  std::vector<std::string> fonts;  // by font number
  std::vector<WriteFootnote> footnotes;
  size_t nextFootnote = 0;
  std::vector<WriteSection> sections;
  size_t nextSection = 0;
  int footnoteBuffer = -1;         // the footnote texts
  uint32_t footnoteBufferStart = 0; // document offset of its first byte
  uint32_t footnoteBufferRead = 0;  // document offset of its next byte
  uint32_t footnoteTextsEnd = 0;    // the text end before the footnotes were cut off
  uint32_t footnoteLeft = 0;        // bytes of the current footnote text still to read
  uint32_t footnoteCount = 0;       // footnotes written so far
  int footnoteLines = 0;

  // page and margins, in twips
  int pageHeight = 15840, pageWidth = 12240, topMargin = 1440, textHeight = 12960;
  int sectionLeft = 1800, sectionRight = 1800 + 8640;
  int left = 0, right = 0, firstLine = 0;
  int rightIndent = 0;
  int marginLeft = 0, marginRight = 0;  // the pair the last margins code gave
  int lineWidth = 0;
  int column = 0;
  int lineHeight = 240;
  int vertical = 0;
  int headerPosition = 720, footerPosition = 30240;
  int headKind = 0, headLines = 0;
  int previousHeadKind = 0, previousHeadLines = 0;
  bool lastParagraphWasHead = false;
  std::vector<WriteTab> tabs;
  int tabLimit = WRITE_TABS;
  uint16_t fontNumber = 0;
  uint8_t fontSize = 24;
  int fontStyle = 0;
  bool variant = false;
  bool inFootnote = false;
  bool atParagraphEnd = false;
  bool lineHasBlank = false;   // a blank was written since the line began
  bool columnsOn = false;
  uint32_t charThreshold = NEVER, paraThreshold = NEVER, footnoteThreshold = NEVER, sectionThreshold = NEVER;
};

}  // namespace vxr::conv::ms
