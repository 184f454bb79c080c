// Lines, tabs and pages: line spacing, the line flush with its start column,
// the tab fill with its look-ahead, and the page end.
#include <algorithm>
#include <vector>

#include "convert/engine/idf_read.h"
#include "convert/output/output_pass.h"

namespace vxr::conv {

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t FF = 0x0C;


// The codes that end the text a centre, right or decimal tab measures.
constexpr Code MEASURE_STOPS[] = {
    Code::TAB,       Code::DECIMAL_TAB, Code::HARD_HYPHEN_EOL,       Code::SOFT_HYPHEN_EOL, Code::HNL,
    Code::SNL,       Code::INDENT,      Code::LINE_BREAK,            Code::HARD_RETURN_SOFT_PAGE,
    Code::HNP,       Code::SOFT_NEW_PAGE, Code::FLUSH_RIGHT,         Code::END_FLUSH_RIGHT,
    Code::END_CENTER, Code::CENTER,
};

bool endsMeasure(int32_t number) {
  for (Code c : MEASURE_STOPS)
    if (codeNumber(c) == number) return true;
  return false;
}

}  // namespace

void OutputPass::lineSpacing(PassBuffer& into) {
  const int times = mode_ == LayoutMode::BODY ? page_.lineSpacing / 2 : 1;
  for (int i = 0; i < times; ++i) {
    into.put("\r\n");
    ++lineCounter_;
  }
}

PassBuffer& OutputPass::targetBuffer() {
  switch (mode_) {
    case LayoutMode::HEADER_FOOTER:
      return headerFooter_;
    case LayoutMode::FOOTNOTE:
      return footnotes_;
    case LayoutMode::ENDNOTE:
      return endnotes_;
    case LayoutMode::BODY:
      break;
  }
  return pageText_;
}

void OutputPass::flushLine(PassBuffer& from, PassBuffer& to, bool fromHnl) {
  int lineNumber = line_.lastFlushFromHnl ? 1 : 2;
  if (postscript()) {
    flushPostScript(from, to, lineNumber);
    line_.lastFlushFromHnl = fromHnl;
    return;
  }
  bool lineStart = true;
  for (int b; (b = from.getByte()) >= 0;) {
    if (lineStart) {
      writeLineStart(to, lineNumber);
      lineStart = false;
    }
    to.putByte(static_cast<uint8_t>(b));
    if (!isLineEnd(b)) continue;
    // A line ends with a pair of line-end bytes; a lone CR or LF stays
    // inside it.
    const int next = from.getByte();
    if (isLineEnd(next)) {
      to.putByte(static_cast<uint8_t>(next));
      ++lineNumber;
      lineStart = true;
    } else {
      from.ungetByte(next);
    }
  }
  line_.lastFlushFromHnl = fromHnl;
}

void OutputPass::writeLineStart(PassBuffer& to, int lineNumber) {
  const int width = page_.rightMargin - page_.leftMargin - line_.column;
  int n = 0;
  if (line_.centring) {
    n = width / 2 + line_.column % 2;
    line_.centring = false;
  } else if (line_.flushRight) {
    n = width + 1;
    line_.flushRight = false;
  }
  n += page_.lineOffset + page_.leftMargin +
       (lineNumber == 1 ? line_.firstLineIndent : line_.continuationIndent);
  n = std::min(n, MAX_COLUMN);
  if (pcl()) writePclLineStart(to, n);
  else if (postscript()) writePsLineStart(to, n);
  else if (n > 1) to.putRepeated(' ', static_cast<size_t>(n - 1));
}

int OutputPass::tabFill(char forcedKind) {
  const int position = page_.leftMargin + line_.column;
  const TabStop* stop = nullptr;
  for (int i = 0; i < tabs_.count && stop == nullptr; ++i)
    if (tabs_.stops[i].position > position) stop = &tabs_.stops[i];
  // Without a stop there is one every 5 columns from the line start.
  if (stop == nullptr) return 5 - line_.column % 5;

  const char kind = (forcedKind == 'C' || forcedKind == 'D' || forcedKind == 'R') ? forcedKind : stop->kind;
  int fill = std::max(1, stop->position - position);
  if (kind == 'C' || kind == 'R' || kind == 'D') {
    const int count = measureAhead(kind);
    if (kind == 'C') fill -= count / 2;
    else if (kind == 'R') fill = count > 0 ? fill + 1 - count : fill;
    else fill -= count;
  }
  return std::max(0, fill);
}

int OutputPass::measureAhead(char kind) {
  std::vector<uint8_t> seen;
  int count = 0;
  auto next = [&] {
    const int c = getByte();
    if (c >= 0) seen.push_back(static_cast<uint8_t>(c));
    return c;
  };
  while (count < TAB_LOOK_AHEAD) {
    const int c = next();
    if (c < 0) break;
    if (c >= 0x20 && c <= 0x7F) {
      if (kind == 'D' && c == '.') break;
      ++count;
      continue;
    }
    if (c != IDF_ESC) continue;
    if (const int gs = next(); gs != IDF_GS) {
      // The loop drops an ESC without GS and its byte, but an ESC after it
      // may begin a code.
      if (gs == IDF_ESC) {
        seen.pop_back();
        in_.ungetByte(gs);
      }
      continue;
    }
    char letters[3];
    int got = 0;
    while (got < 3) {
      const int l = next();
      if (l < 0x20) break;
      letters[got++] = static_cast<char>(l);
    }
    if (got < 3) break;  // a broken name ends the measure
    const int32_t number = packCodeName(letters);
    if (endsMeasure(number)) break;
    if (number == codeNumber(Code::EXTENDED_CHAR) || number == codeNumber(Code::CONTROL_CHAR) ||
        number == codeNumber(Code::HARD_SPACE))
      ++count;
    // The code is passed over as the dispatch will consume it, so that no
    // byte is measured by two tabs.
    const bool nested = skipsNested(number);
    for (int depth = 1; depth > 0;) {
      const int p = next();
      if (p < 0) break;
      if (p == IDF_ESC && nested) ++depth;
      else if (p == IDF_RS) --depth;
    }
  }
  // Everything read goes back, in its order.
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) in_.ungetByte(*it);
  return count;
}

void OutputPass::putTab(PassBuffer& into, char forcedKind) {
  const int fill = tabFill(forcedKind);
  into.putRepeated(' ', static_cast<size_t>(fill));
  line_.column += fill;
}

void OutputPass::pageEnd(PassBuffer& line) {
  flushLine(line, pageText_, false);
  // Text of many pages (a document without page codes) is laid out one page
  // after the other, never by recursion.
  for (int carried = -1; (carried = writePage(carried)) >= 0;) {
  }
  positionReset_ = true;
}

int OutputPass::writePage(int carried) {
  PageRecord& p = page_;
  p.textLines = static_cast<int16_t>(p.pageLength - p.topMargin - p.bottomMargin);
  p.linesAboveHeader = p.linesBelowHeader = static_cast<int16_t>(std::max(0, p.topMargin - p.headerLines - 3) / 2);
  p.linesAboveFooter = static_cast<int16_t>(std::max(0, p.bottomMargin - p.footerLines - 1) / 2);

  writeNewLines(p.linesAboveHeader);
  writeRunningText(p.header);
  writeNewLines(p.linesBelowHeader);
  if (pcl() && p.linesBelowHeader == 0) writeNewLines(1);

  // A page holds its text lines; a page with none still takes one, so that
  // every page moves the text on.
  const int capacity = std::max<int>(1, p.textLines);
  int written = 0;
  bool afterLineEnd = false;
  int last = -1;
  int left = -1;
  for (int b = carried >= 0 ? carried : pageText_.getByte(); b >= 0; b = pageText_.getByte()) {
    const bool lineEnd = isLineEnd(b);
    if (lineEnd && !afterLineEnd) {
      ++written;
    } else if (!lineEnd && afterLineEnd && written >= capacity) {
      left = b;
      break;
    }
    out_.putByte(static_cast<uint8_t>(b));
    last = b;
    afterLineEnd = lineEnd;
  }
  if (!isLineEnd(last)) {
    writeNewLines(1);
    ++written;
  }
  writeNewLines(std::max(0, p.textLines - written - footnoteLines_));
  footnoteLines_ = 0;
  for (int b; (b = footnotes_.getByte()) >= 0;) out_.putByte(static_cast<uint8_t>(b));

  writeNewLines(p.linesAboveFooter);
  writeRunningText(p.footer);
  if (postscript()) {
    // The page end operator, then a line end that moves nothing.
    for (const char c : std::string_view("_ep\r\n")) out_.putByte(static_cast<uint8_t>(c));
  } else {
    out_.putByte(FF);
    writeNewLines(1);
  }
  ++pageNumber_;
  return left;
}

void OutputPass::writeNewLines(int count) {
  for (int i = 0; i < count; ++i) {
    if (pcl()) {
      out_.putByte(IDF_ESC);
      out_.putByte('9');
    }
    if (postscript())
      for (const char c : std::string_view(" _nl")) out_.putByte(static_cast<uint8_t>(c));
    out_.putByte(CR);
    out_.putByte(LF);
  }
}

// A kept header or footer: each ESC in it stands for the page number; in
// the printer kinds only an ESC NUL does, other ESC bytes begin commands.
void OutputPass::writeRunningText(const std::string& text) {
  const bool printer = pcl() || postscript();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    const bool placeHolder = b == IDF_ESC && (!printer || (i + 1 < text.size() && text[i + 1] == '\0'));
    if (!placeHolder) {
      out_.putByte(b);
      continue;
    }
    if (printer) ++i;
    const std::string digits = std::to_string(pageNumber_);
    for (const char d : digits) out_.putByte(static_cast<uint8_t>(d));
  }
}

void OutputPass::writeNumber(PassBuffer& into, unsigned value) { into.put(std::to_string(value)); }

}  // namespace vxr::conv
