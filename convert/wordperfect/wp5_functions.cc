// The main loop's byte handling: text, the dispatch table of function bytes,
// the one-byte functions and the fixed-length functions C0h-C7h.
#include <array>
#include <iterator>

#include "convert/engine/characters.h"
#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/char_sets.h"
#include "convert/wordperfect/wp5_internal.h"

namespace vxr::wp::wp5 {
namespace {

using conv::Code;

// Turns the bytes of a WordPerfect 5 text into codes of the intermediate document, one character
// or function at a time. handleByte writes plain text itself and finds the handler of other bytes
// through FIRST_ROW; the handler takes its own data from get() and answers 0 to have the opened
// code closed, a negative number when it wrote everything itself, or a positive error number.
// Bytes come from the engine's stream or, during dispatchPart, from part_, and bytes put back are
// read before the rest. The pending alignment flags, inColumns_ and atLineStart_ carry state from
// one function to the next.
constexpr uint16_t ANY_VERSION = 0;

// With writeCode left at 0, handleByte opens nothing, so the handler must write its codes itself
// and return a negative number; a return of 0 would close a code that was not opened.
constexpr DispatchRow row(uint8_t byte, Code code, Handler handler, uint16_t writeCode = 0) {
  return DispatchRow{byte, code, handler, writeCode, ANY_VERSION};
}
// The whole code is written by handleByte: it opens it because writeCode is 1, and closes it
// because plain returns 0.
constexpr DispatchRow plainRow(uint8_t byte, Code code) { return row(byte, code, &Reader::plain, 1); }

// The function bytes the reader knows, searched in order.
constexpr DispatchRow DISPATCH_TABLE[] = {
    plainRow(0x0E, Code::UNCONVERTED), plainRow(0x0F, Code::UNCONVERTED), plainRow(0x10, Code::UNCONVERTED),
    plainRow(0x11, Code::UNCONVERTED), plainRow(0x12, Code::UNCONVERTED), plainRow(0x13, Code::UNCONVERTED),
    plainRow(0x14, Code::UNCONVERTED), plainRow(0x15, Code::UNCONVERTED), plainRow(0x16, Code::UNCONVERTED),
    plainRow(0x80, Code::UNCONVERTED), plainRow(0x84, Code::UNCONVERTED), plainRow(0x8D, Code::UNCONVERTED),
    plainRow(0x02, Code::PAGE_NUMBER), plainRow(0x03, Code::UNCONVERTED), plainRow(0x04, Code::UNCONVERTED),
    plainRow(0x05, Code::UNCONVERTED), plainRow(0x06, Code::UNCONVERTED), plainRow(0x07, Code::UNCONVERTED),
    plainRow(0x81, Code::JUSTIFY_FULL), plainRow(0x82, Code::JUSTIFY_LEFT),
    plainRow(0x85, Code::MATH_CALCULATION), plainRow(0x86, Code::CENTER_PAGE),
    plainRow(0x8A, Code::WIDOW_ORPHAN_ON), plainRow(0x8B, Code::WIDOW_ORPHAN_OFF),
    plainRow(0x98, Code::WORDPERFECT_98H), plainRow(0x9A, Code::CANCEL_HYPHENATION),
    plainRow(0x9B, Code::END_OF_GENERATED_TEXT), plainRow(0x9E, Code::HYPHENATION_OFF),
    plainRow(0x9F, Code::HYPHENATION_ON), plainRow(0xA0, Code::HARD_SPACE), plainRow(0xA1, Code::DO_SUBTOTAL),
    plainRow(0xA2, Code::SUBTOTAL_ENTRY), plainRow(0xA3, Code::DO_TOTAL), plainRow(0xA4, Code::TOTAL_ENTRY),
    plainRow(0xA5, Code::DO_GRAND_TOTAL), plainRow(0xA6, Code::CALCULATION_COLUMN), plainRow(0xA7, Code::MATH_ON),
    plainRow(0xA8, Code::MATH_OFF), plainRow(0xAC, Code::SOFT_HYPHEN),
    row(0xAF, Code::COLUMNS_OFF, &Reader::columnsOnOff, 1), plainRow(0xB0, Code::COLUMNS_OFF_PAGE),
    plainRow(0xB1, Code::NEGATE_TOTAL), plainRow(0xB2, Code::WORDPERFECT5_B2H),
    row(0x87, Code::COLUMNS_ON, &Reader::columnsOnOff, 1), row(0x88, Code::COLUMNS_OFF, &Reader::columnsOnOff, 1),
    row(0x8E, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1), row(0x91, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1),
    row(0x92, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1), row(0x93, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1),
    row(0x94, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1), row(0x95, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1),
    row(0x96, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1), row(0x97, Code::WORDPERFECT50_DATA, &Reader::rawByte, 1),
    row(0x0A, Code::HNL, &Reader::lineEnd), row(0x0D, Code::SNL, &Reader::lineEnd),
    row(0x90, Code::SNL, &Reader::lineEnd), row(0x99, Code::SNL, &Reader::lineEnd),
    row(0x0B, Code::SOFT_NEW_PAGE, &Reader::pageEnd), row(0x0C, Code::HNP, &Reader::pageEnd),
    row(0x8C, Code::SOFT_NEW_PAGE, &Reader::pageEnd),
    row(0xA9, Code::UNCONVERTED, &Reader::hyphen), row(0xAA, Code::SNL, &Reader::hyphen),
    row(0xAB, Code::SNL, &Reader::hyphen), row(0xAD, Code::SOFT_HYPHEN, &Reader::hyphen),
    row(0xAE, Code::SOFT_HYPHEN, &Reader::hyphen),
    row(0x83, Code::UNCONVERTED, &Reader::endAlignment),
    row(0xC0, Code::EXTENDED_CHAR, &Reader::fixedFunction), row(0xC1, Code::TAB, &Reader::fixedFunction),
    row(0xC2, Code::INDENT, &Reader::fixedFunction), row(0xC3, Code::UNCONVERTED, &Reader::fixedFunction),
    row(0xC4, Code::UNCONVERTED, &Reader::fixedFunction), row(0xC5, Code::BLOCK_PROTECT, &Reader::fixedFunction),
    row(0xC6, Code::UNCONVERTED, &Reader::fixedFunction), row(0xC7, Code::UNCONVERTED, &Reader::fixedFunction),
    row(0xD0, Code::UNCONVERTED, &Reader::group), row(0xD1, Code::UNCONVERTED, &Reader::group),
    row(0xD2, Code::UNCONVERTED, &Reader::group), row(0xD3, Code::UNCONVERTED, &Reader::group),
    row(0xD4, Code::UNCONVERTED, &Reader::group), row(0xD5, Code::HEADER, &Reader::group),
    row(0xD6, Code::NOTE, &Reader::group), row(0xD7, Code::MARK_BEGIN, &Reader::group),
    row(0xD8, Code::DATE_TIME, &Reader::group), row(0xD9, Code::UNCONVERTED, &Reader::group),
    row(0xDA, Code::FRAME, &Reader::group), row(0xDB, Code::STYLE_ON, &Reader::group),
    row(0xDC, Code::TABLE_CELL, &Reader::group), row(0xDD, Code::TABLE_CELL, &Reader::group),
    row(0xDE, Code::UNCONVERTED, &Reader::skippedGroup), row(0xFF, Code::UNCONVERTED, &Reader::endMark),
};
// The count has to be changed together with the rows, or the build stops here.
static_assert(std::size(DISPATCH_TABLE) == 90);

// The first row of every byte, so that a lookup is one step.
constexpr std::array<int16_t, 256> firstRows() {
  std::array<int16_t, 256> index{};
  // -1 marks a byte without a row; 0 cannot, since it is the index of the first row.
  index.fill(-1);
  // Going from the last row to the first lets the earliest row of a byte overwrite later ones,
  // which keeps the table's search order.
  for (size_t i = std::size(DISPATCH_TABLE); i-- > 0;) index[DISPATCH_TABLE[i].byte] = static_cast<int16_t>(i);
  return index;
}
constexpr std::array<int16_t, 256> FIRST_ROW = firstRows();

// Attribute numbers 5-15: their on and off codes.
constexpr Code ATTRIBUTE_ON[16] = {
    Code::EXTRA_LARGE, Code::VERY_LARGE, Code::LARGE, Code::SMALL_PRINT, Code::FINE_PRINT,
    Code::SUPERSCRIPT_ON, Code::SUBSCRIPT_ON, Code::OUTLINE_CHANGE, Code::ITALIC_ON, Code::SHADOW_ON,
    Code::REDLINE_ON, Code::DOUBLE_UNDERLINE_ON, Code::BOLD_ON, Code::STRIKEOUT_ON, Code::UNDERLINE_ON,
    Code::SMALL_CAPS_ON,
};
constexpr Code ATTRIBUTE_OFF[16] = {
    Code::EXTRA_LARGE, Code::VERY_LARGE, Code::LARGE, Code::SMALL_PRINT, Code::FINE_PRINT,
    Code::SUPERSCRIPT_OFF, Code::SUBSCRIPT_OFF, Code::OUTLINE_CHANGE, Code::ITALIC_OFF, Code::SHADOW_OFF,
    Code::REDLINE_OFF, Code::DOUBLE_UNDERLINE_OFF, Code::BOLD_OFF, Code::STRIKEOUT_OFF, Code::UNDERLINE_OFF,
    Code::SMALL_CAPS_OFF,
};
// Sizes 0-4 as a percentage of the current height.
constexpr uint32_t SIZE_PERCENT[5] = {200, 150, 120, 80, 60};

// Low byte first; a word that is cut off by the end of the data reads as 0, even when its low byte
// is there.
uint16_t wordOf(const Bytes& d, size_t at) {
  return at + 1 < d.size() ? static_cast<uint16_t>(d[at] | (d[at + 1] << 8)) : 0;
}

}  // namespace

// ---- input

int Reader::get() {
  if (!inPart_) return eng_.io.getByte();
  // part_ is kept in reverse, so the next byte is at its back and both taking and putting back a
  // byte happen at that end. An empty part looks like the end of the input to every caller.
  if (part_.empty()) return -1;
  const uint8_t b = part_.back();
  part_.pop_back();
  return b;
}

void Reader::unget(int byte) {
  // The end of input is ignored here, so a caller may put back whatever get() gave it without
  // checking.
  if (byte < 0) return;
  if (inPart_) part_.push_back(static_cast<uint8_t>(byte));
  else eng_.io.ungetByte(byte);
}

// Low byte first. The values 0 to 65535 leave -1 free to report that the input ended before both
// bytes were read.
int Reader::getWord() {
  const int lo = get();
  if (lo < 0) return -1;
  const int hi = get();
  if (hi < 0) return -1;
  return lo | (hi << 8);
}

Bytes Reader::readBytes(uint32_t n) {
  Bytes b;
  b.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const int c = get();
    // Input that ends early gives a shorter result and no error; the callers read missing fields
    // as 0.
    if (c < 0) break;
    b.push_back(static_cast<uint8_t>(c));
  }
  return b;
}

void Reader::pushBack(std::span<const uint8_t> text, uint8_t mark) {
  // The last byte put back is read first, so everything goes in backwards: for the text "ab" and
  // mark 3 the order is 03, FF, 'b', 'a', and the reader then meets a, b, FF, 03. The FF leads to
  // endMark, which closes what the text belongs to.
  unget(mark);
  unget(0xFF);
  for (size_t i = text.size(); i-- > 0;) unget(text[i]);
}

void Reader::dispatchPart(std::span<const uint8_t> part) {
  // Parts hold no parts: a style record is read while nothing else is.
  const bool wasInPart = inPart_;
  // The unread rest of an enclosing part waits in saved and is put back afterwards, so a call made
  // while another part is being read does not lose bytes.
  Bytes saved;
  saved.swap(part_);
  part_.assign(part.rbegin(), part.rend());
  inPart_ = true;
  // Runs until the part is used up, including bytes that its own functions push back, so all its
  // codes are written before this returns. Callers rely on that to keep them inside a code they
  // have open.
  for (int c; (c = get()) >= 0;) handleByte(c);
  part_.swap(saved);
  inPart_ = wasInPart;
}

// ---- the main loop's bytes

void Reader::handleByte(int c) {
  if (c >= 0x20 && c <= 0x7F) {
    atLineStart_ = false;
    // The byte 2Dh gets a code of its own, while A9h below becomes a plain '-' in the text.
    if (c == '-') code(Code::HARD_HYPHEN);
    else textByte(static_cast<uint8_t>(c));
    return;
  }
  if (c == 0xA9) {
    atLineStart_ = false;
    textByte('-');
    return;
  }
  const uint8_t byte = static_cast<uint8_t>(c);
  const int index = FIRST_ROW[byte];
  if (index < 0) {
    // A byte without a row is kept as a hex value: 01h becomes a CONTROL_CHAR, B5h an
    // EXTENDED_CHAR.
    begin(byte >= 0x20 ? Code::EXTENDED_CHAR : Code::CONTROL_CHAR);
    hex(byte);
    end();
    return;
  }
  const DispatchRow& r = DISPATCH_TABLE[index];
  if (r.version != ANY_VERSION && r.version != version_ + 1) eng_.raiseError(conv::ERR_INVALID_DOCUMENT);
  if (r.writeCode == 1) begin(r.code);
  // The code opened above is still open while the handler runs, so rawByte and its like can add
  // fields to it.
  const int result = (this->*r.handler)(byte, r.code);
  if (result == 0) end();
  else if (result > 0) eng_.raiseError(result);
}

void Reader::unconverted(uint8_t byte, uint8_t sub) {
  begin(Code::UNCONVERTED);
  hex(byte);
  hex(sub);
  end();
}

int Reader::plain(uint8_t, Code) { return 0; }

int Reader::columnsOnOff(uint8_t byte, Code) {
  // Only 87h turns columns on; 88h and AFh turn them off. pageEnd reads the flag to tell a column
  // break from a page break.
  inColumns_ = byte == 0x87;
  return 0;
}

int Reader::rawByte(uint8_t byte, Code) {
  hex(byte);
  return 0;
}

void Reader::closeAlignments() {
  // Flush right is closed before centring when both are open. The flags are cleared so that a
  // later line end does not write a second end code.
  if (flushRightPending_) code(Code::END_FLUSH_RIGHT);
  if (centerPending_) code(Code::END_CENTER);
  flushRightPending_ = centerPending_ = false;
}

int Reader::lineEnd(uint8_t byte, Code) {
  // An alignment lasts for one line at most, so its end code has to come before the line end.
  closeAlignments();
  atLineStart_ = true;
  code(byte == 0x0A ? Code::HNL : Code::SNL);
  return -1;
}

int Reader::pageEnd(uint8_t byte, Code) {
  // 8Ch stands for a hard line end together with a soft page break, so it gives two codes; 0Bh
  // gives the break alone.
  if (byte == 0x8C) code(Code::HNL);
  if (byte != 0x0C) {
    code(inColumns_ ? Code::SOFT_COLUMN_BREAK : Code::SOFT_NEW_PAGE);
    return -1;
  }
  // Inside columns the hard page byte moves on to the next column, and open alignments are left as
  // they are.
  if (inColumns_) {
    code(Code::HCB);
    return -1;
  }
  // closeAlignments clears both flags, so they are copied first to know what to open again after
  // the break.
  const bool flushRight = flushRightPending_, center = centerPending_;
  closeAlignments();
  code(Code::HNP);
  // An alignment that was open goes on on the new page.
  if (flushRight) {
    begin(Code::FLUSH_RIGHT);
    for (uint32_t v : {10u, 10u, 74u}) dec(v);
    end();
    flushRightPending_ = true;
  }
  if (center) {
    begin(Code::CENTER);
    for (uint32_t v : {0u, 42u, 30u}) dec(v);
    end();
    centerPending_ = true;
  }
  return -1;
}

int Reader::hyphen(uint8_t byte, Code) {
  if (byte == 0xAD || byte == 0xAE) {
    code(Code::SOFT_HYPHEN);
    // ADh is a soft hyphen at a line end and AEh one at a page end, so the break follows the
    // hyphen.
    code(byte == 0xAD ? Code::SNL : Code::SOFT_NEW_PAGE);
    return -1;
  }
  textByte('-');
  if (byte == 0xA9) {
    code(Code::UNCONVERTED);
    return -1;
  }
  closeAlignments();
  begin(Code::SNL);
  dec(1);
  end();
  return -1;
}

int Reader::endAlignment(uint8_t, Code) {
  // One 83h writes one code, whichever alignment is open, and UNCONVERTED when none is.
  if (flushRightPending_) code(Code::END_FLUSH_RIGHT);
  else if (centerPending_) code(Code::END_CENTER);
  else code(Code::UNCONVERTED);
  flushRightPending_ = centerPending_ = false;
  return -1;
}

// ---- fixed-length functions

// The code page 437 character when there is one, else what 437 shows for
// the character of the other page that has it; "_" only when neither can.
void Reader::writeExtendedChar(uint8_t set, uint8_t number) {
  const MappedChar m = mapWordPerfectChar(set, number);
  atLineStart_ = false;
  code(Code::UNCONVERTED);
  // A fallback other than a space is what appears in the text; a character from another code page
  // is recorded just before it, so it is not lost.
  if (m.fallback != ' ') {
    if (m.codePage != 437) {
      begin(Code::CODE_PAGE_CHAR);
      dec(m.codePage);
      hex(m.character);
      end();
    }
    conv::writeChar(out_, m.fallback, 437);
  } else {
    conv::writeChar(out_, m.codePage != 437 ? m.character : 0, m.codePage);
  }
  // The set and number of the source are kept after the character, whatever the mapping gave.
  begin(Code::WORDPERFECT50_DATA);
  hex(0xFF);
  dec(set);
  dec(number);
  end();
}

const std::string& Reader::fontName(int number) const {
  // A number outside the font list gives a reference to this empty string, which outlives the
  // call.
  static const std::string none;
  return number >= 0 && static_cast<size_t>(number) < fonts_.size() ? fonts_[number].name : none;
}

void Reader::writeFontChange(uint16_t first, uint16_t second, uint16_t pitch, uint16_t height) {
  begin(Code::FONT_CHANGE);
  dec(first);
  dec(second);
  dec(pitch);
  // The font comes from fontNumber_, so a caller that changes the font must set it first.
  dec(static_cast<uint32_t>(fontNumber_));
  dec(height);
  text(fontName(fontNumber_));
  end();
}

void Reader::attributeCode(uint8_t number, bool on) {
  if (number < 5) {
    uint32_t h = fontHeight_;
    if (on) {
      // The size is taken from fontHeight_, which stays unchanged, so the off code can restore it.
      // From a height of 240, number 0 writes 480 with pitch 2400 / 480 = 5, and switching it off
      // writes 240 with pitch 10.
      h = fontHeight_ * SIZE_PERCENT[number] / 100;
      // A result of 0 would divide by zero below, so 240 takes its place and becomes the current
      // height too.
      if (h == 0) fontHeight_ = h = 240;
    }
    writeFontChange(10, 0, static_cast<uint16_t>(2400 / h), static_cast<uint16_t>(h));
  } else {
    code(on ? ATTRIBUTE_ON[number & 15] : ATTRIBUTE_OFF[number & 15]);
  }
}

void Reader::attribute(uint8_t number, bool on) {
  // attributesOn_ has 16 bits, one per number, so higher numbers are only recorded as unconverted.
  if (number >= 16) {
    unconverted(on ? 0xC3 : 0xC4, number);
    return;
  }
  attributeCode(number, on);
  if (on) attributesOn_ = static_cast<uint16_t>(attributesOn_ | (1u << number));
  else attributesOn_ = static_cast<uint16_t>(attributesOn_ & ~(1u << number));
}

int Reader::fixedFunction(uint8_t byte, Code) {
  // The data, then the closing copy of the byte.
  const Bytes d = readBytes(FIXED_LENGTHS[byte - 0xC0] - 1u);
  auto at = [&](size_t i) -> uint8_t { return i < d.size() ? d[i] : 0; };
  switch (byte) {
    case 0xC0:
      // The character number comes first in the data and the set second, the reverse of the
      // parameter order.
      writeExtendedChar(at(1), at(0));
      break;
    case 0xC1: {
      const uint8_t flags = at(0);
      const uint16_t position = wordOf(d, 3), last = wordOf(d, 5);
      // The top two bits of the flags choose the kind: 00 a tab, 01 an aligned tab, 10 a margin
      // release, 11 centring.
      if (flags < 0x40) {
        code(Code::TAB);
      } else if (flags < 0x80) {
        if ((flags & 0x20) == 0 && (flags & 0x08) == 0) {
          code(Code::DECIMAL_TAB);
        } else {
          const bool flushRight = (flags & 0x20) != 0;
          begin(Code::FLUSH_RIGHT);
          // The first field is the character that text aligns on: 10, a line feed, for flush
          // right, or the full stop, written as 46.
          dec(flushRight ? 10 : '.');
          dec(columns(position));
          dec(last);
          if (flags & 0x10) text(".");
          end();
          if (flushRight) flushRightPending_ = true;
        }
      } else if (flags < 0xC0) {
        // Back to the previous tab stop.
        uint32_t previous = 0;
        bool found = false;
        for (int i = 0; i < tabs_.count; ++i) {
          // Stops are kept in twips and the position is in 1/1200 inch, so 1440 becomes 1200;
          // relative stops also need the left margin added.
          const uint32_t stop = tabs_.positions[static_cast<size_t>(i)] * 5u / 6u + (tabsRelative_ ? leftMargin_ : 0);
          // Keeps the greatest stop below the position: with stops at 600 and 1200 and a position
          // of 1500, the distance is 300. The test against previous allows equality so that a stop
          // at 0 counts as found.
          if (stop < position && stop >= previous) {
            previous = stop;
            found = true;
          }
        }
        const uint32_t distance = found ? twips(position - previous) : 720;
        begin(Code::MARGIN_RELEASE);
        dec(distance / 144);
        dec(distance);
        dec(twips(position));
        end();
      } else {
        const bool between = (flags & 0x20) != 0;
        begin(Code::CENTER);
        dec(between ? 0 : 1);
        dec(columns(position));
        dec(last);
        if (flags & 0x10) text(".");
        end();
        // Only this kind is marked as open, so the other one gets no end code at the line end.
        if (between) centerPending_ = true;
      }
      break;
    }
    case 0xC2: {
      const uint16_t indent = wordOf(d, 3), position = wordOf(d, 5);
      if (at(0) & 1) {
        begin(Code::DOUBLE_INDENT);
        dec(0);
        dec(columns(position));
        dec(twips(position));
      } else {
        uint32_t indentTwips = twips(indent), positionTwips = twips(position);
        // Data without either position falls back to 1440 and 2160 twips, which the rounding below
        // turns into columns 10 and 15.
        if (indent == 0 && position == 0) {
          indentTwips = 1440;
          positionTwips = 2160;
        }
        begin(Code::INDENT);
        dec((indentTwips + 72) / 144);
        dec((positionTwips + 72) / 144);
        dec(indentTwips);
        dec(positionTwips);
      }
      end();
      break;
    }
    case 0xC3:
    case 0xC4:
      attribute(at(0), byte == 0xC3);
      break;
    case 0xC5:
      begin(Code::BLOCK_PROTECT);
      hex(at(0));
      hex(at(1));
      end();
      break;
    default:
      code(Code::UNCONVERTED);
      break;
  }
  return -1;
}

}  // namespace vxr::wp::wp5
