// What the Word for DOS and Works readers share: 128-byte property pages
// read run by run, the walk over the text that switches runs at their
// boundaries, the line model in columns with soft ends through the
// engine's aligned-line routine, attributes, the font-change layout, tabs,
// indents and the rows of plain codes.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::ms {

inline constexpr uint32_t WORDDOS_PAGE = 128;
inline constexpr uint32_t WORDDOS_NEVER = 0xFFFFFFFFu;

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

// Bits of the written attributes word (SharedReaderState::attributes).
inline constexpr uint16_t A_BOLD = 1, A_ITALIC = 2, A_UNDERLINE = 4, A_STRIKE = 8, A_DOUBLE = 16, A_CAPS = 32,
                          A_SMALL_CAPS = 64, A_SUPER = 128, A_SUB = 256, A_HIDDEN = 1024, A_REVISION = 4096;
// Bits of SharedReaderState::pending: a centred or right-aligned tab open.
inline constexpr uint16_t P_TAB_CENTRE = 1024, P_TAB_RIGHT = 2048;

struct AttributeRow {
  uint16_t bit;
  Code start;
  Code end;
};
// The attributes with a start and end code of their own.
std::span<const AttributeRow> attributeRows();

// A tab stop in columns from the left margin; kind 0 left, 1 centred,
// 2 right, 3 decimal; leader the fill character or 0.
struct DosTab {
  int column = 0;
  uint8_t kind = 0;
  uint8_t leader = 0;
  bool operator==(const DosTab&) const = default;
};
inline constexpr size_t DOS_TAB_LIMIT = 20;

// A byte that stands for one code.
struct PlainCodeRow {
  int byte;
  Code code;
};

class WordSkeleton {
 public:
  explicit WordSkeleton(Engine& eng) : eng(eng), shared(eng.io) {}
  virtual ~WordSkeleton() = default;
  WordSkeleton(const WordSkeleton&) = delete;
  WordSkeleton& operator=(const WordSkeleton&) = delete;

  // Until the text ends: the runs due applied, then the next byte handled.
  void walk();
  virtual uint32_t nextBoundary() const { return std::min(charBoundary, paraBoundary); }
  virtual void applyBoundaries() = 0;
  // The paragraph run, then the character run, due at the position; a bad
  // entry warns (12).
  void applyRuns();
  virtual void applyParagraph(const DosProperty& p) = 0;
  virtual void applyCharacterRun(const DosProperty& p) = 0;
  virtual void handleByte(int b) = 0;
  // Inside a footnote the note's text, else the counted text.
  int nextByte();
  void putBack(int byte);

  // ---- lines
  int width() const { return rightColumn - leftColumn + 1; }
  // A byte above a space on a full line ends the line softly first.
  void breakFullLine(int b);
  // The line count after a line end: a soft page break when the page is full.
  void countLine();

  // ---- attributes and fonts
  // Ends what `want` lacks, then starts what it adds (rows of attributeRows()).
  void setAttributes(uint16_t want);
  void endAttributes();
  void writeFontChange(uint16_t font, uint8_t size, const char* name);

  // ---- alignment
  void openCentred(uint16_t centre, uint16_t start);
  void openFlushRight(uint16_t kind, uint16_t position, uint16_t start);
  void endAlignment();
  void setJustified(bool on);

  // ---- tabs and indents
  // The paragraph's stops (at most DOS_TAB_LIMIT) and default stops every
  // `step` columns after the last up to the right margin; the tab-stop
  // code when they changed.
  void setTabs(std::vector<DosTab> stops, int step);
  void tab();
  // Left indent and first line (columns from the left margin): stops added
  // for both, indent-to-tab codes to the left indent, then back tabs or tabs
  // to the first line.
  void writeIndents(int left, int firstLine);

  bool writePlainCode(int b, std::span<const PlainCodeRow> rows);

  Engine& eng;
  SharedReader shared;
  RunCursor characters, paragraphs;
  uint32_t charBoundary = WORDDOS_NEVER, paraBoundary = WORDDOS_NEVER;
  DosProperty paragraph;         // the paragraph run that applies next
  bool paragraphStart = true;
  bool atParagraphEnd = true;
  bool inHidden = false;         // inside a hidden run
  bool inFootnote = false;
  const std::string* noteText = nullptr;  // the note being read
  size_t noteAt = 0;
  int alignment = 0;             // 1 centred, 2 flush right open on this line
  bool justified = false;
  uint16_t fontNumber = 0;
  uint8_t fontSize = 24;
  int leftColumn = 12, rightColumn = 72;  // the margins in columns
  int indent = 0;                // where a new line of the paragraph starts
  int column = 0;                // characters on the line
  int lineCount = 0;
  int linesPerPage = 54;
  std::vector<DosTab> tabs;      // the stops in force
  std::vector<DosTab> writtenTabs;
  bool tabsWritten = false;
};

}  // namespace vxr::conv::ms
