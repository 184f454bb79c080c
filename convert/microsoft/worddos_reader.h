// The Word for DOS reader: a Word 3.0 to 5.5 document into the intermediate
// format. The text lies as plain bytes from offset 128; character and
// paragraph runs, footnotes and sections lie in 128-byte pages behind it.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/microsoft/word_skeleton.h"

namespace vxr::conv::ms {

// The converter's entry (vxr_v_mw).
int convertMsWordDos(Engine& eng, int argc, char** argv);

inline constexpr uint16_t WORDDOS_SOURCE_FORMAT = 5;
inline constexpr size_t WORDDOS_FONT_COUNT = 63;

// One style of the sheet, by code.
struct DosStyle {
  bool known = false;
  std::string name;
  DosProperty property;  // default when the sheet has none for it
};

// The written attributes of a character property.
uint16_t characterAttributes(const DosProperty& p);
const char* fontName(uint8_t font);

struct DosFootnote {
  uint32_t reference = 0;  // document offsets
  std::string text;
};

struct WordDosHeader {
  int version = 3;
  uint32_t textEnd = 0;
  std::string styleSheet;
  std::string printer;
  uint16_t revisionSettings = 0;
};

// A section: where it ends (a document offset) and its property.
struct DosSection {
  uint32_t end = WORDDOS_NEVER;
  DosProperty property;
};

class WordDosReader : public WordSkeleton {
 public:
  explicit WordDosReader(Engine& eng) : WordSkeleton(eng) {}

  // Header and tables; the document is left at offset 0. 0, 2, 8 or 9.
  int readWordDosHeader(int document);
  void readSections(int document, const uint8_t* h, uint64_t filePages);
  void convert();

  // ---- text (worddos_text.cc)
  uint32_t nextBoundary() const override;
  void applyBoundaries() override;
  void handleByte(int b) override;
  void applyCharacterRun(const DosProperty& p) override;
  void endAllAttributes();
  void dispatchControlChar(int b);
  void writeFootnote();
  void writeSummary();

  // ---- hidden text and the index and contents entries in it (worddos_hidden.cc)
  void hiddenText(bool on);
  void hiddenByte(int b);
  void writeHidden(uint8_t b);
  void startEntry();
  void endEntry();

  // ---- paragraphs and sections (worddos_layout.cc)
  void applyParagraph(const DosProperty& p) override;
  void applyIndentsAndTabs(const DosProperty& p);
  void startRunningHead(uint8_t flags);
  void writeFrame(const DosProperty& p);
  void paragraphEnd();
  void lineBreak();
  void pageBreak(int b);
  void applySection();
  void writeMargins(int left, int right);
  void writeColumns();

  // ---- style sheet (worddos_style.cc)
  int openStyleSheet(const std::string& document);
  void readStyleSheet(const std::string& document);
  void writeStyleDefinitions();
  void writeStyleName(const DosStyle& style, int code);
  void writeSpaceCode(Code code, uint16_t twips);
  const DosProperty& styled(const DosProperty& p, int& code);
  void useStyle(int& inUse, int code);

  WordDosHeader header;
  std::vector<DosFootnote> footnotes;
  size_t nextFootnote = 0;
  std::vector<DosSection> sections;
  size_t nextSection = 0;
  uint32_t sectionBoundary = WORDDOS_NEVER;
  std::vector<uint8_t> summary;  // the summary block, or empty
  bool special = false;          // the run marks characters 1, 2, 3 and 8
  bool hiddenCodeOpen = false;   // the hidden-text code begun (at its first byte)
  std::string hiddenPending;     // "." or ".I" that may start an entry, not written yet
  bool entryLevels = false;      // after ".I.": colons still raise the level
  bool entryOpen = false;        // inside the index-entry code
  bool entryQuoted = false;
  uint8_t entryKind = 0;         // the level, plus 20h for an index entry
  int headPlacement = 0;         // the running head open, or 0
  int lastHeadPlacement = 0;     // the head that ended the paragraph before
  int spaceAfter = 0;            // hard new lines after the paragraph
  int paragraphAlign = 0;        // the paragraph's alignment, for a line break
  std::array<uint8_t, 2> lineNumbering{};
  int rightIndent = 0;           // columns taken from the section's right margin
  int sectionLeft = 12, sectionRight = 72;
  int marginLeft = 0, marginRight = 0;  // the margins code last written
  uint16_t lineSpacing = 240;    // twips
  bool inFrame = false;
  std::array<uint16_t, 6> frame{};  // the open frame's values
  bool columnsOn = false;
  int sectionNumber = 0;
  DosProperty section;           // the section in force
  uint16_t pageNumberStyle = 0;
  uint16_t pageNumber = 1;
  int pageLines = 66, textLines = 54, topLines = 6;  // lines of 240 twips
  std::array<DosStyle, 128> styles{};
  uint32_t sheetSize = 0;
  int characterStyle = -1, paragraphStyle = -1;  // styles in use
};

}  // namespace vxr::conv::ms
