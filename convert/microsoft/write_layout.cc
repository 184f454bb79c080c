// The Write reader's own line and page accounting: soft line breaks, the
// ends of paragraphs and lines, tabs, sections with text columns, and
// footnotes, whose code is rewritten when their line count is known.
#include <algorithm>

#include "convert/engine/idf_write.h"
#include "convert/engine/read_ahead.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/write_reader.h"

namespace vxr::conv::ms {

namespace {

constexpr int TWIPS_PER_COLUMN = 144;
constexpr uint16_t RIGHT_TAB_ALIGNMENT = 44;
constexpr uint32_t NOTE_HOLD = 4096;
constexpr uint8_t NOTE_LINES = 2;  // what the footnote code says until the text is read
constexpr uint8_t COLUMNS_KIND = 0x05;

}  // namespace

// Margins go to the engine as columns, never below 0.
void WriteReader::softLineBreak() {
  const int alignment = shared.hasPending(PEND_CENTER)        ? ALIGN_CENTER
                        : shared.hasPending(PEND_FLUSH_RIGHT) ? ALIGN_FLUSH_RIGHT
                                                              : ALIGN_NONE;
  int pageBreak = BREAK_NONE;
  vertical += lineHeight;
  if (vertical >= textHeight) {
    vertical = 0;
    pageBreak = BREAK_PAGE;
  }
  const int l = u16(left) / TWIPS_PER_COLUMN, r = u16(right) / TWIPS_PER_COLUMN;
  if (alignment != ALIGN_NONE && !lineHasBlank) {
    // An aligned line without a blank is one word longer than the line:
    // moving it would only move it again at the next character, so the
    // line ends where it is.
    Streams& io = eng.io;
    fixAlignedLine(eng, l, r);
    writeCode(io, alignment == ALIGN_CENTER ? roleCode("centre-end") : roleCode("flush-right-end"));
    writeCode(io, roleCode("soft new-line"));
    if (pageBreak == BREAK_PAGE) writeCode(io, roleCode("soft page-break"));
    beginCode(io, alignment == ALIGN_CENTER ? roleCode("centre-start") : roleCode("flush-right-start"));
    writeDecimalParam(io, alignment == ALIGN_CENTER ? 0 : 10);
    writeDecimalParam(io, static_cast<uint16_t>(alignment == ALIGN_CENTER ? (l + r) / 2 : r));
    writeDecimalParam(io, static_cast<uint16_t>(l));
    endCode(io);
    column = 0;
  } else {
    column = breakAlignedLine(eng, pageBreak, alignment, l, r) * TWIPS_PER_COLUMN;
  }
  lineHasBlank = false;
  if (shared.hasPending(PEND_HEAD)) headLines += 2;
}

void WriteReader::finishAlignment() {
  Streams& io = eng.io;
  if (shared.hasPending(PEND_CENTER)) {
    fixAlignedLine(eng, u16(left) / TWIPS_PER_COLUMN, u16(right) / TWIPS_PER_COLUMN);
    writeCode(io, roleCode("centre-end"));
  } else if (shared.hasPending(PEND_FLUSH_RIGHT)) {
    fixAlignedLine(eng, u16(left) / TWIPS_PER_COLUMN, u16(right) / TWIPS_PER_COLUMN);
    writeCode(io, roleCode("flush-right-end"));
  }
  if (shared.takePendingFlag(PEND_TAB_CENTER)) writeCode(io, roleCode("centre-end"));
  if (shared.takePendingFlag(PEND_TAB_FLUSH_RIGHT)) writeCode(io, roleCode("flush-right-end"));
}

void WriteReader::growVertical() {
  vertical += lineHeight;
  if (vertical >= textHeight) {
    writeCode(eng.io, columnsOn ? roleCode("soft column-break") : roleCode("soft page-break"));
    vertical = 0;
  }
}

// 0Dh and 0Ch.
void WriteReader::paragraphEnd() {
  Streams& io = eng.io;
  if (!inFootnote) {
    const int b = nextByte();
    if (b != '\n') putBack(b);
  }
  finishAlignment();
  writeCode(io, roleCode("hard new-line"));
  atParagraphEnd = true;
  lineHasBlank = false;
  if (!inFootnote) {
    lastParagraphWasHead = shared.takePendingFlag(PEND_HEAD) != 0;
    if (lastParagraphWasHead) {
      beginCode(io, roleCode("running-head-end"));
      writeDecimalParam(io, u16(headLines));
      writeHexByteParam(io, static_cast<uint8_t>(headKind));
      endCode(io);
      previousHeadKind = headKind;
      previousHeadLines = headLines;
      writeTabTable();
    }
    growVertical();
  }
  column = 0;
}

// 0Bh.
void WriteReader::forcedLineBreak() {
  Streams& io = eng.io;
  finishAlignment();
  writeCode(io, roleCode("forced line-break"));
  writeCode(io, roleCode("hard new-line"));
  column = 0;
  lineHasBlank = false;
  if (!inFootnote) {
    growVertical();
    if (shared.hasPending(PEND_HEAD)) headLines += 2;
  }
  if (shared.hasPending(PEND_CENTER)) {
    beginCode(io, roleCode("centre-start"));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, u16((left / TWIPS_PER_COLUMN + right / TWIPS_PER_COLUMN) / 2));
    writeDecimalParam(io, u16(left / TWIPS_PER_COLUMN));
    endCode(io);
  }
  if (shared.hasPending(PEND_FLUSH_RIGHT)) {
    beginCode(io, roleCode("flush-right-start"));
    writeDecimalParam(io, 10);
    writeDecimalParam(io, u16(right / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(left / TWIPS_PER_COLUMN));
    endCode(io);
  }
}

// 0Eh.
void WriteReader::hardPageBreak() {
  vertical = 0;
  writeCode(eng.io, columnsOn ? roleCode("hard column-break") : roleCode("hard page-break"));
  column = 0;
  lineHasBlank = false;
}

// 09h: the first stop at or right of the column; a centre, right or
// decimal stop moves the column so that the text after it ends there.
void WriteReader::tab() {
  Streams& io = eng.io;
  if (shared.takePendingFlag(PEND_TAB_FLUSH_RIGHT)) writeCode(io, roleCode("flush-right-end"));
  if (shared.takePendingFlag(PEND_TAB_CENTER)) writeCode(io, roleCode("centre-end"));
  column += TWIPS_PER_COLUMN;
  auto stop = std::find_if(tabs.begin(), tabs.end(), [&](const WriteTab& t) { return t.position - left >= column; });
  if (stop == tabs.end()) {
    // No stop left on this line: the tab starts the next one.
    const int last = io.unputByte();
    if (last >= 0) io.putByte(static_cast<uint8_t>(last));
    if (last != ' ') io.putByte(' ');
    softLineBreak();
    stop = tabs.begin();
  }
  if (stop == tabs.end()) {
    writeCode(io, roleCode("tab"));
    return;
  }
  const WriteTab t = *stop;
  if (t.kind == 0) {
    column = t.position - left;
  } else {
    const int text = lookAheadWidth(t.kind);
    if (text < 0) column += (t.position - left - column) / 2;
    else column = std::max(column, t.position - text - left);
  }
  if (t.kind == 3) {
    writeCode(io, roleCode("decimal-tab"));
  } else if (t.kind == 2) {
    beginCode(io, roleCode("flush-right-start"));
    writeDecimalParam(io, RIGHT_TAB_ALIGNMENT);
    writeDecimalParam(io, u16(t.position / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(t.position / TWIPS_PER_COLUMN));
    endCode(io);
    shared.setPendingFlag(PEND_TAB_FLUSH_RIGHT);
  } else {
    writeCode(io, roleCode("tab"));
  }
}

int WriteReader::lookAheadWidth(uint8_t kind) {
  const int count = measureAhead(
      eng, [&] { return nextByte(); }, [&](int b) { putBack(b); }, kind == 3, WRITE_LOOK_AHEAD);
  return count < 0 ? -1 : count * TWIPS_PER_COLUMN;
}

// From the third section-table entry on: text columns.
void WriteReader::applySection() {
  if (nextSection >= sections.size()) {
    sectionThreshold = NEVER;
    return;
  }
  const WriteSection s = sections[nextSection++];
  sectionThreshold = s.position < NEVER - WRITE_PAGE ? s.position + WRITE_PAGE : NEVER;
  Streams& io = eng.io;
  if (columnsOn) {
    writeCode(io, roleCode("columns-end"));
    columnsOn = false;
  }
  // No column count means one column.
  const int n = s.columns != 0 ? s.columns : 1;
  int width = (sectionRight - n * s.gap - sectionLeft) / n;
  if (width <= 0) width = sectionRight - sectionLeft;
  lineWidth = width;
  if (n == 1) return;
  auto edgeLeft = [&](int i) { return sectionLeft + i * (width + s.gap); };
  beginCode(io, roleCode("columns"));
  writeHexByteParam(io, COLUMNS_KIND);
  writeDecimalParam(io, u16(n));
  writeDecimalParam(io, u16(edgeLeft(0) / TWIPS_PER_COLUMN));
  for (int i = 1; i < n; ++i) {
    writeDecimalParam(io, u16((edgeLeft(i - 1) + width) / TWIPS_PER_COLUMN));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, u16(edgeLeft(i) / TWIPS_PER_COLUMN));
  }
  writeDecimalParam(io, u16(sectionRight));
  writeDecimalParam(io, 0);
  for (int i = 0; i < n; ++i) {
    writeDecimalParam(io, u16(edgeLeft(i)));
    writeDecimalParam(io, u16(edgeLeft(i) + width));
    writeDecimalParam(io, 0);
  }
  endCode(io);
  writeCode(io, roleCode("columns-start"));
  columnsOn = true;
}

// A footnote at its reference: the footnote code, the text from the
// footnote buffer, and the end code. The code says two lines; when the text
// took another count, the output is taken back to the code and written again.
void WriteReader::writeFootnote() {
  const size_t k = nextFootnote++;
  footnoteThreshold = nextFootnote < footnotes.size() ? footnotes[nextFootnote].reference : NEVER;
  const uint32_t text = footnotes[k].text;
  const uint32_t end = k + 1 < footnotes.size() ? footnotes[k + 1].text : footnoteTextsEnd;
  Streams& io = eng.io;

  while (footnoteBufferRead < text && eng.buffers.getBufferByte(footnoteBuffer) >= 0) ++footnoteBufferRead;
  inFootnote = true;
  footnoteLeft = end > footnoteBufferRead ? end - footnoteBufferRead - 1 : 0;  // without the last byte
  ++footnoteCount;
  uint32_t number = footnoteCount;
  bool automatic = false;
  int b = nextByte();
  if (b == 0x05) {
    automatic = true;
  } else if (b >= '0' && b <= '9') {
    for (number = 0; b >= '0' && b <= '9'; b = nextByte()) number = std::min<uint32_t>(number * 10 + (b - '0'), 0xFFFF);
    putBack(b);
  } else {
    putBack(b);
  }

  const uint32_t noteStart = io.getOutputCount();
  auto noteCode = [&](uint8_t lines) {
    beginCode(io, roleCode("footnote"));
    for (const uint8_t v : {uint8_t{0}, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number), uint8_t{0},
                            lines, uint8_t{0}, lines, uint8_t{1}, uint8_t{0xFF}})
      writeHexByteParam(io, v);
    writeDecimalParam(io, u16(left / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(right / TWIPS_PER_COLUMN));
    writeHexByteParam(io, 0x8D);
    endCode(io);
  };
  noteCode(NOTE_LINES);
  const uint32_t noteLength = io.getOutputCount() - noteStart;
  if (automatic) writeCode(io, roleCode("footnote-number"));

  const int savedColumn = column;
  column = 2;
  footnoteLines = 0;
  for (int c; (c = nextByte()) >= 0;) handleByte(c);
  // Whatever the footnote did not read of its text is passed over.
  while (footnoteLeft > 0 && nextByte() >= 0) {
  }
  inFootnote = false;

  if (footnoteLines != NOTE_LINES) {
    const int hold = eng.buffers.openVirtualBuffer(NOTE_HOLD);
    if (hold < 0) eng.raiseError(ERR_NO_MEMORY);
    const uint32_t taken = io.getOutputCount() - noteStart;
    for (uint32_t i = 0; i < taken; ++i) eng.buffers.putBufferByte(io.unputByte(), hold);
    for (uint32_t i = 0; i < noteLength; ++i) eng.buffers.popBufferByte(hold);
    noteCode(static_cast<uint8_t>(std::min(footnoteLines, 0xFF)));
    for (int c; (c = eng.buffers.popBufferByte(hold)) >= 0;) io.putByte(static_cast<uint8_t>(c));
    eng.buffers.closeVirtualBuffer(hold);
  }
  writeCode(io, roleCode("footnote-end"));

  // The reference mark in the text: 05h or the digits.
  b = nextByte();
  if (b >= '0' && b <= '9') {
    while (b >= '0' && b <= '9') b = nextByte();
    putBack(b);
  } else if (b != 0x05) {
    putBack(b);
  }
  column = savedColumn + 1;
}

void WriteReader::endOfDocument() {
  shared.endAttribute(ATTR_BOLD, roleCode("bold-end"));
  shared.endAttribute(ATTR_UNDERLINE, roleCode("underline-end"));
  shared.endAttribute(ATTR_ITALIC, roleCode("italic-end"));
  shared.endAttribute(ATTR_SUPERSCRIPT, roleCode("superscript-end"));
  shared.endAttribute(ATTR_SUBSCRIPT, roleCode("subscript-end"));
  shared.takePendingFlag(PEND_CENTER);
  shared.takePendingFlag(PEND_FLUSH_RIGHT);
  if (!atParagraphEnd) writeCode(eng.io, roleCode("hard new-line"));
}

}  // namespace vxr::conv::ms
