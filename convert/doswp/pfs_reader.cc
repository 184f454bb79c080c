// PFS documents: First Choice, Professional Write and the Type 3 form. A
// header (margins, tabs, head and foot lines), then text lines each ended by
// a line-type byte, with attribute bytes before formatted characters and
// commands between '*' characters. Indents, centred and flush-right lines
// are not stored: they are guessed from each line's leading blanks and
// length. First Choice 2 and 3 mark their lines with flag bytes instead.
#include "convert/doswp/pfs_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/doswp/pfs_shared.h"
#include "convert/doswp/take_back.h"
#include "convert/engine/characters.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "viewer/document_format.h"

namespace vxr::conv::doswp {

namespace {

// Recognises a PFS document by the tag in its first bytes and turns it into the engine's coded
// output in one forward pass. The kind found picks a form and a version, and these decide which
// header offsets, control bytes and attribute bits apply. The header is written first as page
// codes, then the text loop dispatches bytes, with margins, stops, column and spacing shared
// through s_. Layout is guessed by reading a line ahead and pushing it back, sometimes with its
// line-type byte changed or a marker added, so later handlers see an edited input. That makes the
// order of the push-backs part of the logic: the last byte given back is read first.
constexpr uint32_t BUFFER_SIZE = 8192;
constexpr int TAG_LENGTH = 11;
// How far back the tab-stops rewrite looks for the last hard new line.
constexpr uint32_t REWRITE_LIMIT = 1024;

enum class Form : uint8_t { PRO_WRITE = 1, TYPE3 = 2, FIRST_CHOICE = 4 };
struct KindRow {
  Form form;
  int version;
};
// Indexed directly by the kind number from detection, so the row order must match the PFS_ kind
// constants. The constructor does no range check, which means a negative kind must be turned away
// before a reader is built.
constexpr KindRow KINDS[] = {
    {Form::PRO_WRITE, 0}, {Form::TYPE3, 0},        {Form::FIRST_CHOICE, 0}, {Form::FIRST_CHOICE, 1},
    {Form::TYPE3, 1},     {Form::FIRST_CHOICE, 2}, {Form::FIRST_CHOICE, 3},
};

struct Tag {
  const char* bytes;
  int kind;
};
// The kind is -1 because these tags do not settle it: pfsKindOf goes on to look at the tag's last
// character and at the byte at 502.
constexpr Tag FIRST_CHOICE_TAGS[] = {
    {"\x0CGERBILDOC ", -1}, {"\x0CGERBILDOC2", -1}, {"\x0CGERBILDOC3", -1}, {"\x0CGERBILDOC4", -1}};
// The literals are split after \x04 because a hex escape takes in the digits that follow it:
// "\x041" would be one character. The tags also hold a zero byte, so they must be compared by
// TAG_LENGTH and not as C strings.
constexpr Tag WORD_TAGS[] = {
    {"\x06WRD PC\x00\x04" "1.", PFS_PRO_WRITE}, {"\x06WRD PC\x00\x04" "2.", PFS_PRO_WRITE},
    {"\x06TYPE 2\x00\x04" "2.", PFS_PRO_WRITE}, {"\x06TYPE 3\x00\x04" "2.", PFS_TYPE3},
    {"\x06TYPE 4\x00\x04" "2.", PFS_TYPE4}};

constexpr uint8_t PW = 1, T3 = 2, FC = 4, ALL = PW | T3 | FC;

enum class Handler { LINE_END, SKIP, END, NONE, RECORD };
// One control byte and how it is handled; forms is a mask of PW, T3 and FC. The same byte may have
// several rows as long as their masks do not overlap: 0Ch is a soft line end in First Choice but a
// form feed in the other two.
struct ControlRow {
  uint8_t byte;
  uint8_t forms;
  int version;  // the least version that has the row
  Code code;
  Handler handler;
  bool hard;
};
constexpr Code NO_CODE = roleCode("control-character");
// Soft and hard line ends come in pairs that differ by 10h, such as 0Dh and 1Dh or 02h and 12h.
// Type 3 has one exception, 01h, which is hard without that bit.
constexpr ControlRow CONTROLS[] = {
    {0x1D, PW | FC, 0, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x0D, PW | FC, 0, roleCode("soft new-line"), Handler::LINE_END, false},
    {0x1C, FC, 0, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x0C, FC, 0, roleCode("soft new-line"), Handler::LINE_END, false},
    {0x10, T3, 0, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x11, T3, 0, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x12, T3, 0, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x13, T3, 0, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x01, T3, 0, roleCode("hard new-line"), Handler::LINE_END, true},
    {0x00, T3, 0, roleCode("soft new-line"), Handler::LINE_END, false},
    {0x02, T3, 0, roleCode("soft new-line"), Handler::LINE_END, false},
    {0x03, T3, 0, roleCode("soft new-line"), Handler::LINE_END, false},
    {0x0C, PW | T3, 0, roleCode("form-feed"), Handler::SKIP, false},
    {0x0E, ALL, 0, roleCode("end-of-text"), Handler::END, false},
    {0x1E, ALL, 0, roleCode("end-of-text"), Handler::END, false},
    {0xFF, ALL, 0, roleCode("centre-end"), Handler::NONE, false},
    {0x07, T3, 1, NO_CODE, Handler::RECORD, false},
};

bool isEnd(int b) { return b == 0x0E || b == 0x1E; }

// A line-type byte by its value: below 14h its low four bits count.
int lineTypeValue(int b) { return b < 0x14 ? b & 15 : b; }

class PfsReader : private CodeWriter<Streams> {
 public:
  PfsReader(Engine& eng, int kind)
      : CodeWriter(eng.io), eng_(eng), io_(eng.io), form_(KINDS[kind].form), version_(KINDS[kind].version) {}

  int readHeader();  // 0, 2 or 9
  int firstBytes();  // 0 or 9
  void run();
  void finish();

 private:
  uint8_t formBit() const { return static_cast<uint8_t>(form_); }
  // First Choice 2 and 3 get their layout from flagLine; the other forms get it from layoutCheck.
  // This test keeps the two paths apart.
  bool flagLines() const { return form_ == Form::FIRST_CHOICE && version_ >= 2; }

  int readWordHeader();
  int readFirstChoiceHeader();
  void writePageCodes(int length, int top, int bottom, int lines);
  void headLine(const uint8_t* text, size_t length, bool foot, int align, uint8_t attributes);
  void headEnd(bool two, bool foot);
  void wordHeads();
  void firstChoiceHeads();
  void firstChoiceRuler();

  const ControlRow* control(int b) const;
  bool isLineType(int b) const;
  // End of input and the end-of-text bytes pass unchanged, since setting a bit in them would lose
  // the end of the document.
  int hardened(int b) const { return b >= 0 && !isEnd(b) ? b | PFS_HARD_BIT : b; }
  void dispatchControl(int b);
  void lineEnd(const ControlRow& row, int b);
  void attributeRun(int a);
  bool readFormatted(int a, int& extra, int& c);
  void formattedChar(int a, int c);
  void record();
  void layoutCheck();
  void indentCodes(int indent, bool paragraph);
  void rewriteTabStops();
  void flagLine(bool textCr);

  Engine& eng_;
  Streams& io_;
  const Form form_;
  const int version_;
  std::array<uint8_t, PFS_HEADER> header_{};
  PfsLines s_;
  // Set when the next byte to be read starts a line, so that run calls layoutCheck before it takes
  // any text.
  bool layoutDue_ = false;
  // Whether the coming line may be read as centred or flush right. It is cleared where leading
  // blanks more likely continue a paragraph, as after a soft line end.
  bool centreAllowed_ = true;
  bool centredLine_ = false;  // the line being read was made centred
  // Cleared by the line end or by the FFh marker. If it is still set when the text is over, finish
  // adds the line end.
  bool alignOpen_ = false;    // a centred or flush-right line is open
  bool indented_ = false;     // inside an indented paragraph
  // The leading blanks of the current indented paragraph; a later line gets new indent codes only
  // when it goes deeper than this.
  int indent_ = 0;
  // The spacing to write before the next line, 0 for none. It is held back so that the code
  // follows the line end and comes before the next line's layout codes.
  int pendingSpacing_ = 0;
  int font_ = 0;              // Type 3 version 1: the font of the last font record
  // The flags stand before their line, so this is kept until the CR that closes the line, when
  // flagLine writes the line end.
  bool lastHard_ = false;     // flag-byte lines: the line read now ends hard
};

// ---- header

int PfsReader::readHeader() {
  // First Choice before version 3 has its text starting at byte 512, so reading more here would
  // swallow text. The rest of header_ stays zero.
  const size_t size = form_ == Form::FIRST_CHOICE && version_ < 3 ? 512 : PFS_HEADER;
  for (size_t i = 0; i < size; ++i) {
    const int b = io_.getByte();
    if (b < 0) return ERR_READ;
    header_[i] = static_cast<uint8_t>(b);
  }
  return form_ == Form::FIRST_CHOICE ? readFirstChoiceHeader() : readWordHeader();
}

// The margins code reports s_.left and s_.right, so both must be set before this is called.
void PfsReader::writePageCodes(int length, int top, int bottom, int lines) {
  decimals(roleCode("margins"), {0, 0, s_.left, s_.right});
  s_.pageLines = lines;
  decimals(roleCode("page-length"), {0, 0, length, lines});
  decimals(roleCode("top-margin"), {0, top});
  decimals(roleCode("bottom-margin"), {bottom});
}

// Professional Write and Type 3.
int PfsReader::readWordHeader() {
  if (wordAt(header_, 0) == 0) {
    // An empty header takes the editor's defaults, each where its own value is 0.
    auto fill = [&](size_t at, int v) {
      // The high byte is cleared, so a default must fit in one byte. With a wholly empty header
      // the page comes out as 66 lines with 6 above and 6 below, which leaves 54 text lines.
      if (wordAt(header_, at) == 0) header_[at] = static_cast<uint8_t>(v), header_[at + 1] = 0;
    };
    fill(0, 66), fill(2, 6), fill(4, 6), fill(6, 1), fill(8, 6), fill(10, 10), fill(12, 70);
    header_[14] = 1, header_[15] = 0, header_[16] = 15, header_[172] = 15, header_[173] = 0;
  }
  // Byte 646 is the last character of the name in the tag at 640, the 'C' of "WRD PC" or the digit
  // of "TYPE 2". Byte 649 is the digit after the 04h.
  if (form_ == Form::PRO_WRITE && header_[646] != 'C' && header_[646] != '2') return ERR_INVALID_DOCUMENT;
  if (form_ == Form::TYPE3 && (header_[649] != '2' || header_[646] != (version_ == 0 ? '3' : '4')))
    return ERR_INVALID_DOCUMENT;
  writeCode(io_, roleCode("justify-end"));
  s_.left = wordAt(header_, 10);
  s_.right = wordAt(header_, 12);
  int length = wordAt(header_, 0), top = wordAt(header_, 2), bottom = wordAt(header_, 4);
  if (form_ == Form::TYPE3 && header_[934] != 0) {
    // A 32-bit little-endian count, capped at 32768 so that the arithmetic on int below stays in
    // range. The top byte is cast before its shift because a set high bit would not fit a signed
    // int.
    const uint32_t lines = header_[940] | header_[941] << 8 | header_[942] << 16 | static_cast<uint32_t>(header_[943]) << 24;
    length = lines < 32769 ? static_cast<int>(lines) : 32768;
    bottom = top;
  }
  writePageCodes(length, top, bottom, length - top - bottom);
  // Type 3 version 1 takes no stops from the header; its margins and stops come in the 07h records
  // handled by record.
  if (form_ == Form::PRO_WRITE || version_ == 0) {
    std::vector<int> columns;
    std::vector<char> kinds;
    readHeaderTabs(eng_, header_.data(), 78, columns, kinds);
    s_.setStops(columns, kinds, s_.right);
    writeTabCodes(eng_, s_, true);
  }
  wordHeads();
  if (header_[649] == '1' || header_[649] == '2') writeDescription(eng_, header_.data());
  return 0;
}

int PfsReader::readFirstChoiceHeader() {
  // The word must be 2 for version 0 and 3 for version 1. Detection only asks whether the byte is
  // above 2, so a value of 4 is taken for version 1 there and refused here.
  if (version_ < 2 && wordAt(header_, 502) != 2 + version_) return ERR_INVALID_DOCUMENT;
  s_.left = wordAt(header_, 0);
  s_.right = wordAt(header_, 2);
  const int top = wordAt(header_, 22), bottom = wordAt(header_, 24), length = wordAt(header_, 26);
  writePageCodes(length, top, bottom, length - top - bottom);
  if (version_ < 2) {
    firstChoiceRuler();
    writeTabCodes(eng_, s_, true);
  } else {
    // These versions start from fixed stops and write no tab code here; a ruler line in the text
    // replaces them in flagLine.
    s_.setStops({15, 25, 35, 45, 55, 65}, {}, -1);
  }
  firstChoiceHeads();
  return 0;
}

// The ruler: one byte a column, or seven columns a byte on wide pages.
void PfsReader::firstChoiceRuler() {
  std::vector<int> columns;
  // The wide form covers 36 * 7 = 252 columns with the lowest bit first, so bit 3 of byte 2 is
  // column 17. It starts one byte later than the narrow form, which has a byte for each of columns
  // 0 to 133.
  if (s_.width() > 133) {
    for (int i = 0; i < 36; ++i)
      for (int bit = 0; bit < 7; ++bit)
        if (header_[367 + static_cast<size_t>(i)] & (1 << bit)) columns.push_back(i * 7 + bit);
  } else {
    for (int i = 0; i < 134; ++i)
      if (header_[366 + static_cast<size_t>(i)] != 0) columns.push_back(i);
  }
  s_.setStops(columns, {}, s_.right);
}

// Writes one head or foot line; align is 0 for centred, 2 for flush right and anything else for
// left. With a width of 60 and 10 characters, a centred line has its middle at 30 and starts at
// 25. With two lines this runs twice, and headEnd then closes both with a single code.
void PfsReader::headLine(const uint8_t* text, size_t length, bool foot, int align, uint8_t attributes) {
  beginCode(io_, foot ? roleCode("footer-start") : roleCode("header-start"));
  hex(foot ? 2 : 0), dec(0), dec(s_.left), dec(s_.right), dec(1);
  io_.putByte(foot ? '6' : '0');
  io_.putByte(foot ? '4' : '2');
  io_.putByte(IDF_US);
  endCode(io_);
  const int width = s_.width(), half = static_cast<int>(length) / 2;
  if (align == 0) {
    decimals(roleCode("centre-start"), {0, width / 2, width / 2 - half});
  } else if (align == 2) {
    decimals(roleCode("flush-right-start"), {10, s_.right, s_.right - static_cast<int>(length)});
  }
  startAttributes(eng_, s_, attributes);
  writeHeadText(eng_, text, length, true);
  closeAttributes(eng_, s_);
  writeCode(io_, roleCode("hard new-line"));
  if (align == 0) writeCode(io_, roleCode("centre-end"));
  if (align == 2) writeCode(io_, roleCode("flush-right-end"));
}

void PfsReader::headEnd(bool two, bool foot) {
  hexes(roleCode("running-head-end"), {two ? 8 : 6, foot ? 6 : 4});
}

void PfsReader::wordHeads() {
  const bool type3 = form_ == Form::TYPE3;
  for (const bool foot : {false, true}) {
    const size_t first = foot ? 484 : 328, second = foot ? 558 : 402;
    // Each line is a length byte followed by its text. An empty first line drops the whole head or
    // foot, even if the second line has text.
    if (header_[first] == 0) continue;
    const int align = wordAt(header_, foot ? 824 : 822);
    const uint8_t attributes = type3 ? header_[foot ? 830 : 828] & 0x1F : 0;
    // Type 3 version 1 keeps margins of its own for heads and feet.
    const int left = s_.left, right = s_.right;
    if (type3 && version_ == 1 && header_[foot ? 965 : 963] != 0) {
      // headLine takes its margins from s_, so they are swapped for the length of this head and
      // put back before the body text needs them.
      s_.left = header_[foot ? 965 : 963];
      s_.right = header_[foot ? 966 : 964];
    }
    const bool two = header_[second] != 0;
    for (size_t at : {first, second}) {
      if (header_[at] == 0) break;
      // The fields lie 74 bytes apart, so a cap of 72 keeps a bad length byte from running into
      // the next field.
      headLine(header_.data() + at + 1, std::min<size_t>(header_[at], 72), foot, align, attributes);
    }
    s_.left = left, s_.right = right;
    headEnd(two, foot);
  }
}

void PfsReader::firstChoiceHeads() {
  for (const bool foot : {false, true}) {
    const size_t first = foot ? 192 : 28, second = foot ? 274 : 110;
    if (header_[first] == 0) continue;
    const uint8_t letter = header_[foot ? 357 : 356];
    const int align = letter == 'C' ? 0 : letter == 'R' ? 2 : 1;
    uint8_t attributes = 0;
    const size_t countAt = foot ? 358 : 362;
    // At most three letters follow the count. For the foot these are bytes 359 to 361, just before
    // the header's own count at 362.
    for (size_t i = 0; i < std::min<size_t>(header_[countAt], 3); ++i) {
      const uint8_t a = header_[countAt + 1 + i];
      if (a == 'B') attributes |= PFS_BOLD;
      if (a == 'U') attributes |= PFS_UNDER;
    }
    const bool two = header_[second] != 0;
    for (size_t at : {first, second}) {
      if (header_[at] == 0) break;
      // Here the fields are 82 bytes apart: one length byte and at most 81 characters.
      headLine(header_.data() + at + 1, std::min<size_t>(header_[at], 81), foot, align, attributes);
    }
    headEnd(two, foot);
  }
}

// Consumes what stands between the header and the first line and sets up the state that run
// expects. It must follow readHeader, since it compares with the spacing in s_ and may write codes
// of its own.
int PfsReader::firstBytes() {
  if (form_ == Form::FIRST_CHOICE) {
    if (flagLines()) {
      // No text line comes before the first flags, so flagLine is told not to write a line end.
      flagLine(false);
    } else {
      layoutDue_ = true;
    }
    return 0;
  }
  if (io_.getByte() != 0x0C) return ERR_INVALID_DOCUMENT;
  const int type = io_.getByte();
  if (form_ == Form::TYPE3 && version_ == 1 && type == 0x07) {
    centreAllowed_ = false;
    record();
  } else {
    // Types 10h to 13h count as 0 to 3 here, so a Type 3 text may open with a hard or a soft type.
    // An end of text, 0Eh, is accepted as well and means an empty document.
    const int v = lineTypeValue(type);
    const bool accepted = v == 14 || (form_ == Form::PRO_WRITE ? v == 13 : type >= 0 && v <= 3);
    if (!accepted) return ERR_INVALID_DOCUMENT;
    if (form_ == Form::TYPE3) {
      // The first line may be centred only when the first type changes the spacing.
      const int spacing = v == 2 || v == 3 ? 4 : 2;
      centreAllowed_ = spacing != s_.spacing;
      if (centreAllowed_) pendingSpacing_ = spacing;
    }
  }
  layoutDue_ = true;
  return 0;
}

// ---- text

void PfsReader::run() {
  while (!s_.endFlag) {
    // Spacing goes out before the layout check because that check may write indent or centring
    // codes, which belong after it.
    if (pendingSpacing_ != 0) {
      writeLineSpacing(eng_, s_, pendingSpacing_);
      pendingSpacing_ = 0;
    }
    while (layoutDue_) {  // again after a record that stood before the line
      layoutDue_ = false;
      layoutCheck();
    }
    const int b = io_.getByte();
    if (b < 0) break;
    // Plain characters go straight to the output. The others are the attribute and control bytes,
    // the '*' that may open a command, and the point, which may stand at a decimal tab.
    if (b < 0x20 || b >= 0x80 || b == '*') {
      dispatchControl(b);
    } else if (b == '.') {
      checkDecimalTab(eng_, s_);
    } else {
      io_.putByte(static_cast<uint8_t>(b));
      ++s_.column;
    }
  }
  closeAttributes(eng_, s_);
}

// The first row that fits wins. End of input matches no row, because the table holds bytes and b
// is then negative.
const ControlRow* PfsReader::control(int b) const {
  for (const ControlRow& row : CONTROLS)
    if (row.byte == b && (row.forms & formBit()) != 0 && version_ >= row.version) return &row;
  return nullptr;
}

bool PfsReader::isLineType(int b) const {
  const ControlRow* row = control(b);
  return row != nullptr && (row->handler == Handler::LINE_END || row->handler == Handler::END);
}

void PfsReader::dispatchControl(int b) {
  if (b == '*') return readStarCommand(eng_, s_, form_ == Form::FIRST_CHOICE ? StarRows::FIRST_CHOICE : StarRows::ALL);
  // FFh has two meanings. Before a byte of 80h or more it is an attribute byte; otherwise it marks
  // the end of a centred line, as pushed back by layoutCheck just before the line-type byte, which
  // is below 80h.
  if (b == 0xFF) {
    const int next = io_.getByte();
    io_.ungetByte(next);
    if (next >= 0x80) return attributeRun(b);
  } else if (b >= 0x80) {
    return attributeRun(b);
  }
  // This must come before the table lookup, where 0Dh would match the plain soft line end and the
  // flag bytes would be read as attributes.
  if (b == 0x0D && flagLines()) return flagLine(true);
  const ControlRow* row = control(b);
  if (row == nullptr) {
    // An unknown byte is kept as a code with its value, so nothing is lost without a trace.
    hexes(roleCode("control-character"), {b});
    return;
  }
  switch (row->handler) {
    case Handler::LINE_END:
      lineEnd(*row, b);
      break;
    case Handler::SKIP:
      writeCode(io_, row->code);
      skipByte(eng_);
      break;
    case Handler::END:
      writeCode(io_, row->code);
      endOfText(s_);
      break;
    case Handler::NONE:
      writeCode(io_, row->code);
      alignOpen_ = false;
      break;
    case Handler::RECORD:
      record();
      break;
  }
}

void PfsReader::lineEnd(const ControlRow& row, int b) {
  // The column test makes sure this line has put something out. A last byte that is not a blank,
  // such as the closing byte of a code, is put back.
  if (row.hard && form_ != Form::FIRST_CHOICE && s_.column > 0) {
    // The blank before a hard line end is the editor's, not the text's.
    const int last = io_.unputByte();
    if (last >= 0 && last != ' ') io_.putByte(static_cast<uint8_t>(last));
  }
  if (form_ == Form::TYPE3) {
    const int v = lineTypeValue(b);
    const int spacing = v == 2 || v == 3 ? 4 : 2;
    // Types 2 and 3 stand for a spacing of 4, others for 2; the change is left for run to write
    // after this line end.
    if (spacing != s_.spacing) pendingSpacing_ = spacing;
  }
  const bool hard = row.hard || s_.decimalPending;
  if (hard) indented_ = false;
  writeLineEnd(eng_, s_, hard);
  // After a soft end the next line normally continues a paragraph, so its blanks are not read as
  // centring. A centred line is the exception: another may follow it directly.
  centreAllowed_ = hard || centredLine_;
  centredLine_ = false;
  alignOpen_ = false;
  layoutDue_ = !flagLines();
}

// The character after an attribute byte (and First Choice's extra byte); false
// when there is none.
bool PfsReader::readFormatted(int a, int& extra, int& c) {
  extra = -1;
  if (form_ == Form::FIRST_CHOICE && (a & 0x40) != 0) {
    extra = io_.getByte();
    if (extra < 0) return false;
  }
  c = io_.getByte();
  // Normally the character must be 20h or more, but when the special-character bit is set it may
  // have any value, even 0. The extra byte is not given back here; the caller does that if it
  // needs to.
  if (c >= 0x20 || (c >= 0 && (a & (form_ == Form::FIRST_CHOICE ? 0x08 : 0x40)) != 0)) return true;
  // No character follows: the byte that came is read again.
  io_.ungetByte(c);
  return false;
}

void PfsReader::formattedChar(int a, int c) {
  const bool special = form_ == Form::TYPE3       ? (a & 0x40) != 0
                       : form_ == Form::FIRST_CHOICE ? (a & 0x08) != 0
                                                     : false;
  // Under the Type 3 attribute FFh the character itself is dropped, because the code alone stands
  // for the hard space.
  if (special && form_ == Form::TYPE3 && a == 0xFF) {
    writeCode(io_, roleCode("hard-space"));
  } else if (special || c > 0x7E) {
    hexes(roleCode("extended-character"), {c});
  } else {
    io_.putByte(static_cast<uint8_t>(c));
  }
  ++s_.column;
}

// A run of characters with the same attribute byte, and the blanks between them.
void PfsReader::attributeRun(int a) {
  int extra = -1, c = -1;
  if (!readFormatted(a, extra, c)) return;
  uint8_t bits = 0;
  switch (form_) {
    case Form::PRO_WRITE:
      bits = static_cast<uint8_t>(a & 0x1F);
      break;
    case Form::TYPE3:
      bits = a == 0xFF ? 0 : static_cast<uint8_t>(a & 0x1F);
      break;
    case Form::FIRST_CHOICE:
      bits = static_cast<uint8_t>(a & 0x07);
      if (extra >= 0 && (extra & 2) != 0) bits |= PFS_SUB;
      if (extra >= 0 && (extra & 4) != 0) bits |= PFS_SUPER;
      break;
  }
  std::string run(1, static_cast<char>(c));
  int blanks = 0;
  while (run.size() < PFS_COMMAND_LIMIT) {
    const int b = io_.getByte();
    if (b == ' ' && blanks < static_cast<int>(PFS_LINE_LIMIT)) {
      ++blanks;
      continue;
    }
    if (b != a) {
      io_.ungetByte(b);
      break;
    }
    int e = -1, next = -1;
    if (!readFormatted(b, e, next)) {  // it gave its character back
      io_.ungetByte(e);
      io_.ungetByte(b);
      break;
    }
    // A different extra byte means different attributes, so the run stops. So does an FFh before a
    // byte below 80h: that is the centre-end marker, and taking it here would swallow the line end
    // behind it.
    if (e != extra || (a == 0xFF && next < 0x80)) {
      io_.ungetByte(next);
      io_.ungetByte(e);
      io_.ungetByte(b);
      break;
    }
    run.append(static_cast<size_t>(blanks), ' ');
    blanks = 0;
    run.push_back(static_cast<char>(next));
  }
  const bool special = form_ == Form::TYPE3 ? (a & 0x40) != 0 : form_ == Form::FIRST_CHOICE && (a & 0x08) != 0;
  // The run must be exactly one command: a star at both ends, none between, and no blank after the
  // first. "*x*" qualifies, while "**" and "*a*b*" are written as text.
  if (!special && run.size() >= 3 && run.front() == '*' && run.back() == '*' && run[1] != ' ' &&
      run.find('*', 1) == run.size() - 1) {
    // A command typed in attribute form.
    writeStarCommand(eng_, s_, run.substr(1, run.size() - 2),
                     form_ == Form::FIRST_CHOICE ? StarRows::FIRST_CHOICE : StarRows::ALL);
  } else {
    startAttributes(eng_, s_, bits);
    for (char ch : run) {
      if (ch == ' ' && !special) {
        io_.putByte(' ');
        ++s_.column;
      } else {
        formattedChar(a, static_cast<uint8_t>(ch));
      }
    }
    closeAttributes(eng_, s_);
  }
  // Blanks after the run are read again as text.
  for (; blanks > 0; --blanks) io_.ungetByte(' ');
}

// A 07h record of Type 3 version 1: a length byte n counting itself, a type,
// its values and a closing byte.
void PfsReader::record() {
  const int n = io_.getByte();
  // With n = 3 there are no values, since the length byte, the type and the closing byte already
  // make three.
  if (n < 3) return;  // no room for a type and a closing byte
  const int type = io_.getByte();
  if (type < 0) return;
  std::vector<uint8_t> data;
  for (int i = 0; i < n - 3; ++i) {
    const int b = io_.getByte();
    if (b < 0) return;
    data.push_back(static_cast<uint8_t>(b));
  }
  if (type == 0 && data.size() >= 2) {
    // The font number is stored high byte first, so the values 01h 02h mean 258. Nothing is
    // written when the font stays the same.
    const int font = data[0] << 8 | data[1];
    if (font != font_) {
      decimals(roleCode("font-change"), {10, font_, 10, font});
      font_ = font;
    }
  } else if (type == 1 && data.size() >= 4) {
    const int left = data[0], right = data[1];
    if (left != s_.left || right != s_.right) {
      decimals(roleCode("margins"), {s_.left, s_.right, left, right});
      s_.left = left, s_.right = right;
    }
    // The two counts are followed by the normal columns and then the decimal ones. Both loops also
    // stop at the end of the data, so a count that is too large cannot read past it.
    const size_t normal = data[2], decimal = data[3];
    std::vector<std::pair<int, char>> merged;
    for (size_t i = 0; i < normal && 4 + i < data.size(); ++i) merged.emplace_back(data[4 + i], 'N');
    for (size_t i = 0; i < decimal && 4 + normal + i < data.size(); ++i) merged.emplace_back(data[4 + normal + i], 'D');
    // setStops is given one list in column order. The sort is stable, so where both kinds share a
    // column the normal stop stays first.
    std::stable_sort(merged.begin(), merged.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<int> columns;
    std::vector<char> kinds;
    for (const auto& [column, kind] : merged) columns.push_back(column), kinds.push_back(kind);
    uint8_t before[PFS_BITMAP_BYTES];
    std::copy(std::begin(s_.bitmap), std::end(s_.bitmap), before);
    s_.setStops(columns, kinds, s_.right);
    // Records can repeat the same stops; comparing the bitmap before and after avoids writing a
    // tab code that changes nothing.
    if (!std::equal(std::begin(before), std::end(before), std::begin(s_.bitmap))) {
      // If text already stands on the line, it is ended first so that the new stops begin on a
      // fresh line. hardAt must then move along, because rewriteTabStops works from it.
      if (s_.column > 0) {
        writeCode(io_, roleCode("hard new-line"));
        s_.hardAt = io_.getOutputCount();
        s_.column = 0;
      }
      writeTabCodes(eng_, s_, false);
    }
  }
  if (type == 0 || type == 1) {
    const int closing = io_.getByte();
    // A value of 0 to 3 is taken as the closing byte. A larger one belongs to what follows and is
    // given back.
    if (closing > 3) io_.ungetByte(closing);
  }
}

// ---- layout guessed from leading blanks

void PfsReader::layoutCheck() {
  const int width = s_.width();
  const int b0 = io_.getByte();
  if (b0 < 0) return;
  if (b0 == 0x07 && form_ == Form::TYPE3 && version_ == 1) {
    // A record before the line: the check waits for the line itself.
    record();
    layoutDue_ = true;
    return;
  }
  const int b1 = io_.getByte();
  if (isLineType(b0) || isLineType(b1)) {
    // An empty (or one-byte) line ends a paragraph.
    const int t0 = isLineType(b0) ? hardened(b0) : b0;
    const int t1 = !isLineType(b0) && isLineType(b1) ? hardened(b1) : b1;
    io_.ungetByte(t1);
    io_.ungetByte(t0);
    indented_ = false;
    rewriteSoftLineEnd(eng_, s_);
    return;
  }
  const bool twoBlanks = b0 == ' ' && b1 == ' ';
  // Blanks inside an indented paragraph are removed, since the indent code in force covers them.
  // With indent_ at 5, a line with 5 blanks gets no code and one with 8 gets a new indent.
  if (indented_) {
    if (!twoBlanks) {
      io_.ungetByte(b1);
      io_.ungetByte(b0);
      return;
    }
    centreAllowed_ = false;
    int indent = 2;
    for (;;) {
      const int b = io_.getByte();
      if (b != ' ' || indent >= static_cast<int>(PFS_LINE_LIMIT)) {
        io_.ungetByte(b);
        break;
      }
      ++indent;
    }
    if (indent > indent_) {
      indentCodes(indent, true);
      indent_ = indent;
    }
    s_.column = indent;
    return;
  }
  // The rest of the line to its line-type byte, bounded.
  std::vector<int> line{b0};
  if (b1 >= 0) line.push_back(b1);
  // Stays -1 if the input ends or the length limit is reached before a line end; the tests below
  // then do not treat the line as short.
  int type = -1;
  while (b1 >= 0 && line.size() < PFS_LINE_LIMIT) {
    const int b = io_.getByte();
    if (b < 0) break;
    if (isLineType(b)) {
      type = b;
      break;
    }
    line.push_back(b);
  }
  // Pushes back in reverse: the line type first, then the optional FFh, then the text. Passing the
  // count of blanks as from leaves them out, as codes take their place.
  auto giveBack = [&](int lineType, bool centreEnd, size_t from) {
    io_.ungetByte(lineType);
    if (centreEnd) io_.ungetByte(0xFF);
    for (size_t i = line.size(); i-- > from;) io_.ungetByte(line[i]);
  };
  if (!twoBlanks) {
    // A short line ends a paragraph.
    const bool shortLine = static_cast<int>(line.size()) < width - 11 && type >= 0 && !isEnd(type);
    giveBack(shortLine ? hardened(type) : type, false, 0);
    return;
  }
  rewriteSoftLineEnd(eng_, s_);
  size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  int length = 0;  // columns after the blanks; an attribute byte and its character count one
  for (size_t i = blanks; i < line.size(); ++i) {
    if (line[i] >= 0x80 && i + 1 < line.size()) {
      // In First Choice an attribute with bit 40h has an extra byte, so three bytes count as one
      // column; otherwise it is two.
      if (form_ == Form::FIRST_CHOICE && (line[i] & 0x40) != 0) ++i;
      ++i;
    }
    ++length;
  }
  const int indent = static_cast<int>(blanks);
  s_.column = indent;
  // The text reaches the right margin: with a width of 60, 50 blanks and 10 characters qualify.
  // Such a line stands alone, so its end is made hard.
  if (centreAllowed_ && indent + length >= width) {
    giveBack(hardened(type), false, blanks);
    decimals(roleCode("flush-right-start"), {10, s_.left + width, indent});
    alignOpen_ = true;
    return;
  }
  // The middle of the text may be one column off to allow for rounding. With a width of 60, 25
  // blanks and 10 characters give 25 + 5 - 30 = 0. Text of 47 columns or more is refused, because
  // a nearly full line with a small indent would pass by chance.
  if (centreAllowed_ && std::abs(indent + length / 2 - width / 2) <= 1 && length < width - 13) {
    giveBack(hardened(type), true, blanks);
    decimals(roleCode("centre-start"), {0, (width - s_.left) / 2, indent + 1});
    centredLine_ = true;
    alignOpen_ = true;
    return;
  }
  // The start of the next line tells an indented paragraph from a first-line indent.
  const int n0 = type >= 0 ? io_.getByte() : -1;
  const int n1 = n0 >= 0 ? io_.getByte() : -1;
  // The two bytes looked at go back before the line does, so they are read after it.
  io_.ungetByte(n1);
  io_.ungetByte(n0);
  const bool paragraph = n0 == ' ' && n1 == ' ';
  // With a width of 60, an indent of 5 and 40 columns of text make 45, below 49, so the paragraph
  // ends here. With 50 columns it goes on, and later lines are then handled as indented if the
  // next one starts with two blanks.
  const bool ends = indent + length < width - 11;
  giveBack(ends ? hardened(type) : type, false, blanks);
  indented_ = paragraph && !ends;
  indent_ = indent;
  indentCodes(indent, paragraph);
}

void PfsReader::indentCodes(int indent, bool paragraph) {
  // A new stop must be written before the indent codes, because the rewrite takes back output and
  // would move them too.
  if (paragraph && s_.insertStop(s_.left + indent)) rewriteTabStops();
  writeIndentCodes(eng_, s_, indent, paragraph ? IndentStyle::COLUMNS : IndentStyle::TABS);
}

// The new stops go right after the last hard new line, and the tab-stops
// codes written since are left out; with no hard new line in the output, the
// stops replace each tab-stops code there is. A hard new line further back
// than the limit is not looked for: the stops are written where the output
// stands, so that a long run of soft lines costs no more than a short one.
void PfsReader::rewriteTabStops() {
  const uint32_t count = io_.getOutputCount();
  // A hardAt of 0 means that no position is known. One beyond the current count is out of date,
  // since output can also be taken back.
  const bool known = s_.hardAt != 0 && s_.hardAt <= count;
  if ((known && count - s_.hardAt > REWRITE_LIMIT) || (!known && count > REWRITE_LIMIT)) {
    writeTabCodes(eng_, s_, false);
    return;
  }
  TakenBack back;
  if (known) {
    // What follows the hard new line, byte by byte.
    back.bytes.resize(count - s_.hardAt);
    // Bytes come back last first, so the buffer is filled from its end to keep them in output
    // order.
    for (size_t i = back.bytes.size(); i-- > 0;) back.bytes[i] = static_cast<uint8_t>(io_.unputByte());
    back.end = TakeBackEnd::STOP;
  } else {
    back = takeBackUntil(io_, [](const OutputUnit& u) { return u.is(Code::HNL); }, REWRITE_LIMIT);
  }
  // With the start of the output reached there is no hard new line to write after, so the new
  // stops take the place of each old code in the loop instead.
  const bool replace = back.end == TakeBackEnd::START;
  if (!replace) writeTabCodes(eng_, s_, false);
  const std::vector<uint8_t>& b = back.bytes;
  for (size_t i = 0; i < b.size();) {
    // A tab-stops code runs from ESC, GS and "NTB" to the next RS and is skipped as a whole; other
    // bytes are written again unchanged.
    if (b[i] == IDF_ESC && i + 4 < b.size() && b[i + 1] == IDF_GS && b[i + 2] == 'N' && b[i + 3] == 'T' &&
        b[i + 4] == 'B') {
      size_t end = i + 5;
      while (end < b.size() && b[end] != IDF_RS) ++end;
      if (replace) writeTabCodes(eng_, s_, false);
      i = end + 1;
      continue;
    }
    io_.putByte(b[i++]);
  }
}

// ---- First Choice 2 and 3: flag bytes after each CR

void PfsReader::flagLine(bool textCr) {
  for (;;) {
    const int f = io_.getByte();
    if (f < 0) return;
    if (f < 0x80 && f != 0x0E) {
      io_.ungetByte(f);
      return;
    }
    if (textCr) {
      writeLineEnd(eng_, s_, lastHard_);
      if (alignOpen_) writeCode(io_, roleCode("centre-end"));
      alignOpen_ = false;
      textCr = false;
    }
    if (f == 0x0E) {
      writeCode(io_, roleCode("end-of-text"));
      endOfText(s_);
      return;
    }
    int last = f;
    // Bit 40h means that another flag byte follows. Spacing and line kind are taken from the first
    // byte, the hard bit from the last.
    while ((last & 0x40) != 0) {
      const int g = io_.getByte();
      if (g < 0x80) {
        io_.ungetByte(g);
        break;
      }
      last = g;
    }
    const int spacing = (f & 2) != 0 ? 4 : 2;
    if (spacing != s_.spacing) writeLineSpacing(eng_, s_, spacing);
    // Bits 04h and 08h give the kind of line: 88h is a page break, 8Ch a ruler, and the other
    // values lead to text.
    if ((f & 0x0C) == 8) {
      writeCode(io_, roleCode("hard page-break"));
      resetLineCount(s_);
      for (;;) {
        const int b = io_.getByte();
        if (b < 0) return;
        if (b == 0x0E) {
          writeCode(io_, roleCode("end-of-text"));
          endOfText(s_);
          return;
        }
        if (b == 0x0D) break;
      }
      continue;
    }
    if ((f & 0x0C) == 12) {
      // A ruler line: '[' and ']' the margins, 'T' the stops.
      int left = s_.left, right = s_.right, count = 0;
      std::vector<int> columns;
      int b = 0;
      while ((b = io_.getByte()) >= 0 && b != 0x0D) {
        // Bytes from C0h up take no column, so they must not advance the count.
        if (b >= 0xC0) continue;
        if (b == '[') left = count;
        if (b == ']') right = count;
        // The limit also guards the copy into the engine's fixed table below. Columns stop
        // counting at FFFFh because the positions there are 16 bits wide.
        if (b == 'T' && columns.size() < TAB_STOP_COLUMNS) columns.push_back(count);
        if (count < 0xFFFF) ++count;
      }
      if (left != s_.left || right != s_.right) {
        decimals(roleCode("margins"), {s_.left, s_.right, left, right});
        s_.left = left, s_.right = right;
      }
      s_.setStops(columns, {}, -1);
      eng_.tabs = TabStopTable{};
      eng_.tabs.count = static_cast<uint16_t>(columns.size());
      for (size_t i = 0; i < columns.size(); ++i) eng_.tabs.positions[i] = static_cast<uint16_t>(columns[i]);
      for (size_t i = 0; i < eng_.tabs.kinds.size(); ++i) eng_.tabs.kinds[i] = 'N';
      writeTabStops(eng_, 0);
      if (b < 0) return;
      continue;
    }
    lastHard_ = (last & 1) != 0;
    // For a centred line the leading blanks are counted into the code and removed, since keeping
    // them would shift the text twice.
    if ((f & 0x20) != 0 && (last & 2) != 0) {
      int blanks = 0;
      for (;;) {
        const int b = io_.getByte();
        if (b != ' ' || blanks >= static_cast<int>(PFS_LINE_LIMIT)) {
          io_.ungetByte(b);
          break;
        }
        ++blanks;
      }
      decimals(roleCode("centre-start"), {0, (s_.width() - s_.left) / 2, blanks + 1});
      alignOpen_ = true;
    }
    s_.column = 0;
    return;
  }
}

// A centred or flush-right line still open at the end of the text gets its
// line end before the end-of-text code.
void PfsReader::finish() {
  if (!alignOpen_) return;
  // The end-of-text row leaves alignOpen_ set, which is how a line without its own line end gets
  // here. The end-of-text code is lifted off, the new line written, and the code put back behind
  // it.
  const TakenBack back =
      takeBackUntil(io_, [](const OutputUnit& u) { return !u.is(Code::END_OF_TEXT); }, 64);
  if (!back.bytes.empty()) writeCode(io_, roleCode("hard new-line"));
  writeAgain(io_, back.bytes);
}

}  // namespace

int pfsKindOf(const uint8_t* first, size_t size) {
  // The Professional Write tag lies at 640 and byte 502 is read too, so a short file is refused
  // before any offset is used.
  if (size < PFS_HEADER) return -1;
  for (const Tag& t : FIRST_CHOICE_TAGS) {
    if (viewer::compare_bytes(first + 8, t.bytes, TAG_LENGTH) != 0) continue;
    // Byte 18 is the last of the eleven tag bytes that start at 8, the one in which the four tags
    // differ.
    if (first[18] == '3') return PFS_FIRST2;
    if (first[18] == '4') return PFS_FIRST3;
    return first[502] > 2 ? PFS_FIRST1 : PFS_FIRST0;
  }
  for (const Tag& t : WORD_TAGS)
    if (viewer::compare_bytes(first + 640, t.bytes, TAG_LENGTH) == 0) return t.kind;
  return -1;
}

int detectPfsKind(Engine& eng, int handle) {
  std::array<uint8_t, PFS_HEADER> first{};
  size_t got = 0;
  // A read may return fewer bytes than asked for, so it is repeated until the buffer is full or
  // the file ends. A short file is not an error here; pfsKindOf turns it down by its size.
  while (got < first.size()) {
    const int32_t n = eng.files.readFile(handle, first.data() + got, static_cast<uint32_t>(first.size() - got));
    if (n < 0) return PFS_UNREADABLE;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // Detection used up the header, and the conversion reads it again from the start.
  eng.files.seekFile(handle, 0, 0);
  return pfsKindOf(first.data(), got);
}

int convertPfs(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  int kind = -1;
  auto check = [&](int document) {
    kind = detectPfsKind(eng, document);
    // An unreadable file is tested for first, so that it is reported as a read error and not as a
    // wrong document type.
    return kind == PFS_UNREADABLE ? ERR_READ : kind < 0 ? ERR_INVALID_DOCUMENT : 0;
  };
  auto convert = [&] {
    // kind is set by check, so the frame has to run that step before this one. The four calls
    // below also depend on their order, as each continues from the input position and state left
    // by the one before.
    PfsReader reader(eng, kind);
    // Failures on the first bytes go through the error exit, so no half
    // target is left.
    if (const int code = reader.readHeader(); code != 0) eng.raiseError(code);
    if (reader.firstBytes() != 0) eng.raiseError(ERR_INVALID_DOCUMENT);
    reader.run();
    reader.finish();
  };
  runReaderFrame(eng, {.title = "PFS/First Choice - Professional Write",
                       .ioBuffer = BUFFER_SIZE,
                       .readHeader = check,
                       .convert = convert,
                       .sourceFormat = PFS_SOURCE_FORMAT});
}

}  // namespace vxr::conv::doswp
