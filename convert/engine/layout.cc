/*
 * Writes tab-stop codes and table column definitions to the output, and finishes centred or
 * flush-right lines by walking the output backwards. A code in the stream runs ESC, GS, a
 * three-byte name, parameters each closed by US, then RS. The walk moves bytes into a virtual
 * buffer that returns them last in, first out, so popping restores their order. To break a line,
 * its last word stays in that buffer while the finished part is measured by a second walker and
 * the line end is written. What a walk has taken must be put back before its walker is destroyed.
 */
#include "convert/engine/layout.h"

#include <algorithm>

#include "convert/engine/engine.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv {

namespace {

constexpr int WIDTH_SLACK = 10;  // measuring stops this far past the right margin
constexpr uint16_t FLUSH_RIGHT_PARAGRAPH = 10;

int tabKindNumber(uint8_t kind) {
  switch (kind) {
    case 'C': return 1;
    case 'R': return 2;
    case 'D': return 3;
    case 'V': return 8;
    default: return 0;
  }
}

// An unknown code arrives as nullptr and matches no list, so callers need no null test of their
// own.
bool is(const CodeInfo* info, std::initializer_list<Code> codes) {
  if (info == nullptr) return false;
  return std::find(codes.begin(), codes.end(), info->code) != codes.end();
}

// Takes the output back byte by byte onto a virtual buffer, knowing at each
// byte whether it is text or part of a code (walking backwards, RS enters a
// code and ESC leaves it), and puts it back in its order.
class LineWalker {
 public:
  enum Kind { START_OF_OUTPUT, TEXT, CODE_BYTE, CODE_DONE };
  struct Step {
    Kind kind;
    int byte;
    const CodeInfo* code;  // CODE_DONE: the code just taken back whole (nullptr when unknown)
    int params;            // CODE_DONE: its parameters
  };

  explicit LineWalker(Engine& engine) : engine_(engine) {
    hold_ = engine.buffers.openVirtualBuffer(ALIGNED_LINE_HOLD);
    if (hold_ < 0) engine.raiseError(ERR_NO_MEMORY);
  }
  ~LineWalker() {
    // A fatal end has closed every buffer already.
    if (engine_.buffers.head(hold_) != nullptr) engine_.buffers.closeVirtualBuffer(hold_);
  }
  LineWalker(const LineWalker&) = delete;
  LineWalker& operator=(const LineWalker&) = delete;

  Step back() {
    const int byte = engine_.io.unputByte();
    if (byte < 0) return {START_OF_OUTPUT, -1, nullptr, 0};
    engine_.buffers.putBufferByte(byte, hold_);
    // Keeps the last four bytes, newest in recent_[0]. A name ABC is met as C, B, A, so when GS
    // arrives recent_[1] to recent_[3] read A, B, C in forward order.
    recent_[3] = recent_[2];
    recent_[2] = recent_[1];
    recent_[1] = recent_[0];
    recent_[0] = static_cast<uint8_t>(byte);
    if (depth_ == 0) {
      if (byte != IDF_RS) return {TEXT, byte, nullptr, 0};
      depth_ = 1;
      params_ = 0;
      name_ = nullptr;
      return {CODE_BYTE, byte, nullptr, 0};
    }
    if (byte == IDF_RS) {
      // A nested code only moves the depth. US and GS matter at depth 1 alone, so the name and the
      // parameter count belong to the outermost code.
      ++depth_;
    } else if (byte == IDF_US && depth_ == 1) {
      ++params_;
    } else if (byte == IDF_GS && depth_ == 1) {
      // The name was taken back just before its GS.
      const char name[4] = {static_cast<char>(recent_[1]), static_cast<char>(recent_[2]),
                            static_cast<char>(recent_[3]), 0};
      name_ = findCode(packCodeName(name));
    } else if (byte == IDF_ESC && --depth_ == 0) {
      return {CODE_DONE, byte, name_, params_};
    }
    return {CODE_BYTE, byte, nullptr, 0};
  }

  int popHeld() { return engine_.buffers.popBufferByte(hold_); }
  bool holding() const { return engine_.buffers.bufferLength(hold_) != 0; }

  // Everything taken back goes out again.
  void putBackAll() {
    while (holding()) engine_.io.putByte(static_cast<uint8_t>(popHeld()));
  }
  // The code taken back last goes out again (ESC to its RS).
  void putBackCode() {
    int depth = 0;
    // Forwards again, ESC opens and RS closes: with a nested code the first RS brings depth from 2
    // to 1, and only the outer RS ends the copy.
    while (holding()) {
      const int b = popHeld();
      engine_.io.putByte(static_cast<uint8_t>(b));
      if (b == IDF_ESC) ++depth;
      else if (b == IDF_RS && --depth <= 0) return;
    }
  }
  // The code taken back last goes out again with its third parameter replaced.
  void putBackCodeWithThird(uint16_t value) {
    for (int i = 0; i < 5 && holding(); ++i) engine_.io.putByte(static_cast<uint8_t>(popHeld()));  // ESC GS name
    for (int param = 0; param < 2; ++param) {
      for (int b = 0; b != IDF_US;) {
        if (!holding()) return;
        b = popHeld();
        engine_.io.putByte(static_cast<uint8_t>(b));
        if (b == IDF_RS) return;  // fewer parameters: left as it is
      }
    }
    // The new value goes out, then the old one is popped and dropped through its US. Later
    // parameters and the RS stay held, so the caller must follow with putBackAll. If RS comes
    // instead of a third parameter, the code is closed at once.
    writeDecimalParam(engine_.io, value);
    while (holding()) {
      const int b = popHeld();
      if (b == IDF_US) return;
      if (b == IDF_RS) {
        engine_.io.putByte(IDF_RS);
        return;
      }
    }
  }
  // Everything taken back goes out again; the text bytes among it, less those
  // inside notes.
  int putBackCounting() {
    // nameAt is -1 while GS is awaited after ESC, then 0 to 2 for the name byte expected next, and
    // 3 once the name is complete.
    int text = 0, note = 0, depth = 0, nameAt = 0;
    bool inNote = false;
    char name[4] = {0, 0, 0, 0};
    while (holding()) {
      const int b = popHeld();
      engine_.io.putByte(static_cast<uint8_t>(b));
      if (depth == 0 && b != IDF_ESC) {
        ++text;
        if (inNote) ++note;
        continue;
      }
      if (b == IDF_ESC) {
        if (++depth == 1) nameAt = -1;  // GS next, then the name
      } else if (b == IDF_RS) {
        --depth;
      } else if (depth == 1 && nameAt >= 0 && nameAt < 3) {
        name[nameAt++] = static_cast<char>(b);
        if (nameAt == 3) {
          const CodeInfo* info = findCode(packCodeName(name));
          if (is(info, {Code::NOTE, Code::FOOTNOTE})) inNote = true;
          if (is(info, {Code::END_OF_NOTE, Code::END_OF_NOTE_ALT})) inNote = false;
        }
      } else if (depth == 1 && nameAt == -1 && b == IDF_GS) {
        nameAt = 0;
      }
    }
    // With 5 text bytes, a note holding 12 and 3 bytes after it, text is 20 and note is 12, so 8
    // is returned.
    return std::max(text - note, 0);
  }

 private:
  Engine& engine_;
  int hold_ = -1;
  int depth_ = 0;
  int params_ = 0;
  uint8_t recent_[4] = {0, 0, 0, 0};
  const CodeInfo* name_ = nullptr;
};

// Start column of an aligned line of that width.
uint16_t startColumn(const CodeInfo* code, int width, int left, int right) {
  // With margins 10 and 74 and a width of 20, flush right starts at 74 - 20 + 1 = 55 and centred
  // at 10 + 44 / 2 = 32. A line too wide for the margins starts at left in both cases.
  if (code->code == Code::FLUSH_RIGHT) return static_cast<uint16_t>(std::max(right - width + 1, left));
  return static_cast<uint16_t>(left + std::max((right - width - left) / 2, 0));
}

// Walks back to the last place where the line may be split and keeps what follows in the hold. The
// line end and the next opening code are written meanwhile, so they land between the two parts.
// ALIGN_FLUSH_RIGHT_ONLY_END closes the line but neither measures it nor opens another.
int breakLine(Engine& engine, int pageBreak, int alignment, int left, int right, bool marked) {
  LineWalker line(engine);
  bool inNote = false;
  for (bool done = false; !done;) {
    const LineWalker::Step s = line.back();
    switch (s.kind) {
      case LineWalker::START_OF_OUTPUT:
        done = true;  // all of it moves
        break;
      case LineWalker::TEXT:
        if (!inNote && s.byte == ' ') {
          engine.io.putByte(static_cast<uint8_t>(line.popHeld()));  // the blank stays
          done = true;
        }
        break;
      case LineWalker::CODE_BYTE:
        break;
      case LineWalker::CODE_DONE:
        // A note inside the word moves with it and is neither a boundary nor a stop.
        if (is(s.code, {Code::END_OF_NOTE, Code::END_OF_NOTE_ALT})) inNote = true;
        else if (is(s.code, {Code::NOTE, Code::FOOTNOTE})) inNote = false;
        else if (inNote) break;
        else if (is(s.code, {Code::TAB, Code::DECIMAL_TAB, Code::CENTER, Code::SOFT_HYPHEN, Code::FLUSH_RIGHT,
                             Code::HARD_HYPHEN, Code::INDENT})) {
          // The code stays on the finished line and only the text after it moves. This holds for
          // CENTER and FLUSH_RIGHT too, so fixAlignedLine still finds the opening code.
          line.putBackCode();
          done = true;
        } else if (is(s.code, {Code::HNL, Code::SNL, Code::SOFT_HYPHEN_EOL, Code::LINE_BREAK, Code::TAB_STOPS,
                                Code::MARGINS, Code::HCB})) {
          line.putBackAll();  // nothing moves
          marked = true;
          done = true;
        }
        break;
    }
  }

  Streams& io = engine.io;
  // Must come before the end codes: fixAlignedLine stops at END_CENTER or END_FLUSH_RIGHT and
  // would never reach the opening code. The word that moves is out of the output here, so it does
  // not count in the width.
  if (alignment == ALIGN_CENTER || alignment == ALIGN_FLUSH_RIGHT) fixAlignedLine(engine, left, right);
  if (alignment == ALIGN_CENTER) writeCode(io, Code::END_CENTER);
  if (alignment == ALIGN_FLUSH_RIGHT || alignment == ALIGN_FLUSH_RIGHT_ONLY_END) writeCode(io, Code::END_FLUSH_RIGHT);
  beginCode(io, Code::SNL);
  if (marked) writeDecimalParam(io, 1);
  endCode(io);
  if (pageBreak == BREAK_PAGE) writeCode(io, Code::SOFT_NEW_PAGE);
  if (pageBreak == BREAK_COLUMN) writeCode(io, Code::SOFT_COLUMN_BREAK);
  if (alignment == ALIGN_CENTER || alignment == ALIGN_FLUSH_RIGHT) {
    const bool center = alignment == ALIGN_CENTER;
    beginCode(io, center ? Code::CENTER : Code::FLUSH_RIGHT);
    writeDecimalParam(io, center ? 0 : FLUSH_RIGHT_PARAGRAPH);
    writeDecimalParam(io, static_cast<uint16_t>(center ? (left + right) / 2 : right));
    writeDecimalParam(io, static_cast<uint16_t>(left));  // the start column, filled in later
    endCode(io);
  }
  return line.putBackCounting();
}

}  // namespace

// Adds up columns on the way back to the open CENTER or FLUSH_RIGHT code, then rewrites that
// code's third parameter. Meeting an end code, HNL, HNP or HCB first means no start column is
// filled in, and the output is restored unchanged.
int fixAlignedLine(Engine& engine, int left, int right) {
  LineWalker line(engine);
  int width = 0;
  bool trailing = true;  // blanks at the line's end do not count
  for (;;) {
    const LineWalker::Step s = line.back();
    if (s.kind == LineWalker::START_OF_OUTPUT) break;
    if (s.kind == LineWalker::TEXT) {
      // The line's last blanks come first in this direction. "ab cd" with two blanks after it has
      // width 5: the blank between the words counts, the last two do not.
      if (trailing && s.byte == ' ') continue;
      trailing = false;
      ++width;
    } else if (s.kind == LineWalker::CODE_DONE) {
      if (is(s.code, {Code::END_CENTER, Code::END_FLUSH_RIGHT, Code::HNL, Code::HNP, Code::HCB})) break;
      if (is(s.code, {Code::FLUSH_RIGHT, Code::CENTER})) {
        line.putBackCodeWithThird(startColumn(s.code, width, left, right));
        break;
      }
      int adds = 0;
      // An extended character takes one column per parameter, and a tab counts as three columns
      // whatever its stop. Other codes add nothing and leave trailing as it was.
      if (is(s.code, {Code::EXTENDED_CHAR})) adds = s.params;
      else if (is(s.code, {Code::CONTROL_CHAR, Code::SOFT_HYPHEN, Code::HARD_HYPHEN})) adds = 1;
      else if (is(s.code, {Code::TAB, Code::DECIMAL_TAB})) adds = 3;
      if (adds != 0) trailing = false;
      width += adds;
    }
    // Bounds the walk when no opening code turns up. With right at 74 it ends at width 84, and a
    // code further back keeps its start column; breakLine has written left there, which
    // startColumn would also give for such a width.
    if (width >= right + WIDTH_SLACK) break;
  }
  // Needed after a rewrite as well, since the rest of the line is still held then.
  line.putBackAll();
  return 0;
}

int breakAlignedLine(Engine& engine, int pageBreak, int alignment, int left, int right) {
  return breakLine(engine, pageBreak, alignment, left, right, false);
}

int breakAlignedLineMarked(Engine& engine, int pageBreak, int alignment, int left, int right) {
  return breakLine(engine, pageBreak, alignment, left, right, true);
}

int writeTabStops(Engine& engine, int offset) {
  const TabStopTable& t = engine.tabs;
  Streams& io = engine.io;
  const int count = std::min<int>(t.count, TAB_STOP_COLUMNS);
  uint8_t bitmap[32] = {};
  for (int i = 0; i < count; ++i) {
    int32_t column = t.positions[i] + offset;
    // Rounds to the nearest column of 144 twips: 700 gives 772 / 144 = 5.
    if (t.twips) column = (column + 72) / 144;
    const auto c = static_cast<uint8_t>(column);  // beyond 255 wraps, as the bitmap has 256 columns
    // The lowest column of a byte is its top bit: column 10 sets 0x80 >> 2 = 0x20 in byte 1.
    bitmap[c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
  }
  beginCode(io, Code::TAB_STOPS);
  for (uint8_t b : bitmap) writeHexByteParam(io, b);
  // Two kinds share a byte, the earlier in the high half: 'D' then 'R' gives 0x32.
  // TAB_KINDS_WRITTEN has to stay even, or i + 1 could run past the end of kinds.
  for (int i = 0; i < TAB_KINDS_WRITTEN; i += 2) {
    const int high = i < count ? tabKindNumber(t.kinds[i]) : 0;
    const int low = i + 1 < count ? tabKindNumber(t.kinds[i + 1]) : 0;
    writeHexByteParam(io, static_cast<uint8_t>(high << 4 | low));
  }
  bool anyLeader = false;
  for (int i = 0; i < std::min(count, TAB_KINDS_WRITTEN); ++i) anyLeader |= t.leaders[i] != 0;
  // With twips the leader bytes are written even when all are 0, so the count after them keeps a
  // fixed place in the code.
  if (anyLeader || t.twips) {
    for (int i = 0; i < TAB_KINDS_WRITTEN; ++i) writeHexByteParam(io, anyLeader && i < count ? t.leaders[i] : 0);
  }
  if (t.twips) {
    // The bitmap holds only rounded columns; the exact positions follow here.
    writeDecimalParam(io, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) writeDecimalParam(io, static_cast<uint16_t>(t.positions[i] + offset));
  }
  endCode(io);
  return 0;
}

const uint8_t* findFirstDifferent(const uint8_t* text, uint8_t c, int count) {
  if (text == nullptr) return nullptr;
  for (int i = 0; i < count; ++i)
    if (text[i] != c) return text + i;
  return nullptr;
}

int writeColumnDefinition(Engine& engine, int kind, int count, const uint16_t* widths, const uint8_t* letters,
                          const uint8_t* fills, const CharacterWriter& writer) {
  if (count <= 0 || widths == nullptr) return 0;
  Streams& io = engine.io;
  beginCode(io, Code::TABLE_DEFINITION);
  writeHexByteParam(io, static_cast<uint8_t>(kind));
  writeDecimalParam(io, static_cast<uint16_t>(count));
  for (int i = 0; i < count; ++i) writeDecimalParam(io, widths[i]);
  const bool writeLetters = letters != nullptr && findFirstDifferent(letters, 'L', count) != nullptr;
  const bool writeFills = fills != nullptr && findFirstDifferent(fills, 0, count) != nullptr;
  // Fills always come after a full set of letters, so letters that could be left out are written
  // as 'L' when there are fills.
  if (writeLetters || writeFills) {
    for (int i = 0; i < count; ++i) {
      io.putByte(writeLetters && letters[i] != 0 ? letters[i] : 'L');
      io.putByte(IDF_US);
    }
  }
  if (writeFills) {
    for (int i = 0; i < count; ++i) {
      const uint8_t f = fills[i];
      // A fill of 0 leaves its parameter empty but still writes the US, so later fills keep their
      // column. Without a writer, a character outside 0x20 to 0x7F goes out as '.'.
      if (f != 0) {
        if (writer) writer(f);
        else io.putByte(f >= 0x20 && f <= 0x7F ? f : '.');
      }
      io.putByte(IDF_US);
    }
  }
  endCode(io);
  return count;
}

}  // namespace vxr::conv
