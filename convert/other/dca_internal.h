// The RFT reader's one record: its input in either form, the format
// records, the text state, and the routines of the field walk
// (dca_fields.cc) and of the text loop (dca_text.cc).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/other/dca_core.h"

namespace vxr::conv::other::dca {

inline constexpr size_t MAX_STOPS = 48;
inline constexpr size_t HEADER_SLOTS = 6;
inline constexpr size_t MAX_INDENT_PAIRS = 15;
inline constexpr size_t MAX_CELLS = 62;
inline constexpr size_t MAX_COLUMN_WIDTHS = 12;
inline constexpr size_t UNIT_ID_SIZE = 6;
using UnitId = std::array<uint8_t, UNIT_ID_SIZE>;

enum class Form { STREAM = 1, BLOCKS = 2 };

// A stored header or footer field. Records copied from one another share
// it, and once written it is empty for all of them.
using StoredField = std::shared_ptr<std::vector<uint8_t>>;

struct TabStop {
  uint8_t type = 0;
  uint16_t position = 0;  // columns from the left margin
  bool operator==(const TabStop&) const = default;
};

// The page and paragraph settings.
struct FormatRecord {
  int pageWidth = 85, pageLength = 66;
  int firstTop = 6, firstTopTwips = 1440, otherTop = 6, otherTopTwips = 1440;
  int lastTextLine = 54;
  int keptE402 = 0;
  int charsPerInch = 10, fontHeight = 240, fontId = 1, typeface = 1;
  int colourNumber = 0, red = 0, green = 0, blue = 0;
  int left = 15, right = 75;
  int lineValue = 2, spacing = 2, alignment = 1, indent = 0;
  int leftTwips = 2160, rightTwips = 10800;
  int tabTwips = 0;
  size_t stopCount = 12;
  std::array<TabStop, MAX_STOPS> stops{};
  int firstPageNumber = 1;
  int keptE508[2] = {}, keptE905[2] = {};
  int headerByte = 0, headerLine = 3, footerByte = 0, footerLine = 63;
  std::array<StoredField, HEADER_SLOTS> slots{};

  FormatRecord() {
    for (size_t i = 0; i < stopCount; ++i) stops[i] = {0, static_cast<uint16_t>(5 * (i + 1))};
  }
};

// One index entry of a block document, or one unit field of a stream.
struct BlockEntry {
  UnitId id{};
  uint32_t position = 0;    // of the data (block x 512 + 2), or of the unit field
  uint32_t firstBlock = 0, block = 0;
  uint16_t count = 0, remaining = 0, blockRemaining = 0;
  std::array<uint8_t, 3> kind{};
  bool written = false;     // the unit has been written as a note
};

// The document file through a buffer of its own (the engine buffers the
// output only): reads, seeks and the position.
class DocumentInput {
 public:
  DocumentInput(Engine& eng, int handle, uint32_t size) : eng_(eng), handle_(handle), size_(size) {}
  // Up to count bytes at the position; the number read.
  size_t read(uint8_t* into, size_t count);
  bool seek(uint32_t position);
  uint32_t position() const { return position_; }
  uint32_t size() const { return size_; }

 private:
  Engine& eng_;
  int handle_;
  uint32_t size_;
  uint32_t position_ = 0;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(32768);
  uint32_t bufferAt_ = 0, bufferLength_ = 0;
};

// One cell of a table row being collected.
struct Cell {
  uint16_t start = 0, width = 0;
  int buffer = -1;
  uint32_t length = 0;
};

struct Field {
  const uint8_t* data;
  size_t size;
  Bytes bytes() const { return {data, size}; }
};

class Reader : private CodeWriter<Streams> {
 public:
  Reader(Engine& eng, DocumentInput& input, Form form);

  // ---- structured fields (dca_fields.cc)
  int readBlockIndex();
  void indexUnitFields();
  void writePrologue();
  void fieldLoop();
  int structuredField(Field f);  // a field in memory: 5 when its key is unknown
  void emitFormatChanges();
  void writePendingNotes();
  void finish();
  bool seekFirstEntry();

  // ---- text (dca_text.cc)
  void dispatchTextBytes(Bytes text);

  bool doubtful() const { return doubtful_; }
  Engine& eng;
  Streams& io;

 private:
  friend struct FieldHandlers;
  friend struct TextHandlers;
  // reading
  int readInput(uint8_t* into, size_t count);  // the count read, -1 at the end of the chain
  bool nextEntry();
  int readField();  // one field from the input: 1 done, 0 at the end, -1 on a short field
  void noteProgress(uint32_t bytes);
  // fields
  void documentBegin();
  void unitBegin(Bytes f);
  void formatUnit(Bytes f);
  void fontAndMargins(Bytes f, int shift);
  void tabField(Bytes f);
  void headerFooter(Bytes f);
  void emitHeadersFooters();
  int topLines(const FormatRecord& r, bool current) const;
  void writeTabStops(const FormatRecord& r);
  const BlockEntry* findUnit(const UnitId& id) const;
  // text
  int control(Bytes at, int kind);
  int singleByte(uint8_t byte, Bytes at);
  int twoByte(const Control& c, Bytes at);
  void textCharacter(uint8_t byte);
  void writeDcaChar(uint8_t byte);
  void endLine();
  void pageEnd(uint8_t byte);
  void tab();
  void writeTabAtStop(const TabStop& stop);
  void endTabAlignment();
  void indentTab();
  void wordUnderscore();
  void centreFromHere();
  int alignLine(Bytes at, const Control& c);
  void columns(const Control& c);
  void tableRow(const Control& c, Bytes at);
  void collectTableByte(uint8_t byte);
  void flushTableRow();
  void noteReferences(const Control& c);
  void dateField(const Control& c);
  void timeField(const Control& c);
  void setAttribute(int bit, bool on);

  DocumentInput& in_;
  Form form_;
  std::vector<BlockEntry> entries_;
  size_t current_ = 0;           // the entry being read (block form)

  // records
  std::array<FormatRecord, 3> documents_{};
  FormatRecord inText_, lastWritten_;
  FormatRecord* currentRecord_;
  FormatRecord* savedRecord_;

  // reader state
  int unitKind_ = 0;
  int documentBegins_ = 0;
  int unitFields_ = 0;
  bool end_ = false, doubtful_ = false;
  bool skip_ = false, keep_ = false;
  bool settingsWritten_ = false, writingHeaders_ = false, textOnPage_ = false;
  bool firstPageNumberWritten_ = false, justified_ = false;
  bool insideNote_ = false, noteEnd_ = false, inFormatUnit_ = false;
  uint16_t noteCounter_ = 0;
  std::vector<UnitId> noteReferences_;
  int column_ = 0;

  // text state
  const CharacterTable* table_ = &TABLE_A;
  int attributes_ = 0;
  bool centreLine_ = false, flushRight_ = false;
  int tabAlignment_ = 0;
  std::vector<std::pair<int, int>> indentPairs_;
  int backspaces_ = 0;
  bool severalColumns_ = false;
  // table rows
  bool tableOpen_ = false, collecting_ = false, writingRow_ = false;
  std::vector<Cell> cells_;
  size_t currentCell_ = 0;
  // date fields keep their elements for the next one
  std::array<uint8_t, 3> dateElements_{};
};

}  // namespace vxr::conv::other::dca
