/*
 * Turns a memo into output codes in one forward pass. The settings record is read whole and
 * checked, its layout, running head and foot and paragraph format are written, and then the text
 * is taken byte by byte, each byte going on as a character, a control code or an embedded record.
 * Line position, margins, attributes and open alignment are shared state that decides which codes
 * come next. The order is fixed: readStart fills the settings, writeSetUp derives the margins and
 * line width from them, and run depends on both.
 */
#include "convert/other/rapidfile_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/doswp/tab_bitmap.h"
#include "convert/engine/characters.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/read_ahead.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::other {

namespace {

constexpr uint32_t BUFFER_SIZE = 8192;
constexpr uint8_t SETTINGS_TYPE = 4, SETTINGS_END = 0x05;
// RECORD_HEAD counts the type byte, so recordHead, called once the type has been read, takes only
// five more bytes.
constexpr size_t RECORD_HEAD = 6, TRAILER = 6, FIELD_NAME = 13, FORMAT = 12;
constexpr uint8_t PARAGRAPH_KIND = 32;

struct Signature {
  uint8_t bytes[4];
  int variant;
};
constexpr Signature SIGNATURES[] = {
    {{0x6D, 0xB3, 0x35, 0x88}, 16},
    {{0x05, 0xA2, 0x64, 0xB0}, 18},
    {{0x40, 0xBB, 0x4D, 0xE6}, 32},
};

// Attribute bits in the order their codes go out.
struct AttributeRow {
  uint8_t bit;
  Code start, end;
};
// The bits are those of attributes_, flipped through TOGGLES. The table is walked top down, so a
// change from bold (01h) to underline (04h) writes bold-end first and underline-start after it.
constexpr AttributeRow ATTRIBUTES[] = {
    {0x01, roleCode("bold-start"), roleCode("bold-end")},
    {0x08, roleCode("superscript-start"), roleCode("superscript-end")},
    {0x04, roleCode("underline-start"), roleCode("underline-end")},
    {0x02, roleCode("italic-start"), roleCode("italic-end")},
    {0x10, roleCode("subscript-start"), roleCode("subscript-end")},
};
// 18h-1Ch toggle these.
constexpr uint8_t TOGGLES[] = {0x01, 0x04, 0x10, 0x08, 0x02};
// Variant 32's head and foot attribute bytes.
struct HeadAttributeRow {
  uint8_t bit;
  Code start, end;
};
// These bits are numbered apart from those of the text: 04h is bold here but underline in
// ATTRIBUTES, so the two tables cannot stand in for each other.
constexpr HeadAttributeRow HEAD_ATTRIBUTES[] = {
    {0x04, roleCode("bold-start"), roleCode("bold-end")},
    {0x20, roleCode("italic-start"), roleCode("italic-end")},
    {0x02, roleCode("underline-start"), roleCode("underline-end")},
};

// applyFormat stores the low two bits of a format's option byte straight into alignment_, so these
// numbers belong to the file format and cannot be reordered.
enum Alignment { LEFT = 0, FLUSH_RIGHT = 1, JUSTIFIED = 2, CENTRED = 3 };

// What the settings record holds.
struct Settings {
  std::vector<uint8_t> raw;  // the record: its 6 head bytes and its data
  std::array<uint8_t, FORMAT> format{};
  // Variants 16 and 18 fill only the first 22 bytes. The words and bytes from 22 on, which hold
  // the alignment and attributes of the head and foot, then stay zero.
  std::array<uint8_t, 29> page{};
  std::array<uint8_t, 32> tabs{};
  std::string foot, head, printer, dataFile;
  // Each entry is a full 13-byte slot, kept in file order because a field reference names its
  // field by index.
  std::vector<std::string> fields;
};

// One object converts one memo. An extended-character code may be left open between characters,
// and it has to be closed before another code is written, which is why so many methods begin with
// closeExtended. Columns count characters, not output bytes, since codes take no room on the line.
class RapidReader : private CodeWriter<Streams> {
 public:
  explicit RapidReader(Engine& eng) : CodeWriter(eng.io), eng_(eng), io_(eng.io) {}

  int readStart();  // 0, 2 or 9
  void writeSetUp();
  void run();

 private:
  void parseSettings();
  void runningText(bool head);
  void applyFormat(const std::array<uint8_t, FORMAT>& f);

  // ---- the text
  bool skip(size_t count);
  bool recordHead(int& count, int& kind);
  bool embeddedRecord();
  bool skippedRecord();
  bool fieldReference();
  void control(int b);
  void character(int c);
  void extended(int b);
  void wrapLine(int c);
  void openAlignment(int carried);
  void closeAlignment();
  void closeExtended() {
    if (extendedOpen_) endCode(io_);
    extendedOpen_ = false;
  }
  void lineEnd(Code code);
  void attributeCodes();

  Engine& eng_;
  Streams& io_;
  int variant_ = 0;
  Settings s_;
  bool ended_ = false;  // a record or trailer was cut off by the end of the file

  // left_, right_ and width_ are set once by writeSetUp. Indents leave them alone and change only
  // lineWidth_, so the plain margins can be restored when indenting ends.
  int left_ = 0, right_ = 0, width_ = 0, lineWidth_ = 0;
  int leftIndent_ = 0, rightIndent_ = 0;
  bool indentMode_ = false;
  int alignment_ = LEFT, spacing_ = 1;
  // The first is what the toggles ask for, the second what the output already has. They may differ
  // until the next character is written.
  uint8_t attributes_ = 0, writtenAttributes_ = 0;
  int pitch_ = 0;

  // The line being written.
  int column_ = 0;
  bool lineStart_ = true;      // no character on the line yet
  bool alignOpen_ = false;     // a centre or flush-right start is open
  bool extendedOpen_ = false;  // an extended-character code is open
  bool blankSeen_ = false;     // a blank on the line
  uint32_t afterBlank_ = 0;    // the output count after it
  int columnAfterBlank_ = 0;
};

// ---------------------------------------------------------------- start

int RapidReader::readStart() {
  // Input that ends early gives ERR_READ, while a wrong signature, type byte or end byte gives
  // ERR_INVALID_DOCUMENT. No code is written in here.
  uint8_t sig[4];
  for (uint8_t& b : sig) {
    const int c = io_.getByte();
    if (c < 0) return ERR_READ;
    b = static_cast<uint8_t>(c);
  }
  for (const Signature& g : SIGNATURES)
    if (std::memcmp(g.bytes, sig, 4) == 0) variant_ = g.variant;
  if (variant_ == 0) return ERR_INVALID_DOCUMENT;
  for (size_t i = 0; i < RECORD_HEAD; ++i) {
    const int c = io_.getByte();
    if (c < 0) return ERR_READ;
    s_.raw.push_back(static_cast<uint8_t>(c));
  }
  if (s_.raw[0] != SETTINGS_TYPE) return ERR_INVALID_DOCUMENT;
  // The count is stored low byte first, and 6 more bytes follow the data: 2Ch 01h means 300 + 6 =
  // 306 bytes still to read, which leaves raw 312 bytes long.
  const size_t data = static_cast<size_t>(s_.raw[1] | s_.raw[2] << 8) + 6;
  for (size_t i = 0; i < data; ++i) {
    const int c = io_.getByte();
    if (c < 0) return ERR_READ;
    s_.raw.push_back(static_cast<uint8_t>(c));
  }
  if (s_.raw.back() != SETTINGS_END) return ERR_INVALID_DOCUMENT;
  parseSettings();
  return CONVERSION_OK;
}

// The blocks after the data's first two bytes, each led by its length.
void RapidReader::parseSettings() {
  size_t at = RECORD_HEAD + 2;
  const size_t end = s_.raw.size();
  // Reads a length byte, returns that many bytes and moves past them. A length that runs beyond
  // the record is clipped, and at the end of the record the result is empty. skipFirst passes over
  // bytes the length does not count: a data-file block of length 8 takes 1 + 2 + 8 = 11 bytes.
  auto block = [&](size_t skipFirst = 0) {
    std::string bytes;
    if (at >= end) return bytes;
    const size_t length = s_.raw[at++];
    if (length != 0) at = std::min(end, at + skipFirst);
    const size_t n = std::min(length, end - at);
    bytes.assign(reinterpret_cast<const char*>(&s_.raw[at]), n);
    at += n;
    return bytes;
  };
  auto keep = [](const std::string& from, auto& into) {
    std::memcpy(into.data(), from.data(), std::min(from.size(), into.size()));
  };
  // Nothing in the record says which block is which, only their order does. Each one must be read
  // in turn, even where just a part of it is kept.
  keep(block(), s_.format);
  const std::string page = block();
  keep(page.substr(0, variant_ == 32 ? 29 : 22), s_.page);
  keep(block(), s_.tabs);
  s_.foot = block();
  s_.head = block();
  s_.printer = block();
  s_.dataFile = block(2);
  if (at < end) {
    const size_t count = s_.raw[at++];
    // The loop stops at the first name that would not fit in the record, whatever the count says.
    for (size_t i = 0; i < count && at + FIELD_NAME <= end; ++i, at += FIELD_NAME)
      s_.fields.emplace_back(reinterpret_cast<const char*>(&s_.raw[at]), FIELD_NAME);
  }
}

void RapidReader::writeSetUp() {
  beginCode(io_, roleCode("raw settings"));
  dec(0);
  for (uint8_t b : s_.raw) dec(b);
  endCode(io_);

  width_ = lineWidth_ = wordAt(s_.page, 0);
  const int top = wordAt(s_.page, 8), textLines = wordAt(s_.page, 10), pageLength = wordAt(s_.page, 12);
  left_ = wordAt(s_.page, 14);
  right_ = left_ + width_;
  const uint8_t flags = s_.page[20];
  decimals(roleCode("margins"), {1, 65, left_, right_});
  decimals(roleCode("page-length"), {66, 55, pageLength, std::max(3, textLines)});
  if (top > 1) decimals(roleCode("top-margin"), {6, top - 1});
  // top counts from 1, so top - 1 lines lie above the text. With 66 lines to the page, top 6 and
  // 55 text lines, 5 lie above and 66 - 6 - 55 + 1 = 6 below.
  const int bottom = pageLength - top - textLines + 1;
  if (bottom != 0) decimals(roleCode("bottom-margin"), {bottom});
  if (flags & 0x01) decimals(roleCode("font-change"), {0, 0, 17, 0});
  if (flags & 0x02) {
    hexes(roleCode("font-attribute"), {0x40});
  }
  // Bit i of byte k is the column left + 1 + 8k + i.
  std::vector<int> stops;
  // With a left margin of 10, bit 2 of byte 1 is column 10 + 1 + 8 + 2 = 21. Going up through
  // bytes and bits leaves the stops in rising order.
  for (int k = 0; k < 32; ++k)
    for (int i = 0; i < 8; ++i)
      if (s_.tabs[static_cast<size_t>(k)] & (1 << i)) stops.push_back(left_ + 1 + 8 * k + i);
  const doswp::TabBitmap map = doswp::buildTabBitmap(stops, 0, doswp::TAB_BITMAP_MAX);
  doswp::writeTabLeaderCode(io_, std::span(map.bytes).first(20), 20);
  constexpr doswp::TabLayout RAPIDFILE_TABS{32, 0, {{{doswp::TabField::ZEROS, 20}, {doswp::TabField::ZEROS, 0}}}};
  doswp::writeTabBitmapCode(io_, RAPIDFILE_TABS, stops, {});

  if (!s_.head.empty()) runningText(true);
  // A foot without text is still written when the word at 16 is set, and runningText then gives it
  // a page number.
  if (!s_.foot.empty() || wordAt(s_.page, 16) != 0) runningText(false);
  if (!s_.dataFile.empty()) {
    beginCode(io_, roleCode("data-file"));
    writeTextParam(io_, s_.dataFile);
    endCode(io_);
    beginCode(io_, roleCode("second data-file"));
    writeTextParam(io_, s_.dataFile);
    endCode(io_);
  }
  if (!s_.printer.empty()) {
    // Bytes 0-9 are digits; any other byte ends a number.
    beginCode(io_, roleCode("print-insert"));
    // -1 means that no number has begun, which keeps a real 0 apart from nothing. The bytes 2, 7,
    // 255, 6, 5 give 27 and 65. Several separators in a row add nothing, and a number is held at
    // 65535.
    int value = -1;
    for (const char ch : s_.printer) {
      const auto b = static_cast<uint8_t>(ch);
      if (b <= 9) {
        value = (value < 0 ? 0 : value * 10) + b;
        value = std::min(value, 65535);
      } else if (value >= 0) {
        dec(value);
        value = -1;
      }
    }
    if (value >= 0) dec(value);
    endCode(io_);
  }
  // The first paragraph format takes the same path as a format record in the text. It comes last
  // because its indents are reckoned from left_, right_ and width_.
  applyFormat(s_.format);
}

void RapidReader::runningText(bool head) {
  const int top = wordAt(s_.page, 8), textLines = wordAt(s_.page, 10), pageLength = wordAt(s_.page, 12);
  // 0 stands for centred, 1 for no alignment code and 2 for flush right. Variant 32 stores the
  // value one lower: 0 becomes 1, 1 becomes 2, and 2 or more turns into 0.
  int a = 1;
  if (variant_ == 32) {
    a = wordAt(s_.page, head ? 22 : 24) + 1;
    if (a > 2) a = 0;
  }
  if (head) {
    decimals(roleCode("header-margin"), {top >= 3 && top <= 5 ? top - 2 : top >= 1 && top <= 2 ? 0 : top - 3});
    beginCode(io_, roleCode("header-start"));
    hex(4);
    dec(0), dec(left_), dec(right_), dec(a), dec(top >= 1 && top <= 4 ? 1 : 2);
    endCode(io_);
  } else {
    const int bottom = pageLength - top - textLines + 1;
    beginCode(io_, roleCode("footer-start"));
    hex(5);
    dec(0), dec(left_), dec(right_), dec(a), dec(pageLength - (bottom <= 3 ? 1 : 2));
    endCode(io_);
  }
  auto open = [&] {
    if (a == 0) decimals(roleCode("centre-start"), {0, (right_ - left_ + 1) / 2, 1});
    if (a == 2) decimals(roleCode("flush-right-start"), {10, 10, right_ - 1});
  };
  auto close = [&] {
    if (a == 0) writeCode(io_, roleCode("centre-end"));
    if (a == 2) writeCode(io_, roleCode("flush-right-end"));
  };
  const uint8_t attributes = variant_ == 32 ? s_.page[head ? 26 : 28] : 0;
  open();
  for (const HeadAttributeRow& r : HEAD_ATTRIBUTES)
    if (attributes & r.bit) writeCode(io_, r.start);
  const std::string& text = head ? s_.head : s_.foot;
  // Only a foot can be empty here, since writeSetUp asks for a head only when it has text.
  if (text.empty()) {
    io_.putByte('-');
    io_.putByte(' ');
    writeCode(io_, roleCode("page-number"));
    io_.putByte(' ');
    io_.putByte('-');
  }
  for (const char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    // Alignment holds for one line, so it is closed before the new-line and opened again after it.
    // The attributes stay on from line to line.
    if (variant_ == 32 && b == '\r') {
      close();
      writeCode(io_, roleCode("hard new-line"));
      open();
    } else if (b >= 0x80) {
      hexes(roleCode("extended-character"), {b});
    } else if (b < 0x20) {
      // Written as it is, a control byte could end or start a code.
      hexes(roleCode("control-character"), {b});
    } else {
      io_.putByte(b);
    }
  }
  for (const HeadAttributeRow& r : HEAD_ATTRIBUTES)
    if (attributes & r.bit) writeCode(io_, r.end);
  close();
  beginCode(io_, roleCode("running-head-end"));
  dec(2);
  hex(head ? 4 : 6);
  endCode(io_);
}

// The bits of the first byte say which parts of the record count, and the other parts keep their
// present values. Order matters: new indents (20h) are stored before the indent mode (40h) is
// switched, so one record can do both.
void RapidReader::applyFormat(const std::array<uint8_t, FORMAT>& f) {
  const uint8_t flags = f[0], options = f[1];
  bool ended = false;
  auto hardEnd = [&] {
    if (column_ > 0 || alignOpen_) closeAlignment();
    lineEnd(roleCode("hard new-line"));
    ended = true;
  };
  // This comes before alignment_ changes below, because closeAlignment picks its end code from the
  // alignment still in force.
  if (flags & 0x01) hardEnd();
  if (flags & 0x08) {
    const int next = options & 0x03;
    if (alignment_ == JUSTIFIED && next != JUSTIFIED) writeCode(io_, roleCode("justify-end"));
    if (alignment_ != JUSTIFIED && next == JUSTIFIED) writeCode(io_, roleCode("justify-start"));
    alignment_ = next;
  }
  if (flags & 0x10) {
    // With both 01h and 10h set, the line has already ended, and a second new-line before the page
    // break would leave an empty line.
    if (!ended) hardEnd();
    writeCode(io_, roleCode("hard page-break"));
  }
  auto indentOn = [&] {
    // The plain margins go out first, then the indented ones. With margins 10 and 75, width 65 and
    // indents of 5 on both sides, the new margins are 15 and 70 and the line width is 55.
    decimals(roleCode("margins"), {left_, right_, left_ + leftIndent_, right_ - rightIndent_});
    lineWidth_ = width_ - leftIndent_ - rightIndent_;
  };
  if (flags & 0x20) {
    // A zero keeps the earlier indent instead of clearing it.
    if (f[2] != 0) rightIndent_ = f[2];
    if (f[3] != 0) leftIndent_ = f[3];
    if (indentMode_) indentOn();
  }
  if (flags & 0x40) {
    indentMode_ = (options & 0x04) != 0;
    if (indentMode_) {
      indentOn();
    } else {
      decimals(roleCode("margins"), {left_ + leftIndent_, right_ - rightIndent_, left_, right_});
      lineWidth_ = width_;
    }
  }
  if (flags & 0x80) {
    // The upper four bits hold the spacing, and the code takes old and new doubled: going from 1
    // to 2 writes 2 and 4. An unchanged spacing writes nothing.
    const int spacing = options >> 4;
    if (spacing != spacing_) decimals(roleCode("line-spacing"), {2 * spacing_, 2 * spacing});
    spacing_ = spacing;
  }
}

// ---------------------------------------------------------------- the text

void RapidReader::run() {
  // ended_ is tested before another byte is asked for, so a cut record stops the loop at once. 7Fh
  // becomes a plain blank here, and so a line can break at it.
  for (int b; !ended_ && (b = io_.getByte()) >= 0;) {
    if (b >= 0x20 && b <= 0x7E) character(b);
    else if (b == 0x7F) character(' ');
    else if (b >= 0x80) character(b);
    else control(b);
  }
  closeExtended();
}

bool RapidReader::skip(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (io_.getByte() < 0) {
      ended_ = true;
      return false;
    }
  }
  return true;
}

// The rest of a record's head after its type byte: the count, a byte, the
// kind and the type again.
bool RapidReader::recordHead(int& count, int& kind) {
  int b[5];
  for (int& x : b) {
    x = io_.getByte();
    if (x < 0) {
      ended_ = true;
      return false;
    }
  }
  // The low byte comes first: 0Ch 00h is 12, the size embeddedRecord expects of a paragraph
  // format.
  count = b[0] | b[1] << 8;
  kind = b[3];
  return true;
}

bool RapidReader::embeddedRecord() {
  int count = 0, kind = 0;
  if (!recordHead(count, kind)) return false;
  // Kind and size must both match. Any other record is passed over by its count, which keeps the
  // reader in step with the text.
  if (kind == PARAGRAPH_KIND && count == static_cast<int>(FORMAT)) {
    std::array<uint8_t, FORMAT> f{};
    for (uint8_t& x : f) {
      const int c = io_.getByte();
      if (c < 0) {
        ended_ = true;
        return false;
      }
      x = static_cast<uint8_t>(c);
    }
    closeExtended();
    applyFormat(f);
  } else if (!skip(static_cast<size_t>(count))) {
    return false;
  }
  return skip(TRAILER);
}

bool RapidReader::skippedRecord() {
  int count = 0, kind = 0;
  return recordHead(count, kind) && skip(static_cast<size_t>(count)) && skip(TRAILER);
}

bool RapidReader::fieldReference() {
  int count = 0, kind = 0;
  if (!recordHead(count, kind) || !skip(static_cast<size_t>(count))) return false;
  // For other kinds the trailer stays in the input. Its leading 13h then reaches control, which
  // skips the five bytes after it.
  if (kind != 1) return true;
  // The 6-byte trailer is read here as 4 bytes, the field's index and 1 byte.
  if (!skip(4)) return false;
  const int index = io_.getByte();
  if (index < 0 || !skip(1)) {
    ended_ = true;
    return false;
  }
  // The names are used for variant 32 only, and an index beyond the list writes nothing. The bytes
  // are consumed in either case.
  if (variant_ == 32 && static_cast<size_t>(index) < s_.fields.size()) {
    closeExtended();
    beginCode(io_, roleCode("cross-reference"));
    writeTextParam(io_, s_.fields[static_cast<size_t>(index)]);
    endCode(io_);
  }
  return true;
}

void RapidReader::control(int b) {
  closeExtended();
  switch (b) {
    case 0x04:
      embeddedRecord();
      return;
    case 0x06:
      writeCode(io_, (attributes_ & 0x04) ? roleCode("FFh 81h") : roleCode("FFh 83h"));
      return;
    case 0x0A:
      if (alignOpen_) closeAlignment();
      lineEnd(roleCode("soft new-line"));
      return;
    case 0x0D:
      if (alignOpen_) closeAlignment();
      lineEnd(roleCode("hard new-line"));
      return;
    case 0x0C:
    case 0x16:
    case 0x17:
      writeCode(io_, roleCode("optional-hyphen"));
      return;
    case 0x0E: {
      const int p = io_.getByte();
      if (p < 0) return;
      // The lowest of the four bits decides: 06h gives 0, 18h gives 2, and with none of them set
      // the style is 0.
      const int style = (p & 0x02) ? 0 : (p & 0x04) ? 1 : (p & 0x08) ? 2 : (p & 0x10) ? 3 : 0;
      decimals(roleCode("font-change"), {10, pitch_, 10, style});
      pitch_ = p;
      skip(1);
      return;
    }
    case 0x10:
      skippedRecord();
      return;
    case 0x12:
      fieldReference();
      return;
    case 0x13:
      skip(TRAILER - 1);
      return;
    default:
      break;
  }
  if (b >= 0x18 && b <= 0x1C) {
    // No code goes out yet. attributeCodes writes the difference before the next character, so a
    // toggle flipped twice with no character between leaves no trace. 1Bh picks entry 3,
    // superscript.
    attributes_ ^= TOGGLES[b - 0x18];
    return;
  }
  hexes(roleCode("control-character"), {b});
}

void RapidReader::attributeCodes() {
  if (attributes_ == writtenAttributes_) return;
  closeExtended();
  for (const AttributeRow& a : ATTRIBUTES)
    if ((attributes_ ^ writtenAttributes_) & a.bit) writeCode(io_, (attributes_ & a.bit) ? a.start : a.end);
  writtenAttributes_ = attributes_;
}

void RapidReader::closeAlignment() {
  closeExtended();
  if (!alignOpen_) return;
  writeCode(io_, alignment_ == CENTRED ? roleCode("centre-end") : roleCode("flush-right-end"));
  alignOpen_ = false;
}

void RapidReader::lineEnd(Code code) {
  // alignOpen_ is left as it is, so a caller must close the alignment first, or its end code would
  // land after the line end.
  closeExtended();
  writeCode(io_, code);
  column_ = 0;
  lineStart_ = true;
  blankSeen_ = false;
}

// Before a line's first character: its length read ahead (up to the width
// or a record or line end; a line that fills the width ends at its last
// blank), and the alignment's start code. `carried` columns are on the line
// already, and the character being written is one more.
void RapidReader::openAlignment(int carried) {
  if (alignment_ != CENTRED && alignment_ != FLUSH_RIGHT) return;
  // The character being written has already left the input, hence the 1 taken off here and added
  // back in length.
  const int room = std::max(0, lineWidth_ - carried - 1);
  int count = 0, lastBlank = -1;
  const int got = readAhead(eng_, static_cast<uint32_t>(room), [&](uint8_t b) {
    // A record or line end stops the scan. Other control bytes are taken but add no column.
    if (b == 0x04 || b == 0x0A || b == 0x0D) return conv::Ahead::REFUSE;
    if (b >= 0x20) {
      if (b == ' ' || b == 0x7F) lastBlank = count;
      ++count;
    }
    return conv::Ahead::TAKE;
  });
  if (got < 0) eng_.raiseError(ERR_NO_MEMORY);
  int length = carried + 1 + count;
  // With width 20, nothing carried and 19 characters ahead whose last blank follows 14 others,
  // length is 0 + 1 + 14 = 15. With margins 10 and 75, a flush-right line then starts at 61 and a
  // centred one at 33 - 7 = 26.
  if (length >= lineWidth_ && lastBlank >= 0) length = carried + 1 + lastBlank;
  if (alignment_ == FLUSH_RIGHT) {
    decimals(roleCode("flush-right-start"), {10, 10, right_ - length + 1});
  } else {
    const int centre = (right_ - left_ + 1) / 2;
    decimals(roleCode("centre-start"), {0, centre, centre - length / 2});
  }
  alignOpen_ = true;
}

// A character that does not fit: the line ends, and the word it belongs to
// moves to the next line as the output it already is.
void RapidReader::wrapLine(int c) {
  // This must come before the output is counted: the end of an open code belongs to the word and
  // has to move with it.
  closeExtended();
  std::vector<uint8_t> word;
  int carried = 0;
  if (blankSeen_) {
    // The word and its blank, last first. Output a linked caller already
    // holds cannot be taken back: then all is put again and the word is
    // broken at the width, as one without a blank.
    const uint32_t n = io_.getOutputCount() - afterBlank_ + 1;
    std::vector<uint8_t> taken;
    // With 120 bytes put out and 115 counted after the blank, n is 6: five bytes of word and the
    // blank itself.
    taken.reserve(n);
    for (int b; taken.size() < n && (b = io_.unputByte()) >= 0;) taken.push_back(static_cast<uint8_t>(b));
    if (taken.size() == n) {
      if (taken.back() != ' ') io_.putByte(taken.back());
      // taken runs backwards, so its last entry is the blank, which the line end replaces. The
      // rest, reversed, is the word as it was written. carried counts its columns, as codes take
      // bytes but no column.
      word.assign(taken.rbegin() + 1, taken.rend());
      carried = column_ - columnAfterBlank_;
    } else {
      for (auto b = taken.rbegin(); b != taken.rend(); ++b) io_.putByte(*b);
    }
  }
  closeAlignment();
  lineEnd(roleCode("soft new-line"));
  // Codes put out after the blank can fill word while carried is 0. lineStart_ is cleared because
  // the alignment is already open, and character would open it a second time.
  if (carried > 0 || !word.empty()) {
    openAlignment(carried);
    for (uint8_t b : word) io_.putByte(b);
    column_ = carried;
    lineStart_ = false;
  }
  // This call can wrap at most once more: blankSeen_ is now false, so a second wrap carries
  // nothing and leaves column_ at 0, where a character is accepted at any width.
  character(c);
}

void RapidReader::character(int c) {
  if (column_ >= lineWidth_ && column_ > 0) {
    // A blank that meets a full line turns into the line end and is not written.
    if (c == ' ') {
      closeAlignment();
      lineEnd(roleCode("soft new-line"));
      return;
    }
    wrapLine(c);
    return;
  }
  if (lineStart_) {
    closeExtended();
    // The alignment starts before attributeCodes runs, so attribute changes fall inside it.
    openAlignment(0);
    lineStart_ = false;
  }
  attributeCodes();
  if (c >= 0x80) {
    extended(c);
  } else {
    closeExtended();
    io_.putByte(static_cast<uint8_t>(c));
  }
  ++column_;
  if (c == ' ') {
    blankSeen_ = true;
    // Noted once the blank is out. wrapLine takes back what follows this point and one byte more,
    // the blank.
    afterBlank_ = io_.getOutputCount();
    columnAfterBlank_ = column_;
  }
}

void RapidReader::extended(int b) {
  // Neighbouring characters share one code: E9h E8h give one start, two values and one end, unless
  // an attribute changes between them.
  if (!extendedOpen_) beginCode(io_, roleCode("extended-character"));
  extendedOpen_ = true;
  hex(b);
}

}  // namespace

int convertRapidFile(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  RapidReader reader(eng);
  // Runs inside runReaderFrame, with reader and eng held by reference. A start that is refused is
  // reported before any set-up code is written.
  auto convert = [&] {
    // The start is read through the buffers; a refused one takes the target with it.
    if (const int code = reader.readStart(); code != 0) eng.raiseError(code);
    reader.writeSetUp();
    reader.run();
  };
  runReaderFrame(eng, {.title = "RapidFile Memo", .ioBuffer = BUFFER_SIZE, .convert = convert,
                       .sourceFormat = RAPIDFILE_SOURCE_FORMAT});
}

}  // namespace vxr::conv::other
