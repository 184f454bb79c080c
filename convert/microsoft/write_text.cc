// The Write reader's frame, its main loop over the text, character runs and
// paragraph properties.
#include <algorithm>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/write_reader.h"

namespace vxr::conv::ms {

namespace {

// Turns the text of a Write document into codes, one byte after another. The entry builds a reader
// and gives its header and conversion steps to a shared frame. The main loop writes fonts, page
// set-up and tab stops, then holds the counted text position against four thresholds; when one is
// reached, the changes due there are applied before the next byte is read. Run and paragraph
// changes compare the new property with margins, stops, font and pending flags kept in the reader,
// so a field has to change together with the code that reports it.
constexpr const char* WRITE_TITLE = "Microsoft Windows Write 3.0";
constexpr int WRITE_CODE_PAGE = 819;
constexpr int TWIPS_PER_COLUMN = 144;
constexpr int TWIPS_PER_LINE = 240;
constexpr int TWIPS_PER_HALF_LINE = 120;
constexpr int DEFAULT_TAB_STEP = 720;
constexpr int TAB_MIN_GAP = 144;
constexpr uint8_t DEFAULT_FONT_SIZE = 24;  // half points
// The low four bits of a paragraph's flag byte mark a running head, and among them bit 0 chooses
// the footer: 0x02 is a header, 0x03 a footer. HEAD_PICTURE lies outside that mask and is tested
// on its own.
constexpr uint8_t HEAD_FLAGS = 0x0F, HEAD_FOOTER = 0x01, HEAD_PICTURE = 0x10;
constexpr int PAGE_MARK = 0x40;

}  // namespace

int convertWindowsWrite(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  WriteReader reader(eng);
  // Variant and stop limit are settled before the frame runs, because the stop lists built during
  // the conversion are cut at that limit: 12 with a variant beginning with "1", otherwise 14.
  reader.variant = !eng.options.variant.empty() && eng.options.variant[0] == '1';
  reader.tabLimit = reader.variant ? WRITE_TABS_VARIANT : WRITE_TABS;
  runReaderFrame(eng, {.title = WRITE_TITLE,
                       .ioBuffer = WRITE_IO_BUFFER,
                       .readHeader = [&](int document) { return reader.wriReadHeader(document); },
                       .convert = [&] { reader.convert(); }});
}

// ---- input

int WriteReader::nextByte() {
  // While a footnote is written its text comes from the buffer and the body's position stands
  // still, so no body threshold moves.
  if (inFootnote) {
    if (footnoteLeft == 0) return -1;
    const int b = eng.buffers.getBufferByte(footnoteBuffer);
    if (b < 0) {
      // A buffer that ends early ends the footnote as well; with the count cleared, later calls
      // return -1 without asking the buffer again.
      footnoteLeft = 0;
      return -1;
    }
    --footnoteLeft;
    ++footnoteBufferRead;
    return b;
  }
  const int b = shared.getCountedByte();
  // The end is not a byte: the position stays where the text ends, so
  // reading ahead and giving back keeps every threshold exact.
  if (b < 0) --shared.state.position;
  return b;
}

// The exact reverse of nextByte, with the same counters moved back. A -1 may be passed in:
// nextByte left the position unmoved at the end, so there is nothing to undo.
void WriteReader::putBack(int byte) {
  if (byte < 0) return;
  if (inFootnote) {
    eng.buffers.ungetBufferByte(byte, footnoteBuffer);
    ++footnoteLeft;
    --footnoteBufferRead;
  } else {
    shared.ungetCountedByte(byte);
  }
}

// ---- the document

void WriteReader::convert() {
  Streams& io = eng.io;
  beginCode(io, roleCode("header"));
  writeDecimalParam(io, WRITE_SOURCE_FORMAT);
  endCode(io);
  writeFontTable();
  writePageSetUp();
  // The stops are laid between left and right, which the page set-up has just filled in; before it
  // both are 0 and the list would stay empty.
  setDefaultTabs();
  writeTabTable();

  // The first long of a loaded page is the position where the area's first entry applies. An area
  // without a page keeps NEVER, and the loop then asks it for nothing.
  if (areas[AREA_CHARACTER].loaded) charThreshold = loadLong(areas[AREA_CHARACTER].window.data(), 0);
  if (areas[AREA_PARAGRAPH].loaded) paraThreshold = loadLong(areas[AREA_PARAGRAPH].window.data(), 0);
  // The first 128 bytes are not text. They are passed over with counted reads so that the position
  // stays a document offset, the unit of the thresholds.
  for (uint32_t i = 0; i < WRITE_PAGE; ++i) nextByte();

  for (;;) {
    // A CR inside a running head ends the head before whatever property
    // change waits at its position.
    if (shared.hasPending(PEND_HEAD)) {
      const int b = nextByte();
      if (b == '\r') {
        WriteProperty next;
        uint32_t end;
        // The entry is only looked at and its count is not raised, so applyThresholds finds the
        // same one later. Attributes it does not carry are ended before the paragraph end is
        // handled.
        if (charThreshold != NEVER && peekEntry(areas[AREA_CHARACTER], next, end)) closeRun(next);
        paragraphEnd();
      } else {
        putBack(b);
      }
    }
    // Repeated until the smallest threshold lies beyond the position: an entry just applied can
    // itself end at or before it, and its successor must also be in force before the next byte.
    while (shared.state.position >= std::min({charThreshold, paraThreshold, footnoteThreshold, sectionThreshold}))
      applyThresholds();
    const int b = nextByte();
    if (b < 0) break;
    handleByte(b);
  }
  endOfDocument();
}

// Applies what is due in nesting order. The old run's attributes end first, then section and
// paragraph codes are written, then the new run begins, so paragraph codes do not fall between the
// start and end of an attribute that changes here. A footnote comes last, after the run at its
// mark is open.
void WriteReader::applyThresholds() {
  const uint32_t at = shared.state.position;
  WriteProperty next;
  uint32_t nextEnd = NEVER;
  const bool runEnds = charThreshold <= at;
  const bool haveRun = runEnds && peekEntry(areas[AREA_CHARACTER], next, nextEnd);
  if (haveRun) closeRun(next);
  if (sectionThreshold <= at) applySection();
  if (paraThreshold <= at) {
    WriteProperty p;
    uint32_t end;
    if (peekEntry(areas[AREA_PARAGRAPH], p, end)) {
      ++areas[AREA_PARAGRAPH].entryCount;
      paraThreshold = end;
      applyParagraph(p);
    } else {
      // With no entry left the threshold moves out of reach; left where it was, the main loop
      // would call here for ever.
      paraThreshold = NEVER;
    }
  }
  if (runEnds) {
    if (haveRun) {
      // Uses the property fetched at the top. It is a copy, so it still holds after the section
      // and paragraph steps in between.
      openRun(next);
      ++areas[AREA_CHARACTER].entryCount;
      charThreshold = nextEnd;
    } else {
      charThreshold = NEVER;
    }
  }
  if (footnoteThreshold <= at) writeFootnote();
}

void WriteReader::handleByte(int b) {
  Streams& io = eng.io;
  // A full line is broken only when a visible character arrives. Blanks and control bytes do not
  // break it, so blanks at the end stay on the old line.
  if (column >= lineWidth && b > 0x20) softLineBreak();
  if (inFootnote) {
    // Footnote text counts every character as one column.
    if (b == 0x04 || b == '\n') return;
    // Counted here for the footnote's height in lines, and still passed on to handleControl below,
    // which writes the break itself.
    if (b == 0x0B || b == '\r') ++footnoteLines;
    // The same characters as the body's: Windows ANSI, shown as 437 can.
    if (b >= 0x80) {
      if (b == 0xFF) writeCode(io, roleCode("hard-space"));
      else writeChar(eng, b, WRITE_CODE_PAGE);
      ++column;
      atParagraphEnd = false;
      return;
    }
  }
  if (b < 0x20) {
    handleControl(b);
    return;
  }
  atParagraphEnd = false;
  if (b >= 0x80) {
    if (b == 0xFF) {
      writeCode(io, roleCode("hard-space"));
      column += 1;
    } else {
      writeChar(eng, b, WRITE_CODE_PAGE);
    }
    return;
  }
  io.putByte(static_cast<uint8_t>(b));
  if (b == ' ') lineHasBlank = true;
  if (inFootnote) {
    ++column;
  } else {
    const int width = static_cast<int>(eng.font.getCharWidth(b));
    // Centred text grows to both sides, so its right end moves by only half of each character's
    // width: 144 twips add 72.
    column += shared.hasPending(PEND_CENTER) ? width / 2 : width;
  }
}

// The control-character table; anything else below 20h is written as the
// control-character code.
void WriteReader::handleControl(int b) {
  switch (b) {
    case 0x01: shared.writePageNumberChar(); break;
    case 0x0B: forcedLineBreak(); break;
    case 0x0D:
    // Returns instead of breaking, because the line after the switch would clear atParagraphEnd,
    // which must stay as paragraphEnd left it.
    case 0x0C: paragraphEnd(); return;
    case 0x09: tab(); break;
    case 0x0E: hardPageBreak(); break;
    default: shared.writeControlChar(static_cast<uint8_t>(b)); break;
  }
  atParagraphEnd = false;
}

// ---- fonts and page set-up

void WriteReader::writeFontTable() {
  Streams& io = eng.io;
  beginCode(io, roleCode("font-table"));
  writeDecimalParam(io, 6);
  writeDecimalParam(io, 3);
  writeDecimalParam(io, 0);
  for (size_t i = 0; i < fonts.size(); ++i) {
    // A font's number is its index in the list, the same number the font changes give later, so
    // the order must not change.
    writeDecimalParam(io, static_cast<uint16_t>(i));
    writeTextParam(io, fonts[i]);
    writeDecimalParam(io, 0);
  }
  endCode(io);
}

void WriteReader::writePageSetUp() {
  Streams& io = eng.io;
  beginCode(io, roleCode("page-length"));
  for (int i = 0; i < 2; ++i) {
    // Heights go out twice in lines of 240 twips and then once in twips. The default page of 15840
    // with 12960 of text gives 66 and 54 lines.
    writeDecimalParam(io, u16(pageHeight / TWIPS_PER_LINE));
    writeDecimalParam(io, u16(textHeight / TWIPS_PER_LINE));
  }
  writeDecimalParam(io, u16(pageHeight));
  writeDecimalParam(io, u16(textHeight));
  endCode(io);
  // The bottom margin is what the other two leave over: 15840 - 1440 - 12960 is 1440, or 6 lines.
  // A text height too large for the page gives 0, not a negative margin.
  const int bottom = std::max(0, pageHeight - topMargin - textHeight);
  beginCode(io, roleCode("bottom-margin"));
  writeDecimalParam(io, u16(bottom / TWIPS_PER_LINE));
  writeDecimalParam(io, u16(bottom));
  endCode(io);
  beginCode(io, roleCode("top-margin"));
  writeDecimalParam(io, u16(topMargin / TWIPS_PER_LINE));
  writeDecimalParam(io, u16(topMargin / TWIPS_PER_LINE));
  writeDecimalParam(io, u16(topMargin));
  endCode(io);
  headerPosition = 720;
  footerPosition = 30240;
  left = firstLine = sectionLeft;
  right = sectionRight;
  // With the default section this is 10440 - 1800, a line of 8640 twips.
  lineWidth = right - left;
  // Always written here, even when the pair equals the one before.
  marginLeft = marginRight = -1;
  writeMargins(sectionLeft, sectionRight);
}

// The margins code, only when the pair changed; the first one starts from 0.
void WriteReader::writeMargins(int newLeft, int newRight) {
  if (newLeft == marginLeft && newRight == marginRight) return;
  // The -1 that stands for "no pair yet" is written as 0. Columns are cut, not rounded: 1800 gives
  // 12 and 10440 gives 72, though the twips that follow keep the exact values.
  const int oldLeft = std::max(marginLeft, 0), oldRight = std::max(marginRight, 0);
  Streams& io = eng.io;
  beginCode(io, roleCode("margins"));
  writeDecimalParam(io, u16(oldLeft / TWIPS_PER_COLUMN));
  writeDecimalParam(io, u16(oldRight / TWIPS_PER_COLUMN));
  writeDecimalParam(io, u16(newLeft / TWIPS_PER_COLUMN));
  writeDecimalParam(io, u16(newRight / TWIPS_PER_COLUMN));
  writeDecimalParam(io, u16(newLeft));
  writeDecimalParam(io, u16(newRight));
  endCode(io);
  marginLeft = newLeft;
  marginRight = newRight;
}

void WriteReader::setDefaultTabs() {
  tabs.clear();
  // With margins at 1800 and 10440 this gives twelve stops, from 2520 to 10440; a stop exactly on
  // the right margin is kept.
  for (int p = left + DEFAULT_TAB_STEP; p <= right && static_cast<int>(tabs.size()) < tabLimit; p += DEFAULT_TAB_STEP)
    tabs.push_back({u16(p), 0, 0});
}

void WriteReader::writeTabTable() {
  static constexpr uint8_t KIND_LETTERS[4] = {'L', 'C', 'R', 'D'};
  TabStopTable& t = eng.tabs;
  // The table belongs to the engine and may still hold an earlier set, so it is emptied first. The
  // loop does no counting against a limit; it relies on the lists having been cut to tabLimit
  // where they were built.
  t = TabStopTable{};
  t.twips = 1;
  for (const WriteTab& tab : tabs) {
    t.positions[t.count] = tab.position;
    t.kinds[t.count] = KIND_LETTERS[tab.kind & 3];
    t.leaders[t.count] = tab.leader;
    ++t.count;
  }
  writeTabStops(eng, 0);
}

// ---- character runs

void WriteReader::closeRun(const WriteProperty& next) {
  // A default property carries no attribute, so all five are ended. Otherwise only those the next
  // run lacks are ended, and an attribute that both runs share stays open across the border.
  if (next.isDefault) {
    shared.endAttribute(ATTR_BOLD, roleCode("bold-end"));
    shared.endAttribute(ATTR_ITALIC, roleCode("italic-end"));
    shared.endAttribute(ATTR_UNDERLINE, roleCode("underline-end"));
    shared.endAttribute(ATTR_SUPERSCRIPT, roleCode("superscript-end"));
    shared.endAttribute(ATTR_SUBSCRIPT, roleCode("subscript-end"));
    shared.state.specialRun = 0;
    return;
  }
  const uint8_t b1 = next.at(1), b3 = next.at(3), b5 = next.at(5);
  if (!next.has(1) || !(b1 & 1)) shared.endAttribute(ATTR_BOLD, roleCode("bold-end"));
  if (!next.has(1) || !(b1 & 2)) shared.endAttribute(ATTR_ITALIC, roleCode("italic-end"));
  if (!next.has(3) || !(b3 & 1)) {
    shared.endAttribute(ATTR_UNDERLINE, roleCode("underline-end"));
    shared.state.specialRun = 0;
  }
  if (!(b3 & PAGE_MARK)) shared.state.specialRun = 0;
  // The high bit of byte 5 tells the two apart: set, a superscript ends; clear, a subscript ends;
  // without the byte both do.
  if (!next.has(5) || (b5 & 0x80)) shared.endAttribute(ATTR_SUPERSCRIPT, roleCode("superscript-end"));
  if (!next.has(5) || !(b5 & 0x80)) shared.endAttribute(ATTR_SUBSCRIPT, roleCode("subscript-end"));
}

void WriteReader::openRun(const WriteProperty& next) {
  const uint8_t b1 = next.at(1), b3 = next.at(3), b5 = next.at(5);
  if (b1 & 1) shared.beginAttribute(ATTR_BOLD, roleCode("bold-start"));
  if (b1 & 2) shared.beginAttribute(ATTR_ITALIC, roleCode("italic-start"));
  if (b3 & 1) shared.beginAttribute(ATTR_UNDERLINE, roleCode("underline-start"));
  if (next.has(5)) {
    if (b5 & 0x80) {
      shared.endAttribute(ATTR_SUPERSCRIPT, roleCode("superscript-end"));
      shared.beginAttribute(ATTR_SUBSCRIPT, roleCode("subscript-start"));
    } else {
      shared.endAttribute(ATTR_SUBSCRIPT, roleCode("subscript-end"));
      shared.beginAttribute(ATTR_SUPERSCRIPT, roleCode("superscript-start"));
    }
  }
  shared.state.specialRun = (b3 & PAGE_MARK) ? 1 : 0;

  // The number is split: six bits at the top of byte 1 and two at the bottom of byte 4. Byte 1 of
  // 0x0D gives 3, and byte 4 of 1 adds 64, so the font is 67; bit 0 of byte 1 is bold.
  const uint16_t number = static_cast<uint16_t>((b1 >> 2) + (next.at(4) & 3) * 64);
  uint8_t size = next.at(2, DEFAULT_FONT_SIZE);
  if (size == 0) size = DEFAULT_FONT_SIZE;  // no size would divide the pitch by zero
  const int style = (b1 & 1 ? FONT_BOLD : 0) | (b1 & 2 ? FONT_ITALIC : 0);
  const bool fontChanged = number != fontNumber || size != fontSize;
  if (fontChanged) writeFontChange(number, size);
  // Bold and italic change the character widths, so a style change alone also selects the font
  // again, but it writes no font-change code. A number beyond the table selects an empty name.
  if (fontChanged || style != fontStyle) {
    eng.font.selectFont(number < fonts.size() ? fonts[number] : std::string(), size / 2, style);
    fontStyle = style;
  }
}

void WriteReader::writeFontChange(uint16_t number, uint8_t size) {
  Streams& io = eng.io;
  beginCode(io, roleCode("font-change"));
  // Old values come before new ones, so the fields may only be updated after the code. Half points
  // of 24 give a pitch of 240 / 24 = 10 and a height of 240 twips.
  writeDecimalParam(io, static_cast<uint16_t>(240 / fontSize));
  writeDecimalParam(io, fontNumber);
  writeDecimalParam(io, static_cast<uint16_t>(240 / size));
  writeDecimalParam(io, number);
  writeDecimalParam(io, static_cast<uint16_t>(size * 10));
  const std::string name = number < fonts.size() ? fonts[number].substr(0, WRITE_FONT_NAME_IN_CODE) : std::string();
  writeTextParam(io, name);
  endCode(io);
  fontNumber = number;
  fontSize = size;
}

// ---- paragraphs

void WriteReader::applyParagraph(const WriteProperty& p) {
  // A stored length of 0 or 0xFF is read as "all defaults", the same as a missing property.
  if (p.isDefault || p.stored == 0 || p.stored == 0xFF) {
    applyDefaultParagraph();
    return;
  }
  Streams& io = eng.io;
  // 1. justification
  const int justification = p.at(1) & 3;
  // Centre and flush right are only noted here. Their codes depend on the final margins and are
  // written in step 7, after tabs and indents. Justification is written at once and lasts until a
  // paragraph without it.
  if (justification == 1) shared.setPendingFlag(PEND_CENTER);
  else shared.takePendingFlag(PEND_CENTER);
  if (justification == 2) shared.setPendingFlag(PEND_FLUSH_RIGHT);
  else shared.takePendingFlag(PEND_FLUSH_RIGHT);
  if (justification == 3) {
    if (shared.setPendingFlag(PEND_JUSTIFY)) writeCode(io, roleCode("justify-start"));
  } else if (shared.takePendingFlag(PEND_JUSTIFY)) {
    writeCode(io, roleCode("justify-end"));
  }

  // 2. indents
  rightIndent = p.word(4, 0);
  int newRight = sectionRight - rightIndent;
  int newLeft = sectionLeft + p.word(6, 0);
  int newFirst = std::max(0, newLeft + static_cast<int16_t>(p.word(8, 0)));

  // 3. line spacing
  applyLineSpacing(p);

  // 4. running heads: measured from the page edges
  const uint8_t flags = p.at(16);
  if (flags & HEAD_FLAGS) {
    // Takes the section's margins out again. With the default page an unindented right edge moves
    // from 10440 to 12240, the page width.
    newLeft -= sectionLeft;
    newFirst = std::max(0, newFirst - sectionLeft);
    newRight += pageWidth - sectionRight;
  }
  if (newLeft != left || newRight != right || newFirst != firstLine) {
    left = newLeft;
    right = newRight;
    firstLine = newFirst;
    lineWidth = right - left;
  }
  // The start code goes out before picture, stops and indents, so that these fall inside the head.
  if (flags & HEAD_FLAGS) startRunningHead(flags);
  if (flags & HEAD_PICTURE) writeWritePicture();

  // 5. tabs, 6. indents
  applyTabs(p);
  // Has to follow the tabs: the indents insert stops of their own into the list just built, and
  // one table is then written for both.
  applyIndents();

  // 7. alignment
  if (shared.hasPending(PEND_CENTER)) {
    const int centre = (left + right) / 2;
    beginCode(io, roleCode("centre-start"));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, u16(centre / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(centre / TWIPS_PER_COLUMN));
    endCode(io);
  } else if (shared.hasPending(PEND_FLUSH_RIGHT)) {
    beginCode(io, roleCode("flush-right-start"));
    writeDecimalParam(io, 10);
    writeDecimalParam(io, u16(right / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(right / TWIPS_PER_COLUMN));
    endCode(io);
  }
}

void WriteReader::applyDefaultParagraph() {
  if (shared.takePendingFlag(PEND_JUSTIFY)) writeCode(eng.io, roleCode("justify-end"));
  for (uint16_t bit : {PEND_CENTER, PEND_FLUSH_RIGHT, PEND_8, PEND_16}) shared.takePendingFlag(bit);
  left = firstLine = sectionLeft;
  right = sectionRight;
  rightIndent = 0;
  writeMargins(left, right);
  lineWidth = right - left;
  column = 0;
  headKind = 0;
  // Defaults mean single spacing and the default stops too.
  const WriteProperty none;
  applyLineSpacing(none);
  applyTabs(none);
  // No indents are applied on this path, so the changed table, otherwise written by applyIndents,
  // is written here.
  if (shared.takePendingFlag(PEND_TABS)) writeTabTable();
}

void WriteReader::applyLineSpacing(const WriteProperty& p) {
  Streams& io = eng.io;
  // Byte 11 is the second half of the spacing word; with it present the whole word is. Steps are
  // half lines, so 360 twips are written as 3.
  if (p.has(11)) {
    const int spacing = p.word(10, TWIPS_PER_LINE);
    if (spacing != lineHeight) {
      beginCode(io, roleCode("line-spacing"));
      writeDecimalParam(io, u16(lineHeight / TWIPS_PER_HALF_LINE));
      writeDecimalParam(io, u16(spacing / TWIPS_PER_HALF_LINE));
      writeDecimalParam(io, u16(spacing));
      endCode(io);
      lineHeight = spacing;
      // Remembers that the spacing was changed, so that a later paragraph without the word brings
      // it back to 240.
      shared.setPendingFlag(PEND_LINE_SPACING);
    }
  } else if (shared.takePendingFlag(PEND_LINE_SPACING)) {
    beginCode(io, roleCode("line-spacing"));
    writeDecimalParam(io, u16(lineHeight / TWIPS_PER_HALF_LINE));
    writeDecimalParam(io, 2);
    writeDecimalParam(io, TWIPS_PER_LINE);
    endCode(io);
    lineHeight = TWIPS_PER_LINE;
    shared.setLineSpacing(SINGLE_LINE_HEIGHT);
  }
}

// The stored stops, then default stops from the next multiple of 720 after
// the last one (at least 144 on) up to the right margin.
bool WriteReader::applyTabs(const WriteProperty& p) {
  std::vector<WriteTab> stops;
  int last = 0;
  // Each stop takes four bytes from byte 22 on: a position word, a kind byte and one that is not
  // read. A zero position, the limit or the end of the stored bytes ends the list.
  for (int at = 22; static_cast<int>(stops.size()) < tabLimit && p.has(at + 1); at += 4) {
    const int position = p.word(at, 0);
    if (position == 0) break;
    stops.push_back({u16(position + sectionLeft), static_cast<uint8_t>(p.at(at + 2) & 3), 0});
    last = position;
  }
  // After a last stop at 500 the next default stop is 720; after one at 700 it is 1440, because
  // 720 would lie only 20 twips further on.
  for (int pos = ((last + TAB_MIN_GAP) / DEFAULT_TAB_STEP + 1) * DEFAULT_TAB_STEP;
       sectionLeft + pos <= sectionRight && static_cast<int>(stops.size()) < tabLimit; pos += DEFAULT_TAB_STEP)
    stops.push_back({u16(sectionLeft + pos), 0, 0});
  // The old list still contains stops that applyIndents added, so the paragraph after an indented
  // one can differ here even when both store the same stops.
  if (stops == tabs) return false;
  tabs = std::move(stops);
  shared.setPendingFlag(PEND_TABS);
  return true;
}

// The right indent is a margin; the left and first-line indents become
// stops that the paragraph indents to, backs out of or tabs over.
void WriteReader::applyIndents() {
  Streams& io = eng.io;
  writeMargins(sectionLeft, sectionRight - rightIndent);
  auto addStop = [&](int position) {
    // A position at the section's left needs no stop. In a full list the indent gets none, and the
    // first line, added first, has the better chance of room.
    if (position == sectionLeft || static_cast<int>(tabs.size()) >= tabLimit) return;
    // The binary search needs the list in ascending order, and the insertion keeps it so. A stop
    // already at the position stays with its own kind.
    auto it = std::lower_bound(tabs.begin(), tabs.end(), position,
                               [](const WriteTab& t, int p) { return t.position < p; });
    if (it != tabs.end() && it->position == position) return;
    tabs.insert(it, {u16(position), 0, 0});
    shared.setPendingFlag(PEND_TABS);
  };
  addStop(firstLine);
  addStop(left);
  if (shared.takePendingFlag(PEND_TABS)) writeTabTable();

  std::vector<int> stops;
  for (const WriteTab& t : tabs) stops.push_back(t.position);
  writeIndentCodes(io, stops, sectionLeft, left, firstLine);
}

void WriteReader::startRunningHead(uint8_t flags) {
  const int kind = (flags & HEAD_FOOTER) ? 6 : 4;
  headLines = 2;
  // The order of the tests matters: joinRunningHead takes output back, so it may be called only
  // once the two heads are known to match. When it succeeds the earlier start code serves both.
  if (!(lastParagraphWasHead && previousHeadKind == kind && joinRunningHead())) {
    Streams& io = eng.io;
    beginCode(io, kind == 6 ? roleCode("footer-start") : roleCode("header-start"));
    writeHexByteParam(io, static_cast<uint8_t>(previousHeadKind));
    writeDecimalParam(io, u16(previousHeadLines));
    writeDecimalParam(io, u16(sectionLeft / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(sectionRight / TWIPS_PER_COLUMN));
    writeDecimalParam(io, 1);
    writeDecimalParam(io, u16((kind == 6 ? footerPosition : headerPosition) / TWIPS_PER_LINE));
    endCode(io);
  }
  headKind = kind;
  shared.setPendingFlag(PEND_HEAD);
}

// Two running-head paragraphs of one kind in a row make one head: the
// output is taken back to the last running-head-end code, which is dropped,
// and what followed it is written again.
bool WriteReader::joinRunningHead() {
  constexpr uint32_t HOLD = 512;
  constexpr uint32_t FURTHEST = 65536;  // beyond this the end code is not looked for
  const int hold = eng.buffers.openVirtualBuffer(HOLD);
  // Without a holding buffer nothing has been taken back yet, and the caller begins a separate
  // head.
  if (hold < 0) return false;
  const auto letters = codeLetters(codeNumber(roleCode("running-head-end")));
  uint8_t recent[4] = {};  // the bytes taken just before, newest first
  uint32_t taken = 0, endRs = 0;
  bool found = false;
  while (taken < FURTHEST) {
    const int b = eng.io.unputByte();
    if (b < 0) break;
    eng.buffers.putBufferByte(b, hold);
    ++taken;
    // Going backwards, the RS seen last is the one nearest after the code's start, hence the
    // code's own end.
    if (b == IDF_RS) endRs = taken;
    // The byte just taken is the earliest in the output, so recent[0] to recent[3] are the four
    // that follow it, and the whole start of the code can be compared.
    if (b == IDF_ESC && recent[0] == IDF_GS && recent[1] == letters[0] && recent[2] == letters[1] &&
        recent[3] == letters[2] && endRs != 0) {
      found = true;
      break;
    }
    recent[3] = recent[2];
    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = static_cast<uint8_t>(b);
  }
  // The bytes come back newest taken first, which is their order.
  if (found)
    for (uint32_t i = endRs - 1; i < taken; ++i) eng.buffers.popBufferByte(hold);
  // Puts back what is left on the buffer: the bytes after the end code, or, when no code was
  // found, everything, which leaves the output as it was. With endRs 3 and taken 14, twelve bytes
  // were dropped and two return.
  for (int b; (b = eng.buffers.popBufferByte(hold)) >= 0;) eng.io.putByte(static_cast<uint8_t>(b));
  eng.buffers.closeVirtualBuffer(hold);
  return found;
}

}  // namespace vxr::conv::ms
