// The WordPerfect 2.x for the Macintosh reader: the frame, the redirection
// and properties stacks, the main loop, the one-byte and fixed-length
// functions, and the styles written before the text.
#include "convert/wordperfect/wpmac2_reader.h"

#include <algorithm>
#include <iterator>

#include "convert/engine/characters.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/wordperfect/wpmac2_internal.h"

namespace vxr::wp {
namespace mac2 {
namespace {

// Turns the document's bytes into the codes and characters of the intermediate document.
// convertWordPerfectMac2 opens the files and runs a Reader through open, readFilePrefix,
// writeDefaults, dispatchLoop and finish, in that order. Bytes from get() reach dispatch, which
// treats those below 80h as text, FFh as the end, and looks up the rest in FUNCTIONS. Output
// collects in a document buffer and style definitions in a style buffer, so that finish can put
// the header and styles before the text; a linked conversion opens neither buffer. Groups re-enter
// the loop through dispatchInner. Redirections are stacks: what is switched on last must be
// switched off first.
constexpr int MAC_CODE_PAGE = 9999;
// Code writer types of the one-byte functions.
constexpr uint16_t ENDS_PARAGRAPH = 0, PAGE_END = 1, TABS = 2, INDENTS = 3, BOTH_INDENTS = 4, AFTER_BLANKS = 5,
                   CODE_ALONE = 6;

// Pairs a one-byte function with the code it writes; type picks the branch of writeCodeOfType that
// writes it.
struct CodeRow {
  uint8_t byte;
  uint16_t type;
  Code code;
};
// A one-byte function without a row here keeps the ignored handler from functionTable and leaves
// no trace in the output.
constexpr CodeRow CODE_ROWS[] = {
    {0x80, ENDS_PARAGRAPH, Code::HNL},
    {0x81, PAGE_END, Code::HNP},
    {0x82, TABS, Code::TAB},
    {0x83, TABS, Code::MARGIN_RELEASE},
    {0x84, INDENTS, Code::INDENT},
    {0x85, BOTH_INDENTS, Code::DOUBLE_INDENT},
    {0x96, AFTER_BLANKS, Code::HARD_HYPHEN},
    {0x97, AFTER_BLANKS, Code::SOFT_HYPHEN},
    {0xA0, AFTER_BLANKS, Code::REQUIRED_SPACE},
    {0x9A, CODE_ALONE, Code::CANCEL_HYPHENATION},
    {0xA1, CODE_ALONE, Code::PAGE_NUMBER},
    {0xA3, CODE_ALONE, Code::WORDPERFECT_98H},
    {0xA7, CODE_ALONE, Code::END_OF_GENERATED_TEXT},
    {0xA8, CODE_ALONE, Code::CENTER_PAGE},
    {0xB0, CODE_ALONE, Code::WIDOW_ORPHAN_OFF},
    {0xB1, CODE_ALONE, Code::WIDOW_ORPHAN_ON},
    {0xB4, CODE_ALONE, Code::HYPHENATION_ON},
    {0xB5, CODE_ALONE, Code::HYPHENATION_OFF},
    {0xB6, CODE_ALONE, Code::WORDPERFECT_96H},
    {0xB7, CODE_ALONE, Code::WORDPERFECT_97H},
};
// Data bytes of C0h-CFh (the closing copy follows).
constexpr uint8_t FIXED_LENGTHS[16] = {3, 6, 5, 2, 1, 5, 8, 3, 2, 3, 4, 4, 5, 7, 5, 2};

// Later assignments override earlier ones, so the order matters: ignored everywhere first, then
// the code rows, then the ranges from C0h up. The table is indexed by the byte less 80h.
constexpr std::array<Row, 128> functionTable() {
  std::array<Row, 128> t{};
  for (Row& r : t) r = {&Reader::ignored, Code::UNCONVERTED, 0};
  for (const CodeRow& c : CODE_ROWS) t[c.byte - 0x80] = {&Reader::writeCodeOfType, c.code, c.type};
  for (int b = 0xC0; b <= 0xCF; ++b) t[b - 0x80] = {&Reader::skipData, Code::UNCONVERTED, FIXED_LENGTHS[b - 0xC0]};
  // Only the handler is replaced here; value keeps the length from FIXED_LENGTHS and reaches the
  // handler as its count. C0h, for example, calls character with a count of 3.
  t[0xC0 - 0x80].handler = &Reader::character;
  t[0xC1 - 0x80].handler = &Reader::tabKind;
  t[0xC2 - 0x80].handler = &Reader::indentKind;
  t[0xC3 - 0x80].handler = &Reader::attribute;
  t[0xC7 - 0x80].handler = &Reader::macC7;
  t[0xCD - 0x80].handler = &Reader::boxText;
  for (int b = 0xD0; b <= 0xE0; ++b) t[b - 0x80] = {&Reader::group, Code::UNCONVERTED, 0};
  for (int b = 0xE1; b <= 0xFE; ++b) t[b - 0x80] = {&Reader::undefined, Code::UNCONVERTED, 0};
  return t;
}
// Entry 7Fh, for FFh, is never looked up, because dispatch takes that byte as the end of the text
// first.
constexpr std::array<Row, 128> FUNCTIONS = functionTable();

// Attributes by number: the on and off codes; sizes have none.
struct AttributeRow {
  Code on, off;
};
// UNCONVERTED in the on field is what attribute() tests to write nothing. The attribute's bit in
// p_.attributes is still kept.
constexpr AttributeRow NO_ATTRIBUTE = {Code::UNCONVERTED, Code::UNCONVERTED};
// Indexed by the attribute number read from the file, so the position of a row is its meaning.
// attribute() rejects numbers from 19 up before indexing.
constexpr AttributeRow ATTRIBUTES[19] = {
    {Code::BOLD_ON, Code::BOLD_OFF},
    {Code::ITALIC_ON, Code::ITALIC_OFF},
    {Code::UNDERLINE_ON, Code::UNDERLINE_OFF},
    {Code::OUTLINE_ON, Code::OUTLINE_OFF},
    {Code::SHADOW_ON, Code::SHADOW_OFF},
    NO_ATTRIBUTE,
    NO_ATTRIBUTE,
    NO_ATTRIBUTE,
    {Code::REDLINE_ON, Code::REDLINE_OFF},
    {Code::STRIKEOUT_ON, Code::STRIKEOUT_OFF},
    {Code::SUBSCRIPT_ON, Code::SUBSCRIPT_OFF},
    {Code::SUPERSCRIPT_ON, Code::SUPERSCRIPT_OFF},
    {Code::DOUBLE_UNDERLINE_ON, Code::DOUBLE_UNDERLINE_OFF},
    NO_ATTRIBUTE,  // 13-17: fine, small, large, very large, extra large
    NO_ATTRIBUTE,
    NO_ATTRIBUTE,
    NO_ATTRIBUTE,
    NO_ATTRIBUTE,
    {Code::SMALL_CAPS_ON, Code::SMALL_CAPS_OFF},
};
constexpr uint8_t FIRST_SIZE = 13, LAST_SIZE = 17;
// Percent of p_.basePoints, indexed by the number less FIRST_SIZE. With a base of 12 the sizes are
// 7, 9, 14, 18 and 24 points, fractions being dropped.
constexpr uint16_t SIZE_PERCENT[5] = {60, 80, 120, 150, 200};

}  // namespace

Reader::Reader(conv::Engine& eng) : CodeWriter(eng.io), eng_(eng), out_(eng.io), linked_(eng.link.active) {}

// The redirection installed by outputTo holds lambdas that capture this object, so it must be
// lifted before the object goes.
Reader::~Reader() {
  if (outputTop_ >= 0) out_.restoreOutput();
}

// ---- input

int Reader::get() {
  // A redirected input bypasses pos_ and limit_: both count document bytes only, and reading back
  // a buffer must not use up the group being read.
  if (inputTop_ >= 0) return eng_.buffers.getBufferByte(inputStack_[inputTop_]);
  // The end of a group looks like the end of input, which is how the loops inside a group stop.
  // Once FFh has set ended_, document reads keep returning -1, so nested loops unwind too.
  if (pos_ >= limit_ || ended_) return -1;
  const int c = eng_.io.getByte();
  if (c >= 0) ++pos_;
  return c;
}

// On false, the bytes read before the end are already stored and consumed.
bool Reader::readBytes(uint8_t* to, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int c = get();
    if (c < 0) return false;
    to[i] = static_cast<uint8_t>(c);
  }
  return true;
}

int Reader::readWord() {
  uint8_t b[2];
  // The high byte comes first: 01h 2Ch gives 300. A word lies between 0 and 65535, so -1 cannot be
  // mistaken for data.
  return readBytes(b, 2) ? b[0] << 8 | b[1] : -1;
}

// ---- redirection stacks

[[noreturn]] void Reader::stackError(const char* what) {
  failure_ = what;
  // Fatal although 5 is a warning elsewhere: the output goes as on any
  // fatal error.
  if (outputTop_ >= 0) out_.restoreOutput();
  // Marks the redirection as lifted, so that the destructor does not restore the output a second
  // time.
  outputTop_ = -1;
  eng_.result.code = conv::WARN_INTERNAL;
  eng_.closeAllVirtualBuffers();
  eng_.files.abandonReplacements();
  eng_.files.closeFile(eng_.io.inputHandle());
  eng_.files.closeFile(eng_.io.outputHandle());
  eng_.io.dropHandles();
  // The target is deleted only if it was opened, so an unfinished result is not left behind.
  if (eng_.files.wasOpened(eng_.options.targetName.c_str()))
    eng_.files.deleteFile(eng_.options.targetName.c_str());
  eng_.exitConversion(conv::WARN_INTERNAL);
}

void Reader::inputFrom(int buffer, int on) {
  if (buffer < 0) stackError("Illegal Buffer Reference to InputFrom");
  if (on != 0) {
    if (inputTop_ + 1 >= REDIRECTION_DEPTH) stackError("InputFrom Stack Overflow");
    inputStack_[++inputTop_] = buffer;
    return;
  }
  if (inputTop_ < 0) stackError("InputFrom Stack Underflow");
  // Switching off must name the buffer on top; a mismatch means that the on and off calls are not
  // nested properly and is fatal.
  if (inputStack_[inputTop_] != buffer) stackError("Unmatched Buffer Reference OFF InputFrom");
  --inputTop_;
}

// A value of 256 or more sends output to two buffers, the second in its
// high byte.
void Reader::outputTo(int buffer, int on) {
  if (buffer < 0) stackError("Illegal Buffer Reference to OutputTo");
  if (on != 0) {
    if (outputTop_ + 1 >= REDIRECTION_DEPTH) stackError("Output To Stack Overflow");
    outputStack_[++outputTop_] = buffer;
    // The engine's output is redirected once, at the first level. Deeper levels only change the
    // top entry, which putToTop looks up for each byte, and the last off restores the output.
    if (outputTop_ == 0)
      out_.redirectOutput([this](uint8_t b) { putToTop(b); }, [this]() { return takeBackFromTop(); });
    return;
  }
  if (outputTop_ < 0) stackError("OutputTo Stack Underflow");
  const int top = outputStack_[outputTop_];
  // The two halves are compared separately, the low byte for the first buffer and the rest for the
  // second, so each mismatch has its own message.
  if ((top & 0xFF) != (buffer & 0xFF)) stackError("Unmatched Buffer Reference OutputTo OFF 1");
  if ((top >> 8) != (buffer >> 8)) stackError("Unmatched Buffer Reference OutputTo OFF 2");
  if (--outputTop_ < 0) out_.restoreOutput();
}

void Reader::putToTop(uint8_t b) {
  const int top = outputStack_[outputTop_];
  eng_.buffers.putBufferByte(b, top & 0xFF);
  if (top >= 256) eng_.buffers.putBufferByte(b, top >> 8);
}

// The counterpart of putToTop: a byte sent to two buffers must be withdrawn from both, or their
// contents would drift apart. The first buffer's byte is returned.
int Reader::takeBackFromTop() {
  const int top = outputStack_[outputTop_];
  const int b = eng_.buffers.popBufferByte(top & 0xFF);
  if (top >= 256) eng_.buffers.popBufferByte(top >> 8);
  return b;
}

int Reader::openBuffer(uint32_t size) {
  const int b = eng_.buffers.createVirtualBuffer(size);
  if (b < 0) eng_.raiseError(conv::ERR_NO_MEMORY);
  return b;
}

void Reader::copyBuffer(int buffer) {
  // Into itself it would never end.
  if (std::find(outputStack_.begin(), outputStack_.begin() + (outputTop_ + 1), buffer) !=
      outputStack_.begin() + (outputTop_ + 1))
    return;
  // The buffer already holds finished codes and characters, so its bytes go straight to the output
  // and not through dispatch, which would interpret them again.
  inputFrom(buffer, 1);
  for (int c; (c = get()) >= 0;) out_.putByte(static_cast<uint8_t>(c));
  inputFrom(buffer, 0);
}

// ---- the properties stack

void Reader::pushDocumentProperties() {
  // The buffer is opened at the first push, so a document without headers, notes, boxes or styles
  // needs none.
  if (propertiesBuffer_ < 0) propertiesBuffer_ = openBuffer(PROPERTIES_BUFFER_SIZE);
  // The record is stored as raw bytes, so Properties must stay a plain structure without pointers
  // it owns; a std::string member, for example, would break the restore.
  eng_.buffers.putBufferBytes(propertiesBuffer_, &p_, sizeof p_);
  ++propertiesPushed_;
}

void Reader::popDocumentProperties() {
  if (propertiesBuffer_ < 0) stackError("popDocumentProperties - stack not initialized!");
  // The count guards against taking more records than were pushed.
  if (propertiesPushed_ == 0) stackError("popDocumentProperties - not enough data!");
  uint8_t bytes[sizeof(Properties)];
  eng_.buffers.popBufferBytes(propertiesBuffer_, bytes, sizeof bytes);  // newest first
  // The last byte of the record comes off first, so the order is turned round before the bytes are
  // copied back over p_.
  std::reverse(std::begin(bytes), std::end(bytes));
  std::copy(std::begin(bytes), std::end(bytes), reinterpret_cast<uint8_t*>(&p_));
  --propertiesPushed_;
}

// ---- start and end

void Reader::open() {
  // A linked conversion writes directly to the engine's output. documentBuffer_ and styleBuffer_
  // stay -1, which is why style() drops definitions and finish() returns early in that case.
  if (linked_) return;
  documentBuffer_ = openBuffer(DOCUMENT_BUFFER_SIZE);
  styleBuffer_ = openBuffer(STYLE_BUFFER_SIZE);
  outputTo(documentBuffer_, 1);
}

void Reader::readFilePrefix() {
  uint8_t prefix[16];
  // Only the first eight bytes are checked. A shorter file fails the same way as a wrong prefix.
  if (!readBytes(prefix, sizeof prefix) || !std::equal(prefix, prefix + 8, FILE_PREFIX))
    eng_.raiseError(conv::ERR_INVALID_DOCUMENT);
  std::copy(prefix + 8, prefix + 12, version_);
}

void Reader::writePageSize(uint32_t length, uint32_t width) {
  // Kept because the right edge is worked out later from the width, in writeMargins, startText and
  // headerFooter.
  pageLength_ = length;
  pageWidth_ = width;
  begin(Code::PAGE_SIZE);
  dec(66);
  dec(55);
  dec(length / COLUMN_TWIPS);
  // The test keeps the unsigned subtraction from wrapping on a page of 1440 twips or less. The
  // default length of 15840 gives 110 for the whole page and 100 here.
  dec(length > 1440 ? (length - 1440) / COLUMN_TWIPS : 0);
  dec(length);
  dec(length > 1440 ? length - 1440 : 0);
  end();
  begin(Code::PAGE_WIDTH);
  dec(width / COLUMN_TWIPS);
  dec(width);
  end();
  if (length < width) {
    begin(Code::ORIENTATION);
    dec(1);
    end();
  }
}

void Reader::writeMargins() {
  const uint16_t left = columnsOf(p_.leftMargin);
  // The right margin is written as a position from the left edge of the page: 12240 - 1440 = 10800
  // twips, column 75. A margin wider than the page gives 0.
  const uint32_t rightAt = pageWidth_ > p_.rightMargin ? pageWidth_ - p_.rightMargin : 0;
  begin(Code::MARGINS);
  for (int i = 0; i < 2; ++i) {
    dec(left);
    dec(columnsOf(rightAt));
  }
  dec(p_.leftMargin);
  dec(rightAt);
  end();
}

void Reader::writeDefaults() {
  p_.tabs = conv::TabStopTable{};
  p_.tabs.twips = 1;
  // Sets 27 stops, from 0 to 18720 twips, 720 apart.
  for (uint16_t at = 0; at <= 18720; at += 720) p_.tabs.positions[p_.tabs.count++] = at;
  writePageSize(pageLength_, pageWidth_);
  writeMargins();
  begin(Code::TOP_MARGIN);
  dec(p_.topMargin / 240u);
  dec(p_.topMargin / 240u);
  dec(p_.topMargin);
  end();
  begin(Code::BOTTOM_MARGIN);
  dec(p_.bottomMargin / 240u);
  dec(p_.bottomMargin);
  end();
  // writeTabStops is given the engine and not the table, so the stops are copied to eng_.tabs
  // first, as pageFormat also does.
  eng_.tabs = p_.tabs;
  conv::writeTabStops(eng_, 0);
  begin(Code::LINE_HEIGHT);
  dec(240);
  end();
  writeFontChange(p_.points, p_.points);
}

// Text collected for a text box goes to the box only while the level that
// started it lasts.
void Reader::endBoxText() {
  while (outputTop_ >= 0 && outputStack_[outputTop_] == boxTextBuffer_) outputTo(boxTextBuffer_, 0);
}

void Reader::finish() {
  // An open alignment and paragraph are closed while the output still goes where their text went,
  // before the redirections are taken off.
  closeAlignment();
  if (paragraphStarted_) endParagraph();
  endBoxText();
  // Text collected for a box that never came stays in the text.
  if (boxTextBuffer_ >= 0 && eng_.buffers.bufferLength(boxTextBuffer_) > 0) {
    copyBuffer(boxTextBuffer_);
    eng_.raiseError(conv::WARN_POSSIBLE_ERROR);
  }
  if (linked_) return;
  // From here the output goes to the target. The document buffer had to wait until now because a
  // style definition can stand anywhere in the text, yet is written ahead of it.
  outputTo(documentBuffer_, 0);
  begin(Code::DOCUMENT_HEADER);
  dec(WPMAC2_SOURCE_FORMAT);
  end();
  writeStyles();
  copyBuffer(documentBuffer_);
  eng_.buffers.closeVirtualBuffer(documentBuffer_);
  eng_.buffers.closeVirtualBuffer(styleBuffer_);
  if (propertiesBuffer_ >= 0) eng_.buffers.closeVirtualBuffer(propertiesBuffer_);
  if (boxTextBuffer_ >= 0) eng_.buffers.closeVirtualBuffer(boxTextBuffer_);
}

// The style buffer holds, a style, STYLE_ON (name, number), its on part,
// STYLE_OFF, its off part and SUBTOTAL_ENTRY. Written out, STYLE_ON opens a
// STYLE_DEFINITION, STYLE_OFF separates the parts and the SUBTOTAL_ENTRY
// after it closes the definition.
void Reader::writeStyles() {
  // The style buffer holds codes already encoded, so they are recognised by comparing their
  // letters with those of the codes looked for.
  const auto letters = [](Code c) {
    const auto l = conv::codeLetters(conv::codeNumber(c));
    return std::string(l.begin(), l.end());
  };
  const auto on = letters(Code::STYLE_ON), off = letters(Code::STYLE_OFF), entry = letters(Code::SUBTOTAL_ENTRY);
  bool open = false, afterOff = false;
  const auto close = [&]() {
    out_.putByte(conv::IDF_US);
    end();
    open = afterOff = false;
  };
  inputFrom(styleBuffer_, 1);
  for (int c; (c = get()) >= 0;) {
    if (c != conv::IDF_ESC) {
      out_.putByte(static_cast<uint8_t>(c));
      continue;
    }
    const int gs = get();
    std::string name;
    // Reads the three letters that follow ESC and GS. If the second byte was not GS, name stays
    // empty and the bytes are passed on below.
    for (int i = 0; i < 3 && gs == conv::IDF_GS; ++i)
      if (const int l = get(); l >= 0) name.push_back(static_cast<char>(l));
    if (gs == conv::IDF_GS && name == on) {
      // A new STYLE_ON while a definition is open means that the previous one was not closed by
      // its SUBTOTAL_ENTRY, so it is finished first.
      if (open) {
        code(Code::STYLE_OFF_PART);
        close();
      }
      begin(Code::STYLE_DEFINITION);  // its parameters follow as they are, its RS is dropped
      for (int b; (b = get()) >= 0 && b != conv::IDF_RS;) out_.putByte(static_cast<uint8_t>(b));
      open = true;
    } else if (gs == conv::IDF_GS && name == off) {
      // The parameters of STYLE_OFF, the name again, are dropped, as the definition already
      // carries them.
      for (int b; (b = get()) >= 0 && b != conv::IDF_RS;) {
      }
      code(Code::STYLE_OFF_PART);
      afterOff = true;
    } else if (gs == conv::IDF_GS && name == entry && afterOff) {
      for (int b; (b = get()) >= 0 && b != conv::IDF_RS;) {
      }
      close();
    } else {
      // Other codes inside a style are put back as read; their parameters and RS follow through
      // the plain copy at the top of the loop.
      out_.putByte(conv::IDF_ESC);
      if (gs >= 0) out_.putByte(static_cast<uint8_t>(gs));
      for (char l : name) out_.putByte(static_cast<uint8_t>(l));
    }
  }
  inputFrom(styleBuffer_, 0);
  // The buffer ended inside a definition. The separator is added if it is still due, so the
  // definition has both parts.
  if (open) {
    if (!afterOff) code(Code::STYLE_OFF_PART);
    close();
  }
}

// ---- the main loop

void Reader::dispatchLoop() {
  for (int c; (c = get()) >= 0;) dispatch(c);
}

void Reader::dispatch(int c) {
  if (c < 0x80) {
    textByte(static_cast<uint8_t>(c));
    return;
  }
  if (c == 0xFF) {
    // Ends the whole document even when met inside a group, since get() then returns -1 to each
    // loop above.
    ended_ = true;
    return;
  }
  // The C0h-CFh and group handlers read their own data and closing bytes; a handler that stopped
  // short would leave the rest to be taken as text.
  const Row& r = FUNCTIONS[c - 0x80];
  (this->*r.handler)(static_cast<uint8_t>(c), r.code, r.value);
}

// At a paragraph's first character its first-line indent; at a line's, the
// alignment of the justification.
void Reader::startText() {
  if (!paragraphStarted_) {
    paragraphStarted_ = true;
    // Equal indents need no code. The flag is set before this, so the test is made once a
    // paragraph.
    if (p_.firstIndent != p_.leftIndent) {
      begin(Code::FIRST_LINE_INDENT);
      dec(columnsOf(p_.firstIndent));
      dec(columnsOf(p_.leftIndent));
      dec(p_.firstIndent);
      dec(p_.leftIndent);
      end();
      // The difference is made up with blanks: a first indent of 720 twips and a left indent of 0
      // give five. A hanging indent, with the first smaller, gives none.
      const uint16_t first = columnsOf(p_.firstIndent), left = columnsOf(p_.leftIndent);
      pendingBlanks_ = first > left ? static_cast<uint16_t>(first - left) : 0;
    }
  }
  if (!lineStarted_) {
    lineStarted_ = true;
    const uint32_t rightAt = pageWidth_ > p_.rightMargin ? pageWidth_ - p_.rightMargin : 0;
    if (p_.justification == 1) {
      // Halfway between the left margin and the right edge, in columns: half the sum over 144 is
      // the sum over 288. With the defaults, 12240 / 288 gives 42.
      const uint32_t middle = (pageWidth_ + p_.leftMargin - std::min<uint32_t>(p_.rightMargin, pageWidth_)) / 288;
      begin(Code::CENTER);
      dec(0);
      dec(middle);
      dec(middle);
      end();
      alignment_ = 1;
    } else if (p_.justification == 2) {
      begin(Code::FLUSH_RIGHT);
      dec(10);
      dec(rightAt / COLUMN_TWIPS);
      dec(0);
      end();
      alignment_ = 2;
    }
  }
  // The blanks go out after the alignment code, so they fall inside the aligned line.
  for (; pendingBlanks_ > 0; --pendingBlanks_) out_.putByte(' ');
}

void Reader::textByte(uint8_t c) {
  startText();
  if (c >= 0x20 && c < 0x80) out_.putByte(c);
  else conv::writeChar(out_, c, MAC_CODE_PAGE);
}

void Reader::closeAlignment() {
  if (alignment_ == 1) code(Code::END_CENTER);
  else if (alignment_ == 2) code(Code::END_FLUSH_RIGHT);
  alignment_ = 0;
}

void Reader::endParagraph() {
  // The alignment must end before the line does; startText opens it again on the next line if the
  // justification still asks for it.
  closeAlignment();
  code(Code::HNL);
  paragraphStarted_ = lineStarted_ = false;
  pendingBlanks_ = 0;
}

void Reader::writeFontChange(uint16_t fromPoints, uint16_t toPoints) {
  // Both sizes are divisors below. A base of 1 point at 60 percent comes out as 0, so the floor of
  // 1 prevents a division by zero.
  fromPoints = std::max<uint16_t>(fromPoints, 1);
  toPoints = std::max<uint16_t>(toPoints, 1);
  begin(Code::FONT_CHANGE);
  // A size of 12 points is written as 120 / 12 = 10, and further down as 240 twips.
  dec(120u / fromPoints);
  dec(p_.fontNumber);
  dec(120u / toPoints);
  dec(p_.fontNumber);
  dec(toPoints * 20u);
  text(p_.fontName);
  end();
  // The new size is remembered as the old size of the next change.
  p_.points = toPoints;
}

// The text of a header, note, box or style: its own paragraph and the
// properties it changes last only while it is read.
void Reader::dispatchInner() {
  // The caller sets limit_ and the output before the call. The properties go to the stack, while
  // the paragraph and line state is kept in locals, so nested groups each restore their own.
  pushDocumentProperties();
  const bool paragraph = paragraphStarted_, line = lineStarted_;
  const uint8_t alignment = alignment_;
  const uint16_t blanks = pendingBlanks_;
  paragraphStarted_ = lineStarted_ = false;
  alignment_ = 0;
  pendingBlanks_ = 0;
  dispatchLoop();
  // An alignment opened by the inner text is closed before the outer value of alignment_ returns;
  // otherwise its end code would be lost.
  closeAlignment();
  endBoxText();
  paragraphStarted_ = paragraph;
  lineStarted_ = line;
  alignment_ = alignment;
  pendingBlanks_ = blanks;
  popDocumentProperties();
}

// ---- one-byte functions

void Reader::writeCodeOfType(uint8_t byte, Code c, uint16_t type) {
  switch (type) {
    case ENDS_PARAGRAPH:
      endParagraph();
      return;
    case PAGE_END:
      // Within columns the page code is enclosed in columns off and on. p_.inColumns does not
      // change, as the text stays in columns.
      if (p_.inColumns) {
        code(Code::COLUMNS_OFF);
        code(c);
        code(Code::COLUMNS_ON);
      } else {
        code(c);
      }
      return;
    case TABS:
      if (byte == 0x83) {
        begin(c);
        dec(5);
        dec(720);
        end();
      } else {
        code(c);
      }
      return;
    case INDENTS:
      begin(c);
      dec(5);
      dec(5);
      dec(720);
      dec(720);
      end();
      return;
    case BOTH_INDENTS:
      begin(c);
      dec(0);
      dec(5);
      dec(720);
      end();
      return;
    case AFTER_BLANKS:
      // These codes stand for something printed in the line, so they start the paragraph and
      // release the waiting blanks as a character would.
      startText();
      code(c);
      return;
    default:
      code(c);
  }
}

// ---- fixed-length functions: data and the closing copy

void Reader::skipData(uint8_t, Code, uint16_t count) {
  // The bound includes count so that the closing copy of the function byte is read too: a count of
  // 2 takes three bytes. The end of input stops it early.
  for (uint32_t i = 0; i <= count && get() >= 0; ++i) {
  }
}

void Reader::character(uint8_t byte, Code, uint16_t count) {
  const int c = get();
  // One of the data bytes is already taken, so the rest is one less. With a count of 3, this takes
  // two data bytes and the closing copy.
  skipData(byte, Code::UNCONVERTED, static_cast<uint16_t>(count - 1));
  if (c >= 0) textByte(static_cast<uint8_t>(c));
}

void Reader::tabKind(uint8_t byte, Code, uint16_t count) {
  uint8_t d[6] = {};
  const bool whole = readBytes(d, count);
  // A count of 0 reads just the closing copy, since the data has been read.
  skipData(byte, Code::UNCONVERTED, 0);
  if (!whole) return;
  const uint8_t kind = d[0];
  if (kind < 3 || kind == 6) {
    code(Code::TAB);
  } else if (kind == 3) {
    // Bytes 1 to 4 are a 16.16 distance in points: 00240000h is 36 points, so 720 twips and 5
    // columns. Kinds without a branch write nothing.
    const uint32_t distance = twipsOfFixed(bigLong(Bytes(d + 1, d + 5), 0));
    begin(Code::MARGIN_RELEASE);
    dec(columnsOf(distance));
    dec(distance);
    end();
  }
}

void Reader::indentKind(uint8_t byte, Code, uint16_t count) {
  uint8_t d[5] = {};
  const bool whole = readBytes(d, count);
  skipData(byte, Code::UNCONVERTED, 0);
  if (!whole) return;
  if (d[0] == 0) writeCodeOfType(0x84, Code::INDENT, INDENTS);
  else if (d[0] == 1) writeCodeOfType(0x85, Code::DOUBLE_INDENT, BOTH_INDENTS);
}

void Reader::attribute(uint8_t byte, Code, uint16_t count) {
  uint8_t d[2] = {};
  const bool whole = readBytes(d, count);
  skipData(byte, Code::UNCONVERTED, 0);
  if (!whole || d[0] >= std::size(ATTRIBUTES)) return;
  const uint8_t number = d[0];
  const bool on = (d[1] & 1) != 0;
  if (on) p_.attributes |= 1u << number;
  else p_.attributes &= ~(1u << number);
  if (number >= FIRST_SIZE && number <= LAST_SIZE) {
    // Sizes are taken from the base, not from the current size, so they do not multiply, and
    // switching one off returns to the base.
    const uint16_t size = on ? static_cast<uint16_t>(p_.basePoints * SIZE_PERCENT[number - FIRST_SIZE] / 100u)
                             : p_.basePoints;
    writeFontChange(p_.points, size);
    return;
  }
  const AttributeRow& a = ATTRIBUTES[number];
  if (a.on != Code::UNCONVERTED) code(on ? a.on : a.off);
}

// The kind and two characters; Macintosh characters from 80h as 437 has
// them, and below 20h a hyphen.
void Reader::macC7(uint8_t byte, Code, uint16_t count) {
  uint8_t d[3] = {};
  const bool whole = readBytes(d, count);
  skipData(byte, Code::UNCONVERTED, 0);
  if (!whole) return;
  begin(Code::WORDPERFECT_MAC2_C7H);
  hex(d[0]);
  for (int i = 1; i < 3; ++i) {
    int c = d[i];
    // A negative result of the mapping, for a character it cannot place, is written as an
    // underscore.
    if (c >= 0x80) c = conv::mapCodePageChar(MAC_CODE_PAGE, conv::CODE_PAGE_PC, c);
    else if (c < 0x20) c = '-';
    hex(static_cast<uint8_t>(c < 0 ? '_' : c));
  }
  end();
}

// 1: what follows is the text of the next text box; else its end.
void Reader::boxText(uint8_t byte, Code, uint16_t count) {
  const int on = get();
  skipData(byte, Code::UNCONVERTED, static_cast<uint16_t>(count - 1));
  if (on == 1) {
    if (boxTextBuffer_ < 0) boxTextBuffer_ = openBuffer(TEXT_BUFFER_SIZE);
    // A repeated start pushes the buffer again, which is why endBoxText removes it in a loop.
    outputTo(boxTextBuffer_, 1);
  } else if (on >= 0 && boxTextBuffer_ >= 0 && outputTop_ >= 0 && outputStack_[outputTop_] == boxTextBuffer_) {
    outputTo(boxTextBuffer_, 0);
  }
}

void Reader::undefined(uint8_t, Code, uint16_t) { eng_.raiseError(conv::ERR_INVALID_DOCUMENT); }

}  // namespace mac2

int convertWordPerfectMac2(conv::Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  if (const int r = eng.queryModuleName(eng.options.document, "Word Perfect 2.0 Mac"); r != 0)
    eng.exitConversion(r == -1 ? conv::CONVERSION_OK : r);
  eng.progress.startProgress(
      static_cast<uint32_t>(uint64_t{eng.files.getFileSize(eng.options.document.c_str())} * 17 / 10), 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), conv::OPEN_READ);
  if (document < 0) eng.exitConversion(conv::ERR_OPEN_SOURCE);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), conv::OPEN_CREATE);
  if (target < 0) {
    // The document is already open here and is closed before leaving.
    eng.files.closeFile(document);
    eng.exitConversion(conv::ERR_OPEN_TARGET);
  }
  if (const int r = eng.io.openBuffers(document, target, mac2::IO_BUFFER_SIZE); r != 0) eng.raiseError(r);
  {
    // The reader lives in its own block so that its destructor has run before closeBuffers, while
    // the engine's output is still in use.
    mac2::Reader reader(eng);
    reader.open();
    reader.readFilePrefix();
    reader.writeDefaults();
    reader.dispatchLoop();
    reader.finish();
  }
  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(eng.finishedCode());
}

}  // namespace vxr::wp
