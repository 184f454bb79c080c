// The handlers of the layout codes. Each reads what it needs of its code,
// consumes the code up to its RS, then acts.
#include <algorithm>

#include "convert/engine/idf_read.h"
#include "convert/output/output_pass.h"

namespace vxr::conv {

// The codes with a handler of their own; every other row of the output
// code table hands its code to the exception list routine.
const OwnHandler OutputPass::OWN_HANDLERS[] = {
    {Code::HNL, &OutputPass::onHardNewLine},
    {Code::SNL, &OutputPass::onSoftNewLine},
    {Code::HNP, &OutputPass::onNewPage},
    {Code::SOFT_NEW_PAGE, &OutputPass::onNewPage},
    {Code::TAB, &OutputPass::onTab},
    {Code::DECIMAL_TAB, &OutputPass::onDecimalTab},
    {Code::FLUSH_RIGHT, &OutputPass::onFlushRight},
    {Code::END_FLUSH_RIGHT, &OutputPass::onEndFlushRight},
    {Code::CENTER, &OutputPass::onCenter},
    {Code::END_CENTER, &OutputPass::onEndCenter},
    {Code::INDENT, &OutputPass::onIndent},
    {Code::MARGIN_RELEASE, &OutputPass::onMarginRelease},
    {Code::JUSTIFY_FULL, &OutputPass::onJustifyFull},
    {Code::JUSTIFY_LEFT, &OutputPass::onJustifyLeft},
    {Code::HARD_HYPHEN, &OutputPass::onHyphen},
    {Code::SOFT_HYPHEN, &OutputPass::onSoftHyphen},
    {Code::HARD_SPACE, &OutputPass::onHardSpace},
    {Code::REQUIRED_SPACE, &OutputPass::onHardSpace},
    {Code::HARD_HYPHEN_EOL, &OutputPass::onHyphenAtLineEnd},
    {Code::SOFT_HYPHEN_EOL, &OutputPass::onHyphenAtLineEnd},
    {Code::EXTENDED_CHAR, &OutputPass::onExtendedChar},
    {Code::CONTROL_CHAR, &OutputPass::onControlChar},
    {Code::PAGE_NUMBER, &OutputPass::onPageNumber},
    {Code::MARGINS, &OutputPass::onMargins},
    {Code::TOP_MARGIN, &OutputPass::onTopMargin},
    {Code::BOTTOM_MARGIN, &OutputPass::onBottomMargin},
    {Code::PAGE_SIZE, &OutputPass::onPageSize},
    {Code::PAGE_OFFSET, &OutputPass::onPageOffset},
    {Code::LINE_SPACING, &OutputPass::onLineSpacing},
    {Code::UNDERLINE_MODE, &OutputPass::onUnderlineMode},
    {Code::FONT_CHANGE, &OutputPass::onFontChange},
    {Code::TAB_STOPS, &OutputPass::onTabStops},
    {Code::TAB_STOPS_SHORT, &OutputPass::onTabStopsShort},
    {Code::TAB_STOP_KINDS, &OutputPass::onTabStopKinds},
    {Code::COLUMN_DEFINITION, &OutputPass::onColumnDefinition},
    {Code::COLUMNS_ON, &OutputPass::onColumnsOn},
    {Code::COLUMNS_OFF, &OutputPass::onColumnsOff},
    {Code::HEADER, &OutputPass::onHeader},
    {Code::FOOTER, &OutputPass::onFooter},
    {Code::END_OF_HEADER_FOOTER, &OutputPass::onEndOfHeaderFooter},
    {Code::NOTE, &OutputPass::onNote},
    {Code::FOOTNOTE, &OutputPass::onFootnote},
    // The dispatch writes the printer strings of these; the layout only
    // consumes them.
    {Code::FIRST_LINE_INDENT, &OutputPass::onNoLayoutEffect},
    {Code::UNDERLINE_ON, &OutputPass::onNoLayoutEffect},
    {Code::UNDERLINE_OFF, &OutputPass::onNoLayoutEffect},
    {Code::DOUBLE_UNDERLINE_OFF, &OutputPass::onNoLayoutEffect},
    {Code::DOUBLE_UNDERLINE_ON_ALT, &OutputPass::onNoLayoutEffect},
    {Code::BOLD_ON, &OutputPass::onBoldItalic},
    {Code::BOLD_OFF, &OutputPass::onBoldItalic},
    {Code::ITALIC_ON, &OutputPass::onBoldItalic},
    {Code::ITALIC_OFF, &OutputPass::onBoldItalic},
    {Code::SUPERSCRIPT_ON, &OutputPass::onRaiseLower},
    {Code::SUPERSCRIPT_OFF, &OutputPass::onRaiseLower},
    {Code::SUBSCRIPT_ON, &OutputPass::onRaiseLower},
    {Code::SUBSCRIPT_OFF, &OutputPass::onRaiseLower},
    {Code::HIDDEN_TEXT, &OutputPass::onHiddenText},
};
const size_t OutputPass::OWN_HANDLER_COUNT = std::size(OWN_HANDLERS);

namespace {
// Parameters as 16-bit signed values, the width of the page record's fields;
// a missing parameter reads as -1.
template <class In>
int16_t param(In& in) {
  return static_cast<int16_t>(readDecimalParam(in));
}

constexpr char tabKindOf(int nibble) {
  switch (nibble) {
    case 1:
      return 'C';
    case 2:
      return 'R';
    case 3:
      return 'D';
    case 8:
      return 'V';
    default:
      return 'N';
  }
}
}  // namespace

void OutputPass::onHardNewLine(PassBuffer& b) {
  skipToCodeEnd(in_);
  if (pcl()) putMarginReset(b);
  lineSpacing(b);
  flushLine(b, targetBuffer(), true);
  line_.paragraphLine = 1;
  line_.hasText = false;
  line_.firstLineIndent = line_.continuationIndent = 0;
  line_.column = 0;
}

void OutputPass::onSoftNewLine(PassBuffer& b) {
  skipToCodeEnd(in_);
  showSoftHyphen(b);
  lineSpacing(b);
  // The lines of a paragraph stay in the line buffer until its HNL, unless
  // this line is centred or flush right.
  if (line_.centring || line_.flushRight) flushLine(b, targetBuffer(), false);
  line_.column = line_.continuationIndent;
  ++line_.paragraphLine;
}

void OutputPass::onNewPage(PassBuffer& b) {
  skipToCodeEnd(in_);
  if (currentNumber_ == codeNumber(Code::SOFT_NEW_PAGE)) showSoftHyphen(b);
  pageEnd(b);
}

void OutputPass::onTab(PassBuffer& b) {
  skipToCodeEnd(in_);
  putTab(b, 0);
}

void OutputPass::onDecimalTab(PassBuffer& b) {
  skipToCodeEnd(in_);
  putTab(b, 'D');
}

void OutputPass::onFlushRight(PassBuffer& b) {
  const int16_t character = param(in_);
  param(in_);
  const int16_t position = std::min<int16_t>(param(in_), MAX_COLUMN);
  skipToCodeEnd(in_);
  if (character != 10) {
    putTab(b, 'R');
  } else if (line_.column > 0) {
    const int blanks = position - (page_.leftMargin + line_.column);
    if (blanks > 0) b.putRepeated(' ', static_cast<size_t>(blanks));
  } else {
    line_.flushRight = true;
  }
}

void OutputPass::onEndFlushRight(PassBuffer& b) {
  skipToCodeEnd(in_);
  if (pcl()) putMarginReset(b);
  if (line_.column == 0) line_.flushRight = false;
}

void OutputPass::onCenter(PassBuffer& b) {
  const int16_t centreMode = param(in_);
  skipToCodeEnd(in_);
  if (centreMode != 0) putTab(b, 'C');
  else line_.centring = true;
}

void OutputPass::onEndCenter(PassBuffer& b) {
  skipToCodeEnd(in_);
  if (pcl()) putMarginReset(b);
  if (line_.column == 0) line_.centring = false;
}

void OutputPass::onIndent(PassBuffer& b) {
  skipToCodeEnd(in_);
  if (line_.paragraphLine != 1 && line_.paragraphLine != 2) return;
  const int position = page_.leftMargin + line_.column;
  for (int i = 0; i < tabs_.count; ++i) {
    if (tabs_.stops[i].position <= position) continue;
    const int d = tabs_.stops[i].position - position;
    if (line_.hasText) {
      b.putRepeated(' ', static_cast<size_t>(d));
      line_.continuationIndent = static_cast<int16_t>(line_.continuationIndent + d + line_.column);
    } else {
      line_.firstLineIndent = static_cast<int16_t>(line_.firstLineIndent + d);
      line_.continuationIndent = static_cast<int16_t>(line_.continuationIndent + d);
      line_.column += d;
    }
    return;
  }
}

void OutputPass::onMarginRelease(PassBuffer&) {
  skipToCodeEnd(in_);
  if (line_.paragraphLine != 1) return;
  const int position = page_.leftMargin + line_.column;
  for (int i = tabs_.count - 1; i >= 0; --i) {
    if (tabs_.stops[i].position >= position) continue;
    const int e = tabs_.stops[i].position - position;
    line_.firstLineIndent = static_cast<int16_t>(line_.firstLineIndent + e);
    line_.column += e;
    return;
  }
}

void OutputPass::onJustifyFull(PassBuffer&) {
  skipToCodeEnd(in_);
  page_.justified = 1;
}

void OutputPass::onJustifyLeft(PassBuffer&) {
  skipToCodeEnd(in_);
  page_.justified = 0;
}

void OutputPass::onHyphen(PassBuffer& b) {
  skipToCodeEnd(in_);
  b.putByte('-');
}

// A soft hyphen shows only where the stored line ends at it: it waits for
// the soft line or page end that may follow it directly.
void OutputPass::onSoftHyphen(PassBuffer& b) {
  skipToCodeEnd(in_);
  softHyphenIn_ = &b;
  softHyphenAt_ = b.size();
}

void OutputPass::showSoftHyphen(PassBuffer& b) {
  if (softHyphenIn_ == &b && softHyphenAt_ == b.size()) b.putByte('-');
  softHyphenIn_ = nullptr;
}

// A blank that does not break: in the text it is a blank like any other.
void OutputPass::onHardSpace(PassBuffer& b) {
  skipToCodeEnd(in_);
  b.putByte(' ');
  ++line_.column;
  line_.hasText = true;
}

void OutputPass::onHyphenAtLineEnd(PassBuffer& b) {
  skipToCodeEnd(in_);
  b.putByte('-');
  lineSpacing(b);
}

// Tab, CR, LF, form feed and ESC carry structure in the layout's buffers
// and in the text file (tabs, line and page ends, the page number place
// holder): as characters they are shown by a near one. A character takes a
// column like any other, so what follows it (a tab, a centred line) stands
// where it would after a plain letter.
void OutputPass::putCharacter(PassBuffer& into, int value) {
  if (postscript()) putPsCharacter(into, value);
  else into.putByte(textGlyph(static_cast<uint8_t>(value)));
  ++line_.column;
  line_.hasText = true;
}

void OutputPass::onExtendedChar(PassBuffer& b) {
  for (int32_t v; (v = readHexParam(in_)) > 0;) putCharacter(b, v);
  skipToCodeEnd(in_);
}

void OutputPass::onControlChar(PassBuffer& b) {
  const int32_t v = readHexParam(in_);
  if (v >= 0) putCharacter(b, v);
  skipToCodeEnd(in_);
}

void OutputPass::onPageNumber(PassBuffer& b) {
  skipToCodeEnd(in_);
  // A header or footer is kept for every page: its number is filled in when
  // the page is written.
  if (mode_ == LayoutMode::HEADER_FOOTER) {
    b.putByte(IDF_ESC);
    // The printers' own escapes and markers share the header: their place
    // holder is ESC NUL.
    if (pcl() || postscript()) b.putByte(0);
  } else writeNumber(b, pageNumber_);
}

void OutputPass::onMargins(PassBuffer&) {
  param(in_);
  param(in_);
  const int16_t left = param(in_);
  const int16_t right = param(in_);
  const int32_t leftTwips = readDecimalParam(in_);
  skipToCodeEnd(in_);
  page_.leftMargin = bounded(left, 0, MAX_COLUMN);
  page_.rightMargin = bounded(right, 0, MAX_COLUMN);
  if (leftTwips >= 0 && leftTwips % 140 != 0 && page_.leftMargin < MAX_COLUMN) ++page_.leftMargin;
}

void OutputPass::onTopMargin(PassBuffer&) {
  param(in_);
  page_.topMargin = bounded(param(in_), 0, MAX_PAGE_LINES);
  skipToCodeEnd(in_);
}

void OutputPass::onBottomMargin(PassBuffer&) {
  page_.bottomMargin = bounded(param(in_), 0, MAX_PAGE_LINES);
  skipToCodeEnd(in_);
}

void OutputPass::onPageSize(PassBuffer&) {
  param(in_);
  param(in_);
  page_.pageLength = bounded(param(in_), 0, MAX_PAGE_LINES);
  page_.textLines = bounded(param(in_), -MAX_PAGE_LINES, MAX_PAGE_LINES);
  skipToCodeEnd(in_);
}

void OutputPass::onPageOffset(PassBuffer&) {
  page_.lineOffset = bounded(param(in_), 0, MAX_COLUMN);
  skipToCodeEnd(in_);
}

void OutputPass::onLineSpacing(PassBuffer&) {
  param(in_);
  page_.lineSpacing = bounded(std::max<int16_t>(2, param(in_)), 2, MAX_LINE_SPACING);
  skipToCodeEnd(in_);
}

void OutputPass::onUnderlineMode(PassBuffer&) {
  readHexParam(in_);
  const int32_t mode = readHexParam(in_);
  skipToCodeEnd(in_);
  page_.underlineStyle = mode == 1 || mode == 3 ? 1 : 0;
}

void OutputPass::onFontChange(PassBuffer& b) {
  param(in_);
  param(in_);
  int16_t pitch = param(in_);
  if (pitch < 1) pitch = 10;
  param(in_);
  const int16_t height = param(in_);
  page_.pitch = pitch;
  page_.pointSize = static_cast<int16_t>(height >= 40 ? height / 20 : 120 / pitch);
  // The font name that follows matters to PostScript only.
  if (postscript()) readPsFont(b);
  skipToCodeEnd(in_);
}

// Stops from a bitmap of hex bytes, most significant bit first: bit 7 of
// the first byte is column 0. The stops before are replaced.
void OutputPass::readStopBitmap(int bytes) {
  tabs_.count = 0;
  for (int byte = 0; byte < bytes; ++byte) {
    const int32_t v = readHexParam(in_);
    if (v < 0) break;
    for (int bit = 0; bit < 8; ++bit)
      if (v & (0x80 >> bit)) tabs_.add(byte * 8 + bit);
  }
}

void OutputPass::onTabStops(PassBuffer&) {
  readStopBitmap(32);
  // Kinds of the first 40 stops, two a byte, the high half first.
  bool more = true;
  for (int byte = 0; byte < 20 && more; ++byte) {
    const int32_t v = readHexParam(in_);
    if (v < 0) {
      more = false;
      break;
    }
    const int first = byte * 2;
    if (first < tabs_.count) tabs_.stops[first].kind = tabKindOf((v >> 4) & 15);
    if (first + 1 < tabs_.count) tabs_.stops[first + 1].kind = tabKindOf(v & 15);
  }
  for (int stop = 0; stop < 40 && more; ++stop) {
    const int32_t v = readHexParam(in_);
    if (v < 0) break;
    if (stop < tabs_.count) tabs_.stops[stop].leader = static_cast<uint8_t>(v);
  }
  skipToCodeEnd(in_);
}

void OutputPass::onTabStopsShort(PassBuffer&) {
  bool more = true;
  for (int byte = 0; byte < 20 && more; ++byte) more = readHexParam(in_) >= 0;
  if (more) readStopBitmap(20);
  else tabs_.count = 0;
  skipToCodeEnd(in_);
}

void OutputPass::onTabStopKinds(PassBuffer&) {
  const int count = std::min<int>(param(in_), MAX_TAB_STOPS);
  for (int stop = 0; stop < count; ++stop) {
    const int32_t v = readHexParam(in_);
    if (v < 0) break;
    if (v == 0x10 && stop < tabs_.count) tabs_.stops[stop].kind = 'D';
  }
  skipToCodeEnd(in_);
}

void OutputPass::onNoLayoutEffect(PassBuffer&) { skipToCodeEnd(in_); }

void OutputPass::onHiddenText(PassBuffer&) { skipCode(in_); }

}  // namespace vxr::conv
