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
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::ms {

// The converter's entry (vxr_v_mw).
int convertMsWordDos(Engine& eng, int argc, char** argv);

inline constexpr uint16_t WORDDOS_SOURCE_FORMAT = 5;
inline constexpr uint32_t WORDDOS_PAGE = 128;
inline constexpr uint32_t WORDDOS_NEVER = 0xFFFFFFFFu;
inline constexpr size_t WORDDOS_FONT_COUNT = 63;

// A property copied out of its page; bytes past its length are defaults.
struct DosProperty {
  bool isDefault = true;
  uint8_t length = 0;
  std::array<uint8_t, WORDDOS_PAGE> bytes{};
  bool has(int n) const { return !isDefault && n < length; }
  uint8_t at(int n, uint8_t fallback = 0) const { return has(n) ? bytes[n] : fallback; }
  uint16_t word(int n, uint16_t fallback) const {
    return has(n + 1) ? static_cast<uint16_t>(bytes[n] | bytes[n + 1] << 8) : fallback;
  }
};

// The runs of one kind of property page, read in order.
struct RunCursor {
  std::vector<uint8_t> pages;  // whole pages, copied from the file
  size_t page = 0;
  int entry = 0;
  // The next run: its property and the position just after it. False when
  // the pages hold no more; a bad entry counts as a default one.
  bool next(DosProperty& property, uint32_t& end, bool& bad);
  uint32_t firstPosition() const;
};

// One style of the sheet, by code.
struct DosStyle {
  bool known = false;
  std::string name;
  DosProperty property;  // default when the sheet has none for it
};

struct AttributeRow {
  uint16_t bit;
  Code start;
  Code end;
};
// The written attributes of a character property, and the rows of those
// with a start and end code of their own.
uint16_t characterAttributes(const DosProperty& p);
std::span<const AttributeRow> attributeRows();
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

class WordDosReader {
 public:
  explicit WordDosReader(Engine& eng) : eng(eng), shared(eng.io) {}

  // Header and tables; the document is left at offset 0. 0, 2, 8 or 9.
  int readWordDosHeader(int document);
  void convert();

  // ---- text (worddos_text.cc)
  int nextByte();
  void putBack(int byte);
  void applyBoundaries();
  void applyCharacterRun(const DosProperty& p);
  void endAllAttributes();
  void applyParagraph(const DosProperty& p);
  void handleByte(int b);
  void dispatchControlChar(int b);
  void paragraphEnd();
  void endAlignment();
  void writeFootnote();
  void writeFontChange(uint8_t font, uint8_t size);
  void hiddenText(bool on);

  // ---- style sheet (worddos_style.cc)
  int openStyleSheet(const std::string& document);
  void readStyleSheet(const std::string& document);
  void writeStyleDefinitions();
  void writeStyleName(const DosStyle& style, int code);
  void writeSpaceCode(Code code, uint16_t twips);
  const DosProperty& styled(const DosProperty& p, int& code);
  void useStyle(int& inUse, int code);

  Engine& eng;
  SharedReader shared;
  WordDosHeader header;
  RunCursor characters, paragraphs;
  std::vector<DosFootnote> footnotes;
  size_t nextFootnote = 0;
  uint32_t charBoundary = WORDDOS_NEVER, paraBoundary = WORDDOS_NEVER;
  bool special = false;          // the run marks characters 1, 2, 3 and 8
  bool inHidden = false;
  bool inFootnote = false;
  const std::string* noteText = nullptr;
  size_t noteAt = 0;
  bool atParagraphEnd = true;
  bool paragraphStart = true;
  DosProperty paragraph;         // the paragraph run that applies next
  int alignment = 0;             // 1 centred, 2 flush right open on this line
  bool justified = false;
  int headPlacement = 0;         // the running head open, or 0
  uint8_t fontNumber = 0, fontSize = 24;
  int leftColumn = 12, rightColumn = 72;  // the section's margins in columns
  int column = 0;                // characters on the line
  int lineCount = 0;
  std::array<DosStyle, 128> styles{};
  uint32_t sheetSize = 0;
  int characterStyle = -1, paragraphStyle = -1;  // styles in use
};

}  // namespace vxr::conv::ms
