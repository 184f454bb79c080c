// The Word for Windows character loop and the codes that open the output.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>
#include <string>

#include "convert/engine/build_routines.h"
#include "convert/engine/characters.h"
#include "convert/engine/code_registry.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"
#include "convert/microsoft/winword_format.h"
#include "convert/microsoft/winword_reader.h"

namespace vxr::conv::ms {
namespace {

constexpr std::string_view WINWORD_TITLE = "Microsoft Word for Windows 1.0", MACWORD_TITLE = "Microsoft MAC Word 5.0";
constexpr int MAC_PAGE = 9999;
constexpr int ANSI_PAGE = 819;
constexpr size_t FIELD_INSTRUCTION_MAX = 512, MAX_FIELD_DEPTH = 32;

// A field being read: its instruction until the separator, then whether
// its result is dropped. A field inside an instruction or a dropped result
// is read over.
struct Field {
  bool inside = false;
  bool inInstruction = true;
  bool dropResult = false;
  std::string instruction;
  bool muted() const { return inside || inInstruction || dropResult; }
};

std::string datePicture(std::string_view instruction, bool time);
std::string formatDate(std::string_view instruction, uint32_t packed);

// Text bytes 80h-FFh as code page 437 shows them (5Fh: none).
constexpr uint8_t ANSI_TO_PC[128] = {
    0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,
    0x5F, 0x27, 0x27, 0x22, 0x22, 0xF8, 0x2D, 0x2D, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,
    0x5F, 0xAD, 0x9B, 0x9C, 0x0F, 0x9D, 0x7C, 0x15, 0x22, 0x63, 0xA6, 0xAE, 0xAA, 0x2D, 0x72, 0x5F,
    0xF8, 0xF1, 0xFD, 0x33, 0x27, 0xE6, 0x14, 0xFA, 0x2C, 0x31, 0xA7, 0xAF, 0xAC, 0xAB, 0x5F, 0xA8,
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x5F, 0x4F, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x5F, 0xE1,
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x64, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0x5F, 0x6F, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x5F, 0x98,
};

class WinWordReader {
 public:
  WinWordReader(Engine& eng, WinWordDocument& doc)
      : eng_(eng), doc_(doc), out_(eng.io), fmt_(eng, doc.styles, doc.fonts, doc.mac) {}

  void convert() {
    for (int s = 0; s < STREAM_COUNT; ++s) {
      chars_.emplace_back(doc_, s, false);
      paras_.emplace_back(doc_, s, true);
    }
    writeOpening();
    // A Macintosh document without sections still has its head and foot.
    if (doc_.mac && doc_.sections.empty()) {
      section_.headerFlags = macHeadFlags();
      if (section_.headerFlags != 0) writeHeads(section_);
      macHeadsWritten_ = true;
    }
    convertStream(STREAM_MAIN);
    flushLines();
    endTable();
    fmt_.endAlignment();
    // What is open at the end: the style, a frame, the text columns.
    fmt_.closeStyle();
    if (frameOpen_) code(roleCode("frame-end"));
    if (columnsOn_) code(roleCode("columns-end"));
    fmt_.resetCharacters();
    fmt_.closeConcealed();
  }

 private:
  void code(Code c) { fmt_.code(c); }
  void begin(Code c) { fmt_.begin(c); }
  void end() { endCode(out_); }
  // A text byte: a full line is broken softly before it, and it takes its
  // width on the line (half after a centred tab, none before a decimal
  // tab's point).
  void text(uint8_t b) {
    flushLines();
    if (fmt_.hiding()) {
      fmt_.text(b);
      return;
    }
    if (b > 0x20 && column_ >= lineEnd()) softBreak();
    fmt_.text(b);
    count(b);
  }
  // In a table cell characters count 144 twips each against the cell's width.
  bool inCell() const { return tableOpen_ && inRow_ && props_.pa.inTable && cell_ + 1 < tableEdges_.size(); }
  void count(uint8_t b) {
    int width = inCell() ? 144 : static_cast<int>(eng_.font.getCharWidth(b));
    if (tabWait_ == 1) width /= 2;
    if (tabWait_ == 3) {
      if (b == '.' || b == ' ') tabWait_ = 0;
      width = 0;
    }
    column_ += width;
    lastText_ = b;
  }
  // Where the lines of the paragraph end, from the left margin.
  int lineEnd() const {
    if (inCell()) return std::max(tableEdges_[cell_ + 1] - tableEdges_[cell_], 144);
    const WordSectionProps& s = section_;
    int width = s.width - s.left - s.right;
    if (columnsOn_ && s.columns > 0) width = (width - s.columns * s.gap) / (s.columns + 1);
    return width - props_.pa.right;
  }
  int lineHeight() const { return std::max<int>({fmt_.writtenChar().size * 12, std::abs(props_.pa.lineSpacing), 1}); }
  void newLine(bool paragraphStart) {
    column_ = inCell() ? 0 : std::max(0, props_.pa.left + (paragraphStart ? props_.pa.firstLine : 0));
    tabWait_ = 0;
  }
  // The vertical position after a line: a full page (or column) is broken softly.
  void downOneLine(int extra) {
    vertical_ += lineHeight() + extra;
    if (stream_ == STREAM_MAIN && vertical_ >= textHeight()) {
      code(columnsOn_ ? roleCode("soft column-break") : roleCode("soft page-break"));
      vertical_ = 0;
    }
  }
  int textHeight() const { return std::max(section_.height - section_.top - section_.bottom, 240); }
  void softBreak();
  void tab();
  void endTabAlignment() {
    if (flushTab_) code(roleCode("flush-right-end"));
    flushTab_ = false;
    tabWait_ = 0;
  }
  void flushLines();
  void writeLines();
  void applyParagraph(int stream, const std::vector<uint8_t>& property);
  WordProps paragraphProps(const std::vector<uint8_t>& property) const;
  void startRow(int stream, const WordParaProps& first);
  void endTable();
  void frame(const WordParaProps& now);
  void picture(uint32_t offset);
  void macPicture(uint32_t offset);
  // count bytes of the document from offset, as far as the file holds them.
  std::vector<uint8_t> readAt(uint32_t offset, uint32_t count);
  void applyCharacters();
  // The reading of the document refused styles whose bases go round.
  void applyStyle(uint8_t number, WordProps& into) { doc_.styles.apply(number, into); }
  void dec(uint32_t v) { writeLongParam(out_, v); }
  void hex(uint8_t b) { writeHexByteParam(out_, b); }

  int next(int stream) {
    if (read_[stream] >= limit_[stream]) return -1;
    ++read_[stream];
    return eng_.buffers.getBufferByte(doc_.streams[stream]);
  }
  void back(int stream, int c) {
    if (c < 0) return;
    --read_[stream];
    eng_.buffers.ungetBufferByte(c, doc_.streams[stream]);
  }

  void writeOpening();
  void writeSummary();
  void writeDate(uint32_t packed);
  void writeFontTable();
  void writePageSetup(const WinWordPage& p);
  void writePageLength(const WinWordPage& p);
  WordSectionProps sectionDefaults() const;
  void convertStream(int stream);
  bool fieldCodes(const std::string& instruction);
  void footnote(size_t n);
  // Heads, feet and notes: the state of the text around them is kept, and
  // they start from Normal.
  struct Outside {
    WordProps props;
    std::vector<uint8_t> charRun;
    WordCharProps written;
    WordParaProps writtenPara;
    int pendingLines;
    bool tableOpen, inRow;
    std::vector<int16_t> tableEdges;
  };
  Outside enterStream();
  void leaveStream(const Outside& o, bool head);
  void startSection(size_t k);
  void writeHeads(const WordSectionProps& s);
  uint8_t macHeadFlags() const;
  static constexpr size_t NO_TEXT = SIZE_MAX;
  // entry: the head's entry in the heads table, or NO_TEXT for an empty one.
  void head(int which, const WordSectionProps& s, size_t entry);
  void annotation(size_t n);
  void skipTo(int stream, uint32_t at);
  void place(uint8_t c);
  void highCharacter(uint8_t c);
  void latinCharacter(uint8_t c);
  void symbol(int number);
  void legalNumber();

  Engine& eng_;
  WinWordDocument& doc_;
  Streams& out_;
  std::array<uint32_t, STREAM_COUNT> read_{}, limit_{};  // characters read of each stream, and how far it goes
  size_t nextNote_ = 0, nextAnnotation_ = 0;
  std::vector<WinWordRuns> chars_, paras_;  // each stream's character and paragraph runs
  WinWordFormat fmt_;
  WordProps props_;          // the paragraph's properties, its style's characters
  std::vector<uint8_t> charRun_;  // the character property in force (none: the defaults)
  int pendingLines_ = 0;     // paragraph ends and forced line breaks not written yet
  bool paragraphEnded_ = false;  // the last of them ended a paragraph
  int stream_ = STREAM_MAIN; // the stream being converted
  int column_ = 0;           // twips from the left margin on the line
  int vertical_ = 0;         // twips down the page's text
  int tabWait_ = 0;          // 1 after a centred tab, 3 until a decimal tab's point
  bool flushTab_ = false;    // a right tab's flush right is open
  bool realign_ = false;     // the paragraph's alignment is due again
  uint8_t lastText_ = 0;
  std::array<int, 9> legal_{};  // the legal numbering's counters, by heading level
  size_t nextSection_ = 0, nextHead_ = 0;
  WordSectionProps section_;  // as written
  bool columnsOn_ = false;
  int headLines_ = 0;         // lines of the head being written
  bool macHeadsWritten_ = false;  // the Macintosh document's head and foot
  bool tableOpen_ = false, inRow_ = false;
  std::vector<int16_t> tableEdges_;  // the open table's cells
  size_t cell_ = 0;                  // the cell being written
  bool frameOpen_ = false;
  std::array<int, 5> frame_{};      // what tells one frame from another
  uint32_t macPictureDone_ = 0;     // the picture already written for the run in force
};

std::vector<uint8_t> WinWordReader::readAt(uint32_t offset, uint32_t count) {
  std::vector<uint8_t> b;
  const uint32_t size = doc_.file.fileSize;
  if (offset >= size) return b;
  b.resize(std::min(count, size - offset));
  if (eng_.files.seekFile(doc_.handle, offset, 0) != offset ||
      eng_.files.readFile(doc_.handle, b.data(), static_cast<uint32_t>(b.size())) != static_cast<int32_t>(b.size()))
    b.clear();
  return b;
}

// A framed paragraph: its frame code when the frame is another than the
// one open; leaving framed paragraphs ends it.
void WinWordReader::frame(const WordParaProps& a) {
  const bool framed = a.frameX != 0 || a.frameY != 0 || a.frameWidth != 0;
  const std::array<int, 5> id{a.frameX, a.frameY, a.frameWidth, a.anchor, a.wrap};
  if (frameOpen_ && (!framed || id != frame_)) {
    code(roleCode("frame-end"));
    frameOpen_ = false;
  }
  if (!framed || frameOpen_) return;
  const int vertical = a.anchor >> 4 & 3, horizontal = a.anchor >> 6 & 3;
  const auto positive = [](int v) { return static_cast<uint32_t>(std::max(v, 0)); };
  begin(roleCode("frame"));
  hex(0);
  dec(vertical == 2 ? 0 : 1);
  dec(a.frameY == -12 ? 3 : a.frameY == -8 ? 2 : a.frameY == -4 ? 1 : 4);
  dec(a.frameX == -16 || a.frameX == -8 ? 1 : a.frameX == -4 ? 2 : 0);
  dec(horizontal == 2 ? 2 : 0);
  dec(a.wrap == 2 ? 1 : 0);
  dec(positive(a.frameWidth));
  dec(static_cast<uint32_t>(std::abs(a.frameWords[1])));
  dec(positive(a.frameX));
  dec(positive(a.frameY));
  for (int i = 0; i < 2; ++i) {
    dec(positive(a.frameWords[3]));
    dec(positive(a.frameWords[4]));
  }
  writeHexWordParam(out_, borderKinds(a.borders));
  hex(0);
  end();
  frameOpen_ = true;
  frame_ = id;
}

// A picture at 01h: its header gives the length; a linked file writes its
// name, any other picture is read and dropped.
void WinWordReader::picture(uint32_t offset) {
  const std::vector<uint8_t> h = readAt(offset, 8);
  if (h.size() < 8) return;
  const uint32_t length = h[0] | h[1] << 8 | h[2] << 16 | uint32_t{h[3]} << 24;
  const uint16_t header = static_cast<uint16_t>(h[4] | h[5] << 8), mode = static_cast<uint16_t>(h[6] | h[7] << 8);
  if (header >= length) return;
  if (mode == 98) {
    const std::vector<uint8_t> name = readAt(offset + header, std::min<uint32_t>(length - header, 260));
    std::string text;
    for (uint8_t b : name) {
      if (b == 0) break;
      text.push_back(static_cast<char>(b));
    }
    begin(roleCode("picture-file"));
    writeTextParam(out_, text);
    end();
    return;
  }
  uint64_t at = uint64_t{offset} + header;
  const uint64_t stop = std::min<uint64_t>(uint64_t{offset} + length, doc_.file.fileSize);
  if (eng_.files.seekFile(doc_.handle, static_cast<int64_t>(at), 0) != static_cast<int64_t>(at)) return;
  drainByteSource([&]() -> int {
    uint8_t b = 0;
    if (at >= stop || eng_.files.readFile(doc_.handle, &b, 1) != 1) return -1;
    ++at;
    return b;
  });
}

// A Macintosh picture, written when its run comes into force: the frame,
// the crop when there is one, then the data in hex. A length below 30 has
// no data.
void WinWordReader::macPicture(uint32_t offset) {
  const std::vector<uint8_t> h = readAt(offset, 40);
  if (h.size() < 40) return;
  const auto w = [&](size_t i) { return static_cast<uint32_t>(h[i] << 8 | h[i + 1]); };
  const uint32_t length = w(0) << 16 | w(2);
  if (length & 0x80000000u) return;
  fmt_.closeConcealed();
  begin(roleCode("picture"));
  dec(0);
  for (size_t i : {32u, 34u, 36u, 38u}) dec(w(i));
  if (h[5] != 0) {
    dec(4);
    for (size_t i : {6u, 8u, 10u, 12u}) dec(w(i));
  } else {
    dec(0);
  }
  if (length > 30) {
    const uint64_t stop = std::min<uint64_t>(uint64_t{offset} + length, doc_.file.fileSize);
    uint8_t chunk[512];
    for (uint64_t at = uint64_t{offset} + 30; at < stop;) {
      const auto n = static_cast<uint32_t>(std::min<uint64_t>(sizeof chunk, stop - at));
      if (eng_.files.seekFile(doc_.handle, static_cast<int64_t>(at), 0) != static_cast<int64_t>(at) ||
          eng_.files.readFile(doc_.handle, chunk, n) != static_cast<int32_t>(n))
        break;
      for (uint32_t i = 0; i < n; ++i) writeHexPair(out_, chunk[i]);
      at += n;
    }
  }
  out_.putByte(IDF_US);
  end();
}

// A row's codes before its cells: the row's definition is on the paragraph
// that ends it, found ahead among the paragraph runs. A table whose cells
// change is ended and begun again.
void WinWordReader::startRow(int stream, const WordParaProps& first) {
  constexpr size_t LOOK_AHEAD = 4096;
  WordParaProps row = first;
  WinWordRuns ahead = paras_[static_cast<size_t>(stream)];
  for (size_t n = 0; !row.rowEnd && ahead.peek() != nullptr && n < LOOK_AHEAD; ahead.pop(), ++n) {
    const WordParaProps p = paragraphProps(ahead.peek()->bytes).pa;
    if (!p.inTable) break;
    if (p.rowEnd) row = p;
  }
  inRow_ = true;
  cell_ = 0;
  column_ = 0;
  if (row.cellEdges.size() < 2) return;
  const size_t cells = row.cellEdges.size() - 1;
  if (tableOpen_ && row.cellEdges != tableEdges_) endTable();
  const int margin = doc_.page.left;
  if (!tableOpen_) {
    std::vector<int> edges, cols;
    for (int16_t e : row.cellEdges) {
      edges.push_back(std::max(0, margin + e));
      const int c = (edges.back() + 72) / 144;
      cols.push_back(cols.empty() ? c : std::max(c, cols.back() + 1));
    }
    begin(roleCode("columns"));
    hex(0x0A);
    dec(static_cast<uint32_t>(cells));
    for (int twips = 0; twips < 2; ++twips)
      for (size_t i = 0; i < cells; ++i) {
        dec(static_cast<uint32_t>(twips ? edges[i] : cols[i]));
        dec(static_cast<uint32_t>(twips ? edges[i + 1] : cols[i + 1]));
        dec(0);
      }
    end();
    code(roleCode("columns-start"));
    tableOpen_ = true;
    tableEdges_ = row.cellEdges;
  }
  begin(roleCode("table-row"));
  dec(static_cast<uint32_t>(cells));
  dec(row.rowHeight < 0 ? static_cast<uint32_t>(-row.rowHeight / 240) : 0u);
  dec(row.rowHeight < 0 ? static_cast<uint32_t>(-row.rowHeight) : 0u);
  for (size_t i = 0; i < cells; ++i) writeHexWordParam(out_, i < row.cellBorders.size() ? row.cellBorders[i] : 0);
  dec(row.rowGap > 0 ? static_cast<uint32_t>(row.rowGap + 1) : 0u);
  end();
  for (size_t i = 0; i < cells && i < row.cellMerges.size(); ++i) {
    if (!(row.cellMerges[i] & 1)) continue;
    size_t merged = 1;
    while (i + merged < cells && (row.cellMerges[i + merged] & 2)) ++merged;
    begin(roleCode("table-cell"));
    dec(static_cast<uint32_t>(i + 1));
    dec(static_cast<uint32_t>(merged));
    for (uint32_t v : {1u, 0u, 0u, 0u, 0u}) dec(v);
    end();
  }
}

void WinWordReader::endTable() {
  if (tableOpen_) code(roleCode("columns-end"));
  tableOpen_ = false;
  inRow_ = false;
  tableEdges_.clear();
}

WinWordReader::Outside WinWordReader::enterStream() {
  flushLines();
  Outside o{props_, charRun_, fmt_.writtenChar(), fmt_.writtenPara(), pendingLines_, tableOpen_, inRow_, tableEdges_};
  pendingLines_ = 0;
  tableOpen_ = inRow_ = false;
  fmt_.endAlignment();
  WordProps normal;
  applyStyle(0, normal);
  normal.se = props_.se;
  props_ = normal;
  charRun_.clear();
  return o;
}

// What the head or note opened is closed before its end code; the text's
// characters come back after it.
void WinWordReader::leaveStream(const Outside& o, bool head) {
  flushLines();
  endTable();
  fmt_.endAlignment();
  fmt_.closeStyle();
  tableOpen_ = o.tableOpen;
  inRow_ = o.inRow;
  tableEdges_ = o.tableEdges;
  WordProps normal;
  applyStyle(0, normal);
  WordCharProps plain = normal.ch;
  if (!head) plain.position = o.written.position;
  fmt_.writeCharChanges(plain);
  props_ = o.props;
  charRun_ = o.charRun;
  pendingLines_ = o.pendingLines;
}

// A head or foot of the section. which: 0 even head, 1 odd head, 2 even
// foot, 3 odd foot, 4 first-page head, 5 first-page foot.
void WinWordReader::head(int which, const WordSectionProps& sp, size_t entry) {
  const bool withText = entry != NO_TEXT;
  const bool foot = which == 2 || which == 3 || which == 5;
  const uint8_t flags = sp.headerFlags;
  const WinWordPage& p = doc_.page;
  const Outside o = enterStream();
  begin(foot ? roleCode("footer-start") : roleCode("header-start"));
  hex(0);
  dec(0);
  dec((p.left + 72u) / 144u);
  dec((p.width > p.right ? p.width - p.right + 72u : 0u) / 144u);
  dec(1);
  dec(((foot ? sp.footerDistance : sp.headerDistance) + 120u) / 240u);
  end();
  headLines_ = 0;
  if (withText && entry + 1 < doc_.headers.size()) {
    const int s = STREAM_HEADERS;
    skipTo(s, doc_.headers[entry]);
    limit_[s] = std::min(doc_.headers[entry + 1], doc_.lengths[s]);
    fmt_.assumeWritten(fmt_.writtenChar(), props_.pa);
    fmt_.setMarkHidden(true);
    convertStream(s);
    fmt_.setMarkHidden(false);
  }
  leaveStream(o, true);
  static constexpr uint8_t KINDS_EMPTY[6] = {16, 0, 18, 0, 5, 7}, KINDS_TEXT[6] = {17, 0, 19, 0, 5, 7};
  uint8_t kind = withText ? KINDS_TEXT[which] : KINDS_EMPTY[which];
  if (which == 1) kind = flags & 1 ? 8 : 4;
  if (which == 3) kind = flags & 4 ? 10 : 6;
  const bool first = foot ? (flags & 32) != 0 : (flags & 16) != 0;
  const int closing = which >= 4 ? 1 : first || sp.titlePage ? 2 : 3;
  begin(roleCode("running-head-end"));
  dec(headLines_ * 2);
  hex(kind);
  dec(0);
  dec(closing);
  end();
  fmt_.writeCharChanges(o.written);
  fmt_.assumeWritten(o.written, o.writtenPara);
}

// The counterparts a flagged head lacks are written empty first; then each
// flagged one from the header stream. First-page ones without a title page
// are read over.
void WinWordReader::writeHeads(const WordSectionProps& sp) {
  const uint8_t f = sp.headerFlags;
  if ((f & 3) == 1) head(1, sp, NO_TEXT);
  if ((f & 12) == 4) head(3, sp, NO_TEXT);
  if (sp.titlePage && !(f & 16)) head(4, sp, NO_TEXT);
  if (sp.titlePage && !(f & 32)) head(5, sp, NO_TEXT);
  for (int which = 0; which < 6; ++which) {
    if (!(f & 1 << which)) continue;
    // The Macintosh's head and foot have entries of their own; Windows
    // takes the next entry for each flagged one.
    const size_t entry = doc_.mac ? (which == 1 ? 0 : 1) : nextHead_++;
    if (which < 4 || sp.titlePage) head(which, sp, entry);
  }
}

// The Macintosh has no head flags: it keeps one head and one foot for the
// whole document, the first two entries of its heads table (the last entry
// holds the stream's closing mark), an empty entry meaning none. Each
// stands on every page, as an odd head or foot does without an even one.
uint8_t WinWordReader::macHeadFlags() const {
  const std::vector<uint32_t>& at = doc_.headers;
  uint8_t flags = 0;
  for (size_t entry = 0; entry < 2 && entry + 2 < at.size(); ++entry)
    if (at[entry] < at[entry + 1] && at[entry] < doc_.lengths[STREAM_HEADERS]) flags |= entry == 0 ? 2 : 8;
  return flags;
}

// A section: its page codes where they changed, the page-number value, its
// columns, then its heads and feet.
void WinWordReader::startSection(size_t k) {
  flushLines();
  WordSectionProps sp = sectionDefaults();
  WordProps p;
  p.se = sp;
  doc_.styles.applyModifiers(doc_.sections[k].modifiers, p, p.ch, true);
  sp = p.se;
  props_.se = sp;
  const WordSectionProps& was = section_;
  if (sp.width != was.width) {
    begin(Code::PAGE_WIDTH);
    dec((sp.width + 72u) / 144u);
    dec(sp.width);
    end();
  }
  if (sp.height != was.height || sp.top != was.top || sp.bottom != was.bottom) {
    WinWordPage page = doc_.page;
    page.height = sp.height;
    page.top = sp.top;
    page.bottom = sp.bottom;
    writePageLength(page);
  }
  if (sp.left != was.left || sp.right != was.right || sp.width != was.width) {
    const uint32_t rightAt = sp.width > sp.right ? sp.width - sp.right : 0;
    begin(Code::MARGINS);
    dec((was.left + 72u) / 144u);
    dec(((was.width > was.right ? was.width - was.right : 0u) + 72u) / 144u);
    dec((sp.left + 72u) / 144u);
    dec((rightAt + 72u) / 144u);
    dec(sp.left);
    dec(rightAt);
    end();
  }
  if (sp.facing != was.facing) {
    begin(Code::ORIENTATION);
    dec(sp.facing ? 128 : 0);
    end();
  }
  fmt_.setPage(sp.width, sp.left, sp.right, doc_.page.tabWidth);
  if (columnsOn_) code(roleCode("columns-end"));
  columnsOn_ = false;
  begin(roleCode("page-number-value"));
  dec(0);
  dec(0);
  dec(sp.firstPage);
  dec(sp.restart);
  dec(0);
  end();
  if (sp.columns > 0 && sp.columns < 64) {
    const int n = sp.columns + 1;
    const int width = (sp.width - sp.left - sp.right - (n - 1) * sp.gap) / n;
    const auto col = [](int twips) { return static_cast<uint32_t>(std::max(twips, 0) + 72) / 144u; };
    if (width > 0) {
      begin(roleCode("columns"));
      hex(5);
      dec(static_cast<uint32_t>(n));
      for (int twips = 0; twips < 2; ++twips) {
        const auto v = [&](int t) { dec(twips ? static_cast<uint32_t>(std::max(t, 0)) : col(t)); };
        for (int i = 0; i < n; ++i) {
          const int left = sp.left + i * (width + sp.gap);
          v(left);
          if (i + 1 < n) {
            v(left + width);
            dec(0);
          }
        }
        v(sp.width - sp.right);
        dec(0);
      }
      end();
      code(roleCode("columns-start"));
      columnsOn_ = true;
    }
  }
  if (doc_.mac) {
    sp.headerFlags = macHeadsWritten_ ? 0 : macHeadFlags();
    macHeadsWritten_ = true;
  }
  section_ = sp;
  if (sp.headerFlags & 63) writeHeads(sp);
}

// Paragraph ends wait for the next text: first the space after the
// paragraph, then the new lines.
void WinWordReader::flushLines() {
  if (pendingLines_ > 0) writeLines();
  // After a forced line break or a page break the alignment opens again.
  if (realign_) {
    realign_ = false;
    fmt_.reopenAlignment();
  }
}

void WinWordReader::writeLines() {
  const bool paragraph = paragraphEnded_;
  paragraphEnded_ = false;
  for (int i = 0; paragraph && i < fmt_.spaceAfterLines(); ++i) {
    begin(Code::HNL);
    writeLongParam(out_, 1);
    end();
  }
  for (; pendingLines_ > 0; --pendingLines_) {
    code(Code::HNL);
    downOneLine(pendingLines_ == 1 && paragraph ? std::max<int>(props_.pa.after, 0) : 0);
  }
  newLine(paragraph);
}

// A line full before a word: the engine moves the word to a new line; the
// page or column is full when the next line would not fit.
void WinWordReader::softBreak() {
  fmt_.closeConcealed();
  const bool full = stream_ == STREAM_MAIN && vertical_ + lineHeight() >= textHeight();
  const int alignment = fmt_.alignment() == 1 ? ALIGN_CENTER : fmt_.alignment() == 2 ? ALIGN_FLUSH_RIGHT : ALIGN_NONE;
  const WordSectionProps& s = section_;
  int left = (s.left + std::max<int>(props_.pa.left, 0) + 72) / 144;
  int right = (std::max(s.width - s.right - props_.pa.right, 0) + 72) / 144;
  if (inCell()) {
    left = (std::max(s.left + tableEdges_[cell_], 0) + 72) / 144;
    right = (std::max(s.left + tableEdges_[cell_ + 1], 0) + 72) / 144;
  }
  const int moved = breakAlignedLine(eng_, full ? (columnsOn_ ? BREAK_COLUMN : BREAK_PAGE) : BREAK_NONE, alignment,
                                     left, right);
  vertical_ = full ? 0 : vertical_ + lineHeight();
  newLine(false);
  column_ += std::max(moved, 0) * std::max(fmt_.writtenChar().size * 72 / 10, 1);
}

// A tab: the first stop at or beyond the column (none left: the line is
// broken and the first stop taken); right, centred and decimal stops
// align the text after them.
void WinWordReader::tab() {
  endTabAlignment();
  column_ += 2;
  std::vector<WordTab> stops = props_.pa.tabs;
  addDefaultTabs(stops, 0, doc_.page.tabWidth, lineEnd());
  auto stop = std::find_if(stops.begin(), stops.end(), [&](const WordTab& t) { return t.position >= column_; });
  if (stop == stops.end()) {
    if (lastText_ != ' ') text(' ');
    softBreak();
    stop = std::find_if(stops.begin(), stops.end(), [&](const WordTab& t) { return t.position >= column_; });
    if (stop == stops.end()) {
      code(Code::TAB);
      return;
    }
  }
  column_ = stop->position;
  const int at = (section_.left + stop->position + 72) / 144;
  if (stop->kind == 3) {
    code(roleCode("decimal-tab"));
    tabWait_ = 3;
  } else if (stop->kind == 2) {
    begin(roleCode("flush-right-start"));
    dec(44);
    dec(static_cast<uint32_t>(std::max(at, 0)));
    dec(static_cast<uint32_t>(std::max(at, 0)));
    end();
    flushTab_ = true;
  } else if (stop->kind == 1) {
    code(roleCode("centre-tab"));
    code(Code::TAB);
    tabWait_ = 1;
  } else {
    code(Code::TAB);
  }
}

// A paragraph's style, then its own modifiers from byte 7 on.
WordProps WinWordReader::paragraphProps(const std::vector<uint8_t>& b) const {
  WordProps p;
  p.se = props_.se;
  doc_.styles.apply(b.empty() ? 0 : b[0], p);
  const WordCharProps style = p.ch;
  if (b.size() > 7) doc_.styles.applyModifiers(std::span(b).subspan(7), p, style);
  return p;
}

void WinWordReader::applyParagraph(int stream, const std::vector<uint8_t>& property) {
  realign_ = false;  // the paragraph's own codes open it
  flushLines();
  WordProps p = paragraphProps(property);
  // A fast-saved file's piece adds its own modifiers.
  if (doc_.file.fastSaved()) {
    const std::vector<uint8_t> piece = doc_.pieceModifiers(stream, read_[stream] - 1);
    if (!piece.empty()) doc_.styles.applyModifiers(piece, p, p.ch);
  }
  if (p.pa.inTable && !inRow_) startRow(stream, p.pa);
  else if (!p.pa.inTable && tableOpen_) endTable();
  frame(p.pa);
  props_ = p;
  fmt_.writeParaChanges(props_.pa, stream == STREAM_MAIN);
}

// The character run's bytes over the paragraph style's characters.
void WinWordReader::applyCharacters() {
  WordCharProps c;
  doc_.styles.applyCharacterBytes(charRun_, props_.ch, c);
  if (doc_.file.fastSaved()) {
    const std::vector<uint8_t> piece = doc_.pieceModifiers(stream_, read_[stream_] > 0 ? read_[stream_] - 1 : 0);
    if (!piece.empty()) {
      WordProps p;
      p.ch = c;
      doc_.styles.applyModifiers(piece, p, props_.ch);
      c = p.ch;
    }
  }
  if (doc_.mac && c.picture != 0 && c.picture != macPictureDone_) {
    flushLines();
    macPicture(c.picture);
  }
  macPictureDone_ = c.picture;
  fmt_.writeCharChanges(c);
}

void WinWordReader::writeOpening() {
  const WinWordPage& p = doc_.page;
  begin(Code::DOCUMENT_HEADER);
  dec(doc_.mac ? MACWORD_SOURCE_FORMAT : WINWORD_SOURCE_FORMAT);
  end();
  if (!doc_.strings.empty()) writeSummary();
  if (!doc_.mac) writeFontTable();
  fmt_.setPage(p.width, p.left, p.right, p.tabWidth);
  writePageSetup(p);
}

// The associated strings 2, 5, 6, 3, 4 and 6 (counted from 0), the dates
// of creation and revision, and string 1.
void WinWordReader::writeSummary() {
  const auto string = [&](size_t n) { writeTextParam(out_, n < doc_.strings.size() ? doc_.strings[n] : ""); };
  begin(Code::DOCUMENT_INFO);
  for (size_t n : {2, 5, 6, 3, 4, 6}) string(n);
  writeDate(doc_.page.created);
  writeDate(doc_.page.revised);
  string(1);
  end();
}

// "March 9, 1993  4:31 PM"; an unset date is an empty parameter.
void WinWordReader::writeDate(uint32_t packed) {
  static constexpr const char* MONTHS[] = {"January ", "February ", "March ",     "April ",   "May ",      "June ",
                                           "July ",    "August ",   "September ", "October ", "November ", "December "};
  const unsigned minutes = packed & 63, hours = packed >> 6 & 31, day = packed >> 11 & 31, month = packed >> 16 & 15,
                 year = (packed >> 20 & 511) + 1900;
  if (packed == 0 || month < 1 || month > 12) {
    out_.putByte(IDF_US);
    return;
  }
  const unsigned hour12 = hours % 12 == 0 ? 12 : hours % 12;
  const std::string text = MONTHS[month - 1] + std::to_string(day) + ", " + std::to_string(year) + "  " +
                           std::to_string(hour12) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes) +
                           (hours < 12 ? " AM" : " PM");
  writeTextParam(out_, text);
}

void WinWordReader::writeFontTable() {
  begin(Code::FONT_TABLE);
  dec(static_cast<uint32_t>(doc_.fonts.size()));
  dec(3);
  for (size_t i = 0; i < doc_.fonts.size(); ++i) {
    hex(0);
    dec(static_cast<uint32_t>(i));
    writeTextParam(out_, doc_.fonts[i]);
  }
  hex(0);
  end();
}

// The section properties before their modifiers: the document's page in
// version 1, a letter page otherwise.
WordSectionProps WinWordReader::sectionDefaults() const {
  WordSectionProps s;
  if (doc_.file.version == 1 || doc_.mac) {
    const WinWordPage& p = doc_.page;
    s.width = p.width;
    s.height = p.height;
    s.top = p.top;
    s.bottom = p.bottom;
    s.left = p.left;
    s.right = p.right;
  }
  return s;
}

void WinWordReader::writePageLength(const WinWordPage& p) {
  const uint32_t text = p.height > p.top + p.bottom ? p.height - p.top - p.bottom : 0;
  begin(Code::PAGE_SIZE);
  for (int i = 0; i < 2; ++i) {
    dec(p.height / 240u);
    dec(text / 240u);
  }
  dec(p.height);
  dec(text);
  end();
  begin(Code::TOP_MARGIN);
  dec(p.top / 240u);
  dec(p.top / 240u);
  dec(p.top);
  end();
  begin(Code::BOTTOM_MARGIN);
  dec(p.bottom / 240u);
  dec(p.bottom);
  end();
}

void WinWordReader::writePageSetup(const WinWordPage& p) {
  writePageLength(p);
  begin(Code::PAGE_WIDTH);
  dec((p.width + 72u) / 144u);
  dec(p.width);
  end();
  begin(Code::ORIENTATION);
  dec(p.width > p.height ? 128 : 0);
  end();
  begin(Code::DOCUMENT_VALUE);
  dec(p.value);
  end();
  const uint32_t rightAt = p.width > p.right ? p.width - p.right : 0;
  begin(Code::MARGINS);
  for (int i = 0; i < 2; ++i) {
    dec((p.left + 72u) / 144u);
    dec((rightAt + 72u) / 144u);
  }
  dec(p.left);
  dec(rightAt);
  end();
  eng_.tabs = TabStopTable{};
  eng_.tabs.twips = 1;
  for (uint32_t at = p.left + 720u; at < rightAt && eng_.tabs.count < eng_.tabs.positions.size(); at += p.tabWidth)
    eng_.tabs.positions[eng_.tabs.count++] = static_cast<uint16_t>(at);
  writeTabStops(eng_, 0);
  // Normal's font, then the document's language; the style definitions.
  applyStyle(0, props_);
  WordCharProps before;
  before.font = 0xFFFF;
  before.language = props_.ch.language;
  fmt_.assumeWritten(before, WordParaProps{});
  fmt_.writeCharChanges(props_.ch);
  if (!doc_.mac && doc_.file.version == 2) {
    begin(Code::LANGUAGE);
    dec(doc_.file.language);
    end();
  }
  fmt_.writeStyleSheet();
  fmt_.assumeWritten(props_.ch, props_.pa);
  section_.width = p.width;
  section_.height = p.height;
  section_.top = p.top;
  section_.bottom = p.bottom;
  section_.left = p.left;
  section_.right = p.right;
  section_.facing = p.flags0 >> 7 & 1;
  // The note separators come first in the header stream.
  nextHead_ = static_cast<size_t>(__builtin_popcount(p.flags1 & 0xE0u));
}

// A character that takes its place on the line: a full line is broken
// before it.
void WinWordReader::place(uint8_t c) {
  flushLines();
  if (fmt_.hiding()) return;
  if (column_ >= lineEnd()) softBreak();
  count(c);
}

// Code page 819 as it is, then as 437 shows it; on the Macintosh its own
// character set.
void WinWordReader::highCharacter(uint8_t c) {
  place(c);
  if (doc_.mac) {
    if (c == 0xCA) code(Code::HARD_SPACE);
    else {
      fmt_.closeConcealed();
      writeChar(out_, c, MAC_PAGE);
    }
    return;
  }
  if (c == 0xA0) code(Code::HARD_SPACE);
  else latinCharacter(c);
}

// A placed character of code page 819: its code, then what 437 shows.
void WinWordReader::latinCharacter(uint8_t c) {
  begin(Code::CODE_PAGE_CHAR);
  dec(ANSI_PAGE);
  hex(c);
  end();
  const uint8_t pc = c >= 0x80 ? ANSI_TO_PC[c - 0x80] : c;
  if (pc >= 0x80) {
    begin(Code::EXTENDED_CHAR);
    hex(pc);
    end();
  } else if (pc < 0x20) {
    begin(Code::CONTROL_CHAR);
    hex(pc);
    end();
  } else {
    fmt_.text(pc);
  }
}

// A SYMBOL field's character by its number in the Symbol font.
void WinWordReader::symbol(int number) {
  const SymbolChar c = symbolFontChar(number);
  if (c.kind == SymbolKind::TEXT) {
    text(c.byte);
    return;
  }
  if (c.kind == SymbolKind::NONE) {
    begin(Code::CODE_PAGE_CHAR);
    dec(SYMBOL_CODE_PAGE);
    hex(c.byte);
    end();
    text('_');
    return;
  }
  place(c.byte);
  if (c.kind == SymbolKind::LATIN) {
    latinCharacter(c.byte);
    return;
  }
  begin(Code::EXTENDED_CHAR);
  hex(c.byte);
  end();
}

// A footnote at its reference: the note's range of the footnote stream,
// between the note codes, raised unless its reference is. A note starts
// with Normal's characters and the text's come back after it.
void WinWordReader::footnote(size_t n) {
  const WinWordNotes& notes = doc_.notes;
  const int s = STREAM_FOOTNOTES;
  skipTo(s, notes.texts[n]);
  const WinWordPage& p = doc_.page;
  const uint32_t rightAt = p.width > p.right ? p.width - p.right : 0;
  const Outside o = enterStream();
  const uint8_t position = o.written.position;
  const bool raised = position > 0 && position < 128;
  WordCharProps plain = props_.ch;
  plain.position = position;
  fmt_.writeCharChanges(plain);
  if (!raised) code(Code::SUPERSCRIPT_ON);
  begin(Code::NOTE);
  const uint32_t number = static_cast<uint32_t>(n + 1);
  for (uint32_t v : {n < notes.flags.size() && notes.flags[n] != 0 ? 0u : 1u, number >> 8 & 0xFF, number & 0xFF, 0u,
                     2u, 0u, 2u, 1u, 0xFFu})
    hex(static_cast<uint8_t>(v));
  dec((p.left + 72u) / 144u);
  dec((rightAt + 72u) / 144u);
  hex(0x8D);
  end();
  fmt_.assumeWritten(fmt_.writtenChar(), props_.pa);
  limit_[s] = std::min(notes.texts[n + 1], doc_.lengths[s]);
  convertStream(s);
  leaveStream(o, false);
  code(Code::END_OF_NOTE);
  if (!raised) code(Code::SUPERSCRIPT_OFF);
  fmt_.assumeWritten(fmt_.writtenChar(), o.writtenPara);
  applyCharacters();
}

// A gap in a stream before a note's text.
void WinWordReader::skipTo(int stream, uint32_t at) {
  while (read_[stream] < at && read_[stream] < doc_.lengths[stream]) {
    ++read_[stream];
    eng_.buffers.getBufferByte(doc_.streams[stream]);
  }
}

// An annotation: its text, as plain characters, is the annotation code's
// parameter.
void WinWordReader::annotation(size_t n) {
  const WinWordNotes& a = doc_.annotations;
  const int s = STREAM_ANNOTATIONS;
  skipTo(s, a.texts[n]);
  const uint32_t stop = std::min(a.texts[n + 1], doc_.lengths[s]);
  std::string text;
  for (; read_[s] < stop; ++read_[s]) {
    const int c = eng_.buffers.getBufferByte(doc_.streams[s]);
    if (c < 0) break;
    if (c >= 0x20 && c != 0x7F) text.push_back(static_cast<char>(c));
    else if (c == 0x0D || c == 0x09 || c == 0x0B) text.push_back(' ');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();  // the paragraph end of its last line
  begin(Code::ANNOTATION);
  writeTextParam(out_, text);
  end();
}

// Fields (13h instruction 14h result 15h): the instruction is not text; a
// field the reader writes a code for drops its result, any other keeps it.
void WinWordReader::convertStream(int stream) {
  if (stream == STREAM_MAIN) limit_[stream] = doc_.lengths[stream];
  const int outer = stream_;
  const int outerColumn = column_;
  stream_ = stream;
  if (stream != STREAM_MAIN) column_ = 0;
  std::vector<Field> fields;
  const std::vector<uint32_t>& references = doc_.notes.references;
  const std::vector<uint32_t>& remarks = doc_.annotations.references;
  WinWordRuns& paragraphs = paras_[static_cast<size_t>(stream)];
  WinWordRuns& changes = chars_[static_cast<size_t>(stream)];
  // Where the next run, section, note or annotation starts: the text up to
  // there needs no look at them.
  const auto nextEvent = [&]() {
    uint32_t at = UINT32_MAX;
    if (const WinWordChange* p = paragraphs.peek()) at = std::min(at, p->cp);
    if (const WinWordChange* c = changes.peek()) at = std::min(at, c->cp);
    if (stream == STREAM_MAIN) {
      if (nextSection_ < doc_.sections.size()) at = std::min(at, doc_.sections[nextSection_].cp);
      if (nextNote_ < references.size()) at = std::min(at, references[nextNote_]);
      if (nextAnnotation_ < remarks.size()) at = std::min(at, remarks[nextAnnotation_]);
    }
    return at;
  };
  uint32_t quiet = 0;
  for (int c; (c = next(stream)) >= 0;) {
    const uint32_t cp = read_[stream] - 1;
    if (cp >= quiet) {
      bool charactersDue = false;
      if (stream == STREAM_MAIN && nextSection_ < doc_.sections.size() && doc_.sections[nextSection_].cp <= cp) {
        while (nextSection_ + 1 < doc_.sections.size() && doc_.sections[nextSection_ + 1].cp <= cp) ++nextSection_;
        startSection(nextSection_++);
      }
      if (paragraphs.peek() != nullptr && paragraphs.peek()->cp <= cp) {
        std::vector<uint8_t> property;
        for (const WinWordChange* p; (p = paragraphs.peek()) != nullptr && p->cp <= cp; paragraphs.pop())
          property = p->bytes;
        applyParagraph(stream, property);
        charactersDue = true;
      }
      if (changes.peek() != nullptr && changes.peek()->cp <= cp) {
        for (const WinWordChange* c; (c = changes.peek()) != nullptr && c->cp <= cp; changes.pop())
          charRun_ = c->bytes;
        charactersDue = true;
      }
      if (charactersDue) applyCharacters();
      bool mark = false;  // a note's or an annotation's own mark, written as its code
      if (stream == STREAM_MAIN && nextNote_ < references.size() && cp >= references[nextNote_]) {
        // The reference's own mark (02h: the note's number) is the note code.
        while (nextNote_ < references.size() && references[nextNote_] <= cp) footnote(nextNote_++);
        mark = c == 0x02;
      }
      if (!mark && stream == STREAM_MAIN && nextAnnotation_ < remarks.size() && cp >= remarks[nextAnnotation_]) {
        while (nextAnnotation_ < remarks.size() && remarks[nextAnnotation_] <= cp) annotation(nextAnnotation_++);
        mark = c == 0x05;
      }
      quiet = nextEvent();
      if (mark) continue;
    }
    const bool muted =
        !fields.empty() && std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.muted(); });
    if (c == 0x13) {
      if (fields.size() < MAX_FIELD_DEPTH) {
        Field f;
        f.inside = muted;
        fields.push_back(f);
      }
      continue;
    }
    if ((c == 0x14 || c == 0x15) && !fields.empty()) {
      Field& f = fields.back();
      if (f.inInstruction) {
        f.inInstruction = false;
        if (!f.inside) f.dropResult = fieldCodes(f.instruction);
      }
      if (c == 0x15) fields.pop_back();
      continue;
    }
    if (muted) {
      Field& f = fields.back();
      if (f.inInstruction && !f.inside && f.instruction.size() < FIELD_INSTRUCTION_MAX)
        f.instruction.push_back(static_cast<char>(c));
      continue;
    }
    if (c != 0x0D && c != 0x0A) flushLines();
    if (c >= 0x20 && c < 0x80) {
      text(static_cast<uint8_t>(c));
    } else if (c >= 0x80) {
      highCharacter(static_cast<uint8_t>(c));
    } else if (c == 0x09) {
      tab();
    } else if (c == 0x0B) {
      endTabAlignment();
      fmt_.endAlignment();
      // The line ends in the view too: a new line waits as at a paragraph end.
      code(Code::LINE_BREAK);
      ++pendingLines_;
      realign_ = true;
    } else if (c == 0x0C) {
      endTabAlignment();
      fmt_.endAlignment();
      if (columnsOn_) code(roleCode("hard column-break"));
      code(Code::HNP);
      vertical_ = 0;
      newLine(true);
      realign_ = true;
    } else if (c == 0x0E) {
      if (!frameOpen_) {
        endTabAlignment();
        fmt_.endAlignment();
        if (columnsOn_) code(roleCode("hard column-break"));
        newLine(true);
      }
    } else if (c == 0x0D) {
      endTabAlignment();
      fmt_.endAlignment();
      ++pendingLines_;
      paragraphEnded_ = true;
      if (stream == STREAM_HEADERS) ++headLines_;
      if (const int n = next(stream); n != 0x0A) back(stream, n);
    } else if (c == 0x01) {
      // A picture at the run's offset, once.
      const uint32_t at = fmt_.writtenChar().picture;
      if (!doc_.mac && at != 0) {
        fmt_.clearPicture();
        picture(at);
      }
    } else if (c == 0x07) {
      // A cell's end, or its row's.
      if (props_.pa.inTable && props_.pa.rowEnd) {
        inRow_ = false;
      } else if (props_.pa.inTable) {
        endTabAlignment();
        fmt_.endAlignment();
        code(roleCode("hard column-break"));
        ++cell_;
        newLine(true);
      }
    } else if (c == 0x1E) {
      code(Code::HARD_HYPHEN);
    } else if (c == 0x1F) {
      code(Code::SOFT_HYPHEN);
    }
  }
  flushLines();
  endTabAlignment();
  stream_ = outer;
  column_ = outerColumn;
}

// A date of the document properties as its field's picture shows it
// ("\@ d MMMM yyyy"); no picture: "March 9, 1993".
std::string formatDate(std::string_view instruction, uint32_t packed) {
  static constexpr const char* MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
  static constexpr const char* DAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  const unsigned minutes = packed & 63, hours = packed >> 6 & 31, day = packed >> 11 & 31,
                 month = std::clamp<unsigned>(packed >> 16 & 15, 1, 12), year = (packed >> 20 & 511) + 1900,
                 weekday = packed >> 29 & 7;
  const auto two = [](unsigned v) {
    std::string t = std::to_string(v);
    if (t.size() < 2) t.insert(t.begin(), '0');
    return t;
  };
  const size_t at = instruction.find("\\@");
  if (at == std::string_view::npos)
    return std::string(MONTHS[month - 1]) + " " + std::to_string(day) + ", " + std::to_string(year);
  std::string_view p = instruction.substr(at + 2);
  while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
  const bool quoted = !p.empty() && p.front() == '"';
  if (quoted) p.remove_prefix(1);
  std::string out;
  for (size_t i = 0; i < p.size();) {
    const char c = p[i];
    if ((quoted && c == '"') || (!quoted && c == ' ' && out.empty())) break;
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    const unsigned hour12 = hours % 12 == 0 ? 12 : hours % 12;
    if (c == '\'') {
      const size_t close = p.find('\'', i + 1);
      out += std::string(p.substr(i + 1, (close == std::string_view::npos ? p.size() : close) - i - 1));
      i = close == std::string_view::npos ? p.size() : close + 1;
      continue;
    }
    if (c == 'M') out += run >= 4 ? MONTHS[month - 1] : run == 3 ? std::string(MONTHS[month - 1], 3) : run == 2 ? two(month) : std::to_string(month);
    else if (c == 'd') out += run >= 4 ? DAYS[weekday] : run == 3 ? std::string(DAYS[weekday], 3) : run == 2 ? two(day) : std::to_string(day);
    else if (c == 'y') out += run >= 3 ? std::to_string(year) : two(year % 100);
    else if (c == 'h') out += run >= 2 ? two(hour12) : std::to_string(hour12);
    else if (c == 'H') out += run >= 2 ? two(hours) : std::to_string(hours);
    else if (c == 'm') out += run >= 2 ? two(minutes) : std::to_string(minutes);
    else if ((c == 'a' || c == 'A') && (p.substr(i, 5) == "am/pm" || p.substr(i, 5) == "AM/PM")) {
      out += hours < 12 ? (c == 'a' ? "am" : "AM") : (c == 'a' ? "pm" : "PM");
      run = 5;
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

// Legal numbering: the counter of the paragraph's heading level (headings
// 1-9 by style, else level 1) grows and the deeper ones start again.
void WinWordReader::legalNumber() {
  const uint8_t style = props_.pa.style;
  const int level = style >= 246 && style <= 254 ? 255 - style : 1;
  ++legal_[static_cast<size_t>(level - 1)];
  for (size_t i = static_cast<size_t>(level); i < legal_.size(); ++i) legal_[i] = 0;
  begin(roleCode("numbering-start"));
  dec(static_cast<uint32_t>(level));
  end();
  std::string number;
  for (int i = 0; i < level; ++i) {
    if (i > 0) number.push_back('.');
    number += std::to_string(legal_[static_cast<size_t>(i)]);
  }
  for (char ch : number) text(static_cast<uint8_t>(ch));
  code(roleCode("numbering-end"));
}

// The date-time picture of a DATE or TIME field ("\@ d MMMM yyyy") as the
// date-time code's tokens; none: the picture of each.
std::string datePicture(std::string_view instruction, bool time) {
  const size_t at = instruction.find("\\@");
  if (at == std::string_view::npos) return time ? "8:9 0" : "3 1, 4";
  std::string_view p = instruction.substr(at + 2);
  while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
  bool quoted = !p.empty() && p.front() == '"';
  if (quoted) p.remove_prefix(1);
  std::string tokens;
  for (size_t i = 0; i < p.size();) {
    const char c = p[i];
    if (quoted && c == '"') break;
    if (!quoted && c == ' ' && tokens.empty()) {
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    if (c == '\'') {  // quoted text as it is
      const size_t close = p.find('\'', i + 1);
      tokens += std::string(p.substr(i + 1, (close == std::string_view::npos ? p.size() : close) - i - 1));
      i = close == std::string_view::npos ? p.size() : close + 1;
      continue;
    }
    if (c == 'M') tokens += run >= 3 ? '3' : '2';
    else if (c == 'd') tokens += run >= 3 ? '6' : '1';
    else if (c == 'y') tokens += run >= 3 ? '4' : '5';
    else if (c == 'h') tokens += '8';
    else if (c == 'H') tokens += '7';
    else if (c == 'm') tokens += '9';
    else if ((c == 'a' || c == 'A') && (p.substr(i, 5) == "am/pm" || p.substr(i, 5) == "AM/PM")) {
      tokens += '0';
      run = 5;
    } else {
      tokens.append(run, c);
    }
    i += run;
  }
  return tokens;
}

// The codes of a field's instruction; whether they stand for its result.
bool WinWordReader::fieldCodes(const std::string& instruction) {
  std::string_view rest = instruction;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const size_t nameEnd = std::min(rest.find(' '), rest.size());
  std::string name(rest.substr(0, nameEnd));
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<uint8_t>(ch)));
  rest.remove_prefix(nameEnd);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (name == "PAGE") {
    code(Code::PAGE_NUMBER);
  } else if (name == "NUMPAGES") {
    code(Code::PAGE_COUNT);
  } else if (name == "DATE" || name == "TIME") {
    const std::string picture = datePicture(instruction, name == "TIME");
    begin(Code::DATE_TIME);
    for (size_t i = 0; i < 30; ++i) hex(i < picture.size() ? static_cast<uint8_t>(picture[i]) : 0);
    end();
  } else if (name == "PAGEREF" && !doc_.mac) {
    begin(Code::PAGE_REFERENCE);
    hex(0);
    dec(0);
    writeTextParam(out_, rest);
    out_.putByte(IDF_US);
    end();
  } else if (name == "INDEX") {
    begin(Code::MARK_DEFINITION);
    for (uint8_t v : {0x10, 0x04, 0x00, 0x00, 0x00, 0x00}) hex(v);
    end();
  } else if (name == "TC") {
    uint8_t level = 0;
    if (const size_t l = rest.find("\\l"); l != std::string_view::npos) {
      size_t i = l + 2;
      while (i < rest.size() && rest[i] == ' ') ++i;
      while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') level = static_cast<uint8_t>(level * 10 + (rest[i++] - '0'));
    }
    std::string_view entry = rest.substr(0, std::min(rest.find('\\'), rest.size()));
    if (!entry.empty() && entry.front() == '"') entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '"')) entry.remove_suffix(1);
    begin(Code::MARK_BEGIN);
    hex(level);
    writeTextParam(out_, entry);
    end();
    begin(Code::MARK_END);
    hex(level);
    end();
  } else if (name == "XE") {
    std::string entry;
    size_t i = rest.empty() || rest.front() != '"' ? 0 : 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) entry.push_back(rest[++i]);
      else entry.push_back(rest[i] == ':' ? static_cast<char>(IDF_US) : rest[i]);
    }
    std::string_view after = i < rest.size() ? rest.substr(i + 1) : std::string_view();
    while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
    begin(Code::MARK_BEGIN);
    hex(0x20);
    for (char ch : entry) out_.putByte(static_cast<uint8_t>(ch) < 0x20 && ch != static_cast<char>(IDF_US) ? ' ' : static_cast<uint8_t>(ch));
    out_.putByte(IDF_US);
    end();
    begin(Code::MARK_END);
    hex(after.substr(0, 2) == "TC" || after.substr(0, 2) == "tc" ? 0x00 : 0x20);
    end();
  } else if (name == "SYMBOL") {
    int n = 0;
    for (size_t i = 0; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && n < 1000; ++i) n = n * 10 + (rest[i] - '0');
    symbol(n);
  } else if (name == "CREATEDATE" || name == "SAVEDATE" || name == "PRINTDATE") {
    const WinWordPage& p = doc_.page;
    const uint32_t packed = name == "CREATEDATE" ? p.created : name == "SAVEDATE" ? p.revised : p.printed;
    if (packed == 0) return false;
    for (char ch : formatDate(instruction, packed)) text(static_cast<uint8_t>(ch));
  } else if (name.rfind("AUTO", 0) == 0) {
    legalNumber();
  } else if (name == "TITLE" && !doc_.mac) {
    if (doc_.strings.size() <= 2) return false;
    for (char ch : doc_.strings[2]) {
      const auto b = static_cast<uint8_t>(ch);
      if (b >= 0x80) highCharacter(b);
      else if (b >= 0x20) text(b);
    }
  } else if (name == "SET") {
  } else {
    return false;  // a field of no code of its own: its result is its text
  }
  return true;
}

}  // namespace

namespace {

[[noreturn]] void runWordReader(Engine& eng, int argc, char** argv, bool mac) {
  eng.parseCommandLine(argc, argv);
  WinWordDocument doc(eng, mac);
  WinWordReader reader(eng, doc);
  runReaderFrame(eng, {.title = mac ? MACWORD_TITLE : WINWORD_TITLE,
                       .ioBuffer = WINWORD_IO_BUFFER,
                       .readHeader = [&](int document) { return doc.read(document); },
                       .convert = [&] { reader.convert(); }});
}

}  // namespace

int convertWordForWindows(Engine& eng, int argc, char** argv) { runWordReader(eng, argc, argv, false); }
int convertWordForMacintosh(Engine& eng, int argc, char** argv) { runWordReader(eng, argc, argv, true); }

}  // namespace vxr::conv::ms
