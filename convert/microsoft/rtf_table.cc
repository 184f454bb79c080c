// What the RTF table and frame words do. A table row is laid out as text
// columns, one a cell: the columns code at a row whose definition changed,
// the table-row code at each row, a column break after each cell.
#include <algorithm>
#include <cstdlib>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/rtf_reader.h"

namespace vxr::conv::ms::rtf {

namespace {

constexpr int TWIPS_PER_COLUMN = 144;

// An exact half column rounds up on the left edge and down on the right one. At 216 twips the left
// edge gives (216 + 72) / 144 = 2, the right edge (216 + 71) / 144 = 1.
int leftColumnOf(int32_t twips) { return static_cast<int>((twips + 72) / TWIPS_PER_COLUMN); }
int rightColumnOf(int32_t twips) { return static_cast<int>((twips + 71) / TWIPS_PER_COLUMN); }

// A span below 1 is written as 1, so an unmerged cell, whose merge is 0, counts as one column
// wide. number counts cells from 1.
void tableCell(Streams& io, int number, int span) {
  beginCode(io, roleCode("table-cell"));
  for (const int v : {number, std::max(1, span), 1, 0, 0, 2, 0}) writeDecimalParam(io, static_cast<uint16_t>(v));
  endCode(io);
}

}  // namespace

void Reader::onHardPage(Word, int16_t) { hardPage(); }

// Starts a new definition: the words that follow fill row_ from its first cell. The gap and height
// are not reset here and stay as last set.
void Reader::onRowDefinition(Word, int16_t) {
  consumeDelimiter();
  for (Cell& c : row_.cells) c = Cell{};
  row_.count = 0;
  row_.alignment = 0;
  lastCellX_ = 0;
  border_ = 0;
  cellMerge_ = 0;
  pending_ |= P_ROW_START;
}

// Ends the definition of one cell. Border and merge words come before the cell's right edge, so
// they are collected in border_ and cellMerge_, stored here and cleared for the next cell. A cell
// past MAX_CELLS is dropped.
void Reader::onCellX(Word, int16_t) {
  const int16_t n = readNumber();
  const int32_t x = n == -1 ? 0 : n;
  if (row_.count < MAX_CELLS) {
    Cell& c = row_.cells[static_cast<size_t>(row_.count)];
    // The first cell loses the gap once, later ones twice. With a gap of 108 and edges at 2880 and
    // 5760, the widths are 2880 - 108 = 2772 and 2880 - 216 = 2664. The gap must be known by now,
    // since a later change leaves these widths alone.
    const int32_t gap = row_.count == 0 ? row_.gap : 2 * row_.gap;
    c.width = std::max<int32_t>(0, x - lastCellX_ - gap);
    // A cell of no width has no border either.
    c.border = x == lastCellX_ ? 0 : border_;
    c.merge = cellMerge_;
    ++row_.count;
  }
  // Moves on for a dropped cell too, and for an edge left of the last one, whose width came out as
  // 0.
  lastCellX_ = x;
  border_ = 0;
  cellMerge_ = 0;
}

void Reader::onTableGap(Word, int16_t) {
  const int16_t n = readNumber();
  row_.gap = n < 0 ? 0 : n;
}

void Reader::onRowAlignment(Word, int16_t alignment) {
  consumeDelimiter();
  row_.alignment = alignment;
}

void Reader::onRowHeight(Word, int16_t) {
  const int16_t n = readNumber();
  // The sign is dropped after widening to 32 bits, so -32768 has a valid absolute value. A result
  // of -1 from readNumber counts as no height.
  row_.height = n == -1 ? 0 : std::abs(int32_t{n});
}

void Reader::onMerge(Word word, int16_t) {
  consumeDelimiter();
  if (word == CLMGF) {
    cellMerge_ = 1;
    return;
  }
  // A merged cell gets -1 and the nearest earlier cell that began a merge counts it. One start
  // followed by two merged cells ends as 3, -1, -1. The word comes before its own cell is stored,
  // so the search begins at the previous cell.
  cellMerge_ = -1;
  for (int k = row_.count - 1; k >= 0; --k) {
    Cell& first = row_.cells[static_cast<size_t>(k)];
    if (first.merge > 0) {
      if (first.merge < MAX_CELLS) ++first.merge;
      break;
    }
  }
}

void Reader::onBorderSide(Word, int16_t sides) {
  consumeDelimiter();
  borderSides_ = static_cast<uint16_t>(sides);
}

void Reader::onBorderStyle(Word, int16_t style) {
  consumeDelimiter();
  // Multiplying by 0x1111 copies a style below 16 into all four hex digits, and the sides mask
  // keeps the chosen ones. Style 2 with a mask of 0x00F0 adds 0x0020. The side word must therefore
  // come before its style word.
  border_ = static_cast<uint16_t>(border_ | (borderSides_ & (style * 0x1111)));
  // This copy outlasts the clearing of border_ at the next cell or row definition; startFrame
  // writes it as the frame's border.
  paragraphBorder_ = border_;
}

void Reader::onInTable(Word, int16_t) {
  consumeDelimiter();
  inTable_ = true;
  // Another table paragraph cancels a table end that is still pending, so the columns stay open
  // from row to row.
  pending_ = static_cast<uint16_t>((pending_ | P_ROW_START) & ~P_TABLE_END);
}

// With newRow_ set, the next rowStart writes a table-row code even when the definition is
// unchanged.
void Reader::onRow(Word, int16_t) {
  consumeDelimiter();
  currentCell_ = 0;
  newRow_ = true;
  pending_ |= P_ROW_START;
}

void Reader::onCell(Word, int16_t) {
  consumeDelimiter();
  // The second test accepts the first cell of a table whose opening codes are still pending.
  if (!tableOpen_ && !(inTable_ && (pending_ & P_ROW_START))) {
    // A cell outside any row: its text is kept apart by a tab.
    tabCharacter();
    return;
  }
  flushPending();
  // Alignment, style use and frame are closed before the column break, so that none runs across
  // into the next cell.
  endAlignment();
  endStyleUse();
  endFrame();
  // The style itself is still active, so its use is asked for again in the next cell.
  if (activeStyle_ >= 0) pending_ |= P_STYLE_START;
  // The cell's text ends its line, or the next row's cell would run on in
  // the same line of its column.
  if (lineWidth_ > 0) writeCode(io_, roleCode("forced line-break"));
  writeCode(io_, roleCode("hard column-break"));
  lineWidth_ = 0;
  continuation_ = false;
  ++currentCell_;
  if (currentCell_ < row_.count) {
    const Cell& c = row_.cells[static_cast<size_t>(currentCell_)];
    // Cells merged into an earlier one get a column break but no table-cell code. With merges 2,
    // -1, 0, rowStart writes cell 1 with span 2 and this line later writes cell 3 with span 1.
    if (c.merge >= 0) tableCell(io_, currentCell_ + 1, c.merge);
  }
}

// May be called with no table open: it then writes nothing, but still makes the next row begin at
// its first cell.
void Reader::closeTable() {
  if (tableOpen_) writeCode(io_, roleCode("columns-end"));
  tableOpen_ = false;
  newRow_ = true;
  currentCell_ = 0;
}

// Works in two stages. A new or changed definition closes the old columns and opens new ones; then
// a row not yet begun gets its table-row code and first cell. A call in the middle of an unchanged
// row writes nothing.
void Reader::rowStart() {
  if (!tableOpen_ || !(row_ == writtenRow_)) {
    closeTable();
    writeTabs();
    if (openAlignment_ & Q_JUSTIFY) {
      writeCode(io_, roleCode("justify-end"));
      openAlignment_ = static_cast<uint16_t>(openAlignment_ & ~Q_JUSTIFY);
    }
    const int count = row_.count;
    const int32_t gap = row_.gap;
    int32_t used = 0;
    for (int k = 0; k < count; ++k) used += row_.cells[static_cast<size_t>(k)].width + 2 * gap;
    int32_t offset = 0;
    // The space left between the margins, 0 for a table that is too wide. With a page of 12240,
    // margins of 1440 and 7200 used, 2160 is free: a centred table moves by 1080, a right-aligned
    // one by 2160.
    const int32_t free = std::max<int32_t>(0, pageWidth_ - leftMargin_ - rightMargin_ - used);
    if (row_.alignment == 2) offset = free / 2;
    else if (row_.alignment == 3) offset = free;
    // Each cell's place: in columns, then in twips.
    std::array<int32_t, MAX_CELLS> start{}, columnsWide{}, twipsWide{};
    // With a left margin of 1440, a gap of 108, no offset and widths of 2772 and 2664, the cells
    // start at 1548 and 1548 + 2772 + 216 = 4536.
    int32_t x = leftMargin_ + gap + offset;
    for (int k = 0; k < count; ++k) {
      const Cell& c = row_.cells[static_cast<size_t>(k)];
      start[static_cast<size_t>(k)] = x;
      columnsWide[static_cast<size_t>(k)] = c.merge > 1 ? c.width / c.merge : c.width;
      twipsWide[static_cast<size_t>(k)] =
          c.merge > 1 ? std::max<int32_t>(0, (c.width - 2 * gap * (c.merge - 1)) / c.merge) : c.width;
      x += c.width + 2 * gap;
    }
    beginCode(io_, roleCode("columns"));
    writeHexByteParam(io_, row_.alignment == 2 ? '.' : row_.alignment == 3 ? '>' : 0x0E);
    writeDecimalParam(io_, static_cast<uint16_t>(count));
    // The edges go out twice, all cells in text columns first and then all cells in twips, so the
    // two loops must cover the same cells in the same order.
    for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
      writeDecimalParam(io_, static_cast<uint16_t>(leftColumnOf(start[k])));
      writeDecimalParam(io_, static_cast<uint16_t>(rightColumnOf(start[k] + columnsWide[k])));
      writeDecimalParam(io_, 0);
    }
    for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
      writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(start[k], 0, 0xFFFF)));
      writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(start[k] + twipsWide[k], 0, 0xFFFF)));
      writeDecimalParam(io_, 0);
    }
    endCode(io_);
    writeCode(io_, roleCode("columns-start"));
    tableOpen_ = true;
    // Kept for the comparison at the top, which lets following rows of the same shape share these
    // columns.
    writtenRow_ = row_;
    newRow_ = true;
  }
  if (!newRow_) return;
  beginCode(io_, roleCode("table-row"));
  writeDecimalParam(io_, static_cast<uint16_t>(row_.count));
  const bool tall = row_.height >= 300;
  // Heights under 300 twips are written as 0 in both parameters. Others are rounded to the nearest
  // 240 twips for the line count: 300 gives 1, 360 gives 2.
  writeDecimalParam(io_, static_cast<uint16_t>(tall ? (row_.height + 120) / 240 : 0));
  writeDecimalParam(io_, static_cast<uint16_t>(tall ? std::min<int32_t>(row_.height, 0xFFFF) : 0));
  for (int k = 0; k < row_.count; ++k) writeHexWordParam(io_, row_.cells[static_cast<size_t>(k)].border);
  writeDecimalParam(io_, static_cast<uint16_t>(row_.alignment));
  endCode(io_);
  // Only the first cell is announced here; onCell announces the others as it reaches them. A row
  // without cells still gets cell 1 with span 1.
  tableCell(io_, 1, row_.count > 0 ? row_.cells[0].merge : 1);
  newRow_ = false;
  currentCell_ = 0;
}

// ---- frames

void Reader::onFrameWord(Word word, int16_t kind) {
  switch (word) {
    case POSX:
    case POSY: {
      const int16_t n = readNumber();
      const int32_t at = n == -1 ? 0 : n;
      if (word == POSX) {
        // An explicit position replaces an alignment word seen earlier, and a later alignment word
        // replaces it in turn. hasX tells a position of 0 from none given.
        frame_.horizontal = 0;
        frame_.x = at;
        frame_.hasX = true;
      } else {
        frame_.vertical = 0;
        frame_.y = at;
      }
      break;
    }
    case ABSW:
    case ABSH:
    case DXFRTEXT: {
      // Sizes only: they ask for no frame of their own.
      const int16_t n = readNumber();
      const int32_t v = n == -1 ? 0 : std::abs(int32_t{n});
      (word == ABSW ? frame_.width : word == ABSH ? frame_.height : frame_.distance) = v;
      return;
    }
    case POSXC:
    case POSXI:
    case POSXL:
    case POSXO:
    case POSXR: consumeDelimiter(); frame_.horizontal = kind; break;
    case POSYIL:
    case POSYT:
    case POSYC:
    case POSYB: consumeDelimiter(); frame_.vertical = kind; break;
    case PVMRG:
    case PVPG: consumeDelimiter(); frame_.verticalReference = kind; break;
    default: consumeDelimiter(); frame_.horizontalReference = kind; break;
  }
  // Reached by the position, alignment and reference words only, since the sizes have returned
  // above.
  frameRequested_ = true;
  pending_ |= P_FRAME_START;
}

void Reader::startFrame() {
  if (inTable_ || !frameRequested_) return;
  // Paragraphs with the same frame settings share one frame; a change closes the old frame and
  // opens another.
  if (frameOpen_ && frame_ == writtenFrame_) return;
  endFrame();
  const Frame& f = frame_;
  const int verticalAlignment = f.vertical >= 1 && f.vertical <= 3 ? f.vertical : 4;
  static constexpr int HORIZONTAL[] = {4, 0, 2, 1, 0, 1};  // by kind: at a position, left ... outside
  const int horizontalAlignment = HORIZONTAL[std::clamp(f.horizontal, 0, 5)];
  const int horizontalReference =
      f.horizontalReference == 2 ? 1 : f.horizontalReference == 1 ? (f.hasX ? 2 : 0) : 0;
  beginCode(io_, roleCode("frame"));
  writeHexByteParam(io_, 0);
  const int32_t lineLength = pageWidth_ - leftMargin_ - rightMargin_;
  // The order is that of the frame code's parameters. Without a width the frame takes the full
  // line between the margins, and without a horizontal position it starts at the left margin. The
  // vertical place adds 240 twips for each of topLines_: 6 lines and a y of 720 give 2160.
  const int32_t values[] = {
      f.verticalReference == 1 || f.horizontalReference == 1 || f.vertical != 0 ? 1 : 0,
      verticalAlignment,
      horizontalAlignment,
      horizontalReference,
      1,
      f.width > 0 ? f.width : lineLength,
      f.height,
      f.hasX ? f.x : leftMargin_,
      240 * topLines_ + f.y,
      0,
      0,
      0,
      0,
  };
  // Parameters are 16-bit, so a negative position becomes 0 instead of wrapping to a large number.
  for (const int32_t v : values) writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xFFFF)));
  writeHexWordParam(io_, paragraphBorder_);
  writeDecimalParam(io_, 0);
  writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(f.y, 0, 0xFFFF)));
  endCode(io_);
  frameOpen_ = true;
  writtenFrame_ = frame_;
}

// Inside a style's use the frame's end is marked as the style's.
void Reader::endFrame() {
  if (!frameOpen_) return;
  const Style* s = styleInUse_ >= 0 ? &styles_[static_cast<size_t>(styleInUse_)] : nullptr;
  // The style's two codes enclose the frame end, so both depend on the same test.
  if (s != nullptr) {
    beginCode(io_, roleCode("style-use-end"));
    writeStyleName(*s);
    endCode(io_);
  }
  writeCode(io_, roleCode("frame-end"));
  if (s != nullptr) writeCode(io_, roleCode("style-properties-end"));
  frameOpen_ = false;
}

}  // namespace vxr::conv::ms::rtf
