// The Manuscript reader's text: T records, their attribute words and
// embedded commands, the line and paragraph set-up with their layout marks.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "convert/doswp/date_time.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/other/lmbcs.h"
#include "convert/other/manuscript_reader.h"

namespace vxr::conv::other {

namespace {

// Attribute bits with a start and end code of their own; underline kinds
// write the underline mode first.
struct AttributeBit {
  uint16_t bit;
  Code start, end;
};
// Bits found neither here nor in UNDERLINES write no code, but attributeWord still remembers them.
constexpr AttributeBit ATTRIBUTES[] = {
    {1 << 0, roleCode("bold-start"), roleCode("bold-end")},
    {1 << 2, roleCode("italic-start"), roleCode("italic-end")},
    {1 << 3, roleCode("subscript-start"), roleCode("subscript-end")},
    {1 << 4, roleCode("superscript-start"), roleCode("superscript-end")},
    {1 << 5, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {1 << 11, roleCode("small-capitals-start"), roleCode("small-capitals-end")},
};
constexpr struct {
  uint16_t bit, mode;
} UNDERLINES[] = {{1 << 1, 0}, {1 << 9, 2}, {1 << 10, 1}, {1 << 12, 3}};

// Picture words, the longer first where they share a start; letters of any
// case.
struct PictureWord {
  // The word must be in capitals, because translatePicture folds the picture's letter and not this
  // one.
  std::string_view word, pattern;
};
constexpr PictureWord DATE_WORDS[] = {
    {"MONTH", "3"}, {"MON", "3"}, {"MM", "%2"}, {"M", "2"}, {"DAY", "1"},
    {"DD", "%1"},   {"D", "1"},   {"YEAR", "4"}, {"YY", "5"},
};
// MM means minutes here and the month in DATE_WORDS, so the two tables cannot be merged. HH24 has
// to come before HH, or its 24 would be copied as plain characters.
constexpr PictureWord TIME_WORDS[] = {
    {"HH24", "%7"}, {"H24", "7"}, {"HH", "%8"}, {"H", "8"}, {"MM", "%9"},
    {"M", "9"},     {"SS", ""},   {"S", ""},    {"AM/PM", "0"},
};
constexpr std::string_view DATE_DEFAULT = "3 1, 4";
constexpr std::string_view TIME_DEFAULT = "8:9 0";

// Scans left to right and takes the first table word that fits at each place. "DD MON YEAR" with
// the date words gives "%1 3 4": spaces match no word and are copied.
template <size_t N>
std::string translatePicture(std::string_view picture, const PictureWord (&words)[N]) {
  std::string pattern;
  for (size_t i = 0; i < picture.size();) {
    const PictureWord* found = nullptr;
    for (const PictureWord& w : words) {
      // Keeps picture[i + k] inside the picture when fewer characters are left than the word has.
      if (picture.size() - i < w.word.size()) continue;
      bool same = true;
      for (size_t k = 0; k < w.word.size() && same; ++k)
        same = std::toupper(static_cast<unsigned char>(picture[i + k])) == w.word[k];
      if (same) {
        found = &w;
        break;
      }
    }
    if (found != nullptr) {
      pattern += found->pattern;
      i += found->word.size();
    } else {
      pattern += picture[i++];
    }
  }
  return pattern;
}

// The parts of a command's body, separated by NUL.
std::vector<std::string> partsOf(const std::string& body) {
  // Starts with one empty part, so even an empty body yields parts[0], which embeddedCommand reads
  // without a check.
  std::vector<std::string> parts(1);
  for (const char c : body) {
    if (c == 0) parts.emplace_back();
    else parts.back().push_back(c);
  }
  return parts;
}

// Reads the leading digits and stops at the first other character; the fallback is returned when
// there is no digit at the start.
int32_t numberOf(const std::string& s, int32_t fallback) {
  int32_t v = 0;
  bool digits = false;
  for (const char c : s) {
    if (c < '0' || c > '9') break;
    // The cap stops overflow at the next digit: 0x7FFFFFF is 134217727, and ten times that plus 9
    // still fits in 32 bits.
    v = std::min(v * 10 + (c - '0'), 0x7FFFFFF);
    digits = true;
  }
  return digits ? v : fallback;
}

}  // namespace

// ---- lines

int ManuscriptReader::textLine() {
  for (;;) {
    const int b = get();
    if (b < 0) break;
    if (b == '\r') {
      // The CR goes back into the input, so the record's line end is still there for the next
      // read.
      unget(b);
      break;
    }
    if (const int code = textByte(b); code != 0) return code;
  }
  // After 1Dh the line is already closed, so the soft new-line is written just for a line still
  // open. A record without text bytes leaves lineOpen false and writes nothing.
  if (lineOpen) lineEnd(false);
  return 0;
}

// The bytes of a nested text (a note, hidden text, a fill), as text.
int ManuscriptReader::textRun(const std::string& bytes) {
  pushText(bytes, true);
  // Taken after the push, so the loop below removes the pushed text itself and whatever is still
  // stacked above it, also when textByte stopped with an exit code.
  const size_t depth = inserts.size();
  int code = 0;
  for (int b; code == 0 && (b = get()) >= 0;) code = textByte(b);
  while (inserts.size() >= depth) inserts.pop_back();
  return code;
}

int ManuscriptReader::textByte(int b) {
  switch (b) {
    // Dropped before lineSetUp, so these bytes alone do not open a line or start a paragraph.
    case 0x00:
    case 0x1C: return 0;
    case 0x1D:
      // An empty paragraph needs this too: its hard new-line must stand between a line mark and a
      // line-end mark.
      lineSetUp();
      lineEnd(true);
      return 0;
    default: break;
  }
  lineSetUp();
  switch (b) {
    case 0x01:
    case 0x02: {
      const int c = get();
      if (c < 0) return 0;
      writeLmbcsChar(out, static_cast<uint8_t>(b), static_cast<uint8_t>(c));
      ++column;
      return 0;
    }
    case 0x10: {
      const int kind = get();
      // The byte after the kind is read and dropped. If the input ends inside the sequence, no tab
      // code is written.
      if (kind < 0 || get() < 0) return 0;
      beginCode(out, roleCode("tab"));
      writeHexByteParam(out, static_cast<uint8_t>(kind));
      endCode(out);
      // With no stop left, the tab counts as one column.
      const int stop = ruler.next(column);
      column = stop >= 0 ? stop : column + 1;
      return 0;
    }
    case 0x12: {
      // Low byte first: 01h 02h gives 0201h, which is bit 0 (bold) and bit 9 (underline mode 2).
      // The declarators are evaluated in order, so lo is read before hi.
      const int lo = get(), hi = get();
      if (lo < 0 || hi < 0) return 0;
      attributeWord(static_cast<uint16_t>(lo | hi << 8));
      return 0;
    }
    case 0x13: return embeddedCommand();
    case 0x1A: {
      // Indent to the next stop; with none left, back to the indent.
      const int stop = ruler.next(column);
      if (stop < 0) {
        writeCode(out, roleCode("margin-release"));
        return 0;
      }
      beginCode(out, roleCode("left-indent"));
      // The code carries the column it starts from and the stop it goes to. A head does not pass
      // the marks' reader, so there the numbers are written as decimals and not as positions to be
      // resolved.
      for (const int32_t v : {column, static_cast<int32_t>(stop)}) {
        if (verbatim) writeMarkDecimal(out, v);
        else writeMarkPosition(out, v);
      }
      endCode(out);
      column = stop;
      return 0;
    }
    case 0x1E:
      writeCode(out, roleCode("fixed-space"));
      ++column;
      return 0;
    case 0x1F: writeCode(out, roleCode("optional-hyphen")); return 0;
    default: break;
  }
  if (b >= 0x80) {
    writeLmbcsChar(out, 0, static_cast<uint8_t>(b));
  } else if (b < 0x20) {
    // Other control bytes are wrapped in a code, since a bare one in the output could be taken for
    // part of the format.
    beginCode(out, Code::CONTROL_CHAR);
    writeHexByte(out, static_cast<uint8_t>(b), 0);
    endCode(out);
  } else {
    out.putByte(static_cast<uint8_t>(b));
  }
  ++column;
  return 0;
}

// Before the first byte of a line: the paragraph's set-up when one begins,
// then the line's mark.
void ManuscriptReader::lineSetUp() {
  // Callers may ask before each byte; an open line makes this a no-op.
  if (lineOpen) return;
  // Must come before the line's mark: the set-up writes its own marks and spacing lines, and it
  // sets the lineHeight that the mark carries.
  if (paragraphPending) paragraphSetUp();
  if (!markless) writeMark(out, Mark::LINE, {lineHeight, 0});
  lineOpen = true;
  column = 0;
  // The outline number is printed once, inside the paragraph's first line. writeText advances
  // column, so a following tab is measured from behind the number.
  if (!outlineText.empty()) {
    std::string text;
    text.swap(outlineText);
    writeText(text);
  }
}

void ManuscriptReader::lineEnd(bool hard) {
  writeCode(out, hard ? roleCode("hard new-line") : roleCode("soft new-line"));
  if (!markless) writeMark(out, Mark::LINE_END);
  lineOpen = false;
  column = 0;
  if (!hard) return;
  // A hard end inside a note or hidden text must not close the keep block of the main text around
  // it.
  if (keepOpen && nesting == 0) {
    writeMark(out, Mark::KEEP_END);
    keepOpen = false;
  }
  paragraphPending = true;
  outlineParagraph = false;
}

void ManuscriptReader::writeSpacing(int32_t from, int32_t to) {
  beginCode(out, roleCode("line-spacing"));
  writeDecimalParam(out, static_cast<uint16_t>(from));
  writeDecimalParam(out, static_cast<uint16_t>(to));
  endCode(out);
}

void ManuscriptReader::paragraphSetUp() {
  // Cleared even when the function returns early, so a nested text does not ask for the set-up
  // again at its next line.
  paragraphPending = false;
  if (markless || nesting > 0) return;
  ParagraphStyle st = styleFromLevels && level > 0 ? levels[static_cast<size_t>(level)].style : next;
  // The page break is taken from next even when the level supplies the rest of the style. It is
  // then reset, so it works for one paragraph while the other settings stay.
  if (styleFromLevels && level > 0) st.breakBefore = next.breakBefore;
  next.breakBefore = -1;

  // A change of the column layout closes the section and opens the next.
  if (st.columns != writtenColumns || (!st.columns.empty() && st.columnKind != writtenColumnKind)) {
    if (columnsOpen) writeMark(out, Mark::COLUMNS_END);
    columnsOpen = false;
    // Remembered as written, so following paragraphs with the same layout continue the section
    // instead of opening a new one.
    writtenColumns = st.columns;
    writtenColumnKind = st.columnKind;
    if (!st.columns.empty()) {
      writeColumnsMark(out, st.columnKind, st.columns);
      writeMark(out, Mark::COLUMNS_BEGIN);
      columnsOpen = true;
    }
  }
  // A page-style change among the text applies from the next page.
  int32_t set = 0;
  // Once PAGE_STYLE_SETS_MOST sets are stored, a further change adds none: set stays 0 and the
  // change causes no page break.
  if (styleChanged && setup.sets.size() < PAGE_STYLE_SETS_MOST) {
    setup.sets.push_back(computeSlots());
    set = static_cast<int32_t>(setup.sets.size() - 1);
  }
  styleChanged = false;
  if (st.breakBefore >= 0 || set != 0) writeMark(out, Mark::PAGE_BREAK, {st.breakBefore >= 0 ? st.breakBefore : 3, set});

  // Hundredths of a line become half-lines, rounded up: 100 gives 149 / 50 = 2, 120 gives 169 / 50
  // = 3. The lower bound of 1 also protects the divisions by height below.
  const int32_t height = std::clamp((st.spacing + 49) / 50, 1, 40);
  if (height != lineHeight) {
    writeMark(out, Mark::LINE_HEIGHT, {height});
    writeSpacing(lineHeight, height);
    lineHeight = height;
  }
  if (st.keep) {
    writeMark(out, Mark::KEEP_BEGIN);
    keepOpen = true;
  }
  // Space before: whole lines, then the rest as a line of its own height.
  for (int32_t i = 0; i < st.spaceBefore / height; ++i) {
    writeMark(out, Mark::LINE, {height, 1});
    writeCode(out, roleCode("hard new-line"));
    writeMark(out, Mark::LINE_END);
  }
  if (const int32_t rest = st.spaceBefore % height; rest > 0) {
    writeMark(out, Mark::LINE, {rest, 1});
    // The spacing is switched to the rest and back around this one line, so lineHeight stays true
    // for the text that follows.
    writeSpacing(height, rest);
    writeCode(out, roleCode("hard new-line"));
    writeSpacing(rest, height);
    writeMark(out, Mark::LINE_END);
  }
  // A style without a ruler of its own keeps the one in force; the mark is written just when the
  // ruler really changes.
  const TabRuler& r = st.rulerSet ? st.ruler : ruler;
  if (!(r == ruler)) {
    ruler = r;
    writeRulerMark(out, ruler);
  }
  // Only prepared here, because the line is not open yet; lineSetUp writes it behind the line's
  // mark.
  if (outlineParagraph && level > 0 && levels[static_cast<size_t>(level)].numbered) outlineText = outlineNumber();
}

void ManuscriptReader::paragraphClose() {
  // Comes before lineEnd, so the attributes' end codes fall inside the line still open.
  attributeWord(0);
  if (lineOpen) lineEnd(false);
  if (markless || nesting > 0) return;
  if (keepOpen) writeMark(out, Mark::KEEP_END);
  keepOpen = false;
  if (columnsOpen) writeMark(out, Mark::COLUMNS_END);
  columnsOpen = false;
  // Forgotten on purpose: the section is closed, so a later paragraph with the same columns has to
  // open it again.
  writtenColumns.clear();
}

// The numbering template: backslash, a selector, backslash stand for the
// number; '#' all levels joined by '.', '1', 'I', 'i' the level's number,
// 'A' and 'a' a letter.
std::string ManuscriptReader::outlineNumber() const {
  const std::string& t = levels[static_cast<size_t>(level)].numbering;
  const int32_t n = numbers[static_cast<size_t>(level)];
  std::string s;
  for (size_t i = 0; i < t.size(); ++i) {
    // A backslash without a closing one two places on is copied as it is. The default template at
    // level 2 with numbers 3 and 1 gives " 3.1".
    if (t[i] != '\\' || i + 2 >= t.size() || t[i + 2] != '\\') {
      s += t[i];
      continue;
    }
    const char selector = t[i + 1];
    // Together with the loop's own step this passes the three characters; an unknown selector adds
    // nothing.
    i += 2;
    if (selector == '#') {
      for (int l = 1; l <= level; ++l) {
        if (l > 1) s += '.';
        s += std::to_string(numbers[static_cast<size_t>(l)]);
      }
    } else if (selector == '1' || selector == 'I' || selector == 'i') {
      s += std::to_string(n);
    } else if (selector == 'A' || selector == 'a') {
      // Letters start again after 26: 27 gives A. Numbers below 1 count as 1.
      s += static_cast<char>(selector + (std::max(n, 1) - 1) % 26);
    }
  }
  return s;
}

// Text of the document's own (M texts, numbers) as characters.
void ManuscriptReader::writeText(const std::string& s) {
  // Opens no line itself, so the caller must have done so. Bytes below 20h are skipped and take no
  // column.
  for (const char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) writeLmbcsChar(out, 0, b);
    else if (b >= 0x20) out.putByte(b);
    else continue;
    ++column;
  }
}

void ManuscriptReader::attributeWord(uint16_t word) {
  // Writes codes for the differences alone: going from 0001h to 0005h leaves bold untouched and
  // writes just italic-start.
  const uint16_t changed = word ^ attributes;
  for (const AttributeBit& a : ATTRIBUTES)
    if (changed & a.bit) writeCode(out, (word & a.bit) ? a.start : a.end);
  for (const auto& u : UNDERLINES) {
    if (!(changed & u.bit)) continue;
    if (word & u.bit) {
      beginCode(out, roleCode("underline-mode"));
      writeDecimalParam(out, u.mode);
      endCode(out);
      writeCode(out, roleCode("underline-start"));
    } else {
      writeCode(out, roleCode("underline-end"));
    }
  }
  attributes = word;
}

// ---- embedded commands: 13h, the number, the body up to 13h ')'

int ManuscriptReader::embeddedCommand() {
  const int number = get();
  if (number < 0) return 0;
  if (number == '\r') {
    unget(number);
    return 0;
  }
  std::string body;
  // Counts commands opened inside the body. In 13h 01h a 13h 05h 13h ')' b 13h ')' the first
  // closing pair belongs to the inner command and stays in the body; the second ends the note.
  int depth = 0;
  for (;;) {
    const int c = get();
    if (c < 0) break;
    if (c == '\r') {
      unget(c);
      break;
    }
    if (c == 0x13) {
      const int d = get();
      if (d < 0 || d == '\r') {
        unget(d);
        break;
      }
      if (d == ')' && depth == 0) break;
      depth += d == ')' ? -1 : 1;
      // A pair is stored whole or not at all, so the limit never leaves half a command in the
      // body. Bytes beyond it are still read, which keeps the input at the command's true end.
      if (body.size() + 2 <= LINE_MOST) {
        body.push_back(static_cast<char>(c));
        body.push_back(static_cast<char>(d));
      }
      continue;
    }
    if (body.size() < LINE_MOST) body.push_back(static_cast<char>(c));
  }
  const std::vector<std::string> parts = partsOf(body);
  // A part that is not there reads as empty text; the static string gives the returned reference
  // something that outlives the call.
  auto part = [&](size_t i) -> const std::string& {
    static const std::string none;
    return i < parts.size() ? parts[i] : none;
  };
  auto hexText = [&](const std::string& s) {
    for (const char c : s) writeHexByteParam(out, static_cast<uint8_t>(c));
  };
  auto fileName = [&](const std::string& s) {
    beginCode(out, roleCode("include-file"));
    for (const char c : s) {
      const auto b = static_cast<uint8_t>(c);
      if (b < 0x20) continue;
      if (verbatim) out.putByte(b);
      else writeMarkData(out, b);
    }
    out.putByte(IDF_US);
    endCode(out);
  };
  switch (number) {
    case 1: return footnote(body);
    case 3:
      beginCode(out, roleCode("command-3 text"));
      hexText(part(1));
      writeHexByteParam(out, 0);
      hexText(part(2));
      endCode(out);
      return 0;
    case 4: return 0;  // a flag of the level that feeds no layout here
    // A key the M record did not set yields an empty string here, so nothing is written.
    case 5: writeText(information['A']); return 0;
    case 8: writeText(information['D']); return 0;
    case 6: return hiddenText(body);
    case 7: doswp::writeDateTimeCode(out, parts[0].empty() ? std::string(DATE_DEFAULT) : translatePicture(parts[0], DATE_WORDS)); return 0;
    case 30: doswp::writeDateTimeCode(out, parts[0].empty() ? std::string(TIME_DEFAULT) : translatePicture(parts[0], TIME_WORDS)); return 0;
    case 10:
    case 25:
    case 38: fileName(body.size() > 2 ? body.substr(2) : std::string()); return 0;
    case 16: fileName(parts[0]); return 0;
    case 18: {
      // The fill text over the length (1/100 inch), or to the line's end.
      const std::string fill = part(1).empty() ? std::string("\x01\xC4") : part(1);
      // Ten columns to the inch: length 250 gives 25. Without a length the fill runs up to column
      // 65, and the clamp gives 0 when the text is already past it.
      int32_t columns = numberOf(parts[0], -1);
      columns = columns < 0 ? 65 - column : columns / 10;
      columns = std::clamp(columns, 0, 255);
      std::string run;
      for (int32_t i = 0; i < columns; ++i) run += fill;
      // Reached when the fill text is longer than 16 bytes, as 255 times 16 is 4080.
      if (run.size() > LINE_MOST) run.resize(LINE_MOST);
      return textRun(run);
    }
    case 21:
      beginCode(out, roleCode("print-insert"));
      // Each pair of digits is one hexadecimal number: 816 is 16 x 48 + 48, the share of two '0'
      // characters, so "12" gives 784 + 50 - 816 = 18. An odd last byte is ignored.
      for (size_t i = 0; i + 1 < body.size(); i += 2)
        writeDecimalParam(out, static_cast<uint16_t>(16 * static_cast<uint8_t>(body[i]) + static_cast<uint8_t>(body[i + 1]) - 816));
      endCode(out);
      return 0;
    case 22: writeCode(out, roleCode("page-number")); return 0;
    case 23:
      // The clamp keeps kind 3 out, which paragraphSetUp uses for a break that comes from a
      // page-style change alone.
      if (!markless && nesting == 0) writeMark(out, Mark::PAGE_BREAK, {std::clamp(numberOf(parts[0], 0), 0, 2), 0});
      return 0;
    case 27: {
      // 2010 gives 2.010, 201 gives .201.
      const std::string& r = information['R'];
      const size_t cut = r.size() >= 3 ? r.size() - 3 : 0;
      writeText(r.substr(0, cut));
      if (r.size() >= 3) writeText(".");
      writeText(r.substr(cut));
      return 0;
    }
    case 31:
      if (!markless && nesting == 0) {
        const int32_t value = numberOf(parts[0], 0);
        // Twelve units to 1000, rounded to the nearest: 1000 gives 12 and 500 gives 6. The cap in
        // numberOf keeps value * 12 inside 32 bits; a missing count is 1.
        writeMark(out, Mark::VERTICAL_SPACE, {std::clamp((value * 12 + 500) / 1000, 0, 10000), numberOf(part(1), 1)});
      }
      return 0;
    case 32: {
      // Characters by number (group x 256 + character), comma-separated.
      std::string item;
      auto one = [&] {
        if (item.empty()) return;
        const int32_t n = numberOf(item, -1);
        // Comparing lengths rejects items with trailing characters, leading zeros or a capped
        // value; those give '-'. 452 passes and is group 1, character 196.
        if (n >= 0 && static_cast<size_t>(std::to_string(n).size()) == item.size())
          writeLmbcsChar(out, static_cast<uint8_t>(n >> 8 & 0xFF), static_cast<uint8_t>(n & 0xFF));
        else
          out.putByte('-');
        ++column;
        item.clear();
      };
      for (const char c : body) {
        if (c == ',') one();
        else item.push_back(c);
      }
      // The last number has no comma behind it.
      one();
      return 0;
    }
    case 39:
      if (!markless && nesting == 0) writeMark(out, Mark::COLUMN_BREAK);
      return 0;
    default:
      // An unknown command is kept whole as hexadecimal: 13h, its number and its body.
      beginCode(out, roleCode("document-attribute"));
      writeHexByteParam(out, 0x13);
      writeHexByteParam(out, static_cast<uint8_t>(number));
      hexText(body);
      endCode(out);
      return 0;
  }
}

// Command 1: the note's kind and text; the second pass moves the text into
// the footnote code. A note inside a note or a head stays in its text.
int ManuscriptReader::footnote(const std::string& body) {
  const size_t cut = body.find('\0');
  const int32_t kind = cut == std::string::npos ? 1 : numberOf(body.substr(0, cut), 1);
  const std::string text = cut == std::string::npos ? body : body.substr(cut + 1);
  if (markless || nesting > 0) return textRun(text);
  writeNoteMark(out, kind == 1 ? 0 : 2);
  writeMark(out, Mark::PAGINATE_OFF);
  const bool wasLineOpen = lineOpen, wasPending = paragraphPending;
  const uint16_t wasAttributes = attributes;
  const int32_t wasColumn = column;
  // The note's first byte thus opens a line of its own, with a mark but without the main
  // paragraph's set-up.
  lineOpen = paragraphPending = false;
  ++nesting;
  const int code = textRun(text);
  // The main text's attributes again where the note changed them.
  attributeWord(wasAttributes);
  // Closes the note's last line with the mark alone, without a new-line code. A note that ended in
  // 1Dh has closed it already.
  if (lineOpen) writeMark(out, Mark::LINE_END);
  --nesting;
  writeMark(out, Mark::PAGINATE_ON);
  writeCode(out, roleCode("footnote-end"));
  lineOpen = wasLineOpen;
  paragraphPending = wasPending;
  column = wasColumn;
  return code;
}

// Command 6: the body's output becomes the hidden-text code's parameter.
int ManuscriptReader::hiddenText(const std::string& body) {
  // Limits the recursion through textRun; hidden text nested deeper is dropped.
  if (nesting >= NESTING_MOST) return 0;
  std::string text;
  // Kept so that hidden text inside hidden text goes into the outer string and not straight to the
  // file.
  std::string* const sink = out.sink;
  out.sink = &text;
  const bool wasMarkless = markless, wasLineOpen = lineOpen, wasPending = paragraphPending;
  const uint16_t wasAttributes = attributes;
  const int32_t wasColumn = column;
  markless = true;
  lineOpen = true;  // no line set-up inside
  paragraphPending = false;
  // The parameter starts without attributes and attributeWord(0) ends those it opened, so its
  // codes are balanced. The outer word is later put back by plain assignment, as the surrounding
  // text saw no change.
  attributes = 0;
  ++nesting;
  const int code = textRun(body);
  attributeWord(0);
  --nesting;
  markless = wasMarkless;
  lineOpen = wasLineOpen;
  paragraphPending = wasPending;
  attributes = wasAttributes;
  column = wasColumn;
  // Must precede beginCode, or the code would be written into the string it is made from.
  out.sink = sink;
  beginCode(out, roleCode("hidden-text"));
  for (const char c : text) out.putByte(static_cast<uint8_t>(c));
  out.putByte(IDF_US);
  endCode(out);
  return code;
}

}  // namespace vxr::conv::other
