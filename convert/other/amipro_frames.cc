// The Ami Pro frames: text frames, pictures (.wmf data as hexadecimal),
// tables with spans, border words and number cells; and the header and
// footer read from their sections.
#include <algorithm>

#include "convert/engine/role_crosswalk.h"
#include "convert/other/amipro_internal.h"

namespace vxr::conv::other::ami {

namespace {

// Text frames and tables share this bound through frameDepth. Pictures are outside it, since they
// insert no text that could name another frame.
constexpr int MAX_FRAME_DEPTH = 4;          // frames written inside frames
constexpr int64_t MAX_TABLE_CELLS = 16384;  // more is not a table: it is left out
constexpr int32_t MAX_TABLE_SIDE = 4096;
constexpr size_t NUMBER_CELL_PIECE = 255;
constexpr size_t NUMBER_LENGTH = 50;

// Saturates instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
uint16_t u16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF)); }

// Each edge value of a border word and its partner.
constexpr uint8_t EDGE_PAIRS[][2] = {{0, 0}, {1, 1}, {2, 1}, {4, 5}, {6, 6}, {7, 2}, {11, 11}};

// A value with no row in EDGE_PAIRS passes through unchanged; 2 gives 1, 4 gives 5 and 7 gives 2.
unsigned edgeValue(unsigned v) {
  for (const auto& p : EDGE_PAIRS)
    if (p[0] == v) return p[1];
  return v;
}

// Reversed, the values go out as fourth, third, first, second. Frames use that order and embedded
// objects the plain one.
void writePlace(Streams& io, const AmiPlace& p, bool reversed) {
  const int32_t order[4] = {reversed ? p.fourth : p.first, reversed ? p.third : p.second,
                            reversed ? p.first : p.third, reversed ? p.second : p.fourth};
  for (int32_t v : order) writeDecimalParam(io, u16(v));
}

// Eight blank-separated decimal numbers, and nothing else, on a line.
bool cellNumbers(const std::string& line, int32_t (&out)[8]) {
  // The character test comes first because digitRuns would also pick numbers out of ordinary text.
  // On failure `out` is left untouched.
  if (line.find_first_not_of("0123456789 ") != std::string::npos) return false;
  const std::vector<int32_t> v = digitRuns(line);
  if (v.size() != 8) return false;
  std::copy(v.begin(), v.end(), out);
  return true;
}

}  // namespace

// ---- input from a buffer

void Reader::pushInput(int slot) {
  // The redirection is installed for the first slot only. Its callbacks look up inputs.back() at
  // each byte, so a nested push or pop changes the source without redirecting again.
  inputs.push_back(slot);
  if (inputs.size() == 1) {
    VirtualBuffers& buffers = eng.buffers;
    io.redirectInputAndUnget([this, &buffers] { return buffers.getBufferByte(inputs.back()); },
                             [this, &buffers](int b) { buffers.ungetBufferByte(b, inputs.back()); });
  }
}

// Must pair with a pushInput, as the stack may not be empty here. The normal input returns only
// when the outermost slot is popped.
void Reader::popInput() {
  inputs.pop_back();
  if (inputs.empty()) io.restoreInput();
}

// Pushes the bytes in reverse, line end first, so that the next readLine meets the text and then
// CR LF. readLine had consumed both.
void Reader::giveBackLine(const std::string& line) {
  unget('\n');
  unget('\r');
  for (auto it = line.rbegin(); it != line.rend(); ++it) unget(static_cast<uint8_t>(*it));
}

// Converts text from a buffer as the body is converted, the body's place kept.
void Reader::convertInserted(int slot) {
  // The inserted text starts as a fresh paragraph at column 0. The flags saved here describe the
  // interrupted text and would be wrong for it afterwards if not put back.
  const int keepColumn = column;
  const bool keepText = textWritten, keepStart = paragraphStart, keepNote = noteOpen, keepHead = inHead;
  column = 0;
  textWritten = false;
  paragraphStart = true;
  noteOpen = false;
  pushInput(slot);
  convertUntilEnd();
  popInput();
  // A note still open at the end of the inserted text is closed here, before noteOpen again speaks
  // for the outer text; otherwise its end code would be missing.
  if (noteOpen) writeCode(io, roleCode("footnote-end"));
  column = keepColumn;
  textWritten = keepText;
  paragraphStart = keepStart;
  noteOpen = keepNote;
  inHead = keepHead;
}

// Clears the flag after writing, so repeated calls write one end code. Code that opens a new frame
// calls this first, to keep the earlier frame from enclosing it.
void Reader::writePendingFrameEnd() {
  if (!pendingFrameEnd) return;
  writeCode(io, roleCode("frame-end"));
  pendingFrameEnd = false;
}

// ---- frames

void Reader::writeAnchoredFrames(int32_t onPage) {
  // Identifier -1 marks a frame tied to a page by its anchor; the others are written through
  // writeFrameById. Calling this again for the same page is harmless, as each writer checks
  // `written`.
  for (size_t i = 0; i < doc.pictures.size(); ++i)
    if (doc.pictures[i].placed && doc.pictures[i].identifier == -1 && doc.pictures[i].anchor == onPage) writePicture(i);
  for (size_t i = 0; i < doc.textFrames.size(); ++i)
    if (doc.textFrames[i].identifier == -1 && doc.textFrames[i].anchor == onPage) writeTextFrame(i);
  for (size_t i = 0; i < doc.tables.size(); ++i)
    if (doc.tables[i].identifier == -1 && doc.tables[i].anchor == onPage) writeTable(i);
}

void Reader::writeFrameById(int32_t id) {
  // The first match ends the search, pictures before text frames before tables, even if that frame
  // was already written. An unknown id writes nothing.
  for (size_t i = 0; i < doc.pictures.size(); ++i)
    if (doc.pictures[i].placed && doc.pictures[i].identifier == id) return writePicture(i);
  for (size_t i = 0; i < doc.textFrames.size(); ++i)
    if (doc.textFrames[i].identifier == id) return writeTextFrame(i);
  for (size_t i = 0; i < doc.tables.size(); ++i)
    if (doc.tables[i].identifier == id) return writeTable(i);
}

void Reader::writeTextFrame(size_t index) {
  AmiTextFrame& f = doc.textFrames[index];
  // A frame stands once in a document; a second mention writes nothing.
  if (f.written || frameDepth >= MAX_FRAME_DEPTH) return;
  // Set before the text is converted, so a frame whose own text mentions it does not recurse. A
  // frame refused for its depth stays unmarked and can still be written from a shallower place.
  f.written = true;
  writePendingFrameEnd();
  beginCode(io, roleCode("frame"));
  writeHexByteParam(io, 0);
  for (int v : {1, 4, 4, 2, 1}) writeDecimalParam(io, static_cast<uint16_t>(v));
  writePlace(io, f.place, true);
  endCode(io);
  if (f.buffer >= 0) {
    ++frameDepth;
    convertInserted(f.buffer);
    --frameDepth;
  }
  writeCode(io, roleCode("frame-end"));
}

void Reader::writePicture(size_t index) {
  AmiPictureFrame& p = doc.pictures[index];
  if (p.written) return;
  p.written = true;
  // Only the type ".wmf", in either case, has its data copied; another type still gets its object
  // codes, with a data length of 0.
  const bool wmf = p.type.size() == 4 && p.type[0] == '.' && toUpperAscii(p.type[1]) == 'W' &&
                   toUpperAscii(p.type[2]) == 'M' && toUpperAscii(p.type[3]) == 'F';
  FileLayer& files = eng.files;
  // The picture is read through the document's own handle, so the current position is kept and
  // restored at the end.
  const int64_t keep = files.seekFile(documentHandle, 0, 1);
  const int64_t end = files.seekFile(documentHandle, 0, 2);
  // The stored size is cut to what the file holds: size 1000 at offset 5000 in a file of 5600
  // bytes gives 600.
  int64_t count = wmf && keep >= 0 && end > p.offset ? std::min<int64_t>(p.size, end - p.offset) : 0;
  uint8_t block[512];
  size_t have = 0;
  if (count > 0 && files.seekFile(documentHandle, p.offset, 0) == p.offset) {
    // Reads four bytes ahead to recognise the header. If they are ordinary picture data they stay
    // in `block`, and the copy loop writes them first.
    const int32_t n = files.readFile(documentHandle, block, 4);
    have = n > 0 ? static_cast<size_t>(n) : 0;
    if (have == 4 && block[0] == 0xD7 && block[1] == 0xCD && block[2] == 0xC6 && block[3] == 0x9A) {
      // A placeable metafile header: its 22 bytes are not the picture.
      uint8_t skip[18];
      files.readFile(documentHandle, skip, sizeof skip);
      // Drops the four bytes already read; with the 18 skipped they make up the 22. A size of 622
      // leaves 600 to write, and the length field below states the reduced count.
      have = 0;
      count -= 22;
    }
  } else {
    count = 0;
  }
  beginCode(io, roleCode("embedded object"));
  writeDecimalParam(io, count > 0 ? 1 : 33);
  writeDecimalParam(io, 1);
  writePlace(io, p.place, false);
  endCode(io);
  beginCode(io, roleCode("object-data"));
  writeLongParam(io, static_cast<uint32_t>(std::max<int64_t>(count, 0)));
  // `have` is the number of unwritten bytes in `block`. The first pass may use the four bytes read
  // ahead; later passes refill up to 512 at a time, never beyond `left`.
  for (int64_t left = count; left > 0;) {
    if (have == 0) {
      const int32_t n = files.readFile(documentHandle, block, static_cast<uint32_t>(std::min<int64_t>(left, sizeof block)));
      if (n <= 0) break;  // a short read ends the data
      have = static_cast<size_t>(n);
    }
    const size_t take = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(have)));
    for (size_t i = 0; i < take; ++i) writeHexPair(io, block[i]);
    left -= static_cast<int64_t>(take);
    have = 0;
  }
  if (count <= 0) io.putByte(IDF_US);
  endCode(io);
  if (keep >= 0) files.seekFile(documentHandle, keep, 0);
}

void Reader::writeRunningHead(AmiRunningHead& head, bool footer) {
  writeHeadStart(footer);
  const bool keepFrom = headFromSection;
  inHead = headFromSection = true;
  // Counting starts at 1 before the text is converted, and at least 2 is written below, so a head
  // with no further lines gives 2.
  headLines = 1;
  if (head.buffer >= 0) convertInserted(head.buffer);
  inHead = false;
  headFromSection = keepFrom;
  beginCode(io, roleCode("running-head-end"));
  writeDecimalParam(io, u16(std::max(headLines, 2)));
  writeHexByteParam(io, footer ? 6 : 4);
  endCode(io);
  // Puts the stops of the page layout's first column in force again for the text after the head.
  setLayoutTabs(layout(), 0);
  writeCode(io, roleCode("justify-end"));
}

// ---- tables

void Reader::writeCellText(const std::string& text) {
  // What is text outside codes, and whether it is all digits and '.'.
  std::string plain;
  // First pass: decides whether the whole cell is a number before anything is written. Codes, NUL
  // and line ends do not count against it, but a blank or letter does, and so does a text of 255
  // bytes or more.
  bool number = text.size() < NUMBER_CELL_PIECE;
  for (size_t i = 0; i < text.size() && number; ++i) {
    if (text[i] == static_cast<char>(IDF_ESC)) {
      while (i < text.size() && text[i] != static_cast<char>(IDF_RS)) ++i;
      continue;
    }
    if (text[i] == 0 || text[i] == '\r' || text[i] == '\n') continue;
    if ((text[i] < '0' || text[i] > '9') && text[i] != '.') number = false;
    plain.push_back(text[i]);
  }
  if (plain.empty()) number = false;
  // With this format value the point and the digits after it are dropped, so "12.50" is written as
  // "12".
  const bool cutAtPoint = style(current).numberingFormat[1] == 1;
  bool inNumber = false, numberDone = false, pointSeen = false;
  size_t written = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == static_cast<char>(IDF_ESC)) {
      // A code after the first digits ends the number, and later characters are copied without the
      // cut or the length limit. Codes before the first digit leave the number still to come.
      if (inNumber) numberDone = true;
      inNumber = false;
      for (; i < text.size(); ++i) {
        io.putByte(static_cast<uint8_t>(text[i]));
        if (text[i] == static_cast<char>(IDF_RS)) break;
      }
      continue;
    }
    if (c == 0 || c == '\r' || c == '\n') continue;
    if (number && !numberDone) {
      inNumber = true;
      if (c == '.' && cutAtPoint) pointSeen = true;
      // Digits past the 50th are dropped, not moved elsewhere.
      if (pointSeen || written >= NUMBER_LENGTH) continue;
      ++written;
    }
    io.putByte(static_cast<uint8_t>(c));
  }
}

void Reader::writeTable(size_t index) {
  AmiTableFrame& t = doc.tables[index];
  if (t.written || t.buffer < 0 || frameDepth >= MAX_FRAME_DEPTH) return;
  t.written = true;
  const int32_t rows = t.rows, cols = t.columns;
  // Each side is checked before the product, which is taken in 64 bits. 128 by 128 is exactly
  // 16384 and passes; 200 by 82 is 16400 and is left out.
  if (rows <= 0 || cols <= 0 || rows > MAX_TABLE_SIDE || cols > MAX_TABLE_SIDE ||
      static_cast<int64_t>(rows) * cols > MAX_TABLE_CELLS)
    return;
  struct Cell {
    int32_t flags = 0, spanFourth = 0, spanFifth = 0, border = 0;
    std::string text;
  };
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // The tables' memory comes from the engine, so a short supply leaves the table out.
  void* block = eng.memory.allocMemory(cells * sizeof(Cell) + static_cast<size_t>(rows + cols) * sizeof(int32_t));
  const int cellSlot = block != nullptr ? eng.buffers.openVirtualBuffer(CELL_BUFFER) : -1;
  if (cellSlot < 0) {
    if (block != nullptr) eng.memory.freeMemory(block);
    return;
  }
  eng.memory.freeMemory(block);
  std::vector<Cell> cell(cells);
  // Every column starts with the table's common width; the "[w]" lines replace it for the columns
  // they name.
  std::vector<int32_t> widths(static_cast<size_t>(cols), t.columnWidth);

  ++frameDepth;
  pushInput(t.buffer);
  std::string line;
  // Reads one optional list that ends at "[e]". If the next line is not its mark, the line is
  // given back for the next reader. "2 1440" sets column 2, counted from 0, to 1440; a zero width
  // means the fallback, and an index outside the table is ignored.
  auto sizes = [&](const char* mark, std::vector<int32_t>* into, int32_t fallback) {
    if (!readLine(line)) return;
    if (line != mark) {
      giveBackLine(line);
      return;
    }
    while (readLine(line) && line != "[e]") {
      std::vector<int32_t> v = digitRuns(line);
      v.resize(3, 0);
      if (into != nullptr && v[0] >= 0 && static_cast<size_t>(v[0]) < into->size())
        (*into)[static_cast<size_t>(v[0])] = v[1] != 0 ? v[1] : fallback;
    }
  };
  // The list must still be consumed, since "[w]" is looked for directly behind it.
  sizes("[h]", nullptr, t.rowHeight);  // the row heights are not written
  sizes("[w]", &widths, t.columnWidth);

  // If the document has no such style, the table is written in the style already current.
  if (const int s = findStyle("Table Text"); s >= 0) current = s;
  const AmiStyle& tableStyle = style(current);
  // Only a table anchored to a page gets a frame of its own. Its end code is left pending until
  // the columns have been closed.
  if (t.identifier == -1) {
    writePendingFrameEnd();
    beginCode(io, roleCode("frame"));
    writeHexByteParam(io, 0);
    for (int v : {1, 4, 0, 2, 1}) writeDecimalParam(io, static_cast<uint16_t>(v));
    writePlace(io, t.place, true);
    for (int v : {240, 0, 240, 240, 0, 5050, 0, 0}) writeDecimalParam(io, static_cast<uint16_t>(v));
    endCode(io);
    pendingFrameEnd = true;
  }
  writeFontChange(tableStyle);
  inTable = true;
  std::vector<int32_t> starts(static_cast<size_t>(cols)), ends(static_cast<size_t>(cols));
  int64_t before = 0;
  for (int32_t c = 0; c < cols; ++c) {
    // With a first position of 1440, widths of 2880 and a gap of 144, column 1 runs from 1440 +
    // 2880 + 144 = 4464 to 7344. The 64-bit sum keeps large widths from overflowing before the
    // clamp.
    const int64_t start = t.place.first + before + static_cast<int64_t>(t.gap) * c;
    starts[static_cast<size_t>(c)] = static_cast<int32_t>(std::clamp<int64_t>(start, 0, INT32_MAX));
    ends[static_cast<size_t>(c)] = static_cast<int32_t>(std::clamp<int64_t>(start + widths[static_cast<size_t>(c)], 0, INT32_MAX));
    before += widths[static_cast<size_t>(c)];
  }
  beginCode(io, roleCode("columns"));
  writeHexByteParam(io, 0x0B);
  writeDecimalParam(io, u16(cols));
  // The edges are written twice, first divided by 144 and then in full: 4464 and 7344 give 31 and
  // 51 in the first list.
  for (int32_t c = 0; c < cols; ++c)
    for (int32_t v : {starts[static_cast<size_t>(c)] / 144, ends[static_cast<size_t>(c)] / 144, 0}) writeDecimalParam(io, u16(v));
  for (int32_t c = 0; c < cols; ++c)
    for (int32_t v : {starts[static_cast<size_t>(c)], ends[static_cast<size_t>(c)], 0}) writeDecimalParam(io, u16(v));
  endCode(io);
  writeCode(io, roleCode("columns-start"));

  // The cell lines; a cell's text follows its line, up to a single '>'.
  while (readLine(line) && line != "[e]" && line != "[tble]") {
    int32_t v[8];
    if (line.empty() || line == "[data]" || !cellNumbers(line, v)) continue;
    // Upper bounds are enough, because cellNumbers accepts no minus sign.
    if (v[0] >= rows || v[1] >= cols) continue;
    Cell& c = cell[static_cast<size_t>(v[0]) * static_cast<size_t>(cols) + static_cast<size_t>(v[1])];
    c.flags = v[2];
    c.spanFourth = v[3];
    c.spanFifth = v[4];
    c.border = v[6];
    // A zero here means that no text follows; converting anyway would swallow the next cell lines
    // as text.
    if (v[7] == 0) continue;
    // The output callback looks up outSlot at each byte, so from here the text and its codes
    // collect in the cell buffer instead of the body. Rows can then be written later, when all
    // borders and spans are known.
    outSlot = cellSlot;
    const int keepColumn = column;
    const bool keepText = textWritten, keepStart = paragraphStart;
    column = 0;
    textWritten = false;
    paragraphStart = true;
    convertUntilEnd();
    column = keepColumn;
    textWritten = keepText;
    paragraphStart = keepStart;
    outSlot = bodySlot;
    c.text.clear();
    // Reads the buffer to its end, because the same one serves the next cell.
    for (int b; (b = eng.buffers.getBufferByte(cellSlot)) >= 0;) c.text.push_back(static_cast<char>(b));
  }
  popInput();
  eng.buffers.closeVirtualBuffer(cellSlot);

  // The low four bits are the table's outer border, merged below into the outward edges of the
  // cells along its sides.
  const auto border = static_cast<unsigned>(t.border) & 15;
  int32_t spanColumn = 0, keptFourth = 0, keptFifth = 0;
  for (int32_t r = 0; r < rows; ++r) {
    beginCode(io, roleCode("table-row"));
    writeDecimalParam(io, u16(cols));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, 0);
    for (int32_t c = 0; c < cols; ++c) {
      const Cell& x = cell[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
      const auto b = static_cast<unsigned>(x.border);
      // The word holds left, right, top, bottom from the low bits up, but is written as top, left,
      // bottom, right from the high bits down. An inner cell with 0x0021 has left 1 and right 2,
      // which edgeValue makes 1, and gives 0x0101.
      unsigned left = b & 15, right = b >> 4 & 15, top = b >> 8 & 15, bottom = b >> 12 & 15;
      if (c == 0) left |= border;
      if (c == cols - 1) right |= border;
      if (r == 0) top |= border;
      if (r == rows - 1) bottom |= border;
      writeHexWordParam(io, static_cast<uint16_t>(edgeValue(top) << 12 | edgeValue(left) << 8 | edgeValue(bottom) << 4 |
                                                  edgeValue(right)));
    }
    endCode(io);
    for (int32_t c = 0; c < cols; ++c) {
      const Cell& x = cell[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
      // 0x100 marks the cell where a span begins and 0x80 a cell covered by one; a cell with both
      // counts as the beginning.
      const bool begins = (x.flags & 0x100) != 0, under = (x.flags & 0x80) != 0 && !begins;
      // Of the covered cells in a row, only the one in the span's first column is written, and it
      // stands for the whole covered stretch.
      if (under && c != spanColumn) continue;
      int32_t across = 1, down = 1;
      if (begins) {
        across = x.spanFifth;
        down = x.spanFourth;
        keptFifth = x.spanFifth;
        keptFourth = x.spanFourth;
        spanColumn = c;
      } else if (under) {
        // A covered cell's own values are subtracted from those of the beginning cell. For a span
        // 3 across and 2 down, a cell below holding 0 across and 1 down gives 3 and 1.
        across = keptFifth - x.spanFifth;
        down = keptFourth - x.spanFourth;
      }
      beginCode(io, roleCode("table-cell"));
      for (int32_t v : {c + 1, across, down, under ? 1 : 0, 0, 2, 0}) writeDecimalParam(io, u16(v));
      endCode(io);
      if (!under) writeCellText(x.text);
      writeCode(io, roleCode("hard column-break"));
    }
  }
  inTable = false;
  --frameDepth;
  // The columns were opened inside the frame, so they are closed before its end code.
  writeCode(io, roleCode("columns-end"));
  writePendingFrameEnd();
}

}  // namespace vxr::conv::other::ami
