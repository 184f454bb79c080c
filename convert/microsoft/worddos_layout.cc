// Word for DOS paragraphs and sections: spacing, keeps, indents, tabs,
// running heads (a head right after one of the same placement continues
// it), frames, line and page breaks, and the page layout of each section.
#include <algorithm>
#include <utility>

#include "convert/doswp/take_back.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms {

namespace {

// Turns paragraph and section properties into layout codes of the output stream. applySection
// fixes the page, margins and text columns first, and applyParagraph works inside them: it
// resolves a style, opens a running head or frame, sets indents and spacing, and opens the
// alignment last. paragraphEnd closes what belongs to the paragraph and may call applyParagraph
// again for the next one. The fields hold what was last written, so many codes go out on a change,
// several with the old value beside the new. Lengths come in twips and become columns of 144 and
// lines of 240.
constexpr int TWIPS_PER_COLUMN = 144;
constexpr int TWIPS_PER_LINE = 240;
constexpr uint32_t TAKE_BACK_LIMIT = 512;
constexpr uint8_t COLUMNS_KIND = 0x05;
constexpr int DEFAULT_TAB_STEP = 5;  // columns, 720 twips

// Clamping keeps a negative column or an oversized sum from wrapping round: -3 becomes 0 and 70000
// becomes 65535.
uint16_t u16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }
// Rounds to the nearest column: 720 twips give (720 + 72) / 144 = 5. This holds from 0 up, so a
// negative indent is passed by its magnitude.
int columns(int twips) { return (twips + TWIPS_PER_COLUMN / 2) / TWIPS_PER_COLUMN; }
int lines(int twips) { return (twips + TWIPS_PER_LINE / 2) / TWIPS_PER_LINE; }

// Takes the output back to the last unit `stop` accepts, drops that unit
// and writes the rest again; false (nothing changed) when it is not within
// the limit.
bool dropLast(Streams& io, const doswp::UnitTest& stop) {
  doswp::TakenBack after = doswp::takeBackUntil(io, stop, TAKE_BACK_LIMIT);
  if (after.end != doswp::TakeBackEnd::STOP) {
    doswp::writeAgain(io, after.bytes);
    return false;
  }
  // The first call stopped with the wanted unit still in the output. This test refuses the first
  // unit it sees and accepts the second, so one unit is taken off, and its bytes are ignored.
  bool first = true;
  doswp::takeBackUntil(io, [&](const doswp::OutputUnit&) { return !std::exchange(first, false); }, TAKE_BACK_LIMIT);
  doswp::writeAgain(io, after.bytes);
  return true;
}

}  // namespace

// ---- paragraphs

void WordDosReader::applyParagraph(const DosProperty& run) {
  Streams& io = eng.io;
  paragraphStart = false;
  int code = -1;
  const DosProperty& p = styled(run, code);
  const int align = p.at(1) & 3;
  // A note takes over justification and alignment and nothing else. Returning here leaves the
  // body's style, frame, margins and line spacing as they were for the text after the note.
  if (inFootnote) {
    setJustified(align == 3);
    if (align == 1) openCentred(u16((leftColumn + rightColumn) / 2), u16(column + leftColumn));
    if (align == 2) openFlushRight(10, u16(rightColumn + 1), u16(leftColumn + 10));
    return;
  }
  const uint8_t heads = p.at(16) & 0x0F;
  if (heads != 0) startRunningHead(heads);
  useStyle(paragraphStyle, code);
  writeFrame(p);

  if (const uint16_t before = p.word(12, 0); before != 0) {
    writeSpaceCode(roleCode("space-before"), before);
    for (int i = lines(before); i > 0; --i) writeCode(io, roleCode("hard new-line"));
  }
  setJustified(align == 3);
  const uint8_t keeps = p.at(1);
  // The height is estimated from the bytes left in the run: 300 bytes at a width of 60 give 5,
  // plus 1, doubled to 12, or plus 3 and 16 when bit 8 is set. With no known boundary the length
  // counts as 0.
  if (keeps & 0x0C) {
    const uint32_t length = paraBoundary != WORDDOS_NEVER ? paraBoundary - shared.state.position : 0;
    beginCode(io, roleCode("keep-together"));
    writeDecimalParam(io, u16(2 * (static_cast<int>(length / std::max(width(), 1)) + ((keeps & 8) ? 3 : 1))));
    endCode(io);
  }
  if (keeps & 0x10) writeCode(io, roleCode("side-by-side paragraph"));

  const int right = columns(p.word(4, 0));
  if (right != rightIndent) {
    if (right > 0) {
      beginCode(io, roleCode("right indent"));
      writeDecimalParam(io, u16(right));
      writeDecimalParam(io, p.word(4, 0));
      endCode(io);
    }
    // At least one column is left between the margins: in a section from 12 to 72 the indent stops
    // at 59, while 5 columns give a right margin of 67.
    rightIndent = std::min(right, sectionRight - sectionLeft - 1);
    writeMargins(sectionLeft, sectionRight - rightIndent);
  }
  applyIndentsAndTabs(p);

  const uint16_t spacing = p.word(10, 240);
  if (spacing != lineSpacing) {
    if (spacing == 240) {
      beginCode(io, roleCode("line-spacing"));
      writeDecimalParam(io, u16((lineSpacing + 60) / 120));
      writeDecimalParam(io, 2);
      writeDecimalParam(io, 240);
      endCode(io);
      shared.setLineSpacing(SINGLE_LINE_HEIGHT);
    } else if (spacing < 60) {
      // Below 60 twips the rounding to half-lines would give 0, as (59 + 60) / 120 does, so no
      // code is written and only the shared line height is set.
      shared.setLineSpacing(static_cast<int16_t>(spacing / 10));
    } else {
      beginCode(io, roleCode("line-spacing"));
      writeDecimalParam(io, u16((lineSpacing + 60) / 120));
      writeDecimalParam(io, u16((spacing + 60) / 120));
      writeDecimalParam(io, spacing);
      endCode(io);
    }
    lineSpacing = spacing;
  }
  spaceAfter = 0;
  if (const uint16_t after = p.word(14, 0); after != 0) {
    writeSpaceCode(roleCode("space-after"), after);
    spaceAfter = lines(after);
  }
  // Kept for lineBreak, which has to open the same alignment again. The opening comes last because
  // it needs leftColumn, rightColumn and column as the margins and indents above have set them.
  paragraphAlign = align;
  if (align == 1) openCentred(u16((leftColumn + rightColumn) / 2), u16(column + leftColumn));
  else if (align == 2) openFlushRight(10, u16(rightColumn + 1), u16(leftColumn + 10));
}

// Stops from the paragraph (columns from the left margin), then the left
// and first-line indents over them.
void WordDosReader::applyIndentsAndTabs(const DosProperty& p) {
  static constexpr uint8_t LEADERS[8] = {0, '.', '-', '_', 0, 0, 0, 0};
  std::vector<DosTab> stops;
  // Stops take 4 bytes each from offset 22 and end before 102, where the frame values begin, which
  // gives room for 20. The list also ends where the stored property does or at a position of 0.
  for (int at = 22; at + 1 < 102 && p.has(at + 1) && stops.size() < DOS_TAB_LIMIT; at += 4) {
    const uint16_t position = p.word(at, 0);
    if (position == 0) break;
    const uint8_t kind = p.at(at + 2);
    // Bits 0-2 hold the kind, with values above 3 taken as 0, and bits 3-5 pick the leader: 0x0B
    // gives kind 3 and a dot.
    stops.push_back({columns(position), static_cast<uint8_t>((kind & 7) <= 3 ? kind & 7 : 0), LEADERS[(kind >> 3) & 7]});
  }
  setTabs(std::move(stops), DEFAULT_TAB_STEP);

  const int left = columns(p.word(6, 0));
  const auto first = static_cast<int16_t>(p.word(8, 0));
  // The first-line value is signed and relative to the left indent, so its magnitude is rounded
  // and the sign put back: 720 and -720 give 5 - 5 = 0.
  const int firstLine = left + (first >= 0 ? columns(first) : -columns(-first));
  indent = std::max(left, 0);
  column = std::max(firstLine, 0);
  if (left == 0 && firstLine == 0) return;
  Streams& io = eng.io;
  beginCode(io, roleCode("first-line-indent"));
  writeDecimalParam(io, u16(leftColumn + left));
  writeDecimalParam(io, u16(leftColumn + std::max(firstLine, 0)));
  endCode(io);
  writeIndents(left, firstLine);
}

// Bit 0 selects the foot and bits 1-2 the pages: flags of 3 give 8 + 2 = 10. The result is at
// least 4, so 0 can mean that no head is open.
void WordDosReader::startRunningHead(uint8_t flags) {
  const int pages = (flags >> 1) & 3;
  const bool foot = flags & 1;
  headPlacement = (pages == 1 ? 8 : pages == 2 ? 16 : 4) + (foot ? 2 : 0);
  Streams& io = eng.io;
  // The paragraph joins the head before it by removing that head's end code. If the code is out of
  // reach, a new head starts below.
  if (lastHeadPlacement == headPlacement &&
      dropLast(io, [](const doswp::OutputUnit& u) { return u.is(Code::END_OF_HEADER_FOOTER); }))
    return;
  beginCode(io, foot ? roleCode("footer-start") : roleCode("header-start"));
  writeHexByteParam(io, static_cast<uint8_t>(headPlacement));
  writeDecimalParam(io, 1);
  writeDecimalParam(io, u16(leftColumn));
  writeDecimalParam(io, u16(rightColumn));
  writeDecimalParam(io, 1);
  writeDecimalParam(io, u16(lines(foot ? section.word(20, 30240) : section.word(18, 720))));
  endCode(io);
}

// Borders of four sides (1 single, 2 double, 5 thick) go into the frame
// code; a paragraph placed by its frame values opens a frame.
void WordDosReader::writeFrame(const DosProperty& p) {
  Streams& io = eng.io;
  const uint8_t frameByte = p.at(19);
  const auto h = static_cast<int16_t>(p.word(102, 0)), v = static_cast<int16_t>(p.word(104, 0));
  const auto w = static_cast<int16_t>(p.word(106, 0));
  const bool placed = (frameByte & 0x1F) != 0 || h != 0 || v != 0 || w != 0;
  const uint8_t flags = p.at(16);
  const int line = (flags & 0x80) ? 5 : (flags & 0x40) ? 2 : 1;
  uint16_t border = 0;
  const uint8_t sides = (flags & 0x10) ? 0x0F : (flags & 0x20) ? (p.at(17) & 0x0F) : 0;
  // One nibble holds the line of one side: double lines on sides 0 and 2 give 0x0202.
  for (int side = 0; side < 4; ++side)
    if (sides & (1 << side)) border = static_cast<uint16_t>(border | line << (4 * side));
  const std::array<uint16_t, 6> values = {frameByte, static_cast<uint16_t>(h), static_cast<uint16_t>(v),
                                          static_cast<uint16_t>(w), p.word(20, 0), border};
  // The frame stays open while the six values repeat, so neighbouring paragraphs share it; a
  // change in one value, the borders included, closes it.
  if (!placed || values != frame) {
    if (inFrame) writeCode(io, roleCode("frame-end"));
    inFrame = false;
  }
  if (!placed || inFrame) return;
  beginCode(io, roleCode("frame"));
  writeHexByteParam(io, 0);
  writeDecimalParam(io, v == -70 ? 0 : 1);
  writeDecimalParam(io, v == -71 ? 1 : v == -72 ? 2 : v == -73 ? 3 : 4);
  writeDecimalParam(io, h == -81 ? 2 : h == -82 ? 1 : 0);
  writeDecimalParam(io, (frameByte & 0x1C) == 0 ? 1 : 0);
  writeDecimalParam(io, 1);
  writeDecimalParam(io, u16(w > 0 ? w : 0));
  writeDecimalParam(io, 0);
  writeDecimalParam(io, u16(h > 0 ? h : 0));
  writeDecimalParam(io, u16(v > 0 ? v : 0));
  const uint16_t distance = p.word(20, 0) != 0 ? p.word(20, 0) : 72;
  for (int i = 0; i < 4; ++i) writeDecimalParam(io, distance);
  writeHexByteParam(io, static_cast<uint8_t>(border >> 8));
  writeHexByteParam(io, static_cast<uint8_t>(border));
  endCode(io);
  frame = values;
  inFrame = true;
}

// Closes hidden text, style and alignment before the new-line that ends the paragraph. In a note
// it stops once the column is reset, because applyParagraph opened no style, head or spacing
// there.
void WordDosReader::paragraphEnd() {
  Streams& io = eng.io;
  hiddenText(false);
  if (!inFootnote) useStyle(paragraphStyle, -1);
  endAlignment();
  writeCode(io, roleCode("hard new-line"));
  if (!inFootnote) {
    if (headPlacement != 0) {
      beginCode(io, roleCode("running-head-end"));
      writeDecimalParam(io, 1);
      writeHexByteParam(io, static_cast<uint8_t>(headPlacement));
      endCode(io);
    } else {
      countLine();
      for (int i = 0; i < spaceAfter; ++i) {
        writeCode(io, roleCode("hard new-line"));
        countLine();
      }
    }
    lastHeadPlacement = headPlacement;
    headPlacement = 0;
  }
  column = indent;
  atParagraphEnd = true;
  if (inFootnote) return;
  // A run can cover several paragraphs. While its boundary still lies ahead it is applied afresh
  // here, because style and alignment were just closed; at the end of the text nothing more is
  // opened.
  paragraphStart = true;
  // The next paragraph's run may already be the one read.
  if (paraBoundary > shared.state.position && shared.state.position < shared.state.textEnd) applyParagraph(paragraph);
}

void WordDosReader::lineBreak() {
  Streams& io = eng.io;
  endAlignment();
  writeCode(io, roleCode("forced line-break"));
  writeCode(io, roleCode("hard new-line"));
  countLine();
  column = indent;
  if (paragraphAlign == 1) openCentred(u16((leftColumn + rightColumn) / 2), u16(leftColumn));
  else if (paragraphAlign == 2) openFlushRight(10, u16(rightColumn), u16(leftColumn));
}

// 12 between sections is the section mark; within text columns it ends the
// columns for the page and starts them again.
void WordDosReader::pageBreak(int b) {
  Streams& io = eng.io;
  endAlignment();
  lineCount = 0;
  column = 0;
  if (!columnsOn) {
    writeCode(io, roleCode("hard page-break"));
  } else if (b == 14 || shared.state.position >= sectionBoundary) {
    // A 12 at the section's end writes just the break: applySection comes next and closes the
    // columns itself.
    writeCode(io, b == 14 ? roleCode("hard column-break") : roleCode("hard page-break"));
  } else {
    writeCode(io, roleCode("columns-end"));
    writeCode(io, roleCode("hard page-break"));
    writeColumns();
  }
}

// ---- sections

void WordDosReader::writeMargins(int left, int right) {
  Streams& io = eng.io;
  beginCode(io, roleCode("margins"));
  writeDecimalParam(io, u16(marginLeft));
  writeDecimalParam(io, u16(marginRight));
  writeDecimalParam(io, u16(left));
  writeDecimalParam(io, u16(right));
  writeDecimalParam(io, u16(left * TWIPS_PER_COLUMN));
  writeDecimalParam(io, u16(right * TWIPS_PER_COLUMN));
  endCode(io);
  marginLeft = left;
  marginRight = right;
  leftColumn = left;
  rightColumn = std::max(right, left + 1);
}

void WordDosReader::writeColumns() {
  Streams& io = eng.io;
  const int n = section.at(17, 1);
  const int left = section.word(12, 1800), width = section.word(14, 8640), gap = section.word(22, 720);
  // With left 1800, width 4000 and gap 720 the second text column starts at 6520 twips, written as
  // 45 in the first loop and as 6520 in the second.
  auto start = [&](int i) { return left + i * (width + gap); };
  beginCode(io, roleCode("columns"));
  writeHexByteParam(io, COLUMNS_KIND);
  writeDecimalParam(io, u16(n));
  for (int i = 0; i < n; ++i) {
    writeDecimalParam(io, u16(start(i) / TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(i + 1 == n ? marginRight : (start(i) + width) / TWIPS_PER_COLUMN));
    writeDecimalParam(io, 0);
  }
  for (int i = 0; i < n; ++i) {
    writeDecimalParam(io, u16(start(i)));
    writeDecimalParam(io, u16(start(i) + width));
    writeDecimalParam(io, 0);
  }
  endCode(io);
  writeCode(io, roleCode("columns-start"));
  columnsOn = true;
}

// The section in force until the next boundary: Word setting codes for its
// fields, then the page, margin, numbering and column codes that changed.
void WordDosReader::applySection() {
  Streams& io = eng.io;
  const bool first = sectionNumber == 0;
  DosSection s;
  if (nextSection < sections.size()) s = sections[nextSection++];
  sectionBoundary = s.end;
  // Copied before section is replaced, because the comparisons below need the values that were in
  // force until now.
  const DosProperty previous = section;
  const DosProperty& p = s.property;
  section = p;
  ++sectionNumber;
  auto setting = [&](uint16_t number, uint16_t value) {
    beginCode(io, Code::WORD_SETTING);
    writeDecimalParam(io, number);
    writeDecimalParam(io, value);
    endCode(io);
  };
  setting(23, u16(sectionNumber));
  if (p.at(0) & 1) setting(3, static_cast<uint16_t>(p.at(0) >> 1));
  const int kind = p.at(1) & 7;
  setting(19, static_cast<uint16_t>(kind));
  // A continuous section goes on where the last one stopped: its mark does
  // not break the page.
  if (!first && kind == 0)
    dropLast(io, [](const doswp::OutputUnit& u) {
      return u.is(Code::HNP) || u.is(Code::HCB);
    });
  // Byte offset, setting number and fallback. A row is written when its word is stored or its
  // effective value changes, so a section that falls back to the default after another value still
  // reports it.
  static constexpr struct {
    int at;
    uint16_t number, fallback;
  } SETTINGS[] = {{2, 6, 15840}, {4, 7, 12240}, {8, 8, 1440}, {10, 9, 12960}, {18, 20, 720}, {20, 21, 30240}};
  for (const auto& row : SETTINGS)
    if (p.has(row.at + 1) || p.word(row.at, row.fallback) != previous.word(row.at, row.fallback))
      setting(row.number, p.word(row.at, row.fallback));
  if (p.has(17) || p.at(17, 1) != previous.at(17, 1)) setting(28, p.at(17, 1));
  if (p.has(23) || p.word(22, 720) != previous.word(22, 720)) setting(22, p.word(22, 720));

  // Off is two zeros. When on, the first byte carries 0x80 and the second a distance in columns,
  // capped at 255: the fallbacks give 0x81 and 576 / 144 = 4.
  const std::array<uint8_t, 2> numbering =
      (p.at(16) & 0x20) ? std::array<uint8_t, 2>{static_cast<uint8_t>(p.word(32, 1) | 0x80),
                                                 static_cast<uint8_t>(std::min(p.word(30, 576) / 144, 0xFF))}
                        : std::array<uint8_t, 2>{};
  if (numbering != lineNumbering) {
    beginCode(io, roleCode("line-numbering"));
    for (const uint8_t v : {lineNumbering[0], lineNumbering[1], numbering[0], numbering[1]}) writeHexByteParam(io, v);
    endCode(io);
    lineNumbering = numbering;
  }

  const int newPageLines = p.word(2, 15840) / TWIPS_PER_LINE, newTextLines = p.word(10, 12960) / TWIPS_PER_LINE;
  const int newTop = p.word(8, 1440) / TWIPS_PER_LINE;
  beginCode(io, roleCode("page-length"));
  writeDecimalParam(io, u16(pageLines));
  writeDecimalParam(io, u16(textLines));
  writeDecimalParam(io, u16(newPageLines));
  writeDecimalParam(io, u16(newTextLines));
  endCode(io);
  if (first || newTextLines != textLines) {
    const int bottom = std::max(newPageLines - newTop - newTextLines, 0);
    beginCode(io, roleCode("bottom-margin"));
    writeDecimalParam(io, u16(bottom));
    writeDecimalParam(io, u16(bottom * TWIPS_PER_LINE));
    endCode(io);
  }
  beginCode(io, roleCode("top-margin"));
  writeDecimalParam(io, u16(topLines));
  writeDecimalParam(io, u16(newTop));
  endCode(io);
  pageLines = newPageLines;
  textLines = newTextLines;
  topLines = newTop;
  linesPerPage = std::max(textLines, 1);

  const int count = std::max<int>(p.at(17, 1), 1);
  const int left = p.word(12, 1800), width = p.word(14, 8640), gap = p.word(22, 720);
  sectionLeft = left / TWIPS_PER_COLUMN;
  sectionRight = std::max((left + width) / TWIPS_PER_COLUMN, sectionLeft + 1);
  // The margins span the text columns and the gaps between them. writeMargins also sets
  // rightColumn from this, so the cut to one column has to follow it.
  writeMargins(sectionLeft, (left + count * width + (count - 1) * gap) / TWIPS_PER_COLUMN);
  // The line model works in one column's width.
  rightColumn = std::max(sectionRight - rightIndent, leftColumn + 1);
  if (!tabs.empty()) tabsWritten = false;

  static constexpr uint16_t STYLES[8] = {0, 5, 4, 3, 2, 0, 0, 0};
  const int styleField = (p.at(1) >> 3) & 7;
  const uint16_t style = styleField == 0 ? pageNumberStyle : STYLES[styleField];
  const uint16_t number = p.word(6, 0xFFFF);
  // The number goes before the style because its first byte gets 0x80 from the old pageNumberStyle
  // when that is 4 or 5.
  if (number != 0xFFFF && number != pageNumber) {
    const auto roman = [](uint16_t st) { return st == 4 || st == 5 ? 0x80 : 0; };
    beginCode(io, roleCode("page-number-value"));
    writeHexByteParam(io, static_cast<uint8_t>((pageNumber >> 8) | roman(pageNumberStyle)));
    writeHexByteParam(io, static_cast<uint8_t>(pageNumber));
    writeHexByteParam(io, static_cast<uint8_t>(number >> 8));
    writeHexByteParam(io, static_cast<uint8_t>(number));
    endCode(io);
    pageNumber = number;
  }
  if (style != pageNumberStyle) {
    beginCode(io, roleCode("page-number-style"));
    writeDecimalParam(io, pageNumberStyle);
    writeDecimalParam(io, style);
    endCode(io);
    pageNumberStyle = style;
  }
  if (p.word(26, 720) != previous.word(26, 720) || p.word(28, 10440) != previous.word(28, 10440)) {
    beginCode(io, roleCode("further section"));
    writeDecimalParam(io, p.word(28, 10440));
    writeDecimalParam(io, p.word(26, 720));
    endCode(io);
  }
  // Columns of the old section end before new ones start. writeColumns comes after writeMargins
  // because it takes the last column's right edge from marginRight.
  if (columnsOn) {
    writeCode(io, roleCode("columns-end"));
    columnsOn = false;
  }
  if (count > 1) writeColumns();
}

}  // namespace vxr::conv::ms
