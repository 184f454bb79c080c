// The skeleton the Word for DOS and Works readers stand on: property pages,
// the walk, lines in columns, attributes, fonts, alignment, tabs, indents.
#include "convert/microsoft/word_skeleton.h"

#include <algorithm>
#include <cstring>

#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"
#include "convert/engine/read_ahead.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::ms {

namespace {

// The count byte is the last of the 128 on a page. Ahead of it lie a four-byte position, the
// six-byte entries and the property bytes those entries point to, so 127 is also the limit that
// property data may not cross.
constexpr int PAGE_ENTRY_COUNT = 127;
// (127 - 4) / 6 gives 20 whole entries, the most that fit even with no property data on the page.
constexpr int PAGE_MAX_ENTRIES = (PAGE_ENTRY_COUNT - 4) / 6;
// An entry with this offset has no property bytes on the page, so the run takes the defaults.
constexpr uint16_t DEFAULT_PROPERTY = 0xFFFF;
// At 1440 twips to the inch this is ten columns to the inch.
constexpr int TWIPS_PER_COLUMN = 144;
constexpr uint16_t RIGHT_TAB_ALIGNMENT = 44;
constexpr int LOOK_AHEAD = 512;
constexpr int DEFAULT_TAB_STEP = 5;

// setAttributes() walks these rows for both ends and starts. A_HIDDEN and A_REVISION have no row,
// so those bits pass through it without effect.
constexpr AttributeRow ATTRIBUTES[] = {
    {A_BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {A_ITALIC, roleCode("italic-start"), roleCode("italic-end")},
    {A_UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {A_STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {A_DOUBLE, roleCode("double-underline-start"), roleCode("double-underline-end")},
    {A_CAPS, roleCode("capitals-start"), roleCode("capitals-end")},
    {A_SMALL_CAPS, roleCode("small-capitals-start"), roleCode("small-capitals-end")},
    {A_SUPER, roleCode("superscript-start"), roleCode("superscript-end")},
    {A_SUB, roleCode("subscript-start"), roleCode("subscript-end")},
};

// Clamps instead of wrapping: a column of -3 is written as 0, not 65533.
uint16_t u16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

std::span<const AttributeRow> attributeRows() { return ATTRIBUTES; }

// ---- property pages

uint32_t RunCursor::firstPosition() const { return pages.size() >= 4 ? loadLong(pages.data(), 0) : WORDDOS_NEVER; }

// Pages with no entries left are passed over, and a trailing piece shorter than a page is never
// read. The cursor only moves forward, so each run is handed out once.
bool RunCursor::next(DosProperty& property, uint32_t& end, bool& bad) {
  bad = false;
  for (;;) {
    if ((page + 1) * WORDDOS_PAGE > pages.size()) return false;
    const uint8_t* p = &pages[page * WORDDOS_PAGE];
    const int count = p[PAGE_ENTRY_COUNT];
    // Too large a count is reported but does not stop the reading: the first 20 entries are still
    // used.
    if (count > PAGE_MAX_ENTRIES) bad = true;
    if (entry < std::min(count, PAGE_MAX_ENTRIES)) break;
    ++page;
    entry = 0;
  }
  const uint8_t* p = &pages[page * WORDDOS_PAGE];
  // The entry is consumed before its property is checked, so a bad one cannot be returned again by
  // the next call.
  const uint8_t* e = p + 4 + 6 * entry++;
  end = loadLong(e, 0);
  const uint16_t offset = loadWord(e + 4, 0);
  property = DosProperty{};
  if (offset == DEFAULT_PROPERTY) return true;
  // The property (its length byte first) must lie before the entry count.
  const uint32_t at = 4u + offset;
  // The first test must come first, as it keeps p[at] inside the page. An offset past the limit
  // leaves the default property, while one that merely runs too long goes on to be cut short.
  if (at >= PAGE_ENTRY_COUNT || at + 1u + p[at] > PAGE_ENTRY_COUNT) {
    bad = true;
    if (at >= PAGE_ENTRY_COUNT) return true;
  }
  property.isDefault = false;
  // With offset 100 the length byte is at 104. If it says 30, only 127 - 104 - 1 = 22 bytes are
  // kept.
  property.length = static_cast<uint8_t>(std::min<uint32_t>(p[at], PAGE_ENTRY_COUNT - at - 1));
  std::memcpy(property.bytes.data(), p + at + 1, property.length);
  return true;
}

// ---- the walk

void WordSkeleton::walk() {
  for (;;) {
    // Runs are switched before the byte is read, so the first byte of a run is already handled
    // under that run's properties.
    if (shared.state.position >= nextBoundary()) applyBoundaries();
    const int b = nextByte();
    if (b < 0) break;
    handleByte(b);
  }
}

void WordSkeleton::applyRuns() {
  const uint32_t at = shared.state.position;
  bool bad = false;
  if (paraBoundary <= at) {
    uint32_t end = 0;
    paragraph = DosProperty{};
    // The boundary must end up beyond the position even if the run's end does not, or the same
    // position would fall due again.
    if (paragraphs.next(paragraph, end, bad)) paraBoundary = end > at ? end : at + 1;
    else paraBoundary = WORDDOS_NEVER;
    if (bad) eng.raiseError(WARN_POSSIBLE_ERROR);
    // In mid-paragraph, the new property is only kept in the paragraph member and not applied
    // here.
    if (paragraphStart && at < shared.state.textEnd) applyParagraph(paragraph);
  }
  if (charBoundary <= at) {
    DosProperty p;
    uint32_t end = 0;
    if (characters.next(p, end, bad)) {
      // A run that ends where it starts would hold the walk in place.
      charBoundary = end > at ? end : at + 1;
      applyCharacterRun(p);
    } else {
      charBoundary = WORDDOS_NEVER;
    }
    if (bad) eng.raiseError(WARN_POSSIBLE_ERROR);
  }
}

int WordSkeleton::nextByte() {
  // At the end of the note noteAt stays put, which matches putBack() ignoring a negative byte.
  if (inFootnote) return noteAt < noteText->size() ? static_cast<uint8_t>((*noteText)[noteAt++]) : -1;
  const int b = shared.getCountedByte();
  // The end is not a byte: the position stays at the text end.
  if (b < 0) --shared.state.position;
  return b;
}

// Callers may hand back whatever nextByte() returned, the end included, without testing it first.
void WordSkeleton::putBack(int byte) {
  if (byte < 0) return;
  if (inFootnote) --noteAt;
  else shared.ungetCountedByte(byte);
}

// ---- lines

void WordSkeleton::breakFullLine(int b) {
  // Spaces and control bytes may run past the margin, so a line breaks only when something
  // printable needs room. Margins 12 and 72 give a width of 61.
  if (column < width() || b <= 0x20 || inHidden) return;
  // The page test looks one line ahead because the count is raised only afterwards: with 54 lines
  // to a page, a count of 53 makes this a page break.
  const int kind = lineCount + 1 >= linesPerPage ? BREAK_PAGE : BREAK_NONE;
  column = breakAlignedLine(eng, kind, alignment, leftColumn, rightColumn) + indent;
  if (++lineCount >= linesPerPage) lineCount = 0;
}

void WordSkeleton::countLine() {
  if (inFootnote) return;
  if (++lineCount >= linesPerPage) {
    writeCode(eng.io, roleCode("soft page-break"));
    lineCount = 0;
  }
}

// ---- attributes and fonts

void WordSkeleton::setAttributes(uint16_t want) {
  // All ends are written before any start, so a change from bold to italic closes bold before
  // italic opens.
  for (const AttributeRow& row : ATTRIBUTES)
    if (!(want & row.bit)) shared.endAttribute(row.bit, row.end);
  for (const AttributeRow& row : ATTRIBUTES)
    if (want & row.bit) shared.beginAttribute(row.bit, row.start);
}

void WordSkeleton::endAttributes() { setAttributes(0); }

// Old values are written before new ones, so fontNumber and fontSize may be updated only at the
// end. Size must not be zero, as it is a divisor here and again in the next call. Size 24 gives
// 240 / 24 = 10 and 24 * 10 = 240.
void WordSkeleton::writeFontChange(uint16_t font, uint8_t size, const char* name) {
  Streams& io = eng.io;
  beginCode(io, roleCode("font-change"));
  writeDecimalParam(io, static_cast<uint16_t>(240 / fontSize));
  writeDecimalParam(io, fontNumber);
  writeDecimalParam(io, static_cast<uint16_t>(240 / size));
  writeDecimalParam(io, font);
  writeDecimalParam(io, static_cast<uint16_t>(size * 10));
  writeTextParam(io, name);
  endCode(io);
  fontNumber = font;
  fontSize = size;
}

// ---- alignment

void WordSkeleton::openCentred(uint16_t centre, uint16_t start) {
  Streams& io = eng.io;
  // breakFullLine() passes this on at each soft line end, and endAlignment() picks the closing
  // code by it.
  alignment = ALIGN_CENTER;
  beginCode(io, roleCode("centre-start"));
  writeDecimalParam(io, 0);
  writeDecimalParam(io, centre);
  writeDecimalParam(io, start);
  endCode(io);
}

void WordSkeleton::openFlushRight(uint16_t kind, uint16_t position, uint16_t start) {
  Streams& io = eng.io;
  alignment = ALIGN_FLUSH_RIGHT;
  beginCode(io, roleCode("flush-right-start"));
  writeDecimalParam(io, kind);
  writeDecimalParam(io, position);
  writeDecimalParam(io, start);
  endCode(io);
}

void WordSkeleton::endAlignment() {
  Streams& io = eng.io;
  // Taking the flag also clears it, so a code opened by a tab is closed once, either here or at
  // the next tab.
  if (shared.takePendingFlag(P_TAB_RIGHT)) writeCode(io, roleCode("flush-right-end"));
  if (shared.takePendingFlag(P_TAB_CENTRE)) writeCode(io, roleCode("centre-end"));
  if (alignment != ALIGN_NONE) {
    // The line is fixed up before its end code is written and while alignment still says that one
    // is open.
    fixAlignedLine(eng, leftColumn, rightColumn);
    writeCode(io, alignment == ALIGN_CENTER ? roleCode("centre-end") : roleCode("flush-right-end"));
  }
  alignment = ALIGN_NONE;
}

void WordSkeleton::setJustified(bool on) {
  // Codes are written only on a change, so calling this for each paragraph adds nothing while the
  // setting stays the same.
  if (on != justified) writeCode(eng.io, on ? roleCode("justify-start") : roleCode("justify-end"));
  justified = on;
}

// ---- tabs

void WordSkeleton::setTabs(std::vector<DosTab> stops, int step) {
  // tab() takes the first stop beyond the column and writeIndents() does a binary search, so both
  // depend on this order.
  std::sort(stops.begin(), stops.end(), [](const DosTab& a, const DosTab& b) { return a.column < b.column; });
  const int last = stops.empty() ? 0 : stops.back().column;
  // Defaults fall on multiples of step, which must be above zero: after a last stop at 7 with step
  // 5 comes 10, and after one at 10 comes 15. A step wider than the line adds none.
  for (int c = (std::max(last, 0) / step + 1) * step; c <= width() && stops.size() < TAB_STOP_COLUMNS; c += step)
    stops.push_back({c, 0, 0});
  tabs = std::move(stops);
  // tabsWritten sets apart an empty list already written from no list written yet.
  if (tabsWritten && tabs == writtenTabs) return;
  static constexpr uint8_t KIND_LETTERS[4] = {'L', 'C', 'R', 'D'};
  TabStopTable& t = eng.tabs;
  t = TabStopTable{};
  for (const DosTab& tab : tabs) {
    if (t.count >= TAB_STOP_COLUMNS) break;
    t.positions[t.count] = u16(tab.column);
    // Stops beyond this limit keep their position but carry no kind or leader.
    if (t.count < TAB_KINDS_WRITTEN) {
      t.kinds[t.count] = KIND_LETTERS[tab.kind & 3];
      t.leaders[t.count] = tab.leader;
    }
    ++t.count;
  }
  writeTabStops(eng, leftColumn);
  writtenTabs = tabs;
  tabsWritten = true;
}

// The first stop beyond the column; a centred, right or decimal stop moves
// the column so that the text after it ends at the stop.
void WordSkeleton::tab() {
  Streams& io = eng.io;
  if (shared.takePendingFlag(P_TAB_RIGHT)) writeCode(io, roleCode("flush-right-end"));
  if (shared.takePendingFlag(P_TAB_CENTRE)) writeCode(io, roleCode("centre-end"));
  // The comparison is strict: text already standing on a stop moves to the next one.
  auto stop = std::find_if(tabs.begin(), tabs.end(), [&](const DosTab& t) { return t.column > column; });
  if (stop == tabs.end()) {
    // Past the last stop, or before any was set: the next default one.
    writeCode(io, roleCode("tab"));
    // Column 12 moves to 15, and column 15 to 20.
    column = (column / DEFAULT_TAB_STEP + 1) * DEFAULT_TAB_STEP;
    return;
  }
  const DosTab t = *stop;
  if (t.kind == 0) {
    column = t.column;
  } else {
    // Reading through nextByte() and putBack() lets the measuring work in a footnote as well as in
    // the main text.
    const int text = measureAhead(
        eng, [&] { return nextByte(); }, [&](int b) { putBack(b); }, t.kind == 3, LOOK_AHEAD);
    // Without a usable width the column goes halfway: from 10 towards a stop at 30 it becomes 20.
    // A text of 8 gives 22, and one of 25 stays at 10, since the column never moves back.
    if (text < 0) column += (t.column - column) / 2;
    else column = std::max(column, t.column - text);
  }
  if (t.kind == 3) {
    writeCode(io, roleCode("decimal-tab"));
  } else if (t.kind == 2) {
    beginCode(io, roleCode("flush-right-start"));
    writeDecimalParam(io, RIGHT_TAB_ALIGNMENT);
    // Stops count from the left margin but this code takes columns that include it, hence
    // leftColumn is added.
    writeDecimalParam(io, u16(t.column + leftColumn));
    writeDecimalParam(io, u16(t.column + leftColumn));
    endCode(io);
    // The code stays open over the text that follows, until the next tab or endAlignment() closes
    // it.
    shared.setPendingFlag(P_TAB_RIGHT);
  } else {
    writeCode(io, roleCode("tab"));
  }
}

void WordSkeleton::writeIndents(int left, int firstLine) {
  left = std::max(left, 0);
  firstLine = std::max(firstLine, 0);
  // Works on a copy so that the result can be compared with the stops in force, and setTabs() is
  // called only if one was added.
  std::vector<DosTab> stops = tabs;
  for (const int c : {firstLine, left}) {
    if (c <= 0) continue;
    // Inserting at the lower bound keeps the order, and a column that already has a stop keeps
    // that stop with its kind and leader.
    auto it = std::lower_bound(stops.begin(), stops.end(), c, [](const DosTab& t, int v) { return t.column < v; });
    if (it == stops.end() || it->column != c) stops.insert(it, {c, 0, 0});
  }
  // The stops already hold the defaults: none added.
  if (stops != tabs) setTabs(std::move(stops), width() + 1);
  std::vector<int> positions;
  // With the left margin at 12, a stop at 5 becomes 17 * 144 = 2448 twips.
  for (const DosTab& t : tabs) positions.push_back((leftColumn + t.column) * TWIPS_PER_COLUMN);
  writeIndentCodes(eng.io, positions, leftColumn * TWIPS_PER_COLUMN, (leftColumn + left) * TWIPS_PER_COLUMN,
                   (leftColumn + firstLine) * TWIPS_PER_COLUMN);
  // breakFullLine() adds this to the column of later lines, while the current line starts at
  // firstLine.
  indent = left;
  column = firstLine;
}

// The first matching row wins. False means nothing was written and the byte is still the caller's
// to handle.
bool WordSkeleton::writePlainCode(int b, std::span<const PlainCodeRow> rows) {
  for (const PlainCodeRow& row : rows) {
    if (row.byte != b) continue;
    writeCode(eng.io, row.code);
    return true;
  }
  return false;
}

}  // namespace vxr::conv::ms
