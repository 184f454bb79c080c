/*
 * Keeps the line, tab and attribute state of a document in a PfsLines and turns it into codes on
 * the engine's output. A reader sets the stops first, because the indent walk, the decimal check
 * and the tab codes work from the same distances, kinds and bitmap. Attributes stay marked as open
 * until closeAttributes ends them. The line-end routines note the output count after their code,
 * so rewriteSoftLineEnd can later tell whether that code is still the last thing written. Star
 * commands are read to their closing '*', looked up in a table, and kept as embedded commands when
 * no row fits.
 */
#include "convert/doswp/pfs_shared.h"

#include <algorithm>
#include <cctype>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp {

namespace {

struct AttributeCodes {
  uint8_t bit;
  Code on, off;
};
// The row order is the output order for start codes and end codes alike, so ends are not written
// in reverse of the starts.
constexpr AttributeCodes ATTRIBUTES[] = {
    {PFS_UNDER, roleCode("underline-start"), roleCode("underline-end")},
    {PFS_BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {PFS_ITALIC, roleCode("italic-start"), roleCode("italic-end")},
    {PFS_SUPER, roleCode("superscript-start"), roleCode("superscript-end")},
    {PFS_SUB, roleCode("subscript-start"), roleCode("subscript-end")},
};

enum class Star { JUSTIFY, FILE_TEXT, PRINTER, NEW_PAGE, EMBEDDED };
struct StarRow {
  const char* name;
  Code code;
  Star kind;
  bool firstChoice;  // the First Choice form has the row too
};
// Searched by the whole upper-case name, with a long and a short spelling for most commands. A row
// the First Choice form lacks is passed over there, and the command ends up as an embedded
// command.
constexpr StarRow STARS[] = {
    {"JUSTIFY", roleCode("justify-start"), Star::JUSTIFY, false},
    {"JY", roleCode("justify-start"), Star::JUSTIFY, false},
    {"GRAPH", roleCode("picture-file"), Star::FILE_TEXT, false},
    {"G", roleCode("picture-file"), Star::FILE_TEXT, false},
    {"JOIN", roleCode("include-file"), Star::FILE_TEXT, true},
    {"J", roleCode("include-file"), Star::FILE_TEXT, true},
    {"PRINTER", roleCode("print-insert"), Star::PRINTER, true},
    {"P", roleCode("print-insert"), Star::PRINTER, true},
    {"NEW", roleCode("hard page-break"), Star::NEW_PAGE, true},
    {"N", roleCode("hard page-break"), Star::NEW_PAGE, true},
    {"(T)", roleCode("embedded-command"), Star::EMBEDDED, false},
    {"(R)", roleCode("embedded-command"), Star::EMBEDDED, false},
};

std::string upper(std::string text) {
  // The cast matters: toupper is undefined for the negative values a signed char gives bytes above
  // 7Fh.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Header bytes as text: NULs and controls become blanks.
void putHeaderText(Streams& io, const uint8_t* from, size_t count) {
  for (size_t i = 0; i < count; ++i) io.putByte(std::max<uint8_t>(from[i], 0x20));
}

}  // namespace

// Stores distances, not columns: columns 10, 20, 35 with margin 70 give stops 10, 10, 15, 35 and
// three kinds. Column 10 sets bit 20h of bitmap byte 1.
void PfsLines::setStops(const std::vector<int>& columns, const std::vector<char>& k, int margin) {
  stops.clear();
  kinds.clear();
  std::fill(std::begin(bitmap), std::end(bitmap), uint8_t{0});
  int previous = 0;
  for (size_t i = 0; i < columns.size() && stops.size() < PFS_MAX_STOPS; ++i) {
    const int c = columns[i];
    // The first column is exempt, so a stop at column 0 is kept. Kinds are looked up by the input
    // index, so a dropped column does not shift the kinds after it.
    if (c <= previous && !stops.empty()) continue;  // stops must ascend
    stops.push_back(c - previous);
    kinds.push_back(i < k.size() ? k[i] : 'N');
    previous = c;
    // A stop at column 160 or beyond keeps its distance entry but has no bit in the bitmap.
    if (c >= 0 && c < static_cast<int>(PFS_BITMAP_BYTES * 8)) bitmap[c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
  }
  if (margin > previous) stops.push_back(margin - previous);
}

std::vector<int> PfsLines::stopColumns() const {
  std::vector<int> columns;
  int column = 0;
  // Running to the end of kinds leaves out the margin entry, which has no kind.
  for (size_t i = 0; i < kinds.size() && i < stops.size(); ++i) columns.push_back(column += stops[i]);
  return columns;
}

// Splits one distance in two so that later stops keep their columns: with stops 10, 10, column 15
// gives 10, 5, 5.
bool PfsLines::insertStop(int column) {
  if (kinds.size() >= PFS_MAX_STOPS) return false;
  int before = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    const int at = before + stops[i];
    if (column == at) return false;
    if (column < at) {
      if (i == 0) return false;  // before the first stop: not between two
      stops[i] = at - column;
      stops.insert(stops.begin() + static_cast<std::ptrdiff_t>(i), column - before);
      // In the gap up to the margin, i equals the size of kinds and the new kind goes at the end.
      kinds.insert(kinds.begin() + static_cast<std::ptrdiff_t>(std::min(i, kinds.size())), 'N');
      if (column >= 0 && column < static_cast<int>(PFS_BITMAP_BYTES * 8))
        bitmap[column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
      return true;
    }
    before = at;
  }
  return false;
}

void rewriteSoftLineEnd(Engine& eng, PfsLines& s) {
  // Any byte written since the soft new-line moves the output count away from softAt, and the code
  // is then left alone.
  if (s.softAt == 0 || eng.io.getOutputCount() != s.softAt) return;
  s.softAt = 0;
  // ESC GS, three letters, RS; anything else goes back as it was.
  uint8_t last[6];
  int got = 0;
  while (got < 6) {
    const int b = eng.io.unputByte();
    if (b < 0) break;
    last[got++] = static_cast<uint8_t>(b);
  }
  // The bytes come back last first, so the code's RS is in last[0] and its ESC in last[5]. Writing
  // them back from the highest index restores their order.
  const bool soft = got == 6 && last[5] == IDF_ESC && last[4] == IDF_GS && last[3] == 'S' && last[2] == 'N' &&
                    last[1] == 'L' && last[0] == IDF_RS;
  if (soft) {
    writeCode(eng.io, roleCode("hard new-line"));
    s.hardAt = eng.io.getOutputCount();
    return;
  }
  while (got > 0) eng.io.putByte(last[--got]);
}

// Returns the blanks up to the next stop, or -1 when the indent is reached or the stops run out.
// With left 10, stops 15, 5, 10 and indent 12 it gives 5, 5, 10: the stop that crosses the indent
// still counts.
int nextTabStop(const PfsLines& s, TabWalk& w, int indent) {
  if (w.entry >= s.stops.size()) return -1;
  const int base = s.left < 2 ? 0 : s.left;
  if (w.position >= indent) return -1;
  int column = 0;
  for (size_t i = 0; i <= w.entry; ++i) column += s.stops[i];
  ++w.entry;
  const int from = w.entry == 1 ? base : base + w.position;
  const int span = std::max(0, column - from);
  w.position = column - base;
  return span;
}

void writeIndentCodes(Engine& eng, const PfsLines& s, int indent, IndentStyle style) {
  if (s.stops.empty()) {
    for (int i = 0; i < indent; ++i) eng.io.putByte(' ');
    return;
  }
  TabWalk w;
  for (;;) {
    // Taken before nextTabStop moves the position, as it is the start column of the code for this
    // stop.
    const int from = w.entry == 0 ? s.base() : s.base() + w.position;
    if (nextTabStop(s, w, indent) < 0) break;
    switch (style) {
      case IndentStyle::BARE:
        writeCode(eng.io, roleCode("left-indent"));
        break;
      case IndentStyle::COLUMNS:
        beginCode(eng.io, roleCode("left-indent"));
        writeDecimalParam(eng.io, static_cast<uint16_t>(std::max(0, from)));
        writeDecimalParam(eng.io, static_cast<uint16_t>(std::max(0, s.base() + w.position)));
        endCode(eng.io);
        break;
      case IndentStyle::TABS:
        writeCode(eng.io, roleCode("tab"));
        break;
    }
  }
}

void checkDecimalTab(Engine& eng, PfsLines& s) {
  Streams& io = eng.io;
  const int last = io.unputByte();
  // The byte is only looked at, so it goes straight back.
  if (last >= 0) io.putByte(static_cast<uint8_t>(last));
  bool atDecimal = false;
  if (last >= '0' && last <= '9') {
    int column = 0;
    for (size_t i = 0; i < s.stops.size() && i < s.kinds.size(); ++i) {
      column += s.stops[i];
      // Stops are absolute columns while s.column counts from the left margin, so the base is
      // added before the two are compared.
      if (column == s.column + s.base()) {
        atDecimal = s.kinds[i] == 'D';
        break;
      }
    }
  }
  if (atDecimal) {
    // The number back to the last blank or code end, then the code before it.
    std::vector<uint8_t> number;
    // Stopping at RS keeps the loop from pulling apart the code before the number. At most 300
    // bytes are taken back; if no blank or RS turns up, the decimal-tab code goes where the loop
    // stopped.
    while (number.size() < PFS_LINE_LIMIT) {
      const int b = io.unputByte();
      if (b < 0) break;
      if (b == ' ' || b == IDF_RS) {
        io.putByte(static_cast<uint8_t>(b));
        break;
      }
      number.push_back(static_cast<uint8_t>(b));
    }
    writeCode(io, roleCode("decimal-tab"));
    // The number was collected backwards, so it is written from its end.
    for (size_t i = number.size(); i-- > 0;) io.putByte(number[i]);
    s.decimalPending = true;
  }
  io.putByte('.');
  ++s.column;
}

void writeLineSpacing(Engine& eng, PfsLines& s, int spacing) {
  beginCode(eng.io, roleCode("line-spacing"));
  // The code carries the old spacing and then the new one, so the state changes only after it is
  // written.
  writeDecimalParam(eng.io, static_cast<uint16_t>(s.spacing));
  writeDecimalParam(eng.io, static_cast<uint16_t>(spacing));
  endCode(eng.io);
  s.spacing = spacing;
}

void endOfText(PfsLines& s) { s.endFlag = true; }

void skipByte(Engine& eng) { eng.io.getByte(); }

// The next writeLineEnd raises this to 1, the count a fresh PfsLines starts with.
void resetLineCount(PfsLines& s) { s.lineCount = 0; }

// The caller must have begun the code; it is ended here. "JOIN B.TXT" gives the parameter B.TXT,
// and a command without a blank gives an empty one.
void writeCommandText(Engine& eng, PfsLines& s, const std::string& command) {
  const size_t blank = command.find(' ');
  std::string text = blank == std::string::npos ? std::string() : command.substr(blank + 1);
  writeTextParam(eng.io, text);
  endCode(eng.io);
  writeCode(eng.io, roleCode("soft new-line"));
  s.softAt = eng.io.getOutputCount();
}

// Only adds: a bit missing from `bits` stays open until closeAttributes. Bits already open get no
// second start code.
void startAttributes(Engine& eng, PfsLines& s, uint8_t bits) {
  for (const auto& a : ATTRIBUTES)
    if ((bits & a.bit) != 0 && (s.open & a.bit) == 0) {
      writeCode(eng.io, a.on);
      s.open |= a.bit;
    }
}

void closeAttributes(Engine& eng, PfsLines& s) {
  for (const auto& a : ATTRIBUTES)
    if ((s.open & a.bit) != 0) writeCode(eng.io, a.off);
  s.open = 0;
}

void writeTabCodes(Engine& eng, const PfsLines& s, bool leader) {
  if (leader) {
    beginCode(eng.io, roleCode("tab-leader"));
    // The bitmap goes into the leader code twice in a row.
    for (int twice = 0; twice < 2; ++twice)
      for (uint8_t b : s.bitmap) writeHexByteParam(eng.io, b);
    endCode(eng.io);
  }
  beginCode(eng.io, roleCode("tab-stops"));
  for (uint8_t b : s.bitmap) writeHexByteParam(eng.io, b);
  // Twelve zero bytes bring the 20 bitmap bytes to 32 ahead of the kinds.
  for (int i = 0; i < 12; ++i) writeHexByteParam(eng.io, 0);
  // Each byte holds the kinds of two stops: a decimal first stop gives 30h, a decimal second one
  // 03h, both 33h. Twenty bytes cover the 40 stops the state can hold.
  for (size_t pair = 0; pair < PFS_BITMAP_BYTES; ++pair) {
    uint8_t k = 0;
    const size_t a = pair * 2, b = a + 1;
    if (a < s.kinds.size()) k = (s.kinds[a] == 'D' ? '0' : 0) + (b < s.kinds.size() && s.kinds[b] == 'D' ? 3 : 0);
    writeHexByteParam(eng.io, k);
  }
  endCode(eng.io);
}

void writeLineEnd(Engine& eng, PfsLines& s, bool hard) {
  // A number aligned by checkDecimalTab needs its line to end hard, whatever the caller asked for.
  if (s.decimalPending) hard = true;
  s.decimalPending = false;
  writeCode(eng.io, hard ? roleCode("hard new-line") : roleCode("soft new-line"));
  s.softAt = hard ? 0 : eng.io.getOutputCount();
  if (hard) s.hardAt = eng.io.getOutputCount();
  // With 60 lines a page and a count starting at 1, the 60th line end writes the break and the
  // count goes back to 1 below. A page length of 0 turns breaks off.
  if (s.pageLines > 0 && s.lineCount >= s.pageLines) {
    writeCode(eng.io, roleCode("soft page-break"));
    s.lineCount = 0;
    s.softAt = 0;
  }
  ++s.lineCount;
  s.column = 0;
}

// The opening '*' has already been read. A control byte, a byte from 80h up, the end of input or
// the length limit ends the search for the closing one.
void readStarCommand(Engine& eng, PfsLines& s, StarRows rows) {
  Streams& io = eng.io;
  std::string text;
  int b = 0;
  for (;;) {
    b = io.getByte();
    if (b < 0 || b == '*' || b < 0x20 || b >= 0x80 || text.size() >= PFS_COMMAND_LIMIT) break;
    text.push_back(static_cast<char>(b));
  }
  if (b == '*' && text.empty()) {  // "**" is text
    io.putByte('*');
    io.putByte('*');
    s.column += 2;
    return;
  }
  if (b != '*' || text.empty() || text[0] == ' ') {
    // Not a command: the bytes are text, the one that stopped it is read again.
    io.putByte('*');
    for (char c : text) io.putByte(static_cast<uint8_t>(c));
    s.column += 1 + static_cast<int>(text.size());
    // In "2 * 3 * 4" the second '*' goes back to the input, where it may open a command of its
    // own.
    io.ungetByte(b);
    return;
  }
  writeStarCommand(eng, s, text, rows);
}

void writeStarCommand(Engine& eng, PfsLines& s, const std::string& text, StarRows rows) {
  Streams& io = eng.io;
  const size_t blank = text.find(' ');
  const std::string name = upper(text.substr(0, blank));
  const std::string rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  for (const StarRow& row : STARS) {
    // Skipping a row goes on to the embedded-command code at the end, so no command is lost.
    if (name != row.name || (rows == StarRows::FIRST_CHOICE && !row.firstChoice)) continue;
    switch (row.kind) {
      case Star::JUSTIFY: {
        // "yes", "Y" and "y 2" switch justification on; anything else, an empty argument included,
        // switches it off.
        const std::string four = upper(rest.substr(0, 4));
        const bool on = four == "YES" || four == "Y" || four.rfind("Y ", 0) == 0 || four.rfind("YES ", 0) == 0;
        writeCode(io, on ? roleCode("justify-start") : roleCode("justify-end"));
        break;
      }
      case Star::FILE_TEXT:
        beginCode(io, row.code);
        writeCommandText(eng, s, text);
        break;
      case Star::PRINTER:
        beginCode(io, row.code);
        // Blanks are dropped and commas become separators: "27, 69" is written as 27 US 69 US.
        for (char c : rest)
          if (c != ' ') io.putByte(c == ',' ? IDF_US : static_cast<uint8_t>(c));
        io.putByte(IDF_US);
        endCode(io);
        break;
      case Star::NEW_PAGE:
        writeCode(io, row.code);
        resetLineCount(s);
        break;
      case Star::EMBEDDED:
        beginCode(io, row.code);
        writeTextParam(io, text);
        endCode(io);
        break;
    }
    return;
  }
  beginCode(io, roleCode("embedded-command"));
  writeTextParam(io, text);
  endCode(io);
}

void writeDescription(Engine& eng, const uint8_t* header) {
  Streams& io = eng.io;
  beginCode(io, roleCode("document description"));
  putHeaderText(io, header + 641, 6);
  io.putByte(IDF_US);
  putHeaderText(io, header + 649, 4);
  io.putByte(IDF_US);
  writeDecimalParam(io, static_cast<uint16_t>(header[654] | header[655] << 8));
  writeHexPair(io, header[656]);
  writeHexPair(io, header[657]);
  // The length byte before the text is capped at 81, the room up to the next field; the comment's
  // is capped at 81 too.
  putHeaderText(io, header + 659, std::min<size_t>(header[658], 740 - 659));
  io.putByte(IDF_US);
  endCode(io);
  const size_t comment = std::min<size_t>(header[740], 822 - 741);
  if (comment == 0) return;
  beginCode(io, roleCode("comment"));
  putHeaderText(io, header + 741, comment);
  io.putByte(IDF_US);
  endCode(io);
}

void writeHeadText(Engine& eng, const uint8_t* text, size_t length, bool controlsAsCodes) {
  Streams& io = eng.io;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = text[i];
    if (b == 0x0D) break;
    // At least one byte must follow "*1", and it is swallowed with it: "*12" gives just the page
    // number, while "*1" at the very end stays text.
    if (b == '*' && i + 2 < length && text[i + 1] == '1') {
      writeCode(io, roleCode("page-number"));
      i += 2;
    } else if (b >= 0x20 && b <= 0x7F) {
      io.putByte(b);
    } else if (controlsAsCodes) {
      beginCode(io, roleCode("extended-character"));
      writeHexByteParam(io, b);
      endCode(io);
    }
  }
}

// Appends to both vectors without clearing them. Positions are words from byte 172, so `limit`
// must keep them inside the header.
void readHeaderTabs(Engine& eng, const uint8_t* header, int limit, std::vector<int>& columns,
                    std::vector<char>& kinds) {
  auto word = [&](size_t at) { return header[at] | header[at + 1] << 8; };
  const int count = std::min(word(14), limit);
  beginCode(eng.io, roleCode("tab kinds"));
  writeDecimalParam(eng.io, static_cast<uint16_t>(count));
  // Kind bytes end where the positions begin, which leaves room for 78 kinds; stops beyond that
  // count as 'N' below.
  for (int i = 0; i < count && 16 + 2 * i < 172; ++i) writeHexByteParam(eng.io, header[16 + 2 * i]);
  endCode(eng.io);
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<int16_t>(word(172 + 2 * static_cast<size_t>(i)));
    // A stop that is not positive is left out of the vectors, but the count and kinds written
    // above still include it.
    if (at <= 0) continue;
    columns.push_back(at);
    kinds.push_back(16 + 2 * i < 172 && header[16 + 2 * i] == 16 ? 'D' : 'N');
  }
}

}  // namespace vxr::conv::doswp
