// Q&A Write: the header and the layout block first (page, margins, tabs,
// columns, running heads), then the text line by line as the line table
// has it. The first lines of the text are the running head and foot: they
// are converted, taken back from the output and written again on each page.
#include "convert/other/qa_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/doswp/date_time.h"
#include "convert/doswp/tab_bitmap.h"
#include "convert/doswp/take_back.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/read_ahead.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::other {

namespace {

constexpr uint32_t BUFFER_SIZE = 8192;
constexpr uint32_t HEADER = 38, ENTRY = 11, LINE_TABLE_BUFFER = 10240;
constexpr size_t PIECE1 = 30, PIECE2 = 105, PIECE3 = 204, PIECE4 = 16;
constexpr size_t LAYOUT = PIECE1 + PIECE2 + PIECE3 + PIECE4;
constexpr size_t HEAD_KEPT = 1024;       // bytes of a running head or foot written again
constexpr uint32_t MEASURE_LIMIT = 1000; // bytes read ahead to measure a line (the give-back stack holds them)
constexpr uint32_t COMMAND_LIMIT = 80;
constexpr size_t KEYWORD_MAX = 12;
constexpr size_t TAB_WORDS = 50;

// Alignment waiting for the line end (SharedReader::state.pending).
constexpr uint16_t PENDING_CENTRE = 0x40, PENDING_FLUSH = 0x08;
constexpr uint8_t LINE_HARD_END = 0x80, LINE_PARAGRAPH_END = 0x20;

struct AttributeRow {
  uint8_t start;  // the byte after FFh; the end is 10h above it
  uint16_t bit;
  Code on, off;
};
constexpr AttributeRow ATTRIBUTES[] = {
    {0x80, 0x01, roleCode("bold-start"), roleCode("bold-end")},
    {0x81, 0x02, roleCode("underline-start"), roleCode("underline-end")},
    {0x83, 0x08, roleCode("superscript-start"), roleCode("superscript-end")},
    {0x84, 0x10, roleCode("subscript-start"), roleCode("subscript-end")},
    {0x85, 0x20, roleCode("italic-start"), roleCode("italic-end")},
    {0x86, 0x40, roleCode("strike-out-start"), roleCode("strike-out-end")},
};

enum class Command { LINE_SPACING, JUSTIFY, JOIN, PRINTER, QUEUE, STOP, DATE, TIME, SPREADSHEET, GRAPH };
struct Keyword {
  std::string_view word;
  Command command;
};
constexpr Keyword KEYWORDS[] = {
    {"LS", Command::LINE_SPACING}, {"LINESPACING", Command::LINE_SPACING}, {"JUSTIFY", Command::JUSTIFY},
    {"JY", Command::JUSTIFY},      {"JOIN", Command::JOIN},                {"J", Command::JOIN},
    {"PRINTER", Command::PRINTER}, {"QUEUE", Command::QUEUE},              {"STOP", Command::STOP},
    {"@DATE", Command::DATE},      {"@TIME", Command::TIME},               {"SPREADSHEET", Command::SPREADSHEET},
    {"GRAPH", Command::GRAPH},
};

// The pictures of "@DATE n" and "@TIME n" for n = 1 to 20, chosen for this
// reader (the file does not hold them), in the picture letters of the
// date-time code: 1 day, 2 month, 3 month name, 4 year, 5 year of two
// digits, 6 weekday, 7 hour of 24, 8 hour of 12, 9 minute, 0 am or pm.
constexpr std::string_view DATE_PICTURES[20] = {
    "3 1, 4", "2/1/5",   "1 3 4",   "6, 3 1, 4", "2-1-5", "1.2.5", "5/2/1", "4-2-1", "3 1",  "1 3",
    "3 4",    "2/1/4",   "1/2/5",   "1/2/4",     "1-3-5", "6 1 3 4", "6, 1 3 4", "2.1.4", "1.2.4", "3-1-4",
};
constexpr std::string_view TIME_PICTURES[20] = {
    "8:9 0", "7:9",   "8:9",  "7.9",   "8.9 0", "7h9",   "7h",    "8 0",   "79",    "7-9",
    "8-9 0", "7 h 9", "8 h 9 0", "9",  "7",     "8",     "7:9 h", "8:9 h", "7.9 h", "8.9 h",
};

struct LineEntry {
  uint8_t flags = 0;
  int left = 0, right = 0;  // indents in columns
  uint32_t end = 0;
};

class QaReader : private CodeWriter<Streams> {
 public:
  explicit QaReader(Engine& eng) : CodeWriter(eng.io), eng_(eng), io_(eng.io), sr_(eng.io) {}

  int readHeader(int document);  // 0, 2 or 9
  void pageSetup();
  void readLineTable();
  void run();

 private:
  uint16_t word1(size_t at) const { return makeWord(layout_[at], layout_[at + 1]); }
  uint16_t pieceWord(size_t piece, size_t at) const { return word1(piece + at); }
  uint32_t headerLong(size_t at) const {
    return makeWord(header_[at], header_[at + 1]) | uint32_t{makeWord(header_[at + 2], header_[at + 3])} << 16;
  }
  // Where the current line's text ends.
  uint32_t lineLimit() const { return wp_ && haveLine_ ? std::min(line_.end, textEnd_) : textEnd_; }

  void writeTabs();
  void writeLayoutSettings();
  void captureHeads();
  std::string captureLines(int lines);
  void writeHeads();
  void writeRunning(const std::string& text, int lines, bool foot);

  bool textLoop(int lines);  // false once the text has ended
  void lineEnd();
  bool loadNext();
  void countLine();
  void formatCode();
  void extendedRun(int first);
  void setLeftIndent(int column);
  void tableIndent(int column);
  int measureLine(bool firstPart);
  void command();
  bool runCommand(const Keyword& k, const std::vector<uint8_t>& v, size_t at, size_t& used);
  void skipCounted(size_t n) {
    for (size_t i = 0; i < n; ++i) sr_.getCountedByte();
  }

  Engine& eng_;
  Streams& io_;
  ms::SharedReader sr_;
  std::array<uint8_t, HEADER> header_{};
  std::array<uint8_t, LAYOUT> layout_{};
  bool wp_ = false;
  uint32_t textEnd_ = 0;

  int table_ = -1;
  bool haveLine_ = false;
  bool needLoad_ = false;  // the line ended; the next entry is due
  LineEntry line_;
  int tableLeft_ = 0;

  int left_ = 0, right_ = 0;
  int indent_ = 0, rightIndent_ = 0, pendingIndent_ = -1;
  int spacing_ = 1, pageLines_ = 0, page_ = 1, textLines_ = 3;
  bool columns_ = false;
  std::vector<int> stops_;
  std::vector<bool> decimal_;

  bool hyphenOnLine_ = false;
  bool tabAhead_ = false;         // the last measure of a first part stopped at a tab
  uint32_t lineStart_ = 0;        // output count where the line began
  bool commandOnLine_ = false;
  uint32_t plainStar_ = UINT32_MAX;  // where a bad command's closing '*' stands
  uint32_t commandEnd_ = 0;       // output count after the line's last command

  bool capturing_ = false;
  std::string head_, foot_;
  int headLines_ = 0, footLines_ = 0;
  uint32_t headFirst_ = 0, footFirst_ = 0;
};

int QaReader::readHeader(int document) {
  FileLayer& f = eng_.files;
  if (f.readFile(document, header_.data(), HEADER) != static_cast<int32_t>(HEADER)) return ERR_READ;
  if (header_[0] != 'T' || header_[1] != 'B') return ERR_INVALID_DOCUMENT;
  wp_ = header_[2] == 'W' && header_[3] == 'P';
  if (!wp_ && !(header_[2] == 'T' && header_[3] == 'X')) return ERR_INVALID_DOCUMENT;
  const uint64_t at = uint64_t{headerLong(27)} + headerLong(31);
  const uint32_t size = f.getFileSize(eng_.options.document.c_str());
  if (at >= size || f.seekFile(document, static_cast<int64_t>(at), 0) != static_cast<int64_t>(at))
    return ERR_INVALID_DOCUMENT;
  if (f.readFile(document, layout_.data(), LAYOUT) != static_cast<int32_t>(LAYOUT)) return ERR_READ;
  if (f.seekFile(document, HEADER, 0) != HEADER) return ERR_READ;
  // A plain text runs to the layout block when that follows it.
  textEnd_ = (at > HEADER ? static_cast<uint32_t>(at) : size) - HEADER;
  return 0;
}

void QaReader::pageSetup() {
  const auto n = [](int v) { return (v / 10 * 6 + 49) / 100; };
  left_ = (pieceWord(0, 6) + 49) / 100;
  right_ = (pieceWord(0, 4) + 49) / 100 - (pieceWord(0, 8) + 49) / 100;
  if (left_ >= right_) right_ = left_ + 5;
  decimals(roleCode("margins"), {1, 65, left_, right_});
  const int page = n(pieceWord(0, 10)), top = n(pieceWord(0, 12)), bottom = n(pieceWord(0, 14));
  textLines_ = std::max(page - top - bottom, 3);
  decimals(roleCode("page-length"), {66, 55, page, textLines_});
  if (pieceWord(0, 12) > 50) {
    decimals(roleCode("top-margin"), {6, top});
  }
  if (pieceWord(0, 14) > 50) {
    decimals(roleCode("bottom-margin"), {bottom});
  }
  if (pieceWord(0, 16) > 1) {
    beginCode(io_, roleCode("binding-gutter"));
    dec(pieceWord(0, 16));
    endCode(io_);
  }
  for (size_t i = 1; i < TAB_WORDS; ++i) {
    const auto stop = static_cast<int16_t>(pieceWord(PIECE1, 5 + 2 * i));
    if (stop == 0) break;
    stops_.push_back(std::abs(stop));
    decimal_.push_back(stop < 0);
  }
  writeTabs();
  const size_t spacingAt = PIECE1 + PIECE2 + 132;
  if (word1(spacingAt + 12) == 2) {
    decimals(roleCode("line-spacing"), {2, 4});
    spacing_ = 2;
  }
  code(word1(spacingAt + 14) == 1 ? roleCode("justify-start") : roleCode("justify-end"));
  const int count = layout_[0], gap = layout_[1];
  const int width = count > 1 ? (right_ - left_ - gap * (count - 1)) / count : 0;
  if (count > 1 && width > 3) {
    beginCode(io_, roleCode("columns"));
    hex(1), dec(count);
    for (int c = 0; c < count; ++c) {
      const int start = left_ + c * (width + gap);
      dec(start), dec(start + width), dec(0);
    }
    endCode(io_);
    code(roleCode("columns-start"));
    columns_ = true;
  }
  writeLayoutSettings();
}

void QaReader::writeTabs() {
  std::vector<int> columns;
  std::vector<uint8_t> kinds;
  bool anyDecimal = false;
  for (size_t i = 0; i < stops_.size(); ++i) {
    columns.push_back(left_ + stops_[i]);
    anyDecimal |= decimal_[i];
  }
  for (size_t i = 0; i < stops_.size(); i += 2) {
    const int high = decimal_[i] ? 3 : 0, low = i + 1 < stops_.size() && decimal_[i + 1] ? 3 : 0;
    kinds.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  const doswp::TabBitmap map = doswp::buildTabBitmap(columns, 0, doswp::TAB_BITMAP_MAX);
  doswp::writeTabLeaderCode(io_, std::span(map.bytes).first(20), 20);
  if (anyDecimal) {
    beginCode(io_, roleCode("tab kinds"));
    dec(static_cast<int>(stops_.size()));
    for (bool d : decimal_) hex(d ? 0x16 : 0x15);
    endCode(io_);
  }
  doswp::writeTabBitmapCode(io_, doswp::SAMNA_TABS, columns, kinds);
}

// The layout block as it is, in four codes.
void QaReader::writeLayoutSettings() {
  const auto words = [&](size_t from, size_t count) {
    for (size_t i = 0; i < count; ++i) dec(word1(from + 2 * i));
  };
  const auto bytes = [&](size_t from, size_t count) {
    for (size_t i = 0; i < count; ++i) hex(layout_[from + i]);
  };
  const Code c = roleCode("layout settings");
  beginCode(io_, c);
  dec(0), dec(layout_[0]), dec(layout_[1]);
  words(2, 14);
  endCode(io_);
  beginCode(io_, c);
  dec(1);
  bytes(PIECE1, 5);
  endCode(io_);
  const size_t p3 = PIECE1 + PIECE2;
  beginCode(io_, c);
  dec(2);
  words(p3, 2);
  bytes(p3 + 4, 128);
  words(p3 + 132, 10);
  bytes(p3 + 152, 2 + 42 + 8);
  endCode(io_);
  const size_t p4 = p3 + PIECE3;
  headLines_ = word1(p4), footLines_ = word1(p4 + 2);
  headFirst_ = word1(p4 + 4) | uint32_t{word1(p4 + 6)} << 16;
  footFirst_ = word1(p4 + 8) | uint32_t{word1(p4 + 10)} << 16;
  beginCode(io_, c);
  dec(3), dec(headLines_), dec(footLines_);
  for (uint32_t v : {headFirst_, footFirst_}) dec(static_cast<int>(v >> 16)), dec(static_cast<int>(v & 0xFFFF));
  endCode(io_);
}

// The line table into its buffer; the text starts after it.
void QaReader::readLineTable() {
  uint32_t position = 0;
  if (wp_) {
    uint8_t head[ENTRY];
    for (uint8_t& b : head) {
      const int c = io_.getByte();
      if (c < 0) return eng_.raiseError(WARN_POSSIBLE_ERROR), void();
      b = static_cast<uint8_t>(c);
    }
    position = ENTRY;
    const uint32_t length = makeWord(head[6], head[7]) | uint32_t{makeWord(head[8], head[9])} << 16;
    const uint32_t entries = length / ENTRY > 0 ? length / ENTRY - 1 : 0;
    table_ = eng_.buffers.createVirtualBuffer(LINE_TABLE_BUFFER);
    if (table_ < 0) eng_.raiseError(ERR_NO_MEMORY);
    uint32_t last = 0;
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t e[ENTRY];
      for (uint8_t& b : e) {
        const int c = io_.getByte();
        // A table longer than the file: the lines read are all there are.
        if (c < 0) {
          eng_.raiseError(WARN_POSSIBLE_ERROR);
          i = entries;
          break;
        }
        b = static_cast<uint8_t>(c);
      }
      if (i == entries) break;
      eng_.buffers.putBufferBytes(table_, e, ENTRY);
      last = std::max(last, makeWord(e[5], e[6]) | uint32_t{makeWord(e[7], e[8])} << 16);
      position += ENTRY;
    }
    textEnd_ = last;
  }
  sr_.state.position = position;
  sr_.state.textEnd = textEnd_;
}

void QaReader::run() {
  if (wp_) {
    line_.end = sr_.state.position;
    needLoad_ = true;
    lineStart_ = io_.getOutputCount();
    captureHeads();
  }
  writeHeads();
  lineStart_ = io_.getOutputCount();
  textLoop(-1);
  if (sr_.takePendingFlag(PENDING_CENTRE)) code(roleCode("centre-end"));
  if (sr_.takePendingFlag(PENDING_FLUSH)) code(roleCode("flush-right-end"));
  for (const AttributeRow& a : ATTRIBUTES) sr_.endAttribute(a.bit, a.off);
  if (table_ >= 0) eng_.buffers.closeVirtualBuffer(table_);
}

// The first lines of the text are the running head, the next the running
// foot: converted as text, then taken back.
void QaReader::captureHeads() {
  if (headLines_ > 0) head_ = captureLines(headLines_);
  if (footLines_ > 0) foot_ = captureLines(footLines_);
}

std::string QaReader::captureLines(int lines) {
  const uint32_t before = io_.getOutputCount();
  capturing_ = true;
  textLoop(lines);
  capturing_ = false;
  const doswp::TakenBack t =
      doswp::takeBackUntil(io_, [](const doswp::OutputUnit&) { return false; }, io_.getOutputCount() - before);
  lineStart_ = io_.getOutputCount();
  std::string text(t.bytes.begin(), t.bytes.end());
  static const std::string hardLine = [] {
    std::string s;
    struct Sink {
      std::string& s;
      void putByte(uint8_t b) { s.push_back(static_cast<char>(b)); }
    } sink{s};
    writeCode(sink, roleCode("hard new-line"));
    return s;
  }();
  if (text.rfind(hardLine, 0) == 0) text.erase(0, hardLine.size());
  // Only whole codes are kept of a head longer than the buffer.
  if (text.size() > HEAD_KEPT) {
    size_t keep = 0;
    int depth = 0;
    for (size_t i = 0; i < HEAD_KEPT; ++i) {
      if (text[i] == '\x1B' && i + 1 < text.size() && text[i + 1] == '\x1D') ++depth;
      else if (text[i] == '\x1E' && depth > 0) --depth;
      if (depth == 0 && text[i] != '\x1B') keep = i + 1;
    }
    text.resize(keep);
  }
  // Attributes the head left open end with it.
  struct Sink {
    std::string& s;
    void putByte(uint8_t b) { s.push_back(static_cast<char>(b)); }
  } sink{text};
  for (const AttributeRow& a : ATTRIBUTES) {
    if (!sr_.hasAttribute(a.bit)) continue;
    writeCode(sink, a.off);
    sr_.state.attributes &= static_cast<uint16_t>(~a.bit);
  }
  return text;
}

void QaReader::writeHeads() {
  if (capturing_) return;
  if (headLines_ > 0 && page_ >= static_cast<int64_t>(headFirst_)) writeRunning(head_, headLines_, false);
  if (footLines_ > 0 && page_ >= static_cast<int64_t>(footFirst_)) writeRunning(foot_, footLines_, true);
}

void QaReader::writeRunning(const std::string& text, int lines, bool foot) {
  beginCode(io_, foot ? roleCode("footer-start") : roleCode("header-start"));
  hex(foot ? 6 : 4), dec(2), dec(left_), dec(right_), dec(1), dec(foot ? 63 : 2);
  endCode(io_);
  for (char c : text) io_.putByte(static_cast<uint8_t>(c));
  beginCode(io_, roleCode("running-head-end"));
  dec(2 * lines), hex(foot ? 6 : 4);
  endCode(io_);
}

// Converts text up to `lines` line ends (all of it for -1).
bool QaReader::textLoop(int lines) {
  int ended = 0;
  for (;;) {
    // The next line is loaded when its text begins, so that its indent codes
    // go with it and not with a head taken back before it.
    if (needLoad_) {
      needLoad_ = false;
      if (!loadNext()) return false;
    }
    if (wp_ && haveLine_ && sr_.state.position >= line_.end) {
      lineEnd();
      needLoad_ = true;
      if (++ended == lines) return true;
      continue;
    }
    const int b = sr_.getCountedByte();
    if (b < 0) return false;
    if (b == 0xFF) {
      formatCode();
    } else if (b == '*' && sr_.state.position - 1 != plainStar_) {
      command();
    } else if (capturing_ && b == '#') {
      // A page number, however many '#' stand for it.
      code(roleCode("page-number"));
      while (sr_.state.position < lineLimit()) {
        const int c = sr_.getCountedByte();
        if (c == '#') continue;
        sr_.ungetCountedByte(c);
        break;
      }
    } else if (capturing_ && b == '\\' && sr_.state.position < lineLimit()) {
      const int c = sr_.getCountedByte();
      if (c != '#') sr_.ungetCountedByte(c);
      io_.putByte(c == '#' ? '#' : '\\');
    } else if (b < 0x20) {
      sr_.writeControlChar(static_cast<uint8_t>(b));
    } else if (b >= 0x80) {
      extendedRun(b);
    } else {
      io_.putByte(static_cast<uint8_t>(b));
    }
  }
}


void QaReader::lineEnd() {
  if (sr_.takePendingFlag(PENDING_CENTRE)) code(roleCode("centre-end"));
  if (sr_.takePendingFlag(PENDING_FLUSH)) code(roleCode("flush-right-end"));
  if (line_.flags & (LINE_HARD_END | LINE_PARAGRAPH_END)) {
    // A command that ended the line with nothing after it ended the paragraph.
    const bool commandEnded = commandOnLine_ && commandEnd_ == io_.getOutputCount();
    if ((line_.flags & LINE_HARD_END) && !commandEnded) code(roleCode("hard new-line"));
    if (indent_ != 0) {
      decimals(roleCode("margins"), {left_, right_, left_, right_});
      indent_ = 0;
    }
    pendingIndent_ = -1;
  } else {
    bool wrapped = false;
    if (hyphenOnLine_) {
      // An optional hyphen as the line's last code is where the line broke.
      static const std::string hyphen = [] {
        std::string s;
        struct Sink {
          std::string& s;
          void putByte(uint8_t b) { s.push_back(static_cast<char>(b)); }
        } sink{s};
        writeCode(sink, roleCode("optional-hyphen"));
        return s;
      }();
      std::string last;
      for (size_t i = 0; i < hyphen.size(); ++i) {
        const int b = io_.unputByte();
        if (b < 0) break;
        last.insert(last.begin(), static_cast<char>(b));
      }
      wrapped = last == hyphen;
      if (!wrapped)
        for (char c : last) io_.putByte(static_cast<uint8_t>(c));
    }
    code(wrapped ? roleCode("wrap-after-hyphen") : roleCode("soft new-line"));
    if (pendingIndent_ >= 0) setLeftIndent(std::exchange(pendingIndent_, -1));
  }
  hyphenOnLine_ = false;
  commandOnLine_ = false;
  if (!capturing_) countLine();
  lineStart_ = io_.getOutputCount();
}

void QaReader::countLine() {
  pageLines_ += spacing_;
  if (pageLines_ < textLines_) return;
  pageLines_ = 0;
  ++page_;
  code(columns_ ? roleCode("soft column-break") : roleCode("soft page-break"));
  writeHeads();
}

// The next entry of the line table; false when the table goes backwards.
bool QaReader::loadNext() {
  uint8_t e[ENTRY];
  if (table_ < 0 || eng_.buffers.getBufferBytes(table_, e, ENTRY) != ENTRY) {
    haveLine_ = false;
    return true;
  }
  LineEntry next;
  next.flags = e[0];
  next.left = static_cast<int16_t>(makeWord(e[1], e[2]));
  next.right = static_cast<int16_t>(makeWord(e[3], e[4]));
  next.end = makeWord(e[5], e[6]) | uint32_t{makeWord(e[7], e[8])} << 16;
  // Line ends that do not grow would hold the text still: it ends here.
  if (haveLine_ && next.end <= line_.end) {
    haveLine_ = false;
    eng_.raiseError(WARN_POSSIBLE_ERROR);
    return false;
  }
  line_ = next;
  haveLine_ = true;
  if (next.right != rightIndent_) {
    rightIndent_ = next.right;
    decimals(roleCode("right indent"), {rightIndent_});
    const int newRight = right_ - rightIndent_ > left_ ? right_ - rightIndent_ : left_ + 3;
    decimals(roleCode("margins"), {left_, right_, left_, newRight});
  }
  if (next.left != tableLeft_) {
    tableLeft_ = next.left;
    tableIndent(next.left);
  }
  return true;
}

// One left-indent code a tab stop on the way to the column; the indent is
// the last stop reached.
void QaReader::setLeftIndent(int column) {
  if (column < indent_) {
    decimals(roleCode("margins"), {left_, right_, left_, right_});
    indent_ = 0;
  }
  std::vector<int> sorted = stops_;
  std::sort(sorted.begin(), sorted.end());
  for (int stop : sorted) {
    if (stop <= indent_) continue;
    if (stop > column) break;
    decimals(roleCode("left-indent"), {left_ + indent_, left_ + stop});
    indent_ = stop;
  }
}

// An indent past the first stop waits for the next line when the line's
// part before its first tab does not reach it.
void QaReader::tableIndent(int column) {
  const int first = stops_.empty() ? 0 : *std::min_element(stops_.begin(), stops_.end());
  if (column > first && column > indent_ && measureLine(true) < column && tabAhead_) {
    pendingIndent_ = column;
    return;
  }
  setLeftIndent(column);
}

// The width of the rest of the line (or of its part before the first tab):
// its characters without leading blanks and without FFh sequences, read
// ahead and given back. Past the margins the width no longer matters.
int QaReader::measureLine(bool firstPart) {
  const uint32_t limit = std::min(lineLimit() - std::min(sr_.state.position, lineLimit()), MEASURE_LIMIT);
  const int most = right_ - left_ + 1;
  int width = 0, skip = 0;
  bool afterFf = false;
  tabAhead_ = false;
  const int got = readAhead(eng_, limit, [&](uint8_t b) {
    if (skip > 0) {
      --skip;
      return Ahead::TAKE;
    }
    if (afterFf) {
      afterFf = false;
      if (firstPart && b == 0x26) {
        tabAhead_ = true;
        return Ahead::LAST;
      }
      skip = b == 0x21 || b == 0x22 || b == 0x24 || b == 0x26 ? 2 : 0;
      return Ahead::TAKE;
    }
    if (b == 0xFF) {
      afterFf = true;
      return Ahead::TAKE;
    }
    if (b == ' ' && width == 0) return Ahead::TAKE;
    return ++width >= most ? Ahead::LAST : Ahead::TAKE;
  });
  return got < 0 ? 0 : width;
}

void QaReader::formatCode() {
  const int c = sr_.getCountedByte();
  if (c < 0) return;
  if (c >= 0x80 && c <= 0x96) {
    for (const AttributeRow& a : ATTRIBUTES) {
      if (c == a.start) sr_.beginAttribute(a.bit, a.on);
      else if (c == a.start + 0x10) sr_.endAttribute(a.bit, a.off);
    }
    if (c >= 0x88 && c <= 0x8F) {
      decimals(roleCode("font-change"), {0, 0, 10, c - 135});
    }
    return;
  }
  switch (c) {
    case 0x04:
      code(roleCode("optional-hyphen"));
      hyphenOnLine_ = true;
      break;
    case 0x21: {
      sr_.getCountedByte();
      const int column = sr_.getCountedByte();
      if (column >= 0) setLeftIndent(column);
      break;
    }
    case 0x22:
      skipCounted(2);
      break;
    case 0x23:
      code(roleCode("microjustify"));
      break;
    case 0x24: {
      const int n = std::max(sr_.getCountedByte(), 1);
      if (n != spacing_) {
        decimals(roleCode("line-spacing"), {2 * spacing_, 2 * n});
        spacing_ = n;
      }
      skipCounted(1);
      break;
    }
    case 0x26:
      code(roleCode("tab"));
      skipCounted(2);
      break;
    case 0x40:
      if (io_.getOutputCount() != lineStart_ || indent_ != 0) code(roleCode("hard new-line"));
      code(columns_ ? roleCode("hard column-break") : roleCode("hard page-break"));
      pageLines_ = 0;
      ++page_;
      writeHeads();
      lineStart_ = io_.getOutputCount();
      break;
    case 0x41: {
      const int width = measureLine(false);
      const int centre = (left_ + right_) / 2;
      decimals(roleCode("centre-start"), {0, centre, std::max(centre - width / 2, left_)});
      sr_.setPendingFlag(PENDING_CENTRE);
      break;
    }
    case 0x42: {
      const int width = measureLine(false);
      decimals(roleCode("flush-right-start"), {10, right_, std::max(right_ - width, left_)});
      sr_.setPendingFlag(PENDING_FLUSH);
      break;
    }
    default:
      break;
  }
}

// A run of bytes from 80h is one extended-character code.
void QaReader::extendedRun(int first) {
  beginCode(io_, roleCode("extended-character"));
  hex(first);
  while (sr_.state.position < lineLimit()) {
    const int b = sr_.getCountedByte();
    if (b < 0x80 || b == 0xFF) {
      sr_.ungetCountedByte(b);
      break;
    }
    hex(b);
  }
  endCode(io_);
}

// After '*': a keyword and its arguments up to the closing '*', a
// cross-reference text, or a plain '*'.
void QaReader::command() {
  const uint32_t limit = std::min(lineLimit() - std::min(sr_.state.position, lineLimit()), COMMAND_LIMIT);
  // Up to the first '*' and the blanks and ')' after it: all that tells a
  // command, a cross-reference and a plain '*' apart, so that a run of stars
  // reads each byte ahead twice at most.
  std::vector<uint8_t> v;
  bool closed = false;
  if (readAhead(eng_, limit, [&](uint8_t b) {
        if (closed && b != ' ' && b != ')') return Ahead::REFUSE;
        closed = closed || b == '*';
        v.push_back(b);
        return Ahead::TAKE;
      }) < 0) {
    io_.putByte('*');
    return;
  }
  std::string word;
  size_t at = 0;
  for (; at < v.size() && word.size() < KEYWORD_MAX; ++at) {
    const char c = static_cast<char>(std::toupper(v[at]));
    if (!(std::isalpha(static_cast<unsigned char>(c)) || (c == '@' && word.empty()))) break;
    const std::string longer = word + c;
    if (std::none_of(std::begin(KEYWORDS), std::end(KEYWORDS),
                     [&](const Keyword& k) { return k.word.substr(0, longer.size()) == longer; }))
      break;
    word = longer;
  }
  const auto k = std::find_if(std::begin(KEYWORDS), std::end(KEYWORDS), [&](const Keyword& k) { return k.word == word; });
  size_t used = 0;
  if (k != std::end(KEYWORDS)) {
    if (runCommand(*k, v, at, used)) {
      // Blanks and ')' after its closing '*' go with the command.
      while (used < v.size() && (v[used] == ' ' || v[used] == ')')) ++used;
      skipCounted(used);
      commandOnLine_ = true;
      commandEnd_ = io_.getOutputCount();
      return;
    }
    // A command with bad arguments is text, its closing '*' too.
    if (used > 0) plainStar_ = sr_.state.position + static_cast<uint32_t>(used) - 1;
  } else if (const auto close = std::find(v.begin(), v.end(), '*'); close != v.end() && close != v.begin()) {
    beginCode(io_, roleCode("cross-reference"));
    writeTextParam(io_, std::string_view(reinterpret_cast<const char*>(v.data()), static_cast<size_t>(close - v.begin())));
    endCode(io_);
    skipCounted(static_cast<size_t>(close - v.begin()) + 1);
    return;
  }
  io_.putByte('*');  // not a command: what follows is read again as text
}

// The command's codes when its arguments are good; `used` is then the
// bytes up to its closing '*'.
bool QaReader::runCommand(const Keyword& k, const std::vector<uint8_t>& v, size_t at, size_t& used) {
  while (at < v.size() && (v[at] == ' ' || v[at] == '(' || v[at] == ',')) ++at;
  const auto close = std::find(v.begin() + static_cast<std::ptrdiff_t>(at), v.end(), '*');
  used = 0;
  if (close == v.end()) return false;
  used = static_cast<size_t>(close - v.begin()) + 1;
  std::string arg(v.begin() + static_cast<std::ptrdiff_t>(at), close);
  while (!arg.empty() && (arg.back() == ' ' || arg.back() == ')')) arg.pop_back();
  const auto number = [&](int& n) {
    if (arg.empty() || arg.size() > 5 || !std::all_of(arg.begin(), arg.end(), ::isdigit)) return false;
    n = std::stoi(arg);
    return true;
  };
  int n = 0;
  switch (k.command) {
    case Command::LINE_SPACING:
      if (!number(n) || n < 1) return false;
      decimals(roleCode("line-spacing"), {2, 2 * n});
      return true;
    case Command::JUSTIFY: {
      const char c = arg.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
      if (c != 'Y' && c != 'N') return false;
      code(c == 'Y' ? roleCode("justify-start") : roleCode("justify-end"));
      return true;
    }
    case Command::JOIN:
    case Command::SPREADSHEET:
    case Command::GRAPH:
      if (arg.empty()) return false;
      beginCode(io_, k.command == Command::JOIN          ? roleCode("include-file")
                     : k.command == Command::SPREADSHEET ? roleCode("spreadsheet-file")
                                                         : roleCode("picture-file"));
      writeTextParam(io_, arg);
      endCode(io_);
      return true;
    case Command::QUEUE:
      if (arg.empty()) return false;
      decimals(roleCode("layout settings"), {5});
      beginCode(io_, roleCode("include-file"));
      writeTextParam(io_, arg);
      io_.putByte(IDF_US);
      endCode(io_);
      return true;
    case Command::PRINTER: {
      std::vector<int> values;
      std::string digits;
      for (size_t i = 0; i <= arg.size(); ++i) {
        const char c = i < arg.size() ? arg[i] : ' ';
        if (std::isdigit(static_cast<unsigned char>(c)) && digits.size() < 3) {
          digits.push_back(c);
        } else if (c == ' ' || c == ',') {
          if (!digits.empty()) values.push_back(std::stoi(digits)), digits.clear();
        } else {
          return false;
        }
      }
      if (values.empty()) return false;
      beginCode(io_, roleCode("print-insert"));
      for (int value : values) hex(value);
      endCode(io_);
      return true;
    }
    case Command::STOP:
      if (!arg.empty()) return false;
      code(roleCode("print-pause"));
      return true;
    case Command::DATE:
    case Command::TIME: {
      if (!number(n) || n < 1 || n > 20) return false;
      decimals(roleCode("layout settings"), {k.command == Command::DATE ? 7 : 6, n});
      doswp::writeDateTimeCode(io_, (k.command == Command::DATE ? DATE_PICTURES : TIME_PICTURES)[n - 1]);
      return true;
    }
  }
  return false;
}

}  // namespace

int qaConvert(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  QaReader reader(eng);
  runReaderFrame(eng, {.title = "Q&A Write 3.0 and Q&A 1.0",
                       .ioBuffer = BUFFER_SIZE,
                       .readHeader = [&](int document) { return reader.readHeader(document); },
                       .convert =
                           [&] {
                             reader.readLineTable();
                             reader.pageSetup();
                             reader.run();
                           },
                       .sourceFormat = QA_SOURCE_FORMAT});
}

}  // namespace vxr::conv::other
