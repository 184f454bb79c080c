// The entry of vxr_v_ws, the version decision, the opening codes and the
// byte loop with its line ends, soft spaces and merge fields.
#include "convert/doswp/wordstar_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "convert/doswp/date_time.h"
#include "convert/doswp/take_back.h"
#include "convert/doswp/wordstar_internal.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/reader_frame.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t WORK_BUFFER = 4096;
constexpr uint32_t BUFFER_SIZE = 8192;
constexpr uint32_t JUSTIFY_LOOK_BACK = 1990;

struct Banner {
  char letter;
  const char* text;
  int level;
};
constexpr Banner BANNERS[] = {
    {'0', "WordStar 3.3x  ", ws::LEVEL_BANNER}, {'1', "WordStar 3.45", ws::LEVEL_BANNER},
    {'2', "WordStar 4.0", ws::LEVEL_BANNER},    {'3', "WordStar 5.0", ws::LEVEL_BANNER},
    {'4', "WordStar 5.5", ws::LEVEL_BANNER},    {'5', "WordStar 6", ws::LEVEL_6},
    {'6', "WordStar 6", ws::LEVEL_6},
};
constexpr Banner OTHER_LETTER = {0, "WordStar 3.3x", ws::LEVEL_OTHER_LETTER};

// Returns a reference into static data, so the caller may hold it for the whole run. A letter
// outside 0 to 6 gets OTHER_LETTER with level 1.
const Banner& bannerOf(char letter) {
  for (const Banner& b : BANNERS)
    if (b.letter == letter) return b;
  return OTHER_LETTER;
}

// The level from the first five bytes; the /V letter may change with it.
int detectVersion(Engine& eng, int document, char& letter, int level) {
  std::array<uint8_t, 5> head{};
  const int32_t got = eng.files.readFile(document, head.data(), head.size());
  // The probe must not use up input: the handle goes back to 0 before any decision, even after a
  // short read.
  eng.files.seekFile(document, 0, 0);
  if (got < 5) {
    letter = '2';
    return ws::LEVEL_OLD;
  }
  // After a leading 1Dh the fifth byte decides. For 'U' the /V letter breaks the tie: 0 or 4 gives
  // LEVEL_5, any other letter LEVEL_6.
  if (head[0] == 0x1D) {
    switch (head[4]) {
      case 'P':
        letter = '3';
        return ws::LEVEL_5;
      case 'U':
        if (letter == '0' || letter == '4') {
          letter = '4';
          return ws::LEVEL_5;
        }
        letter = '5';
        return ws::LEVEL_6;
      case 0x60:
      case 0x70:
        letter = '5';
        return ws::LEVEL_6;
      default:
        return ws::LEVEL_5;
    }
  }
  // Without 1Dh the letters 0 and 1 become LEVEL_OLD; other letters keep their banner's level, so
  // letter 5 still reads as level 6.
  if (letter == '0' || letter == '1') {
    letter = '2';
    return ws::LEVEL_OLD;
  }
  return level;
}

}  // namespace

int convertWordStar(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const std::string& variant = eng.options.variant;
  char letter = variant.empty() ? '0' : variant[0];
  const bool justifyAlways = variant.size() > 1 && (variant[1] == 'L' || variant[1] == 'l');
  // Taken before the file is probed, so the title follows the command line even when detectVersion
  // settles on another letter.
  const Banner& banner = bannerOf(letter);
  // The reader can be built only once the level is known. The convert step dereferences it and so
  // relies on readHeader having run to its end.
  std::optional<ws::Reader> reader;
  auto readHeader = [&](int document) {
    if (eng.memory.allocMemory(WORK_BUFFER) == nullptr) return static_cast<int>(ERR_NO_MEMORY);
    const int level = detectVersion(eng, document, letter, banner.level);
    reader.emplace(eng, level, justifyAlways);
    reader->setDefaults();
    // The styles must be in place before writePrologue, which writes their definitions.
    if (level >= ws::LEVEL_5) reader->setStyles(ws::readWordStarStyleTable(eng.files, document));
    return 0;
  };
  auto convert = [&] {
    reader->writePrologue();
    reader->convertText();
    reader->finish();
  };
  runReaderFrame(eng, {.title = banner.text, .ioBuffer = BUFFER_SIZE, .readHeader = readHeader, .convert = convert});
}

namespace ws {

void TabStops::insert(int position, uint8_t kind) {
  // Keeps the position in the range of uint16_t, so the cast below cannot wrap.
  position = std::clamp(position, 0, 65535);
  int at = 0;
  while (at < count && twips[static_cast<size_t>(at)] < position) ++at;
  if (at < count && twips[static_cast<size_t>(at)] == position) {
    kinds[static_cast<size_t>(at)] = kind;
    return;
  }
  if (count == MAX_TAB_STOPS) return;  // a full table keeps what it has
  // Shifts from the top down so that no stop is overwritten: 1000 put into 720 and 1440 moves 1440
  // up and lands between them.
  for (int i = count; i > at; --i) {
    twips[static_cast<size_t>(i)] = twips[static_cast<size_t>(i - 1)];
    kinds[static_cast<size_t>(i)] = kinds[static_cast<size_t>(i - 1)];
  }
  twips[static_cast<size_t>(at)] = static_cast<uint16_t>(position);
  kinds[static_cast<size_t>(at)] = kind;
  ++count;
}

// Eleven normal stops half an inch apart, 720 to 7920 twips, or columns 5 to 55 at 144 twips a
// column.
void TabStops::setDefaults() {
  *this = TabStops{};
  count = 11;
  for (int i = 0; i < count; ++i) {
    twips[static_cast<size_t>(i)] = static_cast<uint16_t>(DEFAULT_STOP_TWIPS * (i + 1));
    kinds[static_cast<size_t>(i)] = 'N';
  }
}

// Inside nested text the bytes given back come first, the latest before the others, then the
// text's own bytes, then -1 at its end.
int Reader::next() {
  if (nested_.empty()) return io_.getByte();
  NestedInput& n = nested_.back();
  if (!n.back.empty()) {
    const int b = n.back.back();
    n.back.pop_back();
    return b;
  }
  return n.at < n.bytes.size() ? n.bytes[n.at++] : -1;
}

void Reader::unget(int byte) {
  // End of input can be given back like a byte, so code that looks ahead need not test for -1.
  if (byte < 0) return;
  if (nested_.empty()) io_.ungetByte(byte);
  else nested_.back().back.push_back(static_cast<uint8_t>(byte));
}

void Reader::setDefaults() {
  strikeChar_ = '-';
  linesPerInch_ = 6;
  pitch_ = 10;
  fontNumber_ = 5;
  lineSpacing_ = 2;
  topLines_ = 3, topTwips_ = 720, bottomLines_ = 8, bottomTwips_ = 1920;
  pageLines_ = 66, pageTwips_ = 15840, textLines_ = 55;
  tabs_.setDefaults();
  indentState_ = 0;
  indentStop_ = -1;
  attributes_ = 0;
}

void Reader::writeTabStopsCode() {
  TabStopTable& t = eng_.tabs;
  // Starts from an empty table so that nothing of an earlier, longer set of stops stays behind.
  t = TabStopTable{};
  t.twips = 1;
  t.count = static_cast<uint16_t>(tabs_.count);
  for (int i = 0; i < tabs_.count; ++i) {
    t.positions[static_cast<size_t>(i)] = tabs_.twips[static_cast<size_t>(i)];
    if (i < TAB_KINDS_WRITTEN) t.kinds[static_cast<size_t>(i)] = tabs_.kinds[static_cast<size_t>(i)];
  }
  writeTabStops(eng_, 0);
}

void Reader::writeMargins(int oldLeft, int oldRight) {
  decimals(roleCode("margins"), {oldLeft, oldRight, leftColumn_, rightColumn_, leftTwips_, rightTwips_});
}

// Writes the opening codes and sets the margin fields before writeMargins reads them. The page
// numbers must agree: 66 lines of 240 twips make 15840, and 66 less 3 at the top and 8 at the
// bottom leaves 55, or 13200 twips.
void Reader::writePrologue() {
  decimals(roleCode("header"), {WORDSTAR_SOURCE_FORMAT});
  begin(roleCode("font-table"));
  dec(1);
  dec(3);
  hex(0);
  dec(0);
  text("Courier");
  hex(0);
  end();
  begin(roleCode("font-change"));
  for (int v : {10, 0, 10, 0, 240}) dec(v);
  text("Courier");
  end();
  writeStyleDefinitions();

  if (oldVersion()) {
    leftColumn_ = 1, rightColumn_ = 64, width_ = 64, leftTwips_ = 144, rightTwips_ = 9216;
    pendingIndent_ = 1;
  } else {
    leftColumn_ = 0, rightColumn_ = 65, width_ = 65, leftTwips_ = 0, rightTwips_ = 9360;
  }
  decimals(roleCode("header-margin"), {2});
  decimals(roleCode("footer-margin"), {2});
  writeMargins(0, 0);
  writeTabStopsCode();
  decimals(roleCode("binding-gutter"), {8, 1152});
  decimals(roleCode("page-length"), {0, 0, 66, 55, 15840, 13200});
  decimals(roleCode("top-margin"), {0, 3, 720, 1});
  decimals(roleCode("bottom-margin"), {8, 1920, 1});
  if (justifyAlways_) {
    code(roleCode("widow-control-start"));
    code(roleCode("justify-start"));
    justifying_ = true;
  }
  decimals(roleCode("underline-mode"), {0, 0});
  // Input starts as if after a line end, so a dot as the very first byte opens a dot command.
  currentChar_ = 0x0A;
}

void Reader::convertText() { runBytes(false); }

// The byte loop of the document, or of a text read again inside it (a
// note, a comment), which ends with its own bytes.
void Reader::runBytes(bool nested) {
  while (!ended_) {
    const int b = next();
    if (b < 0) break;
    // dispatch reads the LF after a CR itself, so this loop never sees it. Counting the CR as LF
    // lets the next byte still find a line end before it.
    const int current = (b == 0x0D || b == 0x8D) ? 0x0A : b;
    // Read and cleared at once, so the flag holds for the one byte that follows.
    const bool sequenceBefore = afterSequence_;
    afterSequence_ = false;
    previousChar_ = std::exchange(currentChar_, current);
    if (b == 0x1A) {
      if (!nested) ended_ = true;
      break;
    }
    if (b < 0x20 || b >= 0x80) {
      dispatch(b);
    } else if (b == '.' && (previousChar_ == 0x0A || sequenceBefore)) {
      dotCommand();
    } else {
      writeText(static_cast<uint8_t>(b));
    }
  }
}

void Reader::finish() {
  if (centring_) code(roleCode("centre-end"));
}

// What the first text of a page or a line brings with it.
void Reader::beforeText() {
  if (copying_) return;
  if (!textOnPage_) {
    if (!omitPageNumbers_ && !footDefined_) defaultFoot();
    textOnPage_ = true;
  }
  // 2 means the indent is due. Dropping to 1 keeps the codes from being repeated at each letter,
  // until lineEnd makes them due again.
  if (pendingIndent_ == 2) {
    pendingIndent_ = 1;
    writeIndentCodes();
  }
  if (centreMode_ != 0 && !centring_ && column_ == 0) {
    decimals(roleCode("centre-start"), {0, (leftColumn_ + rightColumn_) / 2, leftColumn_});
    centring_ = true;
  }
}

void Reader::writeText(uint8_t byte) {
  beforeText();
  // The merge test comes after beforeText because a date or time code needs the foot, indent and
  // centring ahead of it just as a letter does.
  if (byte == '&' && !copying_ && mergeField()) return;
  io_.putByte(byte);
  ++column_;
  lastWasHcb_ = false;
  lastDot_ = nullptr;
}

// "&@&" is the date, "&!&" the time; any other pair is text again.
bool Reader::mergeField() {
  const int a = next();
  const int b = next();
  if (b == '&' && (a == '@' || a == '!')) {
    writeDateTimeCode(io_, a == '@' ? DATE_PICTURE : TIME_PICTURE);
    return true;
  }
  // Given back in reverse, so a is read first again; writeText then puts out the '&' as text.
  unget(b);
  unget(a);
  return false;
}

// The page number under every page, centred or at the .PC column.
void Reader::defaultFoot() {
  footDefined_ = true;
  begin(roleCode("footer-start"));
  hex(3);
  dec(2);
  dec(leftColumn_);
  dec(width_);
  dec(0);
  dec(64);
  end();
  if (!pageNumberColumnSet_) {
    // Both default layouts give the same column: (0 + 65 + 1) / 2 and (1 + 64 + 1) / 2 are 33.
    decimals(roleCode("centre-start"), {0, (leftColumn_ + width_ + 1) / 2, (leftColumn_ + width_ + 1) / 2});
    code(roleCode("page-number"));
    code(roleCode("centre-end"));
  } else {
    const TabStops saved = tabs_;
    // Near the right margin the number is set flush right instead of tabbed to: with a right
    // margin of 65, from column 61 on.
    const bool right = pageNumberColumn_ > rightColumn_ - 5;
    tabs_ = TabStops{};
    tabs_.insert(pageNumberColumn_ * 144, right ? 'R' : 'N');
    writeMargins(0, 0);
    writeTabStopsCode();
    if (right) {
      decimals(roleCode("flush-right-start"), {46, rightColumn_ - 5, rightColumn_ - 5});
    } else {
      code(roleCode("tab"));
    }
    code(roleCode("page-number"));
    if (right) code(roleCode("flush-right-end"));
    tabs_ = saved;
  }
  code(roleCode("hard new-line"));
  begin(roleCode("running-head-end"));
  dec(2);
  hex(6);
  end();
}

void Reader::dispatch(int byte) {
  if (byte == 0x0D || byte == 0x8D) {
    // A CR alone is completed as a hard line end and 8Dh alone as a soft page break. Before 8Ch
    // the first byte is dropped and 8Ch handled in its place.
    const int d = next();
    if (d == 0x0A || d == 0x8A) {
      lineEnd(byte, d);
      return;
    }
    if (d == 0x8C) return dispatch(0x8C);
    unget(d);
    lineEnd(byte, byte == 0x0D ? 0x0A : 0x8A);
    return;
  }
  // Must come before the mask below, which would turn A0h into 20h, an ordinary space.
  if (byte == 0xA0) {
    softSpace();
    return;
  }
  uint8_t c = static_cast<uint8_t>(byte);
  if (c >= 0x80) {
    // Without the high bit E1h is the letter 'a', and 82h is handled like 02h.
    c &= 0x7F;
    if (c >= 0x20) {
      writeText(c);
      return;
    }
  }
  if (const ControlRow* row = findControl(c)) {
    control(*row, c);
    return;
  }
  // For bytes without a control row: 00h and 1Ah, also when they came from 80h and 9Ah, leave
  // nothing, and the rest are kept as two hex digits.
  if (c == 0x1A || c == 0x00) return;
  begin(roleCode("control-character"));
  writeHexPair(io_, c);
  end();
}

void Reader::lineEnd(int first, int second) {
  // A line converts once the counter reaches the spacing: with an odd
  // spacing (.LS 1.5) the counter, which grows by 2, passes it.
  lineCounter_ += 2;
  // At spacing 2 each line converts. At 3 or 4 it is each second line, since the counter goes to
  // 2, then 4, then back to 0.
  const bool converts = lineCounter_ >= lineSpacing_;
  if (converts) lineCounter_ = 0;
  // The high bits choose the kind: 0Dh 0Ah is a hard new-line, 0Dh with another second byte a hard
  // page-break, 8Dh 0Ah a soft new-line, and the rest a soft page-break. Page breaks do not wait
  // for the spacing counter.
  if (first == 0x0D && second == 0x0A) {
    if (converts) {
      if (centring_) {
        code(roleCode("centre-end"));
        fixAlignedLine(eng_, leftColumn_, rightColumn_);
        centring_ = false;
      } else if (flushRight_) {
        code(roleCode("flush-right-end"));
        fixAlignedLine(eng_, leftColumn_, rightColumn_);
        flushRight_ = false;
      }
      if (styleInUse_ >= 0 && !copying_) {
        // The style use is ended and started again around the code, so the new-line stands outside
        // it.
        endStyleUse();
        code(roleCode("hard new-line"));
        startStyleUse();
      } else {
        code(roleCode("hard new-line"));
      }
      lineIndent_ = 0;
      indentColumn_ = leftColumn_;
      if (indentState_ != 0) pendingIndent_ = 2;
    }
  } else if (first == 0x0D) {
    if (!pageBreakWritten_) {
      code(roleCode("hard page-break"));
      textOnPage_ = false;
    }
  } else if (second == 0x0A) {
    // A line wider than the text width gets its code even when the spacing would drop it.
    if (converts || column_ > width_) code(roleCode("soft new-line"));
  } else {
    code(roleCode("soft page-break"));
  }
  column_ = 0;
  tabsOnLine_ = 0;
  pageBreakWritten_ = false;
}

// A soft space is one the word processor put in: at a line start a run of
// them is the line's indent; inside a line it writes nothing, but says the
// paragraph was justified.
void Reader::softSpace() {
  if (column_ == 0) {
    softIndent();
    return;
  }
  // Once justifying_ is set there is nothing more to say; without this test each soft space would
  // take output back again.
  if (justifyAlways_ || justifying_) return;
  justifyBack();
}

void Reader::softIndent() {
  int n = 1;
  for (int b = next();; b = next()) {
    if (b != 0xA0) {
      unget(b);
      break;
    }
    ++n;
  }
  // n counts the soft space dispatch already read, so three of them put the text at column 4. An
  // indent equal to the last one is not repeated; a converted hard line end sets lineIndent_ back
  // to 0.
  const int to = n + 1;
  if (to <= leftColumn_ || n == lineIndent_) return;
  lineIndent_ = n;
  indentToStops(leftColumn_, to);
}

// Indent codes from a column to each stop up to another, or fixed spaces
// when no stop lies between them.
void Reader::indentToStops(int fromColumn, int toColumn) {
  int from = fromColumn;
  bool any = false;
  for (int i = 0; i < tabs_.count; ++i) {
    // Rounded to the nearest column. From 1 to 12 the default stops give codes 1 to 5 and 5 to 10,
    // and 15 ends the loop. From 1 to 4 no stop fits, and three fixed spaces are written.
    const int stop = (tabs_.twips[static_cast<size_t>(i)] + 72) / 144;
    if (stop < fromColumn || stop <= from) continue;
    if (stop > toColumn) break;
    decimals(roleCode("indent-to-tab"), {from, stop});
    from = stop;
    any = true;
  }
  if (!any)
    for (int i = fromColumn; i < toColumn; ++i) code(roleCode("fixed-space"));
}

// The paragraph margin: tabs out to it (right of the left margin), or back
// to it (left of the left margin), at the first text of a paragraph.
void Reader::writeIndentCodes() {
  if (indentState_ == 0 || indentStop_ < 0 || indentStop_ >= tabs_.count) return;
  const int margin = tabs_.twips[static_cast<size_t>(indentStop_)];
  // One tab for each stop right of the left margin: with stops 720 and 1440, a margin of 0 and
  // indentStop_ 1, two tabs.
  if (indentState_ == 2) {
    for (int i = 0; i <= indentStop_; ++i) {
      if (tabs_.twips[static_cast<size_t>(i)] <= leftTwips_) continue;
      decimals(roleCode("tab"), {1});
    }
    return;
  }
  int previous = leftTwips_;
  // Walks down from the left margin, as each distance is measured from the stop before: from 2160
  // to 720 by way of 1440 gives two back-tabs of 5 columns.
  for (int i = tabs_.count - 1; i >= 0; --i) {
    const int stop = tabs_.twips[static_cast<size_t>(i)];
    if (stop >= leftTwips_ || stop < margin) continue;
    int distance = (previous - stop + 72) / 144;
    if (distance < 0) distance = 5;
    decimals(roleCode("back-tab"), {distance});
    previous = stop;
  }
}

// The justify start goes in front of the paragraph already written.
void Reader::justifyBack() {
  static constexpr Code STOPS[] = {roleCode("hard new-line"), roleCode("hard page-break"), roleCode("margins"),
                                   roleCode("tab-stops"), roleCode("column-break-marker"),
                                   roleCode("justify-start"), roleCode("running-head-end"),
                                   roleCode("first-line-indent")};
  // Takes back output, as far as JUSTIFY_LOOK_BACK allows, to the nearest code in STOPS, then
  // writes the start code and the taken bytes after it. A justify-start found there is not
  // doubled.
  const TakenBack t = takeBackUntil(
      io_,
      [](const OutputUnit& u) {
        for (Code c : STOPS)
          if (u.is(c)) return true;
        return false;
      },
      JUSTIFY_LOOK_BACK);
  if (!(t.end == TakeBackEnd::STOP && t.stop.is(roleCode("justify-start")))) code(roleCode("justify-start"));
  writeAgain(io_, t.bytes);
  justifying_ = true;
}

// A line end right after a hyphen code belongs to it.
void Reader::swallowLineEnd() {
  const int a = next();
  if (a == 0x0D || a == 0x8D) {
    const int b = next();
    if (b == 0x0A || b == 0x8A) {
      // lineEnd does not run for this pair, so the line state is set here and a dot that follows
      // still opens a dot command.
      column_ = 0;
      currentChar_ = 0x0A;
      return;
    }
    unget(b);
  }
  unget(a);
}

Reader::SavedState Reader::saveAndClear() {
  // The values follow the member order of SavedState. justifying_ and column_ are saved but not
  // cleared here.
  const SavedState s{attributes_, centring_, flushRight_, justifying_, centreMode_, styleInUse_, column_};
  attributes_ = 0;
  centring_ = flushRight_ = false;
  centreMode_ = 0;
  styleInUse_ = -1;
  return s;
}

void Reader::restore(const SavedState& s) {
  attributes_ = s.attributes;
  centring_ = s.centring;
  flushRight_ = s.flushRight;
  justifying_ = s.justifying;
  centreMode_ = s.centreMode;
  styleInUse_ = s.style;
  column_ = s.column;
}

// The end code of every open attribute, and of centring.
void Reader::closeAttributes() {
  for (const uint8_t bit : {ATTR_BOLD, ATTR_DOUBLE, ATTR_UNDERLINE, ATTR_SUPERSCRIPT, ATTR_SUBSCRIPT, ATTR_STRIKE,
                            ATTR_ITALIC}) {
    if ((attributes_ & bit) == 0) continue;
    // The control table supplies the end code: the lowest byte whose row carries the bit.
    // Attributes close in the order of the list above, not in the order they were opened.
    for (uint8_t b = 0; b < 0x20; ++b) {
      const ControlRow* row = findControl(b);
      if (row != nullptr && row->bit == bit) {
        code(row->endCode);
        break;
      }
    }
  }
  attributes_ = 0;
  if (centring_) code(roleCode("centre-end"));
  centring_ = false;
}

}  // namespace ws
}  // namespace vxr::conv::doswp
