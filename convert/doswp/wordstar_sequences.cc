// Versions 5 and 6: extended sequences (1Dh, a length word, a type, the
// data and a trailer that repeats the length), extended characters (1Bh)
// and the use of paragraph styles.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "convert/doswp/take_back.h"
#include "convert/doswp/wordstar_internal.h"
#include "convert/doswp/wordstar_reader.h"

namespace vxr::conv::doswp::ws {

namespace {

// A longer sequence is skipped by its length: nothing of it is written.
constexpr size_t SEQUENCE_LIMIT = 2000;
constexpr size_t TRAILER = 3;  // the length word again and a 1Dh
constexpr uint32_t RELAY_LOOK_BACK = 1000;
constexpr int LOOK_AHEAD = 512;

int pitchOf(int width) { return 1800 / (width <= 0 ? 180 : width); }

enum SequenceType : int {
  COLOUR = 1, FONT = 2, FOOTNOTE = 3, ENDNOTE = 4, ANNOTATION = 5, COMMENT = 6, SOFT_TAB = 9,
  PARAGRAPH_MARK = 11, NUMBERING = 13, INDEX_ENTRY = 14, UNTRANSLATED = 15, PICTURE_FILE = 16, STYLE = 17,
};

// Where the embedded text of a note, comment or index entry begins: after
// the last marker byte before it, walking back over whole sequences nested
// in it (their trailers end in 1Dh too).
size_t embeddedStart(const uint8_t* data, size_t end, uint8_t marker, bool& found) {
  found = false;
  size_t p = end;
  while (p > 0) {
    --p;
    if (data[p] == 0x1D && p >= 2) {
      const size_t length = makeWord(data[p - 2], data[p - 1]);
      if (p + 1 >= length + 3) {
        const size_t start = p + 1 - (length + 3);
        if (data[start] == 0x1D && data[start + 1] == data[p - 2] && data[start + 2] == data[p - 1]) {
          p = start;
          continue;
        }
      }
    }
    if (data[p] == marker) {
      found = true;
      return p + 1;
    }
  }
  return end;
}

const Rgb COLOURS[16] = {{0, 0, 0},     {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
                         {255, 0, 0},   {255, 0, 255},   {127, 127, 0},   {127, 127, 127},
                         {0, 0, 0},     {0, 0, 127},     {0, 127, 0},     {0, 127, 127},
                         {127, 0, 0},   {127, 0, 127},   {255, 255, 0},   {255, 255, 255}};

}  // namespace

Rgb colourOf(uint8_t flags) { return flags < 16 ? COLOURS[flags] : Rgb{0, 0, 0}; }

// Letters count in base 26 without a zero (1 = a, 26 = z, 27 = aa), so
// every value has its own text.
std::string formatOrdinal(uint32_t value, int style) {
  std::string out;
  if (style == 4 || style == 5) {
    if (value == 0 || value >= 4000) return std::to_string(value);
    static constexpr struct {
      uint32_t value;
      const char* text;
    } ROMAN[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    for (const auto& r : ROMAN)
      for (; value >= r.value; value -= r.value) out += r.text;
    if (style == 4)
      for (char& c : out) c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  if (value == 0 || value >= 17577) return std::to_string(value);
  const char first = style == 3 ? 'A' : 'a';
  for (uint32_t v = value; v > 0; v = (v - 1) / 26) out.insert(out.begin(), static_cast<char>(first + (v - 1) % 26));
  return out;
}

void Reader::extendedSequence() {
  const int low = next(), high = next(), type = next();
  if (low < 0 || high < 0 || type < 0) {
    ended_ = nested_.empty();
    return;
  }
  const uint16_t length = makeWord(static_cast<uint8_t>(low), static_cast<uint8_t>(high));
  const size_t size = length == 0 ? 0 : length - 1u;
  std::vector<uint8_t> data;
  data.reserve(std::min<size_t>(size, SEQUENCE_LIMIT + 1));
  for (size_t i = 0; i < size; ++i) {
    const int b = next();
    if (b < 0) {  // cut off: the text ends with it
      ended_ = nested_.empty();
      return;
    }
    if (size <= SEQUENCE_LIMIT) data.push_back(static_cast<uint8_t>(b));
  }
  // A sequence takes no room in its line: a line that began before it
  // still begins there.
  currentChar_ = previousChar_;
  afterSequence_ = true;
  if (size > SEQUENCE_LIMIT) return;
  const uint8_t* d = data.data();
  switch (type) {
    case COLOUR:
      sequenceColour(size > 0 ? d[0] : 0xFF);
      break;
    case FONT:
      fontSequence(d, size);
      break;
    case FOOTNOTE:
    case ENDNOTE:
    case ANNOTATION:
      noteSequence(type, d, size);
      break;
    case COMMENT:
      embeddedText(d, size, 0x06, roleCode("hidden-text"));
      break;
    case SOFT_TAB:
      softTab(d, size);
      break;
    case PARAGRAPH_MARK:
      code(roleCode("numbering-start"));
      break;
    case NUMBERING:
      numberingPicture(d, size);
      break;
    case INDEX_ENTRY:
      embeddedText(d, size, 0x0E, roleCode("index-entry"));
      break;
    case PICTURE_FILE:
      if (size > TRAILER) {
        begin(roleCode("picture-file"));
        text(std::string(data.begin(), data.end() - TRAILER));
        end();
      }
      untranslatedSequence(type, d, size, low, high);
      break;
    case UNTRANSLATED:
      untranslatedSequence(type, d, size, low, high);
      break;
    case STYLE:
      selectStyle(d, size);
      break;
    default:
      break;
  }
}

void Reader::sequenceColour(uint8_t flags) {
  const Rgb c = colourOf(flags);
  decimals(roleCode("colour"), {flags == 0xFF ? 0 : flags, c.r, c.g, c.b});
}

// The font-attribute code from the flags word, then the font change.
void Reader::fontChange(int oldPitch, int oldFont, int width, int flags, int size) {
  uint8_t attribute = 0;
  if (flags & 0x8000) attribute |= 0x80;
  if (flags & 0x0400) attribute |= 0x04;
  if (flags & 0x0800) attribute |= 0x08;
  hexes(roleCode("font-attribute"), {attribute});
  const int pitch = pitchOf(width), font = flags & 0x1FF;
  begin(roleCode("font-change"));
  dec(oldPitch);
  dec(oldFont);
  dec(pitch);
  dec(font);
  dec(size);
  text(wordStarFontName(font));
  end();
  pitch_ = pitch;
  fontNumber_ = font;
}

void Reader::fontSequence(const uint8_t* d, size_t size) {
  const auto w = [&](size_t at) { return static_cast<int>(wordAt({d, size}, at)); };
  fontChange(pitchOf(static_cast<int16_t>(w(6))), w(10) & 0x1FF, static_cast<int16_t>(w(0)), w(4), w(2));
}

// A text inside the document read again as a document, with its own end.
// Notes in notes go two deep; a deeper one is dropped with a warning.
void Reader::runNested(std::vector<uint8_t> bytes) {
  nested_.push_back(NestedInput{std::move(bytes), 0, {}});
  const int previous = previousChar_, current = currentChar_;
  currentChar_ = 0x0A;
  runBytes(true);
  previousChar_ = previous, currentChar_ = current;
  nested_.pop_back();
}

void Reader::noteSequence(int type, const uint8_t* d, size_t size) {
  if (size < TRAILER) return;
  if (nested_.size() >= NOTE_DEPTH) {
    eng_.raiseError(WARN_POSSIBLE_ERROR);
    return;
  }
  const size_t stop = size - TRAILER;
  bool found = false;
  const size_t start = embeddedStart(d, stop, 0x1D, found);
  const int lines = wordAt({d, size}, 0) & 0xFF;
  beforeText();
  begin(roleCode("footnote"));
  for (int v : {type == ENDNOTE ? 2 : 0, 0, (wordAt({d, size}, 11) + 1) & 0xFF, 0, lines, 0, textLines_, 1, 0xFF})
    hex(static_cast<uint8_t>(v));
  dec(leftColumn_);
  dec(rightColumn_);
  hex(0x8D);
  end();
  const SavedState saved = saveAndClear();
  const bool wasJustifying = std::exchange(justifying_, false);
  column_ = 0;
  runNested(std::vector<uint8_t>(d + start, d + stop));
  if (styleInUse_ >= 0) endStyleUse();  // one the note itself took up
  closeAttributes();
  if (flushRight_) code(roleCode("flush-right-end"));
  flushRight_ = false;
  code(roleCode("footnote-end"));
  justifying_ = wasJustifying;
  restore(saved);
}

// A comment or an index entry: its text as the code's parameter, bit 7
// dropped and control bytes left out, so the code stays whole.
void Reader::embeddedText(const uint8_t* d, size_t size, uint8_t marker, Code c) {
  if (size < TRAILER) return;
  const size_t stop = size - TRAILER;
  bool found = false;
  const size_t start = embeddedStart(d, stop, marker, found);
  std::string words;
  for (size_t i = start; i < stop; ++i) {
    const uint8_t b = d[i] & 0x7F;
    if (b >= 0x20) words.push_back(static_cast<char>(b));
    else if (b == 0x0A || b == 0x09) words.push_back(' ');
  }
  const bool index = c == roleCode("index-entry");
  begin(c);
  if (index) hex(0x20);
  text(words);
  end();
  if (index) {
    hexes(roleCode("index-entry-end"), {0x20});
  }
}

// Type 9: a tab, an alignment or a soft indent to the column the word
// processor placed the text at.
void Reader::softTab(const uint8_t* d, size_t size) {
  const uint8_t c = size > 4 ? d[4] : ' ';
  const int g = wordAt({d, size}, 2) / 180;
  const int half = leftColumn_ + width_ / 2;
  if (c != 0xA0) {
    if (pendingIndent_ == 2) {
      pendingIndent_ = 1;
      writeIndentCodes();
    }
    if (c == ' ') {
      code(roleCode("tab"));
    } else if (c == '#') {
      code(roleCode("decimal-tab"));
    } else if (c == '!') {
      decimals(roleCode("centre-start"), {0, half, half});
      centring_ = true;
    } else if (c == ']') {
      decimals(roleCode("flush-right-start"), {10, rightColumn_, half});
      flushRight_ = true;
    } else {
      hexes(roleCode("tab"), {c});
    }
    return;
  }
  if (centreMode_ != 0) {
    if (!centring_) {
      decimals(roleCode("centre-start"), {0, half, leftColumn_});
      centring_ = true;
    }
    return;
  }
  if (styleFlushRight_) {
    if (!flushRight_) {
      decimals(roleCode("flush-right-start"), {10, rightColumn_, leftColumn_});
      flushRight_ = true;
    }
    return;
  }
  if (indentState_ != 0 && indentStop_ >= 0 && indentStop_ < tabs_.count &&
      (tabs_.twips[static_cast<size_t>(indentStop_)] + 72) / 144 == g) {
    decimals(roleCode("first-line-indent"),
             {0, g - leftColumn_, leftTwips_, tabs_.twips[static_cast<size_t>(indentStop_)]});
    return;
  }
  // What the line follows: the last code written.
  bool anyCode = true;
  TakenBack last = takeBackUntil(io_, [&](const OutputUnit& u) { return u.isCode; }, RELAY_LOOK_BACK);
  writeAgain(io_, last.bytes);
  if (last.end != TakeBackEnd::STOP) anyCode = false;
  const OutputUnit& before = last.stop;
  const bool wrapped = anyCode && (before.is(roleCode("soft new-line")) || before.is(roleCode("wrap-after-hyphen")));
  const bool lineStart = !anyCode || before.is(roleCode("hard new-line")) || before.is(roleCode("hard page-break")) ||
                         before.is(roleCode("header-start"));
  if (wrapped && indentColumn_ < g) {
    // A wrapped line indented further: the paragraph hangs at g.
    static constexpr Code STOPS[] = {roleCode("hard new-line"), roleCode("hard page-break"), roleCode("margins"),
                                     roleCode("tab-stops"), roleCode("running-head-end"),
                                     roleCode("first-line-indent")};
    TakenBack t = takeBackUntil(
        io_,
        [](const OutputUnit& u) {
          for (Code s : STOPS)
            if (u.is(s)) return true;
          return false;
        },
        RELAY_LOOK_BACK);
    const int from = indentColumn_;
    indentToStops(from, g);
    decimals(roleCode("back-tab"), {g - from});
    // The text again without the indents it had.
    std::vector<uint8_t> kept;
    kept.reserve(t.bytes.size());
    for (size_t i = 0; i < t.bytes.size();) {
      size_t j = i + 1;
      if (t.bytes[i] == IDF_ESC && i + 4 < t.bytes.size() && t.bytes[i + 1] == IDF_GS) {
        while (j < t.bytes.size() && t.bytes[j - 1] != IDF_RS) ++j;
        const char name[4] = {static_cast<char>(t.bytes[i + 2]), static_cast<char>(t.bytes[i + 3]),
                              static_cast<char>(t.bytes[i + 4]), 0};
        const int32_t packed = packCodeName(name);
        if (packed == codeNumber(roleCode("indent-to-tab")) || packed == codeNumber(roleCode("back-tab"))) {
          i = j;
          continue;
        }
      }
      kept.insert(kept.end(), t.bytes.begin() + static_cast<long>(i), t.bytes.begin() + static_cast<long>(j));
      i = j;
    }
    writeAgain(io_, kept);
    indentColumn_ = g;
    return;
  }
  if (lineStart) {
    // A line whose middle lies at the page's middle is centred.
    std::vector<int> ahead;
    int length = 0;
    for (int i = 0; i < LOOK_AHEAD; ++i) {
      const int b = next();
      ahead.push_back(b);
      if (b < 0 || b == 0x0D || b == 0x8D || b == 0x1A) break;
      if ((b & 0x7F) >= 0x20 && b != 0xA0) ++length;
    }
    for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) unget(*it);
    const int middle = length / 2 + g;
    if (middle == width_ / 2 || middle == width_ / 2 + 1) {
      decimals(roleCode("centre-start"), {0, half, leftColumn_});
      centring_ = true;
      return;
    }
    indentToStops(indentColumn_, g);
    indentColumn_ = std::max(indentColumn_, g);
    return;
  }
  if (g > indentColumn_ && g > leftColumn_) {
    decimals(roleCode("indent-to-tab"), {indentColumn_, g});
    indentColumn_ = g;
  }
}

// Type 13: a paragraph number by its picture: Z/z letters, I/i Roman
// numerals, 1 digits, each taking the next level's value; others as they are.
void Reader::numberingPicture(const uint8_t* d, size_t size) {
  const int count = size > 2 ? d[2] : 0;
  size_t value = 0;
  beforeText();
  for (size_t i = 19; i < size && static_cast<int>(i - 19) < count && d[i] != 0; ++i) {
    const uint8_t c = d[i];
    int style = -1;
    if (c == 'Z' || c == 'z') style = c == 'Z' ? 3 : 2;
    else if (c == 'I' || c == 'i') style = c == 'I' ? 5 : 4;
    else if (c == '1') style = 0;
    if (style < 0) {
      if (c < 0x20 || c >= 0x80) writeChar(io_, c, 437);
      else io_.putByte(c);
      ++column_;
      continue;
    }
    const uint32_t v = (value < 8 ? wordAt({d, size}, 3 + 2 * value) : 0) + 1u;
    ++value;
    const std::string t = style == 0 ? std::to_string(v) : formatOrdinal(v, style);
    for (char ch : t) io_.putByte(static_cast<uint8_t>(ch));
    column_ += static_cast<int>(t.size());
  }
}

void Reader::untranslatedSequence(int type, const uint8_t* d, size_t size, int low, int high) {
  begin(roleCode("untranslated-sequence"));
  dec(1);
  for (int v : {0x1D, low, high, type}) hex(static_cast<uint8_t>(v));
  for (size_t i = 0; i < size; ++i) hex(d[i]);
  end();
}

// 1Bh, the character, a closing byte; 1Bh or 9Bh next goes on.
void Reader::extendedCharacters() {
  beforeText();
  for (;;) {
    const int c = next();
    if (c < 0) return;
    writeChar(io_, c, 437);
    ++column_;
    if (next() < 0) return;
    const int more = next();
    if (more != 0x1B && more != 0x9B) {
      unget(more);
      return;
    }
  }
}

// Type 17: the style whose number is data byte 0, else byte 2, else the first.
void Reader::selectStyle(const uint8_t* d, size_t size) {
  if (styles_.empty()) return;
  if (styleInUse_ >= 0) endStyleUse();
  int chosen = -1;
  for (size_t want : {size_t{0}, size_t{2}}) {
    if (want >= size) continue;
    for (size_t i = 0; i < styles_.size() && chosen < 0; ++i)
      if (styles_[i].number == d[want]) chosen = static_cast<int>(i);
    if (chosen >= 0) break;
  }
  styleInUse_ = chosen < 0 ? 0 : chosen;
  startStyleUse();
}

void Reader::endStyleUse() {
  begin(roleCode("style-use-end"));
  applyStyle(styleInUse_, 3);
  code(roleCode("style-properties-end"));
}

void Reader::startStyleUse() {
  begin(roleCode("style-use-start"));
  applyStyle(styleInUse_, 2);
  code(roleCode("style-properties-end"));
}

// Each style once, before the text: its name, what it starts, a separator,
// what it ends; then the defaults are in force again.
void Reader::writeStyleDefinitions() {
  if (styles_.empty()) return;
  for (size_t i = 0; i < styles_.size(); ++i) {
    begin(roleCode("style-definition"));
    applyStyle(static_cast<int>(i), 0);
    code(roleCode("style-separator"));
    applyStyle(static_cast<int>(i), 1);
  }
  setDefaults();
  centring_ = flushRight_ = justifying_ = false;
  centreMode_ = 0;
  styleFlushRight_ = false;
}

void Reader::styleStops(const Style& s) {
  tabs_ = TabStops{};
  const int normal = std::min<int>(s.normalStops, 32);
  const int total = std::min<int>(normal + s.decimalStops, 32);
  for (int i = 0; i < total; ++i) {
    const int16_t p = s.stops[static_cast<size_t>(i)];
    if (p < 0) continue;
    tabs_.insert((p + 90) / 180 * 144, i < normal ? 'N' : 'D');
  }
}

// Modes: 0 a definition's start codes, 1 its end codes, 2 a use's start,
// 3 a use's end. The name and number end the code that is open.
void Reader::applyStyle(int index, int mode) {
  if (styles_.empty()) {
    end();
    return;
  }
  if (index < 0 || index >= static_cast<int>(styles_.size())) index = 0;
  Style& s = styles_[static_cast<size_t>(index)];
  if (mode != 1) {
    const int page = getCodePage();
    for (char ch : s.name) writeChar(io_, static_cast<uint8_t>(ch), page);
    io_.putByte(IDF_US);
    dec(s.number);
    end();
  }
  if (mode == 1 || mode == 3) {
    begin(roleCode("colour"));
    for (int i = 0; i < 4; ++i) dec(0);
    end();
    const bool open = attributes_ != 0 || justifying_ || flushRight_ || centring_;
    if (!open) {
      code(roleCode("style-end-marker"));
      return;
    }
    const bool wasJustifying = justifying_, wasFlushRight = flushRight_, wasCentring = centring_;
    centring_ = false;
    closeAttributes();
    if (wasJustifying) code(roleCode("justify-end"));
    else if (wasFlushRight) code(roleCode("flush-right-end"));
    else if (wasCentring) code(roleCode("centre-end"));
    justifying_ = flushRight_ = false;
    styleFlushRight_ = false;
    centreMode_ = 0;
    return;
  }
  fontChange(pitch_, fontNumber_, s.width, s.fontFlags, s.height);
  sequenceColour(s.colour);
  if (!s.rulerChanged) styleStops(s);
  const int oldLeft = leftColumn_, oldRight = rightColumn_;
  leftColumn_ = s.leftMargin;
  rightColumn_ = std::max<int>(s.rightMargin, s.leftMargin + 1);
  width_ = rightColumn_ - leftColumn_;
  leftTwips_ = leftColumn_ * 144, rightTwips_ = rightColumn_ * 144;
  indentState_ = 0;
  indentStop_ = -1;
  if (s.paragraphMargin >= 0) {
    tabs_.insert(s.paragraphMargin * 144, 'N');
    for (int i = 0; i < tabs_.count; ++i)
      if (tabs_.twips[static_cast<size_t>(i)] == s.paragraphMargin * 144) indentStop_ = i;
    indentState_ = s.paragraphMargin > leftColumn_ ? 2 : 1;
  }
  writeMargins(0, 0);
  (void)oldLeft, (void)oldRight;
  if (tabs_.count > 0) writeTabStopsCode();
  if (indentState_ != 0) writeIndentCodes();
  if (s.lineHeight != 0) {
    const int m = s.lineHeight < 0 ? 240 : s.lineHeight;
    decimals(roleCode("lines-per-inch"), {0, std::max(2160 / m, 1), m});
    begin(roleCode("line-height"));
    dec(m);
    if (s.lineHeight < 0) dec(0);
    end();
  }
  const int half = leftColumn_ + width_ / 2;
  if (s.alignment == -3) {
    decimals(roleCode("flush-right-start"), {10, rightColumn_, half});
    flushRight_ = styleFlushRight_ = true;
  } else if (s.alignment == -2) {
    decimals(roleCode("centre-start"), {0, half, half});
    centring_ = true;
    centreMode_ = 2;
  } else if (s.alignment == 1) {
    code(roleCode("justify-start"));
    justifying_ = true;
  }
  for (const uint8_t bit : {ATTR_BOLD, ATTR_DOUBLE, ATTR_UNDERLINE, ATTR_SUPERSCRIPT, ATTR_SUBSCRIPT, ATTR_STRIKE,
                            ATTR_ITALIC}) {
    if ((s.attributes & bit) == 0 || (attributes_ & bit) != 0) continue;
    for (uint8_t b = 0; b < 0x20; ++b) {
      const ControlRow* row = findControl(b);
      if (row != nullptr && row->bit == bit) {
        control(*row, b);
        break;
      }
    }
  }
}

}  // namespace vxr::conv::doswp::ws
