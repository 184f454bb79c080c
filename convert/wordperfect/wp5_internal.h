// The WordPerfect 5 reader's own record: what it keeps of the prefix and the
// state of one pass over the document text.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/engine.h"
#include "convert/engine/layout.h"
#include "convert/wordperfect/wp5_format.h"

namespace vxr::wp::wp5 {

using Bytes = std::vector<uint8_t>;

struct Packet {
  uint16_t type = 0;
  uint32_t length = 0;
  uint32_t offset = 0;
};

// What the reader keeps of the prefix, read before the target exists.
struct Prefix {
  uint32_t fileSize = 0;
  uint32_t textOffset = 0;
  int version = 0;  // 0 = 5.0, 1 = 5.1
  bool hasSummary = false;
  Bytes summary;
  Bytes initialCodes;
  bool hasFontNames = false;
  Bytes fontNames;
  bool hasInitialFont = false;
  Bytes initialFont;
  bool hasDescriptors = false;
  Packet descriptors;
  bool hasPictures = false;
  Packet pictures;
  std::vector<uint32_t> pictureSizes;
  std::vector<Packet> styles;    // in index order
  std::vector<Bytes> styleData;  // the same order
};

// Reads the header, the index blocks and the packets through the file layer.
// 0, or the exit code: 9 not a WordPerfect 5 document or a bad packet, 15
// encrypted, 2 read error.
int readPrefix(conv::FileLayer& files, int handle, uint32_t fileSize, Prefix& prefix);

struct FontName {
  std::string name;      // normalised; empty names are not kept
  uint32_t poolOffset;   // where it starts in the name packet
};

struct FontDescriptor {
  uint16_t id;           // offset of its name in the name packet
  int nameIndex;         // font number, -1 when no name starts there
  uint8_t description[FONT_DESCRIPTION_SIZE];
};

// A header, footer or note whose text has been pushed back into the input.
struct OpenHeaderFooter {
  bool header;
  uint8_t kind;
  uint16_t lines;
};

// Font numbers and names from the name packet, one a NUL-separated name.
std::vector<FontName> parseFontNames(std::span<const uint8_t> pool);

class Reader;
using Handler = int (Reader::*)(uint8_t byte, conv::Code code);

// A row of the dispatch table.
struct DispatchRow {
  uint8_t byte;
  conv::Code code;
  Handler handler;
  uint16_t writeCode;  // 1: the dispatch writes the code's name
  uint16_t version;    // 0 = any
};

class Reader : private conv::CodeWriter<conv::Streams, conv::DecimalRange::LONG> {
 public:
  Reader(conv::Engine& eng, Prefix& prefix);

  // Step by step from the opening codes to the end of the text.
  void writeOpening(bool dumpPrefix);
  void convertText();
  void finish();

  // One byte of text or a function, as the main loop meets it.
  void handleByte(int c);

  // The font descriptors, from the file they were copied into.
  void loadDescriptors(std::span<const uint8_t> packet);

  // ---- handlers of the dispatch table (wp5_functions.cc, wp5_groups.cc)
  int plain(uint8_t, conv::Code);
  int columnsOnOff(uint8_t, conv::Code);
  int rawByte(uint8_t, conv::Code);
  int lineEnd(uint8_t, conv::Code);
  int pageEnd(uint8_t, conv::Code);
  int hyphen(uint8_t, conv::Code);
  int endAlignment(uint8_t, conv::Code);
  int fixedFunction(uint8_t, conv::Code);
  int group(uint8_t, conv::Code);
  int skippedGroup(uint8_t, conv::Code);
  int endMark(uint8_t, conv::Code);

 private:
  friend struct GroupHandlers;

  // ---- input: the engine's stream, or the bytes of a style part
  int get();
  void unget(int byte);
  int getWord();
  // Reads up to n bytes (fewer at the end of the input).
  Bytes readBytes(uint32_t n);
  // The text is read next, then the two mark bytes FF and mark.
  void pushBack(std::span<const uint8_t> text, uint8_t mark);
  // Runs bytes through the main loop as if they were text, inside the code
  // being written; nothing beyond them is read.
  void dispatchPart(std::span<const uint8_t> part);

  // ---- output helpers
  void textByte(uint8_t b) { out_.putByte(b); }
  void unconverted(uint8_t byte, uint8_t sub);

  // ---- conversions
  uint16_t columns(uint32_t units) const { return static_cast<uint16_t>(units / 120); }
  uint16_t columnsRounded(uint32_t units) const { return static_cast<uint16_t>((units + 60) / 120); }
  uint32_t twips(uint32_t units) const { return units * 6 / 5; }
  uint16_t lines(uint32_t units) const { return static_cast<uint16_t>(units / lineHeight_); }

  // ---- pieces of the opening
  void writeDocumentInfo();
  void writeFontTable();
  void writeStyles();
  void writeStyle(std::span<const uint8_t> record);
  void writeInitialSettings();
  void writeInitialFont();
  void writeExtendedChar(uint8_t set, uint8_t number);
  std::string summaryField(std::span<const uint8_t> field) const;

  // ---- shared pieces of the functions
  void closeAlignments();
  void writeFontChange(uint16_t first, uint16_t second, uint16_t pitch, uint16_t height);
  void attribute(uint8_t number, bool on);
  void attributeCode(uint8_t number, bool on);
  void writeTabSet(std::span<const uint8_t> set, uint16_t offsetTwips);
  void writeTabs(uint16_t offsetTwips, bool withDefinition);
  void setDefaultTabs();
  const std::string& fontName(int number) const;
  int findDescriptor(std::span<const uint8_t> description) const;

  // ---- groups (wp5_groups.cc)
  void pageFormatGroup(uint8_t sub, std::span<const uint8_t> d);
  void fontGroup(uint8_t sub, std::span<const uint8_t> d);
  void definitionGroup(uint8_t sub, std::span<const uint8_t> d);
  void setGroup(uint8_t sub, std::span<const uint8_t> d);
  void formatGroup(uint8_t sub, std::span<const uint8_t> d);
  void headerFooterGroup(uint8_t sub, std::span<const uint8_t> d);
  void noteGroup(uint8_t sub, std::span<const uint8_t> d);
  void markGroup(uint8_t sub, std::span<const uint8_t> d);
  void fieldGroup(uint8_t sub, std::span<const uint8_t> d);
  void miscGroup(uint8_t sub, std::span<const uint8_t> d);
  void boxGroup(uint8_t sub, std::span<const uint8_t> d);
  void styleGroup(uint8_t sub, std::span<const uint8_t> d);
  void tableGroup(uint8_t byte, uint8_t sub, std::span<const uint8_t> d);
  void closeCellAttributes();
  void endCellLine();
  void writePicture(uint16_t number, uint32_t widthTwips, uint32_t heightTwips);
  void openCellAttributes(uint16_t set);
  void writeMargins(uint32_t oldLeft, uint32_t oldRight);

  conv::Engine& eng_;
  conv::Streams& out_;
  Prefix& prefix_;

  // input while a style part is read: bytes still to come, last first
  bool inPart_ = false;
  Bytes part_;

  std::vector<FontName> fonts_;
  std::vector<FontDescriptor> descriptors_;
  std::vector<std::string> styleNames_;  // by style number (packet type - 256)

  // ---- state of the pass
  int version_ = 0;
  bool flushRightPending_ = false;
  bool centerPending_ = false;
  bool inColumns_ = false;
  int justification_ = 1;
  int fontNumber_ = 0;
  uint32_t fontHeight_ = 240;   // twips
  uint32_t leftMargin_ = 1200;  // units
  uint32_t rightMargin_ = 8880; // position, units
  uint32_t pageWidth_ = 10200;
  uint32_t pageLength_ = 13200;
  uint32_t topMargin_ = 1200;
  uint32_t bottomMargin_ = 1200;
  uint32_t lineHeight_ = 200;
  bool definingStyle_ = false;
  int stylesOn_ = 0;
  // the tab stops in units from the page edge, for margin releases and for
  // sets relative to the margin
  conv::TabStopTable tabs_;
  bool tabsRelative_ = false;
  std::vector<OpenHeaderFooter> headers_;
  uint16_t attributesOn_ = 0;
  // tables
  bool tableOn_ = false;
  bool rowOpen_ = false;
  int cellColumn_ = -1;  // none yet in this row
  int cellSpan_ = 1;
  std::vector<uint16_t> tableWidths_;
  bool atLineStart_ = true;
  bool lineStartBeforeCaption_ = true;
  uint16_t cellAttributes_ = 0;
};

}  // namespace vxr::wp::wp5
