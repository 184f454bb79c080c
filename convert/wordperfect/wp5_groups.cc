// The variable-length groups D0h-DEh and the end marks of pushed-back texts.
// A group is read whole (subfunction, length, data and its closing copy)
// before its codes are written; every field past the data's end reads as 0.
#include <algorithm>
#include <cstring>

#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/font_names.h"
#include "convert/wordperfect/shared_routines.h"
#include "convert/wordperfect/wp5_internal.h"

namespace vxr::wp::wp5 {
namespace {

using conv::Code;
using Data = std::span<const uint8_t>;

// Converts the variable-length groups of a WordPerfect 5 text and closes the texts some of them
// contain. group reads a whole group and hands its data, as a view, to the function for its byte,
// which updates the reader's page, font, tab, style and table state and writes codes from it.
// Headers, notes and box captions are pushed back into the input and read by the main loop until
// endMark meets their mark, while list marks and comments are dispatched at once inside an open
// code. Lengths are in 1/1200 inch until twips, columns or lines converts them.
uint8_t byteAt(Data d, size_t at) { return at < d.size() ? d[at] : 0; }
// Both bytes must be there, or the word reads as 0.
uint16_t wordAt(Data d, size_t at) { return at + 1 < d.size() ? readWordAt(d.data() + at) : 0; }
// An offset at or past the end gives an empty view, so callers can slice short data without
// checking. The view owns nothing and is good only while the group's bytes live.
Data from(Data d, size_t at) { return at < d.size() ? d.subspan(at) : Data{}; }

// Line ends a header's text holds, for its line count.
uint16_t countLines(Data text) {
  // Counting starts at 1 because the last line has no line end: two line ends make three lines,
  // and an empty text still counts as one.
  uint16_t n = 1;
  for (uint8_t b : text)
    if (b == 0x0A || b == 0x0D || b == 0x8C || b == 0x90 || b == 0x99) ++n;
  return n;
}

// Text of a group up to its first NUL.
std::string textUpToNul(Data d) {
  std::string s;
  for (uint8_t b : d) {
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

}  // namespace

int Reader::skippedGroup(uint8_t, Code) {
  // The subfunction and data are read and dropped, and no code is written; the length already
  // covers the closing bytes, so the next byte is a new function.
  if (get() < 0) return -1;
  const int length = getWord();
  if (length > 0) readBytes(static_cast<uint32_t>(length));
  return -1;
}

int Reader::group(uint8_t byte, Code) {
  const int sub = get();
  if (sub < 0) return -1;
  const int length = getWord();
  // Input that ends inside the head of a group writes nothing; the main loop then meets the end
  // itself.
  if (length < 0) return -1;
  // The closing bytes have to be consumed before any handler runs, because a handler may push text
  // back and that text must be followed by what comes after the group.
  const Bytes all = readBytes(static_cast<uint32_t>(length));
  // The data without the closing length, subfunction and byte.
  const Data d = Data(all).first(all.size() >= GROUP_TRAILER ? all.size() - GROUP_TRAILER : 0);
  const auto s = static_cast<uint8_t>(sub);
  switch (byte) {
    case 0xD0: pageFormatGroup(s, d); break;
    case 0xD1: fontGroup(s, d); break;
    case 0xD2: definitionGroup(s, d); break;
    case 0xD3: setGroup(s, d); break;
    case 0xD4: formatGroup(s, d); break;
    case 0xD5: headerFooterGroup(s, d); break;
    case 0xD6: noteGroup(s, d); break;
    case 0xD7: markGroup(s, d); break;
    case 0xD8: fieldGroup(s, d); break;
    case 0xD9: miscGroup(s, d); break;
    case 0xDA: boxGroup(s, d); break;
    case 0xDB: styleGroup(s, d); break;
    default: tableGroup(byte, s, d); break;
  }
  return -1;
}

// ---- D0h page format

void Reader::writeMargins(uint32_t oldLeft, uint32_t oldRight) {
  begin(Code::MARGINS);
  // The old margins come as arguments because the members already hold the new ones. All four are
  // positions from the left edge of the page.
  dec(columns(oldLeft));
  dec(columns(oldRight));
  dec(columns(leftMargin_));
  dec(columns(rightMargin_));
  dec(twips(leftMargin_));
  dec(twips(rightMargin_));
  end();
}

void Reader::writeTabSet(Data set, uint16_t offsetTwips) {
  static constexpr uint8_t KIND_LETTERS[4] = {'L', 'C', 'R', 'D'};
  // A new set replaces the old one entirely; no stop is carried over.
  tabs_ = conv::TabStopTable{};
  tabs_.twips = 1;
  for (uint32_t i = 0; i < TAB_SET_POSITIONS; ++i) {
    const uint16_t position = wordAt(set, 2 * i);
    // FFFFh ends the list, and so does data that stops before a whole position.
    if (position == 0xFFFF || 2 * i + 1 >= set.size()) break;
    const uint8_t kinds = byteAt(set, 2 * TAB_SET_POSITIONS + i / 2);
    // Two stops share a byte, the even one in the high half: stops 0 and 1 use byte 80, stops 2
    // and 3 byte 81.
    const uint8_t kind = i % 2 == 0 ? kinds >> 4 : kinds & 15;
    tabs_.positions[tabs_.count] = static_cast<uint16_t>(twips(position));
    // The low two bits choose the letter and the next bit a dot leader, so a kind of 6 is a
    // right-aligned stop with leader dots.
    tabs_.kinds[tabs_.count] = KIND_LETTERS[kind & 3];
    tabs_.leaders[tabs_.count] = (kind & 4) ? '.' : 0;
    ++tabs_.count;
  }
  // writePicture and the margins do not need this, but a later margin change and the margin
  // release do: it says whether stops count from the left margin.
  tabsRelative_ = offsetTwips != 0;
  writeTabs(offsetTwips, true);
}

void Reader::pageFormatGroup(uint8_t sub, Data d) {
  switch (sub) {
    case 0: {  // line height
      const uint16_t height = wordAt(d, 2);
      begin(Code::LINE_HEIGHT);
      // While a style is being defined or is switched on, the code carries 0 in place of the
      // height; lineHeight_ below takes the real value either way.
      dec(definingStyle_ || stylesOn_ > 0 ? 0 : twips(height));
      end();
      // 200 units are a sixth of an inch. A height of 0 must not be kept, since the advance
      // function divides by lineHeight_.
      lineHeight_ = height > 0 ? height : 200;
      break;
    }
    case 1: {  // left and right margins; the right one from the page's right edge
      const uint32_t oldLeft = wordAt(d, 0);
      // The file measures the right margin from the right edge, the reader from the left: on a
      // page 10200 wide, 1200 becomes 9000. A margin wider than the page gives 0 instead of
      // wrapping around.
      const uint32_t oldRight = pageWidth_ > wordAt(d, 2) ? pageWidth_ - wordAt(d, 2) : 0;
      const uint32_t previousLeft = leftMargin_;
      leftMargin_ = wordAt(d, 4);
      rightMargin_ = pageWidth_ > wordAt(d, 6) ? pageWidth_ - wordAt(d, 6) : 0;
      writeMargins(oldLeft, oldRight);
      // Stops relative to the margin move with it.
      if (version_ == 1 && tabsRelative_ && leftMargin_ != previousLeft)
        writeTabs(static_cast<uint16_t>(twips(leftMargin_)), true);
      break;
    }
    case 2: {  // line spacing, 256 a line
      // Rounds to half lines: a value of 256 gives (512 + 128) / 256 = 2, that is one full line,
      // written as 2 x 120 = 240 below.
      const uint32_t oldHalf = (wordAt(d, 0) * 2u + 128) / 256, newHalf = (wordAt(d, 2) * 2u + 128) / 256;
      begin(Code::LINE_SPACING);
      dec(oldHalf);
      dec(newHalf);
      dec(newHalf * 120);
      end();
      break;
    }
    case 3: {  // hyphenation zone: left and right, after the old ones when both are there
      // With 8 bytes or more the first four hold the old zone and are passed over.
      const size_t at = d.size() >= 8 ? 4 : 0;
      begin(Code::HYPHENATION_ZONE);
      dec(wordAt(d, at));
      dec(wordAt(d, at + 2));
      end();
      break;
    }
    case 4: {  // tab set: the old set, then the new one
      code(Code::UNCONVERTED);
      const bool relative = version_ == 1 && wordAt(d, TAB_SET_RELATIVE) != 0;
      // The new set starts at byte 100 and is cut to 100 bytes, so the word at 200 that marks
      // relative stops cannot be taken for part of it.
      writeTabSet(from(d, TAB_SET_SIZE).first(std::min<size_t>(TAB_SET_SIZE, from(d, TAB_SET_SIZE).size())),
                  relative ? static_cast<uint16_t>(twips(leftMargin_)) : 0);
      break;
    }
    case 5:  // top and bottom margins
      // Bytes 0 to 3 are passed over. endMark adds the height of a header or footer to these
      // members, so they keep the plain margins.
      topMargin_ = wordAt(d, 4);
      bottomMargin_ = wordAt(d, 6);
      begin(Code::TOP_MARGIN);
      dec(lines(topMargin_));
      dec(lines(topMargin_));
      dec(twips(topMargin_));
      end();
      begin(Code::BOTTOM_MARGIN);
      dec(lines(bottomMargin_));
      dec(twips(bottomMargin_));
      end();
      break;
    case 6: {  // justification
      unconverted(0xD0, 6);
      const int mode = byteAt(d, 1) & 3;
      // Leaving centred or right-justified text closes the line that formatGroup opened, before
      // the new mode is written; otherwise its end code would land in text of the other mode.
      if (justification_ == 2 && centerPending_) {
        code(Code::END_CENTER);
        centerPending_ = false;
      }
      if (justification_ == 3 && flushRightPending_) {
        code(Code::END_FLUSH_RIGHT);
        flushRightPending_ = false;
      }
      static constexpr Code MODES[4] = {Code::JUSTIFY_LEFT, Code::JUSTIFY_FULL, Code::JUSTIFY_CENTER,
                                        Code::JUSTIFY_RIGHT};
      code(MODES[mode]);
      // The modes are 0 left, 1 full, 2 centred and 3 right; formatGroup uses 2 and 3 to open each
      // new line.
      justification_ = mode;
      break;
    }
    case 7:
      begin(Code::SUPPRESS_PAGE_FORMAT);
      hex(byteAt(d, 0));
      end();
      break;
    case 8:
      begin(Code::PAGE_NUMBER_POSITION);
      dec(byteAt(d, 1));
      end();
      break;
    case 11: {  // paper size and orientation: old length, width, then the new ones
      unconverted(0xD0, 11);
      // The old size is needed twice after the members change: for the code's old fields and for
      // moving the right margin.
      const uint32_t oldLength = pageLength_, oldWidth = pageWidth_;
      const uint32_t length = wordAt(d, 6), width = wordAt(d, 8);
      // A dimension of 0 leaves the current one in force.
      if (length > 0) pageLength_ = length;
      if (width > 0) pageWidth_ = width;
      const auto textLines = [&](uint32_t pageLength) {
        const uint32_t margins = topMargin_ + bottomMargin_;
        return lines(pageLength > margins ? pageLength - margins : 0);
      };
      begin(Code::PAGE_SIZE);
      dec(lines(oldLength));
      dec(textLines(oldLength));
      dec(lines(pageLength_));
      dec(textLines(pageLength_));
      end();
      begin(Code::PAGE_WIDTH);
      dec(columns(pageWidth_));
      end();
      // The right margin keeps its distance from the page's right edge.
      const uint32_t oldRight = rightMargin_;
      // With the margin at 9000 on a page 10200 wide the distance is 1200, so a new width of 13200
      // puts the margin at 12000.
      const uint32_t fromEdge = oldWidth > rightMargin_ ? oldWidth - rightMargin_ : 0;
      rightMargin_ = pageWidth_ > fromEdge ? pageWidth_ - fromEdge : 0;
      writeMargins(leftMargin_, oldRight);
      begin(Code::ORIENTATION);
      dec(pageWidth_ > pageLength_ ? 1 : 0);
      end();
      break;
    }
    default:
      unconverted(0xD0, sub);
      break;
  }
}

// ---- D1h font and colour

int Reader::findDescriptor(Data description) const {
  // Short descriptions are filled up with zeros so that the full 24 bytes can be compared.
  uint8_t wanted[FONT_DESCRIPTION_SIZE] = {};
  if (!description.empty())
    std::memcpy(wanted, description.data(), std::min<size_t>(description.size(), FONT_DESCRIPTION_SIZE));
  for (size_t i = 0; i < descriptors_.size(); ++i)
    if (std::memcmp(descriptors_[i].description, wanted, FONT_DESCRIPTION_SIZE) == 0) return static_cast<int>(i);
  // The first equal descriptor wins; -1 tells fontGroup to fall back to font 0.
  return -1;
}

void Reader::fontGroup(uint8_t sub, Data d) {
  if (sub == 0) {
    begin(Code::COLOR);
    dec(0);
    // Only the last three of the six bytes are written, the colour that takes effect.
    for (size_t i = 3; i < 6; ++i) dec(byteAt(d, i));
    end();
    return;
  }
  if (sub != 1) {
    unconverted(0xD1, sub);
    return;
  }
  code(Code::UNCONVERTED);
  const int found = findDescriptor(from(d, FONT_CHANGE_DESCRIPTION));
  // Set before writeFontChange, which takes the number and name of the font from this member. A
  // descriptor without a name also ends up as font 0.
  fontNumber_ = found >= 0 && descriptors_[found].nameIndex >= 0 ? descriptors_[found].nameIndex : 0;
  // From 1/3000 to 1/1200 inch: 500 becomes 200.
  uint32_t height = wordAt(d, FONT_CHANGE_HEIGHT) * 2u / 5u;
  const int16_t unitsPerChar = static_cast<int16_t>(wordAt(d, FONT_CHANGE_PITCH));
  // 120 units a character make a pitch of 10. Zero and negative widths give 12, and so do widths
  // above 1200, whose quotient is 0.
  int pitch = unitsPerChar > 0 ? 1200 / unitsPerChar : 12;
  if (pitch <= 0) pitch = 12;
  // A height too small to use is derived from the pitch instead: pitch 10 gives 240.
  if (height < 20) height = static_cast<uint32_t>(2400 / pitch);
  // attributeCode computes its relative sizes from this height, so each font change resets their
  // base.
  fontHeight_ = height;
  writeFontChange(10, 1, static_cast<uint16_t>(pitch), static_cast<uint16_t>(height));
}

// ---- D2h definitions

void Reader::definitionGroup(uint8_t sub, Data d) {
  switch (sub) {
    case 0:
      begin(Code::MATH_COLUMNS);
      for (uint8_t b : d) hex(b);
      end();
      break;
    case 1: {  // text columns: the new definition, kind, count, left and right of each
      // Data of 100 bytes or more holds two definitions of 50 bytes, and the second is the one
      // that takes effect.
      const Data def = d.size() >= 100 ? from(d, 50) : d;
      const uint8_t kind = byteAt(def, 0), count = std::min<uint8_t>(byteAt(def, 1), 24);
      begin(Code::COLUMN_DEFINITION);
      hex(kind);
      dec(count);
      for (uint8_t i = 0; i < count; ++i) {
        const uint16_t left = wordAt(def, 2 + 4u * i), right = wordAt(def, 4 + 4u * i);
        // The last column has no neighbour, so its own right edge stands in and its gap comes out
        // as 0.
        const uint16_t nextLeft = i + 1 < count ? wordAt(def, 2 + 4u * (i + 1)) : right;
        dec(columns(left));
        dec(columns(right));
        dec(nextLeft > right ? columns(nextLeft - right) : 0);
      }
      end();
      break;
    }
    case 2:  // paragraph numbering: 8 levels
      begin(Code::PARAGRAPH_NUMBERING_DEFINITION);
      dec(8);
      for (size_t level = 0; level < 8; ++level) {
        // A level's starting number is at least 1, also when the data is too short to hold it.
        dec(std::max<uint16_t>(1, wordAt(d, 2 * level)));
        text("");
        dec(byteAt(d, 16 + level));
        text("");
      }
      end();
      break;
    case 3:
    case 4:
      break;
    case 11: {  // a table: its columns side by side
      unconverted(0xD2, 11);
      const uint16_t count = std::min<uint16_t>(wordAt(d, TABLE_COLUMNS), TABLE_MAX_COLUMNS);
      tableWidths_.clear();
      begin(Code::COLUMN_DEFINITION);
      hex(1);
      dec(count);
      // A left edge of 0 means the table starts at the left margin.
      uint32_t left = wordAt(d, TABLE_LEFT_EDGE) != 0 ? wordAt(d, TABLE_LEFT_EDGE) : leftMargin_;
      for (uint16_t i = 0; i < count; ++i) {
        const uint32_t width = wordAt(d, TABLE_WIDTHS + 2u * i);
        // The widths are kept for the rows, since each TABLE_ROW code repeats them.
        tableWidths_.push_back(static_cast<uint16_t>(width));
        dec(columns(left));
        dec(columns(left + width));
        dec(0);
        left += width;
      }
      end();
      code(Code::COLUMNS_ON);
      // From here on tableGroup acts on cells and rows. The -1 below means that the row has no
      // cell yet, which makes the next cell column 0.
      tableOn_ = true;
      rowOpen_ = false;
      cellColumn_ = -1;
      cellAttributes_ = 0;
      break;
    }
    default:
      unconverted(0xD2, sub);
      break;
  }
}

// ---- D3h settings

void Reader::setGroup(uint8_t sub, Data d) {
  switch (sub) {
    case 0:  // the old alignment character and thousands separator, then the new
      begin(Code::ALIGNMENT_CHARACTER);
      hex(byteAt(d, 4));
      hex(byteAt(d, 6));
      end();
      break;
    case 1:
      begin(Code::UNDERLINE_MODE);
      hex(byteAt(d, 0));
      hex(byteAt(d, 1));
      end();
      break;
    case 2:
    case 3:
      begin(Code::NOTE_NUMBER_SET);
      for (size_t i = 0; i < 4; ++i) hex(byteAt(d, i));
      end();
      break;
    case 4:
      begin(Code::PAGE_NUMBER_START);
      dec(wordAt(d, 2));
      dec(byteAt(d, 4));
      end();
      break;
    case 5:
      begin(Code::LINE_NUMBERING);
      for (uint8_t b : d) hex(b);
      end();
      break;
    case 6:  // advance: only to a position
      begin(Code::ADVANCE);
      dec(byteAt(d, 0));
      // Gives half lines: 600 units at a line height of 200 make 6. The divisor must not be 0,
      // which is why pageFormatGroup stores 200 in that case.
      dec(wordAt(d, 3) * 2u / lineHeight_);
      end();
      break;
    case 7:
      begin(Code::WORDPERFECT5_D3H_7);
      dec(wordAt(d, 0));
      hex(byteAt(d, 2));
      end();
      break;
    case 17:  // language: the old code, then the new one
      begin(Code::LANGUAGE);
      // The old language is in bytes 0 and 1, so the new one's two letters start at byte 2.
      dec(languageNumber(static_cast<char>(byteAt(d, 2)), static_cast<char>(byteAt(d, 3))));
      end();
      break;
    default:
      unconverted(0xD3, sub);
      break;
  }
}

// ---- D4h format

void Reader::formatGroup(uint8_t sub, Data) {
  unconverted(0xD4, sub);
  // Only subfunction 5 goes on to open an alignment, and only if none of its kind is open, so a
  // line gets a single start code.
  if (sub != 5) return;
  // A new line of centred or right-justified text.
  if (justification_ == 2 && !centerPending_) {
    begin(Code::CENTER);
    dec(0);
    // The centre is halfway between the margins: 1200 and 9000 give 5100.
    dec(columns((leftMargin_ + rightMargin_) / 2));
    dec(columns(leftMargin_));
    end();
    centerPending_ = true;
  } else if (justification_ == 3 && !flushRightPending_) {
    begin(Code::FLUSH_RIGHT);
    dec(10);
    dec(columns(rightMargin_));
    dec(columns(leftMargin_));
    end();
    flushRightPending_ = true;
  }
}

// ---- D5h headers and footers, D6h notes: their text is read next

void Reader::headerFooterGroup(uint8_t sub, Data d) {
  if (sub > 3) {
    unconverted(0xD5, sub);
    return;
  }
  // Subfunctions 0 and 1 are headers, 2 and 3 footers.
  const bool header = sub < 2;
  const Data text = from(d, HEADER_FOOTER_TEXT);
  const uint8_t kind = byteAt(d, HEADER_FOOTER_OCCURRENCE);
  const uint16_t n = countLines(text);
  begin(header ? Code::HEADER : Code::FOOTER);
  hex(kind);
  dec(n);
  dec(columns(leftMargin_));
  dec(columns(rightMargin_));
  dec(1);
  dec(header ? 2 : 64);
  end();
  // The end mark carries no data, so endMark takes the kind and line count from this stack; each
  // entry pushed here must be matched by one mark 03h.
  headers_.push_back(OpenHeaderFooter{header, kind, n});
  pushBack(text, 0x03);
}

void Reader::noteGroup(uint8_t sub, Data d) {
  if (sub > 1) {
    unconverted(0xD6, sub);
    return;
  }
  const bool footnote = sub == 0;
  const uint8_t pages = byteAt(d, FOOTNOTE_PAGE_COUNT);
  // The footnote's page data moves its text: a count of 2 puts it at 15 + 4 = 19. Endnotes have no
  // such data.
  const Data text = footnote ? from(d, FOOTNOTE_TEXT + 2u * pages) : from(d, ENDNOTE_TEXT);
  const uint16_t number = wordAt(d, NOTE_NUMBER);
  begin(Code::NOTE);
  hex(footnote ? 0 : 2);
  // The number is written high byte first, although the file stores the low byte first.
  hex(static_cast<uint8_t>(number >> 8));
  hex(static_cast<uint8_t>(number));
  hex(byteAt(d, 0));
  hex(footnote ? pages : 0);
  dec(columns(leftMargin_));
  dec(columns(rightMargin_));
  end();
  // No state is saved as it is for headers, because the end code of a note has no fields.
  pushBack(text, 0x02);
}

// ---- D7h marked text and references

void Reader::markGroup(uint8_t sub, Data d) {
  switch (sub) {
    case 0:
    case 1:
      begin(sub == 0 ? Code::MARK_BEGIN : Code::MARK_END);
      hex(byteAt(d, 0));
      end();
      break;
    case 2:
      begin(Code::MARK_DEFINITION);
      for (uint8_t b : d) hex(b);
      end();
      break;
    case 3:  // an index entry
      begin(Code::MARK_BEGIN);
      hex(0x20);
      text(textUpToNul(d));
      end();
      begin(Code::MARK_END);
      hex(0x20);
      end();
      break;
    case 4:  // marked text of a list: dispatched inside the code
      begin(Code::MARK_BEGIN);
      hex(0x40);
      // The codes of the marked text must land before end(), so the text is dispatched here and
      // not pushed back, which would have it read only after this group returns.
      dispatchPart(d);
      out_.putByte(conv::IDF_US);
      end();
      break;
    case 7:
    case 8:
      begin(Code::PAGE_REFERENCE);
      hex(sub);
      dec(wordAt(d, 0));
      text(textUpToNul(from(d, 2)));
      end();
      break;
    case 9:
    case 10:
    case 11:
      begin(Code::REFERENCE_TARGET);
      text(textUpToNul(d));
      // Subfunctions 9, 10 and 11 become the kinds 0, 1 and 2.
      dec(sub - 9u);
      end();
      break;
    default:
      unconverted(0xD7, sub);
      break;
  }
}

// ---- D8h fields

void Reader::fieldGroup(uint8_t sub, Data d) {
  switch (sub) {
    case 0:
      begin(Code::DATE_TIME);
      for (uint8_t b : d) hex(b);
      end();
      break;
    case 1:  // a paragraph number: level, then its text
      begin(Code::PARAGRAPH_NUMBER);
      dec(byteAt(d, 0));
      end();
      // The characters go through handleByte so that they are converted like text of the document,
      // between the start and end codes of the number.
      for (uint8_t b : textUpToNul(from(d, 1))) handleByte(b);
      code(Code::END_OF_PARAGRAPH_NUMBER);
      break;
    case 2:  // overstrike: one code a character
      for (uint8_t b : d) {
        // Only printable characters from 20h to 7Eh are written; function bytes in the data are
        // passed over.
        if (b < 0x20 || b > 0x7E) continue;
        begin(Code::OVERSTRIKE);
        const char c[2] = {static_cast<char>(b), 0};
        text(c);
        end();
      }
      break;
    case 3:  // the page number with its format text
      code(Code::UNCONVERTED);
      for (uint8_t b : textUpToNul(d)) handleByte(b);
      code(Code::PAGE_NUMBER);
      break;
    default:
      unconverted(0xD8, sub);
      break;
  }
}

// ---- D9h printer codes, conditional ends, comments

void Reader::miscGroup(uint8_t sub, Data d) {
  switch (sub) {
    case 0:
      begin(Code::PRINTER_CODE);
      for (uint8_t b : textUpToNul(d)) dec(b);
      end();
      break;
    case 1:
      begin(Code::KEEP_TOGETHER);
      dec(wordAt(d, 0));
      end();
      break;
    case 2:  // a comment: hidden, its codes kept inside
      begin(Code::HIDDEN_TEXT);
      // As with marked list text, the contents are written while the code is open; the separator
      // then ends them before the code is closed.
      dispatchPart(d);
      out_.putByte(conv::IDF_US);
      end();
      break;
    case 4:
      code(Code::WORDPERFECT5_D9H_4);
      break;
    default:
      unconverted(0xD9, sub);
      break;
  }
}

// ---- DAh boxes

void Reader::boxGroup(uint8_t sub, Data d) {
  unconverted(0xDA, sub);
  const uint32_t width = twips(wordAt(d, BOX_WIDTH)), height = twips(wordAt(d, BOX_HEIGHT));
  begin(Code::FRAME);
  hex(sub);
  hex(byteAt(d, BOX_ANCHOR));
  hex(byteAt(d, BOX_ALIGNMENT));
  dec(width);
  dec(height);
  end();
  if (byteAt(d, BOX_CONTENTS) == BOX_HOLDS_PICTURE) {
    // The graphic comes inside the frame, which stays open until the caption's end mark is read.
    begin(Code::GRAPHIC);
    dec(twips(wordAt(d, BOX_ACROSS)));
    dec(twips(wordAt(d, BOX_DOWN)));
    dec(width);
    dec(height);
    end();
    writePicture(wordAt(d, BOX_PICTURE), width, height);
  }
  // The stated length is cut to the data that is there.
  const Data caption = from(d, BOX_CAPTION).first(std::min<size_t>(wordAt(d, BOX_CAPTION_LENGTH),
                                                                  from(d, BOX_CAPTION).size()));
  // Whether the caption writes anything is known at its end mark.
  lineStartBeforeCaption_ = atLineStart_;
  // Any text in the caption clears this flag, so endMark can tell an empty caption from one that
  // needs a line end.
  atLineStart_ = true;
  // Pushed back even when empty, because the mark 01h is what writes END_OF_FRAME.
  pushBack(caption, 0x01);
}

// A picture of the picture packet, embedded as raw data: its bytes are read
// through a handle of its own, since the input stream holds the document's.
void Reader::writePicture(uint16_t number, uint32_t widthTwips, uint32_t heightTwips) {
  const Packet& p = prefix_.pictures;
  if (!prefix_.hasPictures || number >= prefix_.pictureSizes.size()) return;
  // The pictures follow the count and the size list. With sizes 100 and 50, picture 1 starts at 2
  // + 8 + 100 = 110 bytes into the packet. The sum is 64-bit so that large sizes cannot wrap
  // around.
  uint64_t at = uint64_t{p.offset} + PICTURE_SIZES + 4ull * prefix_.pictureSizes.size();
  for (uint16_t i = 0; i < number; ++i) at += prefix_.pictureSizes[i];
  const uint32_t size = prefix_.pictureSizes[number];
  // A picture that would reach past its packet is left out, and no code is written for it.
  if (at + size > uint64_t{p.offset} + p.length) return;
  struct Handle {
    conv::FileLayer& files;
    int h;
    // Closes the handle on every way out of the function, the early returns included.
    ~Handle() {
      if (h >= 0) files.closeFile(h);
    }
  } file{eng_.files, eng_.files.openFile(eng_.options.document.c_str(), conv::OPEN_READ)};
  // Opening and seeking come before the first code, so a failure here leaves no half-written
  // picture behind.
  if (file.h < 0 || eng_.files.seekFile(file.h, static_cast<int64_t>(at), 0) != static_cast<int64_t>(at)) return;
  begin(Code::PICTURE);
  // Twips divided by 20 are points.
  for (uint32_t v : {0u, 0u, 0u, heightTwips / 20, widthTwips / 20, 0u}) dec(v);
  uint8_t chunk[4096];
  for (uint32_t done = 0; done < size;) {
    // The last piece may be shorter than the buffer: 5000 bytes are read as 4096 and 904.
    const uint32_t n = std::min<uint32_t>(sizeof chunk, size - done);
    if (eng_.files.readFile(file.h, chunk, n) != static_cast<int32_t>(n)) eng_.raiseError(conv::ERR_READ);
    for (uint32_t i = 0; i < n; ++i) hex(chunk[i]);
    done += n;
  }
  end();
}

// ---- DBh styles

void Reader::styleGroup(uint8_t sub, Data d) {
  const uint16_t number = byteAt(d, 0);
  switch (sub) {
    case 0:
      code(Code::STYLE_ON);
      // Only subfunction 0 raises the count, which pageFormatGroup checks before it writes a line
      // height.
      ++stylesOn_;
      break;
    case 2:
      begin(Code::STYLE_ON);
      // A number beyond the known styles is written with an empty name.
      text(number < styleNames_.size() ? styleNames_[number] : std::string());
      dec(number);
      end();
      break;
    case 1:
      code(Code::STYLE_OFF);
      // An end without a start must not take the count below 0.
      if (stylesOn_ > 0) --stylesOn_;
      break;
    case 3:
      code(Code::SUBTOTAL_ENTRY);
      break;
    default:
      unconverted(0xDB, sub);
      break;
  }
}

// ---- DCh, DDh tables

void Reader::closeCellAttributes() {
  for (uint8_t n = 0; n < 16; ++n)
    if (cellAttributes_ & (1u << n)) attributeCode(n, false);
  cellAttributes_ = 0;
}

void Reader::openCellAttributes(uint16_t set) {
  // The set is remembered because the cell has no end function: the next cell, row or table end
  // closes it.
  cellAttributes_ = set;
  for (uint8_t n = 0; n < 16; ++n)
    if (set & (1u << n)) attributeCode(n, true);
}

void Reader::endCellLine() {
  // Cells are laid side by side as columns: each one's text ends its line,
  // or the next row's cell would run on in the same line.
  if (!atLineStart_) code(Code::LINE_BREAK);
  atLineStart_ = true;
}

void Reader::tableGroup(uint8_t byte, uint8_t sub, Data d) {
  unconverted(byte, sub);
  // Cells and rows outside a defined table are only recorded as unconverted.
  if (!tableOn_) return;
  switch (sub) {
    case 0: {  // a cell: the next column beyond the one before
      // The attributes of the cell before have to end before the line and column breaks, or they
      // would run on into the new cell.
      closeCellAttributes();
      // A cell starts where the one before it stopped: after column 1 with a span of 2 comes
      // column 3.
      const int column = cellColumn_ < 0 ? 0 : cellColumn_ + cellSpan_;
      if (cellColumn_ >= 0) endCellLine();
      // One break for each column passed, so moving from column 1 to column 3 writes two; the
      // first cell of a row writes none.
      for (int c = std::max(cellColumn_, 0); c < column; ++c) code(Code::HCB);
      // The top bit of the byte is not part of the span, and a span of 0 counts as 1, so the
      // column always advances.
      const uint8_t span = std::max<uint8_t>(1, byteAt(d, CELL_COLUMN_SPAN) & 0x7F);
      begin(Code::TABLE_CELL);
      dec(static_cast<uint32_t>(column));
      dec(span);
      dec(std::max<uint8_t>(1, byteAt(d, CELL_ROW_SPAN)));
      hex(byteAt(d, CELL_ALIGNMENT));
      dec(wordAt(d, CELL_ATTRIBUTES));
      end();
      cellColumn_ = column;
      cellSpan_ = span;
      openCellAttributes(wordAt(d, CELL_ATTRIBUTES));
      break;
    }
    case 1: {  // a row
      closeCellAttributes();
      // A row has no end function either, so the next row closes it; the first row finds nothing
      // to close.
      if (rowOpen_) {
        endCellLine();
        code(Code::TABLE_ROW_END);
      }
      const uint16_t height = wordAt(d, ROW_HEIGHT);
      begin(Code::TABLE_ROW);
      dec(byteAt(d, ROW_CELLS));
      dec(lines(height));
      dec(twips(height));
      for (uint16_t w : tableWidths_) dec(twips(w));
      end();
      rowOpen_ = true;
      cellColumn_ = -1;
      break;
    }
    case 2:  // the end of the table
      closeCellAttributes();
      // The last row is closed here, and COLUMNS_OFF then matches the COLUMNS_ON written by the
      // table's definition.
      endCellLine();
      code(Code::TABLE_ROW_END);
      code(Code::COLUMNS_OFF);
      tableOn_ = false;
      rowOpen_ = false;
      break;
    default:
      break;
  }
}

// ---- FFh end marks

int Reader::endMark(uint8_t, Code) {
  const int mark = get();
  switch (mark) {
    case 0x01:
      // An alignment opened in the caption must not reach into the text after the box.
      closeAlignments();
      // A caption is a line of its own, or it runs into the text after the box.
      if (!atLineStart_) code(Code::HNL);
      else atLineStart_ = lineStartBeforeCaption_;
      code(Code::END_OF_FRAME);
      return -1;
    case 0x02:
      code(Code::END_OF_NOTE);
      return -1;
    case 0x03: {
      // A mark without an open header or footer is reported and dropped, since there is no entry
      // to take the kind and lines from.
      if (headers_.empty()) {
        eng_.raiseError(conv::WARN_INTERNAL);
        return -1;
      }
      const OpenHeaderFooter h = headers_.back();
      headers_.pop_back();
      const uint32_t space = uint32_t{h.lines} * lineHeight_;
      begin(Code::END_OF_HEADER_FOOTER);
      dec(h.lines);
      hex(h.kind);
      dec(twips(space));
      end();
      begin(h.header ? Code::HEADER_MARGIN : Code::FOOTER_MARGIN);
      dec(h.lines);
      dec(twips(space));
      end();
      // The text moves down (or up) by the header's lines and one more.
      const uint32_t margin = (h.header ? topMargin_ : bottomMargin_) + space + lineHeight_;
      if (h.header) {
        begin(Code::TOP_MARGIN);
        dec(lines(margin));
        dec(lines(margin));
        dec(twips(margin));
      } else {
        begin(Code::BOTTOM_MARGIN);
        dec(lines(margin));
        dec(twips(margin));
      }
      end();
      return -1;
    }
    case 'W': {
      const int p = get();
      const int c = p == 'P' ? get() : -1;
      // FF 'W' 'P' 'C' is the signature that starts a document, so finding it inside the text ends
      // in an error, raised by handleByte from this return value.
      if (p == 'P' && c == 'C') return conv::ERR_INVALID_DOCUMENT;
      // Put back last byte first, so the bytes are read again in their own order and only the FF
      // is used up; an end of input among them is ignored by unget.
      unget(c);
      unget(p);
      break;
    }
    default:
      break;
  }
  unget(mark);
  begin(Code::EXTENDED_CHAR);
  hex(0xFF);
  end();
  return -1;
}

}  // namespace vxr::wp::wp5
