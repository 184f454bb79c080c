// IBM Writing Assistant 1.0: a 1024-byte header (margins, tabs, two head
// and two foot lines, a description), then text lines each ended by a
// line-type byte. Formatted characters are pairs of a shifted character
// and an attribute byte; commands stand between '*' characters. Indents,
// centred and flush-right lines are not stored: they are guessed from each
// line's leading blanks and length.
#include "convert/doswp/ibmwa_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "convert/doswp/pfs_shared.h"
#include "convert/engine/characters.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 8192;
constexpr size_t HEADER = PFS_HEADER;

enum class Handler { LINE_END, SKIP, END, NONE };

// LINE_END rows pass on only the hard flag, so their code is not read; the other rows write their
// code and ignore the flag.
struct ControlRow {
  uint8_t byte;
  Code code;
  Handler handler;
  bool hard;
};
constexpr ControlRow CONTROLS[] = {
    {0x1D, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x0D, roleCode("soft new-line"), Handler::LINE_END, false},
    {0x0C, roleCode("form-feed"), Handler::SKIP, false},
    {0x0E, roleCode("end-of-text"), Handler::END, false},
    {0x1E, roleCode("end-of-text"), Handler::END, false},
    {0xFF, roleCode("centre-end"), Handler::NONE, false},
};

bool isLineType(int b) { return b == 0x0D || b == 0x1D || b == 0x0E || b == 0x1E; }
bool isEnd(int b) { return b == 0x0E || b == 0x1E; }

// Needs readHeader, firstBytes and run called in that order, since each goes on where the last
// stopped in one input stream. Layout guesses reach the main loop through that stream too:
// layoutCheck reads a line ahead and pushes it back, at times with a hard line type or an added
// centre-end byte, and dispatchControl then meets those bytes like any others.
class IbmReader : private CodeWriter<Streams> {
 public:
  explicit IbmReader(Engine& eng) : CodeWriter(eng.io), eng_(eng), io_(eng.io) {}

  int readHeader();  // 0, 2 or 8
  int firstBytes();  // 0 or 9
  void run();

 private:
  void headLines(size_t first, size_t second, bool foot);

  void dispatchControl(int b);
  void attributePair(int first);
  void character(int c);
  void layoutCheck();

  Engine& eng_;
  Streams& io_;
  std::array<uint8_t, HEADER> header_{};
  PfsLines s_;
  // Set by every line end, and true at the start so that the first line is checked too.
  bool layoutDue_ = true;
  bool centreAllowed_ = true;  // the first line may be centred
  bool indented_ = false;      // inside an indented paragraph
  int indent_ = 0;
};

int IbmReader::readHeader() {
  for (size_t i = 0; i < HEADER; ++i) {
    const int b = io_.getByte();
    if (b < 0) return ERR_READ;
    header_[i] = static_cast<uint8_t>(b);
  }
  writeCode(io_, roleCode("justify-end"));
  s_.left = wordAt(header_, 10);
  s_.right = wordAt(header_, 12);
  decimals(roleCode("margins"), {10, 74, s_.left, s_.right});
  const int length = wordAt(header_, 0), top = wordAt(header_, 2), bottom = wordAt(header_, 4);
  s_.pageLines = length - top - bottom;
  decimals(roleCode("page-length"), {0, 0, length, s_.pageLines});
  decimals(roleCode("top-margin"), {0, top});
  decimals(roleCode("bottom-margin"), {bottom});
  // At most 72 positions fit before the head lines.
  std::vector<int> columns;
  std::vector<char> kinds;
  readHeaderTabs(eng_, header_.data(), 72, columns, kinds);
  s_.setStops(columns, kinds);
  writeTabCodes(eng_, s_, true);
  headLines(328, 402, false);
  headLines(484, 558, true);
  if (header_[649] == '1' || header_[649] == '2') writeDescription(eng_, header_.data());
  return 0;
}

// Each slot is a length byte and its text. An empty first line drops the second as well, and one
// end code closes both.
void IbmReader::headLines(size_t first, size_t second, bool foot) {
  if (header_[first] == 0) return;
  const bool two = header_[second] != 0;
  for (size_t at : {first, second}) {
    if (header_[at] == 0) break;
    beginCode(io_, foot ? roleCode("footer-start") : roleCode("header-start"));
    hex(foot ? 2 : 0), dec(0), dec(10), dec(65), dec(wordAt(header_, foot ? 824 : 822));
    io_.putByte(foot ? '6' : '0');
    io_.putByte(foot ? '4' : '2');
    io_.putByte(IDF_US);
    endCode(io_);
    // The two slots are 74 bytes apart, so the limit of 72 keeps a large length byte from running
    // into the next one.
    writeHeadText(eng_, header_.data() + at + 1, std::min<size_t>(header_[at], 72), false);
    writeCode(io_, roleCode("hard new-line"));
  }
  hexes(roleCode("running-head-end"), {two ? 8 : 6, foot ? 6 : 4});
}

// Consumes the form feed and the line type that must open the text, so run starts on the first
// line's own bytes.
int IbmReader::firstBytes() {
  if (io_.getByte() != 0x0C) return ERR_INVALID_DOCUMENT;
  const int type = io_.getByte();
  return type == 0x0D || type == 0x1D ? 0 : ERR_INVALID_DOCUMENT;
}

void IbmReader::run() {
  while (!s_.endFlag) {
    if (layoutDue_) layoutCheck();
    const int b = io_.getByte();
    if (b < 0) break;
    if (b < 0x20 || b >= 0x80 || b == '*') {
      dispatchControl(b);
    } else {
      io_.putByte(static_cast<uint8_t>(b));
      ++s_.column;
    }
  }
  closeAttributes(eng_, s_);
}

void IbmReader::dispatchControl(int b) {
  if (b == '*') return readStarCommand(eng_, s_, StarRows::ALL);
  // FFh has two uses. Before a byte of 80h or more it is dropped and that byte starts a pair;
  // otherwise it falls through to the table as the centre end, which layoutCheck puts before the
  // line type.
  if (b == 0xFF) {
    const int next = io_.getByte();
    if (next >= 0x80) return attributePair(next);
    io_.ungetByte(next);
  } else if (b >= 0x80) {
    return attributePair(b);
  }
  for (const ControlRow& row : CONTROLS) {
    if (row.byte != b) continue;
    switch (row.handler) {
      case Handler::LINE_END:
        if (row.hard) {
          // The blank before a hard line end is the editor's, not the text's.
          if (s_.column > 0) {
            const int last = io_.unputByte();
            if (last >= 0 && last != ' ') io_.putByte(static_cast<uint8_t>(last));
          }
          indented_ = false;
          centreAllowed_ = true;
        }
        writeLineEnd(eng_, s_, row.hard);
        layoutDue_ = true;
        break;
      case Handler::SKIP:
        writeCode(io_, row.code);
        skipByte(eng_);
        break;
      case Handler::END:
        writeCode(io_, row.code);
        endOfText(s_);
        break;
      case Handler::NONE:
        writeCode(io_, row.code);
        break;
    }
    return;
  }
  hexes(roleCode("control-character"), {b});
}

void IbmReader::character(int c) {
  if (c > 0x7E) {
    hexes(roleCode("extended-character"), {c});
  } else {
    io_.putByte(static_cast<uint8_t>(c));
  }
  ++s_.column;
}

uint8_t attributeBits(int a) {
  const int low = a & 15;
  uint8_t bits = static_cast<uint8_t>(low & (PFS_UNDER | PFS_BOLD));
  // Bits 4 and 8 together mean subscript, so they must be tested as a pair before either bit
  // alone: CCh gives subscript, C4h italic, C8h superscript.
  if ((low & 12) == 12) bits |= PFS_SUB;
  else if (low & 4) bits |= PFS_ITALIC;
  else if (low & 8) bits |= PFS_SUPER;
  return bits;
}

// The attribute byte's range tells how far the character was shifted: F1h C1h is 31h "1", C1h D1h
// is 41h "A", A1h E1h is 61h "a".
int characterOffset(int a) { return a >= 0xE1 ? 0x40 : a >= 0xD1 ? 0x80 : 0xC0; }

// A run of pairs with the same attributes, and the blanks between them.
void IbmReader::attributePair(int first) {
  int a = io_.getByte();
  if (a < 0 || a <= 0xC0) {
    // Not a pair. The run's end codes go first so no attribute is left open.
    closeAttributes(eng_, s_);
    hexes(roleCode("extended-character"), {first});
    io_.ungetByte(a);
    return;
  }
  // Only the low four bits decide whether a run goes on, so "A" under D1h and "a" under E1h stay
  // in one run.
  const int low = a & 15;
  startAttributes(eng_, s_, attributeBits(a));
  character(first - characterOffset(a));
  // Blanks are held back until the next pair shows whether they lie inside the run.
  int blanks = 0;
  for (;;) {
    const int b = io_.getByte();
    if (b == ' ') {
      ++blanks;
      if (blanks > static_cast<int>(PFS_LINE_LIMIT)) {
        io_.ungetByte(b);
        --blanks;
        break;
      }
      continue;
    }
    if (b >= 0x80 && b != 0xFF) {
      const int next = io_.getByte();
      if (next > 0xC0 && (next & 15) == low) {
        for (; blanks > 0; --blanks) character(' ');
        character(b - characterOffset(next));
        continue;
      }
      io_.ungetByte(next);
    }
    io_.ungetByte(b);
    break;
  }
  closeAttributes(eng_, s_);
  // Blanks after the run are read again as text.
  for (; blanks > 0; --blanks) io_.ungetByte(' ');
}

// Looks ahead over one line, guesses its layout from its blanks and length, and pushes the bytes
// back for run. Where a layout code stands for the leading blanks, those are read away again.
void IbmReader::layoutCheck() {
  layoutDue_ = false;
  const int width = s_.width();
  const int b0 = io_.getByte(), b1 = io_.getByte();
  if (isLineType(b0) || isLineType(b1)) {
    // An empty or one-byte line ends a paragraph.
    const int hard0 = isLineType(b0) && !isEnd(b0) ? b0 | PFS_HARD_BIT : b0;
    // The second byte is hardened only if the first is not a line type itself; otherwise it
    // belongs to the next line.
    const int hard1 = !isLineType(b0) && isLineType(b1) && !isEnd(b1) ? b1 | PFS_HARD_BIT : b1;
    io_.ungetByte(hard1);
    io_.ungetByte(hard0);
    indented_ = false;
    centreAllowed_ = true;
    rewriteSoftLineEnd(eng_, s_);
    return;
  }
  const bool twoBlanks = b0 == ' ' && b1 == ' ';
  // The rest of the line to its line-type byte, bounded.
  std::vector<int> line{b0, b1};
  int type = -1;
  while (line.size() < PFS_LINE_LIMIT) {
    const int b = io_.getByte();
    if (b < 0) break;
    if (isLineType(b)) {
      type = b;
      break;
    }
    line.push_back(b);
  }
  size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  int length = 0;  // columns of text after the blanks; a pair counts one
  for (size_t i = blanks; i < line.size(); ++i)
    if (!(line[i] > 0xC0 && i > blanks && line[i - 1] >= 0x80)) ++length;
  const int indent = static_cast<int>(blanks);
  // Pushes back from the end, so that the line reads again in order: its bytes, the FFh centre end
  // if asked for, then the line type.
  auto giveBack = [&](int lineType, bool centreEnd) {
    io_.ungetByte(lineType);
    if (centreEnd) io_.ungetByte(0xFF);
    for (size_t i = line.size(); i-- > 0;) io_.ungetByte(line[i]);
  };
  auto hardened = [&](int t) { return t >= 0 && !isEnd(t) ? t | PFS_HARD_BIT : t; };

  // Inside an indented paragraph no line is tested for centring or flush right. Indents of 5, 8,
  // 5, 8 write codes for the first 5 and for both 8s, since indent_ follows each indented line
  // down as well as up.
  if (indented_) {
    if (twoBlanks) {
      centreAllowed_ = false;
      giveBack(type, false);
      for (size_t i = 0; i < blanks; ++i) io_.getByte();
      if (indent > indent_) writeIndentCodes(eng_, s_, indent);
      indent_ = indent;
      s_.column = indent;
    } else {
      giveBack(type, false);
    }
    return;
  }
  if (!twoBlanks) {
    // A line well short of the width is taken as ended on purpose, not wrapped, so its end becomes
    // hard: at width 65, fewer than 54 bytes. The next line may then be centred.
    const bool shortLine = static_cast<int>(line.size()) < width - 11;
    giveBack(shortLine ? hardened(type) : type, false);
    centreAllowed_ = shortLine;
    return;
  }
  rewriteSoftLineEnd(eng_, s_);
  const int middle = indent + length / 2;
  // At width 64, 40 leading blanks are more than 32 and make the line flush right. This test comes
  // first, so it wins for one column of text after 33 blanks, which would also pass as centred.
  if (centreAllowed_ && indent > width / 2) {
    giveBack(hardened(type), false);
    for (size_t i = 0; i < blanks; ++i) io_.getByte();
    decimals(roleCode("flush-right-start"), {10, s_.left + width, indent});
    return;
  }
  // At width 64, 22 blanks and 20 columns put the middle at 32, exactly half; one column either
  // way is allowed.
  if (centreAllowed_ && std::abs(middle - width / 2) <= 1 && length < width - 13) {
    giveBack(hardened(type), true);
    for (size_t i = 0; i < blanks; ++i) io_.getByte();
    decimals(roleCode("centre-start"), {0, (width - s_.left) / 2, indent + 1});
    return;
  }
  // At width 65, indent 5 and length 40 make 45, under 54: a paragraph of one line. A fuller line
  // opens an indented paragraph, which the indented_ branch above continues.
  const bool ends = indent + length < width - 11;
  giveBack(ends ? hardened(type) : type, false);
  for (size_t i = 0; i < blanks; ++i) io_.getByte();
  indented_ = !ends;
  centreAllowed_ = ends;
  indent_ = indent;
  writeIndentCodes(eng_, s_, indent);
  s_.column = indent;
}

}  // namespace

int ibmConvert(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  IbmReader reader(eng);
  // Handed to the frame below; reads header, opening bytes and text in the order they stand in the
  // file.
  auto convert = [&] {
    // A short header is a read error, not a foreign document; either way the
    // output goes.
    if (const int code = reader.readHeader(); code != 0) eng.raiseError(code);
    if (reader.firstBytes() != 0) eng.raiseError(ERR_INVALID_DOCUMENT);
    reader.run();
  };
  runReaderFrame(eng, {.title = "IBM:Writing Assistant",
                       .ioBuffer = BUFFER_SIZE,
                       .convert = convert,
                       .sourceFormat = IBMWA_SOURCE_FORMAT});
}

}  // namespace vxr::conv::doswp
