// The Ami Pro body: characters, tags, style names, paragraph ends and the
// style codes; and the header codes written in front of the body.
#include <algorithm>
#include <cstdlib>

#include "convert/engine/role_crosswalk.h"
#include "convert/other/amipro_internal.h"

namespace vxr::conv::other::ami {

// Turns the body of an Ami Pro document into codes and writes the header codes before it. The loop
// takes one character at a time: text is written at once, "<" leads to a tag whose handler is
// looked up in a table, "@" at a paragraph's start names a style, and CR LF ends a line or
// paragraph. Styles are bracketed by beginStyle and endStyle, with "open" holding the one to be
// closed and "previous" and "current" the styles on both sides of a paragraph end. Pending flags
// record what must still be closed there.
const AttributeRow ATTRIBUTE_ROWS[11] = {
    {BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {ITALIC, roleCode("italic-start"), roleCode("italic-end")},
    {SUBSCRIPT, roleCode("subscript-start"), roleCode("subscript-end")},
    {CAPITALS, roleCode("capitals-start"), roleCode("capitals-end")},
    {SMALL_CAPITALS, roleCode("small-capitals-start"), roleCode("small-capitals-end")},
    {STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {STRIKE_OTHER, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {SUPERSCRIPT, roleCode("superscript-start"), roleCode("superscript-end")},
    {UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {WORD_UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {DOUBLE_UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
};

namespace {

// The tag table: looked up by the second character of tags that begin
// '+', '-' or ':', by the first of the character tags. The first row that
// matches is used.
constexpr TagRow TAG_TABLE[] = {
    {'!', roleCode("bold-start"), &Reader::tagBold},
    {'"', roleCode("italic-start"), &Reader::tagItalic},
    {'#', roleCode("underline-start"), &Reader::tagUnderline},
    {'$', roleCode("underline-mode"), &Reader::tagWordUnderline},
    {'%', roleCode("strike-out-start"), &Reader::tagStrike},
    {'O', roleCode("strike-out-start"), &Reader::tagStrikeOther},
    {'&', roleCode("superscript-start"), &Reader::tagSuperscript},
    {'\'', roleCode("subscript-start"), &Reader::tagSubscript},
    {'(', roleCode("small-capitals-start"), &Reader::tagSmallCapitals},
    {')', roleCode("underline-start"), &Reader::tagDoubleUnderline},
    {'+', roleCode("capitals-start"), &Reader::tagCapitals},
    {',', Code::UNCONVERTED, &Reader::tagLowerCase},
    {'-', Code::UNCONVERTED, &Reader::tagInitialCaps},
    {'B', roleCode("centre-start"), &Reader::tagCentre},
    {'A', roleCode("flush-right-start"), &Reader::tagFlushRightOrFrame},
    {'t', roleCode("flush-right-start"), &Reader::tagFlushRightOrFrame},
    {'C', roleCode("justify-start"), &Reader::tagJustify},
    {'I', roleCode("left-indent"), &Reader::tagIndent},
    {'S', roleCode("line-spacing"), &Reader::tagSpacing},
    {'f', roleCode("font-change"), &Reader::tagFont},
    {'p', roleCode("columns"), &Reader::tagPageLayout},
    {'R', roleCode("tab-stops"), &Reader::tagRuler},
    {'F', roleCode("footnote"), &Reader::tagNote},
    {'D', roleCode("date-time"), &Reader::tagDate},
    {'H', roleCode("header-start"), &Reader::tagHeader},
    {'h', roleCode("footer-start"), &Reader::tagFooter},
    {'*', roleCode("code-page"), &Reader::tagCharacter},
    {'/', roleCode("code-page"), &Reader::tagCharacter},
    {'\\', roleCode("code-page"), &Reader::tagCharacter},
    {'X', roleCode("index-entry"), &Reader::tagEntry},
};

// Date pictures by the letter after 'D'; another letter takes the last row.
struct DatePicture {
  // A letter of 0 marks the fallback row, which tagDate reaches by its place, so it has to stay
  // last.
  char letter;
  const char* picture;
};
constexpr DatePicture DATE_PICTURES[] = {
    {'a', "2/1/5"}, {'b', "3 1, 4"}, {'c', "1 3 4"}, {'d', "6, 3 1, 4"}, {'e', "3 1"},
    {'f', "6 1"},   {'g', "2/1"},    {'h', "2/1/4"}, {'i', "1.3"},       {'j', "1.3 5"},
    {0, "3 1,4"},
};
// The date-time code always carries this many picture bytes; shorter pictures are filled up with
// 0.
constexpr size_t DATE_PICTURE_LENGTH = 30;
constexpr uint32_t STYLE_BITS = BOLD | ITALIC | UNDERLINE | WORD_UNDERLINE | CAPITALS | SMALL_CAPITALS |
                                DOUBLE_UNDERLINE | STRIKE | SUPERSCRIPT | SUBSCRIPT | STRIKE_OTHER;

// Takes 64 bits so that sizes and sums fit, and clamps instead of wrapping: -5 gives 0, 70000
// gives 65535.
uint16_t u16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF)); }

// The gaps in the ranges are "<", ">" and "@", which nextChar and specialChar treat as marks. "~"
// and bytes from 7Fh are not text either and are dropped.
bool isTextByte(int c) { return (c >= 0x20 && c <= 0x3B) || c == '=' || c == '?' || (c >= 'A' && c <= '}'); }

// The underline-mode value of a style's underline bits.
int underlineKind(uint32_t bits) {
  // Both bits have to be tested first, since each single test below would also match. 2 stands for
  // a plain underline and is also the answer when no underline bit is set.
  if ((bits & WORD_UNDERLINE) && (bits & DOUBLE_UNDERLINE)) return 3;
  if (bits & WORD_UNDERLINE) return 0;
  if (bits & DOUBLE_UNDERLINE) return 1;
  return 2;
}

}  // namespace

// ---- small writers

void Reader::writeLineSpacing(int oldValue, int newValue, int twips) {
  // Old and new spacing are counted in half lines of 120 twips, so 2 is single spacing.
  beginCode(io, roleCode("line-spacing"));
  writeDecimalParam(io, u16(oldValue));
  writeDecimalParam(io, u16(newValue));
  writeDecimalParam(io, u16(twips));
  endCode(io);
}

void Reader::writeSpace(Code code, int32_t value) {
  beginCode(io, code);
  writeDecimalParam(io, u16(value));
  writeDecimalParam(io, u16(value / 240));
  endCode(io);
}

void Reader::writeUnderlineMode(uint32_t bits) {
  const int kind = underlineKind(bits);
  // The mode lasts until the next code, so only a change is written, with the old value in front.
  if (kind == underlineStyle) return;
  beginCode(io, roleCode("underline-mode"));
  writeHexByteParam(io, static_cast<uint8_t>(underlineStyle));
  writeHexByteParam(io, static_cast<uint8_t>(kind));
  endCode(io);
  underlineStyle = kind;
}

// Returns the index of the name and adds it when it is new. Entries are never moved here, so a
// number once given stays good. A full table answers 0, the first font.
int Reader::fontNumber(const std::string& name) {
  for (size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i] == name) return static_cast<int>(i);
  if (fonts.size() >= AMI_MAX_FONTS) return 0;
  fonts.push_back(name);
  return static_cast<int>(fonts.size() - 1);
}

void Reader::writeFontChange(const AmiStyle& s) {
  const int number = fontNumber(s.font);
  const int height = s.height > 0 ? s.height : 200;
  // The pitch is 2400 over the height: 240 gives 10, 200 gives 12. Heights above 2400 would give 0
  // and are held at 1.
  const int pitch = s.height > 0 ? std::max(2400 / s.height, 1) : 12;
  beginCode(io, roleCode("font-change"));
  writeDecimalParam(io, u16(cpi));
  writeDecimalParam(io, u16(number));
  writeDecimalParam(io, u16(pitch));
  writeDecimalParam(io, u16(number));
  writeDecimalParam(io, u16(height));
  writeTextParam(io, s.font);
  endCode(io);
  // Kept so that tagFont can tell whether a font tag changes anything.
  cpi = pitch;
  fontIndex = number;
}

// The first style of that name wins; -1 means there is none, and callers then keep the style they
// have.
int Reader::findStyle(std::string_view name) const {
  for (size_t i = 0; i < doc.styles.size(); ++i)
    if (doc.styles[i].name == name) return static_cast<int>(i);
  return -1;
}

int Reader::textStyle() const {
  // The style that text falls back to after a paragraph. A document without it stays in the
  // current style.
  const int s = findStyle(inTable ? "Table Text" : "Body Text");
  return s >= 0 ? s : current;
}

void Reader::useTabs(const std::vector<AmiTab>& tabs, int32_t origin) {
  static constexpr uint8_t KINDS[8] = {'L', 'L', 'C', 'R', 'D', 'L', 'L', 'L'};
  tabState.stops.clear();
  for (const AmiTab& t : tabs) {
    if (tabState.stops.size() >= AMI_MAX_TABS) break;
    const auto high = static_cast<uint32_t>(t.type) & 0xC000;
    // The two top bits of the type choose the leader, the three lowest the kind: 0xC003 is a right
    // stop led by "_", 0x8004 a decimal stop led by dots.
    const uint8_t leader = high == 0xC000 ? '_' : high == 0x8000 ? '.' : high == 0x4000 ? '-' : 0;
    tabState.stops.push_back({t.position - origin, KINDS[t.type & 7], leader});
  }
}

void Reader::writeTabState() {
  TabStopTable& t = eng.tabs;
  t = TabStopTable{};
  t.twips = 1;
  for (const TabState::Stop& s : tabState.stops) {
    // The engine's table takes fewer kinds of input than the list may hold, so stops beyond
    // TAB_KINDS_WRITTEN stay in tabState but are not written.
    if (t.count >= TAB_KINDS_WRITTEN) break;
    t.positions[t.count] = u16(s.position);
    t.kinds[t.count] = s.kind;
    t.leaders[t.count] = s.leader;
    ++t.count;
  }
  writeTabStops(eng, leftMargin());
}

void Reader::setLayoutTabs(const AmiLayout& l, size_t column) {
  if (l.columns.empty()) {
    tabState.stops.clear();
  } else {
    // A column number past the end means the last column. A layout without columns has no stops,
    // and the empty table is still written so that older stops do not stay in force.
    useTabs(l.columns[std::min(column, l.columns.size() - 1)].tabs, 0);
  }
  writeTabState();
}

// ---- the start of the document and the header codes

void Reader::writeStartSettings() {
  // Layout 0 and style 0 are used without a test, so both lists must hold at least one entry.
  const AmiLayout& l = doc.layouts.front();
  const AmiStyle& s = doc.styles.front();
  if (l.landscape()) {
    beginCode(io, roleCode("page-width"));
    writeDecimalParam(io, u16(l.pageWidth / 144));
    writeDecimalParam(io, u16(l.pageWidth));
    endCode(io);
  }
  // The layout stores the right margin as a distance from the page's right edge, while the codes
  // want a position: 12240 - 1440 is 10800, column 75.
  const int32_t right = l.pageWidth - l.right;
  beginCode(io, roleCode("margins"));
  // There is no earlier pair at the start, so the new one also fills the places of the old.
  for (int32_t v : {l.left / 144, right / 144, l.left / 144, right / 144, l.left, right}) writeDecimalParam(io, u16(v));
  endCode(io);
  beginCode(io, roleCode("top-margin"));
  for (int32_t v : {0, l.top / 240, l.top}) writeDecimalParam(io, u16(v));
  endCode(io);
  beginCode(io, roleCode("bottom-margin"));
  for (int32_t v : {l.bottom / 240, l.bottom}) writeDecimalParam(io, u16(v));
  endCode(io);
  const int32_t text = l.pageLength - l.bottom - l.top;
  beginCode(io, roleCode("page-length"));
  for (int32_t v : {0, 0, l.pageLength / 240, text / 240, l.pageLength, text}) writeDecimalParam(io, u16(v));
  endCode(io);
  beginCode(io, roleCode("page-orientation"));
  writeDecimalParam(io, l.landscape() ? 1 : 0);
  endCode(io);
  writeCode(io, roleCode("justify-end"));
  setLayoutTabs(l, 0);
  writeFontChange(s);
  // Never below 1, even when the margins leave no room for text; countColumn compares its lines
  // with it.
  linesPerPage = std::max(text / 240, 1);
}

void Reader::writeHeaderCodes() {
  // Enters the fonts of all styles before the table below is written, so that the numbers used in
  // the style definitions are found in it.
  for (const AmiStyle& s : doc.styles) fontNumber(s.font);
  beginCode(io, roleCode("header"));
  writeDecimalParam(io, AMIPRO_SOURCE_FORMAT);
  endCode(io);
  beginCode(io, roleCode("font-table"));
  writeDecimalParam(io, u16(static_cast<int64_t>(fonts.size())));
  writeDecimalParam(io, 3);
  writeHexByteParam(io, 0);
  for (size_t i = 0; i < fonts.size(); ++i) {
    writeDecimalParam(io, u16(static_cast<int64_t>(i)));
    writeTextParam(io, fonts[i]);
    writeHexByteParam(io, 0);
  }
  endCode(io);
  const int keep = current;
  for (size_t i = 0; i < doc.styles.size(); ++i) {
    beginCode(io, roleCode("style-definition"));
    writeTextParam(io, doc.styles[i].name);
    writeDecimalParam(io, u16(static_cast<int64_t>(i)));
    // beginStyle works on the current style, so each one is made current for a moment; the old
    // value is put back after the loop.
    current = static_cast<int>(i);
    // The flag 1 writes a style's codes without opening a use of it or setting pending flags. The
    // codes that turn it on stand before the separator, those that turn it off after it.
    beginStyle(1);
    writeCode(io, roleCode("style-separator"));
    // Set by hand, since beginStyle(1) leaves it alone and endStyle does nothing while no style is
    // open.
    open = current;
    endStyle(1);
    io.putByte(IDF_US);  // the content is one parameter
    endCode(io);
  }
  current = keep;
}

void Reader::convertDocument() {
  layoutIndex = 0;
  writeStartSettings();
  marginLeft = layout().left;
  marginRight = rightEdge();
  if (layout().columns.size() > 1) {
    // A first layout with several columns is not taken for the text directly: the layout called
    // "Standard" is preferred, and layout 0 serves when there is none.
    const int standard = [&] {
      for (size_t i = 0; i < doc.layouts.size(); ++i)
        if (doc.layouts[i].name == "Standard") return static_cast<int>(i);
      return 0;
    }();
    layoutIndex = standard;
    // Without margins, because writeStartSettings has already written them.
    applyLayout(false);
  }
  // Header and footer are written before the first style opens, so their text lies outside the
  // body's style codes.
  if (doc.header.present) writeRunningHead(doc.header, false);
  if (doc.footer.present) writeRunningHead(doc.footer, true);
  current = previous = 0;
  beginStyle(0);
  writeAnchoredFrames(1);
  convertUntilEnd();
  // Closes what the text may have left open, the note first and the character attributes last.
  if (noteOpen) writeCode(io, roleCode("footnote-end"));
  if (columnsOn) writeCode(io, roleCode("columns-end"));
  closeAttributes();
}

void Reader::convertUntilEnd() {
  // Zero means go on. The -1 may be the end of the input, but also a ">" that closes neither a
  // note nor a head, or a CR without its LF.
  while (nextChar() != -1) {
  }
}

// ---- peeking

bool Reader::nextIsLineEnd() {
  const int a = get();
  const int b = a == '\r' ? get() : -1;
  // Given back last byte first, so that they are read again in order. When the first byte is no
  // CR, the second was never read and -1 is passed, which unget must take as no byte.
  unget(b);
  unget(a);
  return a == '\r' && b == '\n';
}

bool Reader::nextIsTwoLineEnds() {
  int bytes[4];
  int n = 0;
  for (; n < 4; ++n) {
    bytes[n] = get();
    if (bytes[n] < 0 || bytes[n] != "\r\n\r\n"[n]) {
      // The byte that did not match was read too, so it is counted and given back with the others.
      ++n;
      break;
    }
  }
  // A mismatch on the fourth byte also leaves n at 4, so that byte is tested once more.
  const bool all = n == 4 && bytes[3] == '\n';
  while (n > 0) unget(bytes[--n]);
  return all;
}

// ---- characters

void Reader::textStarts() {
  // The first character shifts the roles: the style the paragraph is written in becomes previous,
  // and current already names the text style for what follows. paragraphEnd relies on this when it
  // compares the two.
  if (!textWritten) {
    previous = current;
    current = textStyle();
    styleChanged = styleChanged || previous != current;
  }
  paragraphStart = false;
  textWritten = true;
  skipParagraphEnd = false;
}

void Reader::textChar(int c) {
  // Lower case wins over initial capitals when both are on.
  if (lowerCase && c >= 'A' && c <= 'Z') {
    c += 'a' - 'A';
  } else if (initialCaps && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
    // With initial capitals the letter after a blank is raised and the others are lowered: "hELLO
    // wORLD" becomes "Hello World".
    c = afterBlank ? toUpperAscii(c) : (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  // Set only after the case change, which needs to know about the character before this one.
  afterBlank = c == ' ';
  textStarts();
  io.putByte(static_cast<uint8_t>(c));
  countColumn();
}

void Reader::countColumn() {
  ++column;
  const AmiLayout& l = layout();
  if (l.columns.empty()) return;
  const AmiColumn& col = l.columns[std::min(static_cast<size_t>(currentColumn), l.columns.size() - 1)];
  const int32_t width = (col.right - col.left) / 144;
  // Widths are counted in columns of 144 twips. A column narrower than one of these is not broken
  // at all, since each character would otherwise begin a new line.
  if (width < 1 || column <= width) return;
  const int left = col.left / 144, right = col.right / 144;
  if (columnCount > 1) {
    breakAlignedLine(eng, BREAK_NONE, ALIGN_NONE, left, right);
    column = 0;
    // When a text column has its full number of lines the next begins, and after the last the
    // count returns to the first: with two columns 0, 1, 0.
    if (++columnLines > linesPerPage) {
      writeCode(io, roleCode("soft column-break"));
      columnLines = 0;
      currentColumn = (currentColumn + 1) % columnCount;
    }
  } else {
    // In a single column the call's result becomes the count for the new line, and a centred
    // paragraph is broken as a centred one.
    column = breakAlignedLine(eng, BREAK_NONE, pendingCentre ? ALIGN_CENTER : ALIGN_NONE, left, right);
  }
}

int Reader::nextChar() {
  const int c = get();
  if (c < 0) return -1;
  // A ">" has four meanings, tried in this order: doubled it is a character, then it closes an
  // open note, then a running head, and otherwise it ends the text.
  if (c == '>') {
    const int d = get();
    if (d == '>') {
      textChar('>');
      return 0;
    }
    unget(d);
    if (noteOpen) {
      // The note's style is closed before the note itself, so that its end codes stay inside.
      endStyle(0);
      writeCode(io, roleCode("footnote-end"));
      ++noteCounter;
      noteOpen = false;
      // A line end right after the note belongs to the note and is swallowed; it would otherwise
      // count as one in the paragraph around it.
      if (nextIsLineEnd()) {
        get();
        get();
      }
      return 0;
    }
    if (!inHead) return -1;
    // A head read from its own section gets no end code here; only one begun by a tag in the text
    // does.
    if (!headFromSection) {
      beginCode(io, roleCode("running-head-end"));
      writeDecimalParam(io, 2);
      writeHexByteParam(io, 4);
      endCode(io);
    }
    inHead = false;
    return 0;
  }
  // Only at the start of a paragraph does "@" open a style name; elsewhere it is text.
  if (c == '@' && paragraphStart) return styleName();
  if (isTextByte(c) || c == '@') {
    textChar(c);
    return 0;
  }
  return specialChar(c);
}

int Reader::specialChar(int c) {
  switch (c) {
    case '<': return readTag();
    case '\r': return paragraphEnd();
    case '\t': tab(); return 0;
    default: return 0;  // other control bytes, '~' and bytes from 7Fh
  }
}

int Reader::styleName() {
  int c = get();
  // A doubled "@" is the character itself, not an empty name.
  if (c == '@') {
    textChar('@');
    return 0;
  }
  std::string name;
  // A name that is too long is cut, but it is still read up to its closing "@", so that the rest
  // does not turn up as text.
  for (; c >= 0 && c != '@'; c = get())
    if (name.size() < AMI_NAME_LENGTH) name.push_back(static_cast<char>(c));
  if (c < 0) return -1;
  // Closes the style before current changes. The beginStyle call below would also close it, and
  // then finds nothing open.
  endStyle(0);
  // An unknown name keeps the current style, which is then begun again.
  if (const int s = findStyle(name); s >= 0) current = s;
  beginStyle(0);
  paragraphStart = false;
  return 0;
}

void Reader::tab() {
  if (tabState.stops.empty()) {
    writeCode(io, roleCode("tab"));
  } else {
    // Takes the first stop at or after the column reached, which needs the stops in ascending
    // order. Without such a stop the kind stays 0 and a plain tab is written.
    const TabState::Stop* stop = nullptr;
    for (const TabState::Stop& s : tabState.stops)
      if (s.position / 144 >= column) {
        stop = &s;
        break;
      }
    const uint8_t kind = stop != nullptr ? stop->kind : 0;
    if (kind == 'D') {
      writeCode(io, roleCode("decimal-tab"));
    } else if (kind == 'R') {
      beginCode(io, roleCode("flush-right-start"));
      writeDecimalParam(io, 44);
      writeDecimalParam(io, u16(stop->position / 144));
      writeDecimalParam(io, u16(stop->position / 144));
      endCode(io);
      pendingFlushRight = true;
    } else {
      // A tab past the last stop, or on an indent stop, still separates.
      writeCode(io, roleCode("tab"));
    }
  }
  paragraphStart = false;
  // A tab separates words like a blank, so initial capitals raise the next letter.
  afterBlank = true;
}

// ---- tags

int Reader::readTag() {
  int c = get();
  if (c == '<') {
    textChar('<');
    return 0;
  }
  std::string tag;
  // The tag is read whole; what does not fit the buffer is dropped.
  for (; c >= 0 && c != '>'; c = get()) {
    if (c == '<') {
      // Inside a tag, "<" may begin a character written as a mark and one byte, closed by ">".
      // Three bytes are read ahead to find out.
      const int a = get(), b = get(), close = get();
      if ((a == '*' || a == '/' || a == '\\') && b >= 0 && close == '>') {
        // The mark gives the shift: with "A" (65), "*" gives 33, "/" gives 129 and "\" gives 193.
        const int v = a == '*' ? b - 32 : a == '/' ? b + 64 : b + 128;
        if (tag.size() < AMI_TAG_LENGTH) tag.push_back(static_cast<char>(v & 0xFF));
        continue;
      }
      // Not a character: the '<' stays text of the tag, the rest is read again.
      unget(close);
      // Given back in reverse order of reading, so that the loop meets them again as they stood.
      unget(b);
      unget(a);
    }
    if (tag.size() < AMI_TAG_LENGTH) tag.push_back(static_cast<char>(c));
    // A header, footer or note tag ends at its letter: its text follows.
    if (tag.size() == 2 && (tag[0] == '+' || tag[0] == '-' || tag[0] == ':') &&
        (tag[1] == 'H' || tag[1] == 'h' || tag[1] == 'F'))
      break;
  }
  handleTag(tag);
  if (column == 0 && !textWritten && nextIsLineEnd() && !nextIsTwoLineEnds()) {
    // A line of tags alone: the paragraph goes on in the body style.
    endStyle(0);
    if (const int s = findStyle("Body Text"); s >= 0) current = s;
    beginStyle(1);
    // Marked open without a use: endStyle will write the codes that end the style, but no
    // style-use-end, because beginStyle(1) wrote no start.
    open = current;
    openWithUse = false;
    closeAttributes();
  }
  // A tag cut off by the end of the input is still handled before the end is reported.
  return c < 0 ? -1 : 0;
}

void Reader::handleTag(std::string_view tag) {
  // The tags "[" and ";" stand for characters that would otherwise be read as marks; the second
  // gives ">".
  if (tag == "[") {
    textChar('[');
    return;
  }
  if (tag == ";") {
    textChar('>');
    return;
  }
  if (tag.size() < 2) return;
  // A ":#" followed by a digit has the underline key but is no underline switch, so it is left out
  // before the lookup.
  if (tag[0] == ':' && tag[1] == '#' && tag.size() > 2 && tag[2] >= '0' && tag[2] <= '9') return;
  // Tags that begin with a sign are known by their second character, character tags by their
  // first. The handler gets that first character as its sign.
  char key;
  if (tag[0] == '+' || tag[0] == '-' || tag[0] == ':') key = tag[1];
  else if (tag[0] == '*' || tag[0] == '/' || tag[0] == '\\') key = tag[0];
  else return;
  for (const TagRow& row : TAG_TABLE) {
    if (row.character != key) continue;
    (this->*row.handler)(tag, tag[0]);
    return;
  }
}

int Reader::paragraphEnd() {
  const int lf = get();
  if (lf != '\n') {
    unget(lf);
    return -1;
  }
  // Set by a font tag that came before any text: the line end after it is dropped once, so the tag
  // makes no empty paragraph.
  if (skipParagraphEnd) {
    skipParagraphEnd = false;
    return 0;
  }
  const AmiLayout& l = layout();
  if (textWritten) {
    // Once text is written, one CR LF only ends a line of the source and the paragraph goes on. It
    // takes a second one directly after it to end the paragraph.
    if (!nextIsLineEnd()) {
      if (pendingFlushRight) fixAlignedLine(eng, marginLeft / 144, marginRight / 144);
      return 0;
    }
    get();
    get();
    if (pendingFlushRight) {
      fixAlignedLine(eng, marginLeft / 144, marginRight / 144);
      writeCode(io, roleCode("flush-right-end"));
      pendingFlushRight = false;
    }
    if (pendingFontRestore) {
      // The paragraph's own style is previous by now, because textStarts has moved current on to
      // the style that follows.
      writeFontChange(style(previous));
      if (pendingColourReset) {
        beginCode(io, roleCode("colour"));
        for (int i = 0; i < 4; ++i) writeDecimalParam(io, 0);
        endCode(io);
        red = green = blue = 0;
        pendingColourReset = false;
      }
      pendingFontRestore = false;
    }
    if (pendingCentre) {
      fixAlignedLine(eng, marginLeft / 144, marginRight / 144);
      writeCode(io, roleCode("centre-end"));
      pendingCentre = false;
    }
    if (justified) {
      writeCode(io, roleCode("justify-end"));
      justified = false;
    }
    // Two half lines are single spacing, the state in which each paragraph with text ends.
    if (spacing != 2) {
      writeLineSpacing(spacing, 2, 240);
      spacing = 2;
    }
    closeAttributes();
  }
  if (spaceAfterPending) {
    // The space is also made visible as empty lines, 480 twips giving two. The limit of 100 keeps
    // a very large value from flooding the output.
    for (int32_t i = 0; i < style(previous).spaceAfter / 240 && i < 100; ++i) writeCode(io, roleCode("hard new-line"));
    spaceAfterPending = false;
  }
  if (!textWritten) closeAttributes();
  const AmiStyle& next = style(current);
  if (textWritten && next.lineSpacing != style(previous).lineSpacing && next.lineSpacing > 0)
    writeLineSpacing(0, next.lineSpacing / 120, next.lineSpacing);
  // A ">" next means that a note, head or text ends here, so no new line is written in front of
  // its end.
  const int after = get();
  unget(after);
  if (after != '>') writeCode(io, roleCode("hard new-line"));
  if (inHead && headFromSection) ++headLines;
  column = 0;
  columnLines = 0;
  // The next paragraph's style: its name, or the text style begun again.
  // (a style begun writes its own space codes)
  const bool begun = after != '@' && (current == 0 || open != current);
  if (begun) beginStyle(0);
  const AmiStyle& s = style(current);
  // A style just begun has already written its space code, so only the empty lines are added;
  // otherwise both are.
  if (s.spaceBefore > 0) {
    if (!begun) writeSpace(roleCode("space-before"), s.spaceBefore);
    if (after != '>')
      for (int32_t i = 0; i < s.spaceBefore / 240 && i < 100; ++i) writeCode(io, roleCode("hard new-line"));
  }
  if (s.spaceAfter > 0 && !begun) {
    writeSpace(roleCode("space-after"), s.spaceAfter);
    spaceAfterPending = true;
  }
  if (!textWritten && s.lineSpacing != style(previous).lineSpacing && s.lineSpacing > 0)
    writeLineSpacing(0, s.lineSpacing / 120, s.lineSpacing);
  // Prepares the next paragraph. "textWritten" may be cleared only now, since the steps above
  // depend on whether the finished paragraph had text.
  previous = current;
  current = textStyle();
  styleChanged = false;
  textWritten = false;
  paragraphStart = true;
  afterBlank = true;
  // The lines of the page; frames anchored to a new page come with it.
  const int32_t lines = std::max((l.pageLength - l.top - l.bottom) / 240, 1);
  if (++pageLines > lines) {
    ++page;
    // The line that passed the limit is already the first of the new page.
    pageLines = 1;
    writeAnchoredFrames(page);
  }
  return 0;
}

// ---- styles

void Reader::closeAttributes() {
  // Ends only attributes switched on by tags. Those that belong to a style are not in this mask
  // and are ended by endStyle.
  for (const AttributeRow& row : ATTRIBUTE_ROWS)
    if (attributes & row.bit) writeCode(io, row.off);
  attributes = 0;
}

void Reader::beginStyle(int flag) {
  const AmiStyle& s = style(current);
  // Flag 0 begins a real use of the style: it closes the one before, writes the use code and keeps
  // the state for paragraph end. Flag 1 writes only the codes and leaves that state alone.
  if (flag == 0) {
    endStyle(0);
    // An empty line in style 0 needs no style use; a new-line stands for it and no style is left
    // open.
    if (current == 0 && nextIsLineEnd()) {
      writeCode(io, roleCode("hard new-line"));
      return;
    }
    beginCode(io, roleCode("style-use-start"));
    writeTextParam(io, s.name);
    writeDecimalParam(io, u16(current));
    endCode(io);
    open = current;
    openWithUse = true;
  }
  const bool numbered = !s.numbering.empty() && s.numbering != "0";
  const int32_t left = s.leftIndent < 1 ? 0 : s.leftIndent / 144;
  int32_t first = s.firstIndent < 1 ? 0 : s.firstIndent / 144;
  // In a numbered style the width set aside for the number takes the place of the first-line
  // indent.
  if (numbered) first = s.numberingWidth / 144;
  if (first != 0 || left != 0) {
    beginCode(io, roleCode("left-indent"));
    writeDecimalParam(io, u16(first + left));
    writeDecimalParam(io, u16(left));
    writeDecimalParam(io, u16((first + left) * 144));
    writeDecimalParam(io, u16(left * 144));
    endCode(io);
  }
  if (flag == 0) {
    // A style's own stops replace those of the layout. The flag remembers this, so that the next
    // style without stops brings the layout's back.
    if (!s.tabs.empty()) {
      useTabs(s.tabs, 0);
      writeTabState();
      styleOwnTabs = true;
    } else if (styleOwnTabs) {
      // With no columns the subtraction wraps to a huge index, but setLayoutTabs tests for an
      // empty list before it uses the number.
      setLayoutTabs(layout(), layout().columns.size() - 1);
      styleOwnTabs = false;
    }
  }
  // Stops before the first-line indent: the indent steps over them.
  int32_t from = 0;
  // Steps from stop to stop up to the indent. With stops at 720 and 1440 and an indent of 8
  // columns, one step from 0 to 720 is written; 1440 is column 10 and ends the loop.
  for (const TabState::Stop& stop : tabState.stops) {
    if (stop.position / 144 >= first) break;
    if (stop.position <= from) continue;
    beginCode(io, roleCode("left-indent"));
    for (int32_t v : {(leftMargin() + from) / 144, (leftMargin() + stop.position) / 144}) writeDecimalParam(io, u16(v));
    endCode(io);
    from = stop.position;
  }
  if (first < left) {
    beginCode(io, roleCode("back-tab"));
    writeDecimalParam(io, u16(left - first));
    writeDecimalParam(io, u16((left - first) * 144));
    writeDecimalParam(io, u16(first));
    endCode(io);
  }
  // Centre is tested before flush right, so a style with both bits is centred. Justification has
  // its own bit and is decided apart from these.
  if (s.alignment & 4) {
    beginCode(io, roleCode("centre-start"));
    writeDecimalParam(io, 0);
    // Dividing by 288 halves the width and turns it into columns of 144 twips at once: 9360 gives
    // 32.
    writeDecimalParam(io, u16((rightEdge() - leftMargin()) / 288));
    writeDecimalParam(io, u16((rightEdge() - leftMargin()) / 288));
    endCode(io);
    // Tells paragraphEnd and endStyle that the code still has to be closed; a style definition
    // closes its own without this flag.
    if (flag == 0) pendingCentre = true;
  } else if (s.alignment & 2) {
    beginCode(io, roleCode("flush-right-start"));
    writeDecimalParam(io, 10);
    writeDecimalParam(io, u16(rightEdge() / 144));
    writeDecimalParam(io, u16(rightEdge() / 144));
    endCode(io);
    if (flag == 0) pendingFlushRight = true;
  }
  if (s.alignment & 8) {
    writeCode(io, roleCode("justify-start"));
    if (flag == 0) justified = true;
  } else if (justified && flag == 0) {
    writeCode(io, roleCode("justify-end"));
    justified = false;
  }
  if (s.spaceBefore > 0) writeSpace(roleCode("space-before"), s.spaceBefore);
  if (s.spaceAfter > 0) {
    writeSpace(roleCode("space-after"), s.spaceAfter);
    if (flag == 0) spaceAfterPending = true;
  }
  writeFontChange(s);
  if (numbered && flag == 0) {
    std::string text = s.numbering;
    // The counter is kept in the style itself, so it runs on over all its paragraphs. Definitions
    // are written with flag 1 and do not get here, so they use up no number.
    AmiStyle& counted = doc.styles[static_cast<size_t>(current)];
    bool bullet = false;
    if (text.size() >= 3 && text[0] == '<' && text[1] == '*' && text[2] >= ':' && text[2] <= '>') {
      ++counted.counter;
      const size_t close = text.find('>', 2);
      text = (close == std::string::npos ? std::string() : text.substr(close + 1)) + std::to_string(counted.counter);
    } else if (text.size() >= 3 && text[0] == '<' && (text[1] == '*' || text[1] == '/' || text[1] == '\\')) {
      bullet = true;
      const size_t close = text.find('>');
      text = close == std::string::npos ? std::string() : text.substr(close + 1);
    }
    // The label gets the style's attributes for itself and they are ended again after it; those
    // for the text follow further down.
    for (size_t i = 0; i < 10; ++i)
      if (s.attributes & ATTRIBUTE_ROWS[i].bit) writeCode(io, ATTRIBUTE_ROWS[i].on);
    if (bullet) {
      writeChar(eng, 0x95, 819);
      io.putByte('-');
    }
    // Control characters in the label would be read as codes in the output, so they become blanks.
    for (char c : text) io.putByte(static_cast<uint8_t>(c) < 0x20 ? ' ' : static_cast<uint8_t>(c));
    for (size_t i = 0; i < 10; ++i)
      if (s.attributes & ATTRIBUTE_ROWS[i].bit) writeCode(io, ATTRIBUTE_ROWS[i].off);
    // Fills the label to the numbering width: 720 twips are 5 columns, so a label of two
    // characters gets 3 blanks. A bullet counts two more for itself and the "-". With no room
    // left, a tab separates it.
    const int32_t width = s.numberingWidth / 144 - static_cast<int32_t>(text.size()) - (bullet ? 2 : 0);
    if (width > 0) {
      for (int32_t i = 0; i < width && i < 80; ++i) io.putByte(' ');
    } else {
      writeCode(io, roleCode("tab"));
    }
  }
  // The mode goes out before the underline is switched on, so that the underline starts in the
  // right kind.
  if ((s.attributes & (UNDERLINE | WORD_UNDERLINE | DOUBLE_UNDERLINE)) != 0) writeUnderlineMode(s.attributes);
  for (const AttributeRow& row : ATTRIBUTE_ROWS)
    if (s.attributes & row.bit) writeCode(io, row.on);
  if (flag == 0) {
    writeCode(io, roleCode("style-properties-end"));
    // A style listed for the table of contents has its text wrapped in an index entry, which
    // endStyle closes with the same test. The break keeps a name listed twice from opening two.
    for (const std::string& toc : doc.tocNames)
      if (!toc.empty() && toc == s.name) {
        beginCode(io, roleCode("index-entry"));
        writeDecimalParam(io, 0);
        endCode(io);
        break;
      }
  }
}

void Reader::endStyle(int flag) {
  // A second call without a style begun in between does nothing, so callers may close without
  // asking first.
  if (open < 0) return;
  const AmiStyle& s = style(open);
  if (flag == 0 && openWithUse) {
    beginCode(io, roleCode("style-use-end"));
    writeTextParam(io, s.name);
    writeDecimalParam(io, u16(open));
    endCode(io);
  }
  // In a real use the alignment is ended only while it is still pending: paragraphEnd may have
  // ended it already, and a second end code would have no start.
  if ((s.alignment & 4) && (flag != 0 || pendingCentre)) {
    writeCode(io, roleCode("centre-end"));
    if (flag == 0) pendingCentre = false;
  } else if ((s.alignment & 2) && (flag != 0 || pendingFlushRight)) {
    writeCode(io, roleCode("flush-right-end"));
    if (flag == 0) pendingFlushRight = false;
  }
  if ((s.alignment & 8) && (flag != 0 || justified)) {
    writeCode(io, roleCode("justify-end"));
    if (flag == 0) justified = false;
  }
  for (size_t i = 0; i < 10; ++i)
    if (s.attributes & ATTRIBUTE_ROWS[i].bit) writeCode(io, ATTRIBUTE_ROWS[i].off);
  if (flag == 0 && openWithUse) {
    writeCode(io, roleCode("style-properties-end"));
    for (const std::string& toc : doc.tocNames)
      if (!toc.empty() && toc == s.name) {
        beginCode(io, roleCode("index-entry-end"));
        writeDecimalParam(io, 0);
        endCode(io);
        break;
      }
  }
  open = -1;
}

// ---- tag handlers

uint32_t Reader::styleBits() const { return style(open >= 0 ? open : current).attributes & STYLE_BITS; }

void Reader::switchAttribute(uint32_t bit, bool on) {
  // Stops at the first row for the bit, so one code is written, and the mask then records it for
  // closeAttributes.
  for (const AttributeRow& row : ATTRIBUTE_ROWS) {
    if (row.bit != bit) continue;
    writeCode(io, on ? row.on : row.off);
    break;
  }
  attributes = on ? attributes | bit : attributes & ~bit;
}

void Reader::tagBold(std::string_view, int sign) {
  // A style that is bold throughout has already written its start, so tags for it are ignored; an
  // end here would cut the style's own.
  if (styleBits() & BOLD) return;
  if (sign == '+' || sign == '-') switchAttribute(BOLD, sign == '+');
}

void Reader::tagItalic(std::string_view, int sign) {
  if (sign == '+' || sign == '-') switchAttribute(ITALIC, sign == '+');
}

void Reader::tagUnderline(std::string_view, int sign) {
  const bool on = (attributes & UNDERLINE) != 0;
  // Acts only on a change, so a repeated start or a lone end writes nothing.
  if (sign == '+' && !on) switchAttribute(UNDERLINE, true);
  else if (sign == '-' && on) switchAttribute(UNDERLINE, false);
}

void Reader::tagWordUnderline(std::string_view, int sign) {
  // Starts only from the plain mode and ends only from the word mode. The mode code comes before
  // the attribute is switched, and underlineStyle has to follow both.
  if (sign == '+' && underlineStyle == 2) {
    beginCode(io, roleCode("underline-mode"));
    writeHexByteParam(io, 2);
    writeHexByteParam(io, 0);
    endCode(io);
    underlineStyle = 0;
    switchAttribute(WORD_UNDERLINE, true);
  } else if (sign == '-' && underlineStyle == 0) {
    beginCode(io, roleCode("underline-mode"));
    writeHexByteParam(io, 0);
    writeHexByteParam(io, 2);
    endCode(io);
    underlineStyle = 2;
    switchAttribute(WORD_UNDERLINE, false);
  }
}

void Reader::tagStrike(std::string_view, int sign) {
  // Both kinds of strike-out share one pair of codes, so this one starts only when neither is on.
  if (sign == '+' && !(attributes & (STRIKE | STRIKE_OTHER))) switchAttribute(STRIKE, true);
  else if (sign == '-' && (attributes & STRIKE) && !(attributes & STRIKE_OTHER)) switchAttribute(STRIKE, false);
}

void Reader::tagStrikeOther(std::string_view tag, int) {
  // Here the sign stands after the key, as the third character, and not in front of it.
  if (tag.size() < 3 || (tag[2] != '+' && tag[2] != '-')) return;
  const bool on = tag[2] == '+';
  if (attributes & STRIKE) {
    // The text is already struck out, so only the mask changes and no code is written.
    attributes = on ? attributes | STRIKE_OTHER : attributes & ~STRIKE_OTHER;
    return;
  }
  if (on != ((attributes & STRIKE_OTHER) != 0)) switchAttribute(STRIKE_OTHER, on);
}

void Reader::tagSuperscript(std::string_view, int sign) {
  if (styleBits() & SUPERSCRIPT) return;
  if (sign == '+' || sign == '-') switchAttribute(SUPERSCRIPT, sign == '+');
}

void Reader::tagSubscript(std::string_view, int sign) {
  if (styleBits() & SUBSCRIPT) return;
  if (sign == '+' || sign == '-') switchAttribute(SUBSCRIPT, sign == '+');
}

void Reader::tagSmallCapitals(std::string_view, int sign) {
  if (styleBits() & SMALL_CAPITALS) return;
  if (sign == '+' || sign == '-') switchAttribute(SMALL_CAPITALS, sign == '+');
}

void Reader::tagDoubleUnderline(std::string_view, int sign) {
  const bool on = (attributes & DOUBLE_UNDERLINE) != 0;
  if ((sign == '+' && !on) || (sign == '-' && on)) switchAttribute(DOUBLE_UNDERLINE, sign == '+');
}

void Reader::tagCapitals(std::string_view, int sign) {
  if (styleBits() & CAPITALS) return;
  if (sign == '+' || sign == '-') switchAttribute(CAPITALS, sign == '+');
}

// Writes no code: it only sets the state by which textChar changes the letters. Any sign other
// than "+" turns it off.
void Reader::tagLowerCase(std::string_view, int sign) { lowerCase = sign == '+'; }

void Reader::tagInitialCaps(std::string_view, int sign) { initialCaps = sign == '+'; }

void Reader::tagCentre(std::string_view, int sign) {
  // The style centres the paragraph itself and endStyle ends that, so the tag must not open a
  // second centring.
  if (style(current).alignment & 4) return;
  if (sign == '+') {
    const int32_t middle = (rightEdge() - leftMargin()) / 288;
    beginCode(io, roleCode("centre-start"));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, u16(middle));
    writeDecimalParam(io, u16(middle));
    endCode(io);
    pendingCentre = true;
  } else if (sign == '-') {
    writeCode(io, roleCode("centre-end"));
    pendingCentre = false;
  }
}

void Reader::tagFlushRightOrFrame(std::string_view tag, int sign) {
  if (sign == '+') {
    if (style(current).alignment & 2) return;
    beginCode(io, roleCode("flush-right-start"));
    writeDecimalParam(io, 10);
    writeDecimalParam(io, u16(rightEdge() / 144));
    writeDecimalParam(io, u16(rightEdge() / 144));
    endCode(io);
    pendingFlushRight = true;
    return;
  }
  // Without "+" the tag is a frame anchor, and the digits after its second character are the
  // frame's number. handleTag lets no tag shorter than two characters through, so the substr is in
  // range.
  const std::vector<int32_t> n = digitRuns(tag.substr(2));
  if (!n.empty() && tag.size() > 2 && tag[2] >= '0' && tag[2] <= '9') writeFrameById(n.front());
}

void Reader::tagJustify(std::string_view, int sign) {
  if (style(current).alignment & 8) return;
  if (sign == '+') {
    writeCode(io, roleCode("justify-start"));
    justified = true;
  } else if (sign == '-') {
    writeCode(io, roleCode("justify-end"));
    justified = false;
  }
}

void Reader::tagIndent(std::string_view tag, int) {
  std::vector<int32_t> n = digitRuns(tag.substr(2));
  n.resize(4, 0);
  // From four numbers, missing ones being 0, come x, where the first line starts, and y, where the
  // others do. 720, 0, 720 give x = 720 and y = 1440, a hanging indent.
  const int32_t w = n[0], x = w + n[1], y = w + n[2], z = n[3];
  const int32_t left = leftMargin();
  bool changed = false;
  for (int32_t at : {0, x, y}) {
    const bool there = std::any_of(tabState.stops.begin(), tabState.stops.end(),
                                   [&](const TabState::Stop& s) { return s.position == at; });
    if (there || tabState.stops.size() >= AMI_MAX_TABS) continue;
    // The codes below move from stop to stop, so the indent positions must be stops themselves.
    // Where one already stands it is kept.
    tabState.stops.push_back({at, 'V', 0});
    changed = true;
  }
  // New stops were added at the end; the loops below break off early and need them in ascending
  // order.
  std::sort(tabState.stops.begin(), tabState.stops.end(),
            [](const TabState::Stop& a, const TabState::Stop& b) { return a.position < b.position; });
  if (changed) writeTabState();
  int32_t from = 0;
  for (const TabState::Stop& s : tabState.stops) {
    if (s.position > y) break;
    // Skips the stop at 0 and repeated positions, which would give a step of no width.
    if (s.position <= from) continue;
    beginCode(io, roleCode("left-indent"));
    for (int32_t v : {(left + from) / 144, (left + s.position) / 144, left + from, left + s.position})
      writeDecimalParam(io, u16(v));
    endCode(io);
    from = s.position;
  }
  if (x < y) {
    // Everything is now indented to y, so the first line steps back to x, from right to left, one
    // code for each stop in between. For stops 0, 720 and 1440 with x = 720, that is a single step
    // of 720.
    for (size_t i = tabState.stops.size(); i-- > 0;) {
      const TabState::Stop* it = tabState.stops.begin() + i;
      if (it->position > y || it->position <= x) continue;
      const int32_t width = it->position - (i > 0 ? it[-1].position : 0);
      beginCode(io, roleCode("back-tab"));
      for (int32_t v : {width / 144, width, (left + it->position) / 144}) writeDecimalParam(io, u16(v));
      endCode(io);
    }
  } else if (x > y) {
    beginCode(io, roleCode("first-line-indent"));
    for (int32_t v : {y / 144, x / 144, left + y, left + x, w + z + rightEdge()}) writeDecimalParam(io, u16(v));
    endCode(io);
    // The first line starts further in than the rest, so each stop after y up to x is tabbed over.
    for (const TabState::Stop& s : tabState.stops) {
      if (s.position > x) break;
      if (s.position <= y) continue;
      beginCode(io, roleCode("tab"));
      writeDecimalParam(io, 1);
      endCode(io);
    }
  }
}

void Reader::tagSpacing(std::string_view tag, int) {
  int value = style(current).lineSpacing / 120;
  int twips = value * 120;
  if (tag.size() > 3 && tag[3] == '-') {
    const std::vector<int32_t> n = digitRuns(tag.substr(4));
    const int32_t v = n.empty() ? 0 : n.front();
    // The numbers after "-" name the spacing: 2 is one and a half lines (3 half lines, 360 twips),
    // 3 is double (480), and all others are single.
    value = v == 3 ? 4 : v == 2 ? 3 : 2;
    twips = value * 120;
  } else if (tag.size() > 3 && tag[3] >= '0' && tag[3] <= '9') {
    const int32_t b = digitRuns(tag.substr(3)).front();
    // A plain number is the spacing in twips: 360 gives 3 half lines, and the exact twips are
    // written beside it.
    value = b / 120;
    twips = b;
  }
  if (value == spacing) return;
  writeLineSpacing(spacing, value, twips);
  spacing = value;
}

void Reader::tagFont(std::string_view tag, int) {
  const AmiStyle& s = style(current);
  // A tag without values goes back to the font of the style and to black.
  if (tag.size() < 3) {
    writeFontChange(s);
    beginCode(io, roleCode("colour"));
    writeHexByteParam(io, 0x70);
    for (int i = 0; i < 3; ++i) writeDecimalParam(io, 0);
    endCode(io);
    red = green = blue = 0;
    return;
  }
  std::vector<std::string> fields;
  std::string_view rest = tag.substr(2);
  for (;;) {
    const size_t comma = rest.find(',');
    fields.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Height, name and three colour parts. Fields that are not given become empty, so the lines
  // below can read all five.
  fields.resize(5);
  AmiStyle f = s;
  const std::vector<int32_t> h = digitRuns(fields[0]);
  // A missing or zero height becomes 240, which also keeps the division below from being by zero.
  f.height = h.empty() || h.front() == 0 ? 240 : h.front();
  if (!fields[1].empty()) f.font = fields[1].substr(0, 30);
  const int number = fontNumber(f.font);
  if (std::max(2400 / f.height, 1) != cpi || number != fontIndex) writeFontChange(f);
  auto colour = [&](const std::string& t) {
    const std::vector<int32_t> v = digitRuns(t);
    return v.empty() ? 0 : std::min(v.front(), 255);
  };
  const int32_t r = colour(fields[2]), g = colour(fields[3]), b = colour(fields[4]);
  if (r != red || g != green || b != blue) {
    beginCode(io, roleCode("colour"));
    writeHexByteParam(io, 0x70);
    for (int32_t v : {r, g, b}) writeDecimalParam(io, u16(v));
    endCode(io);
    red = r, green = g, blue = b;
    pendingColourReset = true;
  }
  pendingFontRestore = true;
  // The tag stands alone before the text, so the line end after it must not count as a paragraph.
  if (!textWritten) skipParagraphEnd = true;
}

void Reader::applyLayout(bool margins) {
  const AmiLayout& l = layout();
  const int32_t spacingTwips = style(current).lineSpacing;
  const int32_t text = l.pageLength - l.top - l.bottom;
  // Uses the style's line spacing when it has one: 12960 twips at 360 make 36 lines. The result is
  // at least 1.
  linesPerPage = std::max(spacingTwips > 0 ? text / spacingTwips : text / 240, 1);
  columnCount = static_cast<int>(std::max<size_t>(l.columns.size(), 1));
  currentColumn = 0;
  columnLines = 0;
  if (l.columns.size() > 1) {
    beginCode(io, roleCode("columns"));
    writeHexByteParam(io, 1);
    writeDecimalParam(io, u16(static_cast<int64_t>(l.columns.size())));
    for (size_t i = 0; i < l.columns.size(); ++i) {
      // The gap reaches from one column's right edge to the next one's left; the last column has
      // none.
      const int32_t gap = i + 1 < l.columns.size() ? l.columns[i + 1].left - l.columns[i].right : 0;
      for (int32_t v : {l.columns[i].left / 144, l.columns[i].right / 144, gap / 144}) writeDecimalParam(io, u16(v));
    }
    endCode(io);
    writeCode(io, roleCode("columns-start"));
    columnsOn = true;
  }
  if (l.columns.empty()) return;
  const int32_t newLeft = l.columns.front().left, newRight = l.columns.back().right;
  // The margins run from the first column's left to the last one's right, and only a change is
  // written, with the old pair in front.
  if (margins && (newLeft != marginLeft || newRight != marginRight)) {
    beginCode(io, roleCode("margins"));
    for (int32_t v : {marginLeft / 144, marginRight / 144, newLeft / 144, newRight / 144, newLeft, newRight})
      writeDecimalParam(io, u16(v));
    endCode(io);
    marginLeft = newLeft;
    marginRight = newRight;
  }
  // Stops that belong to the open style outrank the layout's and stay in force.
  if (!styleOwnTabs) setLayoutTabs(l, l.columns.size() - 1);
}

void Reader::tagPageLayout(std::string_view tag, int) {
  // Ends a pending frame before the page break, so that it stays on the page it began on.
  writePendingFrameEnd();
  writeCode(io, roleCode("hard page-break"));
  ++page;
  pageLines = 0;
  // The old layout's columns have to end before applyLayout can begin those of the new one.
  if (columnsOn) {
    writeCode(io, roleCode("columns-end"));
    columnsOn = false;
  }
  const std::string name(tag.substr(2));
  // A name that no layout has keeps the present layout, which is then applied again.
  for (size_t i = 0; i < doc.layouts.size(); ++i)
    if (doc.layouts[i].name == name) {
      layoutIndex = static_cast<int>(i);
      break;
    }
  applyLayout(true);
  writeAnchoredFrames(page);
}

void Reader::tagRuler(std::string_view tag, int) {
  // A ruler in the text does not replace the stops a style brings with it.
  if (styleOwnTabs) return;
  const AmiLayout& l = layout();
  if (tag.size() <= 2) {
    setLayoutTabs(l, 0);
    return;
  }
  std::vector<int32_t> n;
  std::string_view rest = tag.substr(2);
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    const std::vector<int32_t> v = digitRuns(field);
    // An empty field counts as 0, so the places keep their meaning and the list holds at least one
    // number.
    n.push_back(v.empty() ? 0 : v.front());
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::vector<AmiTab> tabs;
  size_t at = 1;
  // The first number is the count of groups; each group has a count of stops and then pairs of
  // position and type. "1,2,720,1,1440,2" gives a left stop at 720 and a centre stop at 1440. A
  // pair cut short is dropped.
  const int32_t groups = n.front();
  for (int32_t g = 0; g < groups && at < n.size(); ++g) {
    const int32_t stops = n[at++];
    for (int32_t s = 0; s < stops && at + 1 < n.size(); ++s, at += 2)
      if (tabs.size() < AMI_MAX_TABS) tabs.push_back({n[at], n[at + 1]});
  }
  useTabs(tabs, 0);
  writeTabState();
}

void Reader::tagNote(std::string_view, int) {
  beginCode(io, roleCode("footnote"));
  // The counter in base 255, as the notes were always numbered.
  for (int v : {0, noteCounter / 255, noteCounter % 255, 0, 0, 0, 0x85}) writeHexByteParam(io, static_cast<uint8_t>(v));
  writeDecimalParam(io, u16(leftMargin() / 144));
  writeDecimalParam(io, u16(rightEdge() / 144));
  endCode(io);
  // From here on a ">" closes the note instead of ending the text; nextChar then raises the
  // counter for the next one.
  noteOpen = true;
}

void Reader::tagDate(std::string_view tag, int) {
  // Folds the letter to lower case, so "B" and "b" choose the same picture. A tag without a letter
  // gives 0, which matches no row and leaves the last one chosen.
  const char letter = tag.size() > 2 ? static_cast<char>(toUpperAscii(tag[2]) - 'A' + 'a') : 0;
  const DatePicture* picture = &DATE_PICTURES[std::size(DATE_PICTURES) - 1];
  for (const DatePicture& p : DATE_PICTURES)
    if (p.letter != 0 && p.letter == letter) {
      picture = &p;
      break;
    }
  beginCode(io, roleCode("date-time"));
  const std::string_view text = picture->picture;
  for (size_t i = 0; i < DATE_PICTURE_LENGTH; ++i)
    writeHexByteParam(io, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  endCode(io);
}

void Reader::writeHeadStart(bool footer) {
  const AmiLayout& l = (footer ? doc.footer : doc.header).layout;
  // A head with its own layout is measured by it; a page width of 0 means there is none, and the
  // margins of the text serve.
  const int32_t left = l.pageWidth > 0 ? l.left : leftMargin();
  const int32_t right = l.pageWidth > 0 ? l.pageWidth - l.right : rightEdge();
  beginCode(io, footer ? roleCode("footer-start") : roleCode("header-start"));
  writeHexByteParam(io, 0);
  writeHexByteParam(io, 0);
  writeDecimalParam(io, u16(left / 144));
  writeDecimalParam(io, u16(right / 144));
  writeDecimalParam(io, 0);
  writeDecimalParam(io, 1);
  endCode(io);
}

void Reader::tagHeader(std::string_view, int) {
  writeHeadStart(false);
  // Lets nextChar take the next ">" as the end of the head and not of the text.
  inHead = true;
}

void Reader::tagFooter(std::string_view, int) {
  writeHeadStart(true);
  inHead = true;
}

void Reader::tagCharacter(std::string_view tag, int sign) {
  if (tag.size() < 2) return;
  const auto x = static_cast<uint8_t>(tag[1]);
  // The same shifts as in readTag, cut to one byte: "\" with "i" (105) gives 233.
  const int v = (sign == '*' ? x - 32 : sign == '/' ? x + 64 : x + 128) & 0xFF;
  // The character does not pass through textChar, so the start of text and the column are reported
  // here by hand.
  textStarts();
  // By the newest build's mapping: a plain ASCII character stays itself
  // behind its code-page code (the older mapping would make it "_").
  writeChar(io, v, 819);
  countColumn();
}

void Reader::tagEntry(std::string_view tag, int) {
  if (tag.size() < 3 || tag[2] != '8') return;
  const size_t open = tag.find('"');
  const size_t close = open == std::string_view::npos ? open : tag.find('"', open + 1);
  // The entry is what stands between the first two quotes; with one missing its text is empty. Its
  // end code follows at once, so no text of the body falls inside.
  const std::string_view text = close == std::string_view::npos ? std::string_view() : tag.substr(open + 1, close - open - 1);
  beginCode(io, roleCode("index-entry"));
  writeDecimalParam(io, 20);
  writeTextParam(io, text);
  endCode(io);
  beginCode(io, roleCode("index-entry-end"));
  writeDecimalParam(io, 0);
  endCode(io);
}

}  // namespace vxr::conv::other::ami
