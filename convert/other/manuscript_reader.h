// The Lotus Manuscript reader: a Manuscript 2.0/2.1 document (lines of
// records, the text in LMBCS) into the intermediate format in two passes.
// The first pass reads the records, keeps the layout, expands named blocks
// and embedded commands, and writes codes, text and layout marks into a
// temporary file beside the output; the second (manuscript_pages.h) makes
// the pages.
//
// Choices the record grammar leaves to the reader (see also the marks):
// - A T record is one line as Manuscript laid it out: a line that ends
//   without 1Dh ends with the soft new-line code, 1Dh ends the paragraph.
// - Settings records take effect from the next paragraph and stay: S and B
//   keys B (space before, 1/1000 inch), S / SL (line spacing, 100 single),
//   L and R (indents, 1/1000 inch), N (B: 1 keep together, 2 page break
//   before; S: 1 keep together), T (S: page break before, next page odd 1
//   or even 2), W (columns: kind, count, then left and right of each, 1/1000
//   inch from the text edge; kind bit 0 balances them). F with a level digit:
//   I indent, S S spacing, T ruler, L A numbering on or off, G the
//   numbering template. Other numeric keys are read and kept.
// - P with style digit n sets page slot n; without one, slot 0, which every
//   slot without records of its own takes. M B/L/R/T margins, H or F with B
//   a header or footer, with I its distance (1/1000 inch).
// - Parts of an embedded command's body are separated by NUL: a footnote
//   is kind and text, a date or time the picture, a fill line the length and
//   the fill text, a vertical space the height and a count.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/other/manuscript_marks.h"
#include "convert/other/manuscript_pages.h"

namespace vxr::conv::other {

// The converter's entry (vxr_v_lm).
int lmConvert(Engine& eng, int argc, char** argv);

inline constexpr uint16_t MANUSCRIPT_SOURCE_FORMAT = 24;
inline constexpr int OUTLINE_LEVELS = 9;
inline constexpr size_t INSERT_DEPTH = 16;       // blocks inserted into blocks
inline constexpr size_t STORED_MOST = 4u << 20;  // bytes of all blocks and heads
inline constexpr size_t INSERTED_MOST = 2u << 20;  // bytes of all block insertions
inline constexpr size_t LINE_MOST = 4096;        // a text, a command's body
inline constexpr int NESTING_MOST = 8;           // notes in notes, heads
inline constexpr int SKIP_NO_LINE = -1;          // the record read its lines itself
inline constexpr size_t PAGE_STYLE_SETS_MOST = 64;  // page-style changes kept

// Paragraph settings, as the S, B and F records leave them.
struct ParagraphStyle {
  int32_t spacing = 100;      // hundredths of a line
  int32_t spaceBefore = 0;    // half-lines
  int32_t indent = 0;         // columns
  int32_t rightIndent = 0;
  bool keep = false;
  int breakBefore = -1;       // -1 none, else the page-break kind
  bool rulerSet = false;
  TabRuler ruler = defaultRuler();
  uint8_t columnKind = 0;
  std::vector<int32_t> columns;  // left and right of each, columns
};

struct OutlineLevel {
  ParagraphStyle style;
  bool numbered = true;
  std::string numbering = " \\#\\";
};

// The page-style records of one slot, in 1/1000 inch.
struct PageStyle {
  bool defined = false;
  int32_t left = 1000, right = 1000, top = 1000, bottom = 1000;
  int32_t headerDistance = 0, footerDistance = 0;
  std::string header, footer;  // the captured record lines
};

// Output of the first pass: the temporary file, or a string while a text
// is made for a code's parameter or a header.
struct Pass1Out {
  Streams& io;
  std::string* sink = nullptr;
  void putByte(uint8_t b) {
    if (sink != nullptr) sink->push_back(static_cast<char>(b));
    else io.putByte(b);
  }
};

class ManuscriptReader {
 public:
  explicit ManuscriptReader(Engine& eng) : eng(eng), out{eng.io} {}

  // The first line "*R2" CR LF: 0 or 9.
  int readFirstLine();
  // Records until the end of input, the end record or (nested) a record that
  // ends a nested block: 0 or an exit code. Then the paragraph close.
  int pass1Loop(bool nested = false);
  // The page slots for the second pass (made at *B, or at the end).
  const PageSetup& pageSetup();

  Engine& eng;
  Pass1Out out;

 private:
  int skipLine();
  int record(int first);
  int starRecord();
  int informationRecord();
  int dataRecord();
  int optionRecord();
  int formatRecord();
  int blockRecord();
  int pageRecord();
  int settingsRecord(int first);
  int paragraphRecord(bool section);
  int writeAttribute(const std::string& key, const std::vector<std::string>& values);
  int namedBlock();
  int captureLines(std::string& into);
  int rulerLine(TabRuler& ruler, bool& set);
  int widthValues(ParagraphStyle& style);
  void prepareSlots();
  PageSlots computeSlots();
  std::string runHeadOrFoot(const std::string& lines, bool footer, const PageSlot& slot);

  // Input: inserted texts first (a fenced one ends there), then the document.
  int get();
  void unget(int byte);
  void pushText(std::string text, bool fence);
  bool readNumber(int32_t& value);
  std::string readText();

  // ---- text (manuscript_text.cc)
  int textLine();
  int textByte(int b);
  int textRun(const std::string& bytes);
  int embeddedCommand();
  int footnote(const std::string& body);
  int hiddenText(const std::string& body);
  void attributeWord(uint16_t word);
  void lineSetUp();
  void lineEnd(bool hard);
  void paragraphSetUp();
  void paragraphClose();
  void writeText(const std::string& s);
  void writeSpacing(int32_t from, int32_t to);
  std::string outlineNumber() const;

  struct Insert {
    std::string text;
    size_t at;
    bool fence;
  };
  std::vector<Insert> inserts;  // the innermost last
  bool lastFromInsert = false;
  std::map<std::string, std::string> blocks;  // named blocks by name
  size_t storedBytes = 0;
  size_t insertedBytes = 0;
  std::map<int, std::string> information;     // the M record's A, D and R
  bool ended = false;

  // Layout.
  ParagraphStyle next;                     // for the next paragraph
  std::array<OutlineLevel, OUTLINE_LEVELS + 1> levels;
  std::array<int32_t, OUTLINE_LEVELS + 1> numbers{};
  int level = 0;
  bool outlineParagraph = false;
  std::string outlineText;                 // the number, at the paragraph's first line
  bool styleFromLevels = false;           // *B with a number
  int32_t pageWidth = 8500, pageLength = 11000;
  std::array<PageStyle, 7> styles;
  PageSetup setup;
  bool slotsReady = false;
  bool styleChanged = false;              // a P record among the text

  // The state of the text as written.
  uint16_t attributes = 0;
  bool lineOpen = false;
  bool paragraphPending = true;
  bool keepOpen = false;
  bool columnsOpen = false;
  uint8_t writtenColumnKind = 0;
  std::vector<int32_t> writtenColumns;
  int32_t lineHeight = 2;                 // half-lines
  TabRuler ruler = defaultRuler();
  bool rulerWritten = false;
  int32_t column = 0;
  int nesting = 0;                        // notes, hidden text, heads
  bool markless = false;                  // a code's parameter: no marks
  bool verbatim = false;                  // a head: copied past the marks' reader
};

}  // namespace vxr::conv::other
