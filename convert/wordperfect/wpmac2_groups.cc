// The WordPerfect 2.x for the Macintosh reader's groups D0h-E0h. Each is
// {byte, subfunction, length, data, length, subfunction, byte}; the length
// counts the data and four. The data layouts below are the reader's own
// reading of each subfunction; the groups DCh, DEh-E0h, D4h and DDh, and
// subfunctions not named here, are passed over by their length.
#include <algorithm>

#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/wordperfect/wpmac2_internal.h"

namespace vxr::wp::mac2 {
namespace {

constexpr size_t NAME_LIMIT = 39;
constexpr uint8_t MAX_COLUMNS = 24;
constexpr const char PICTURE_PLACEHOLDER[] = " < ..Place Picture Here.. > ";

uint32_t halfLinesOfFixed(uint32_t fixed) { return static_cast<uint32_t>((uint64_t{fixed} * 2) >> 16); }

}  // namespace

Bytes Reader::readRest() {
  Bytes d;
  for (int c; (c = get()) >= 0;) d.push_back(static_cast<uint8_t>(c));
  return d;
}

void Reader::group(uint8_t byte, Code, uint16_t) {
  const int sub = get();
  const int length = readWord();
  if (sub < 0 || length < 0) return;  // cut by the end of input
  if (length < 4) eng_.raiseError(conv::ERR_INVALID_DOCUMENT);
  const uint64_t outer = limit_;
  limit_ = std::min(outer, pos_ + static_cast<uint32_t>(length - 4));
  const auto s = static_cast<uint8_t>(sub);
  switch (byte) {
    case 0xD0: pageFormat(s, readRest()); break;
    case 0xD1: font(s, readRest()); break;
    case 0xD2: columnGroup(s, readRest()); break;
    case 0xD3: settings(s, readRest()); break;
    case 0xD5: headerFooter(s); break;
    case 0xD6: note(s); break;
    case 0xD7: marks(s, readRest()); break;
    case 0xD8: dateGroup(s, readRest()); break;
    case 0xD9: keepAndHidden(s, readRest()); break;
    case 0xDA: box(s); break;
    case 0xDB: style(s); break;
    default: break;
  }
  while (get() >= 0) {
  }
  limit_ = outer;
  for (int i = 0; i < 4 && get() >= 0; ++i) {
  }
}

// 01h margins, 02h spacing, 04h tabs, 05h top and bottom margins, 07h
// suppress, 08h page number position, 0Ch justification, 0Eh first-line
// indent, 10h page size: each the old values, then the new.
void Reader::pageFormat(uint8_t sub, const Bytes& d) {
  switch (sub) {
    case 0x01:
      p_.leftMargin = static_cast<uint16_t>(std::min<uint32_t>(twipsOfFixed(bigLong(d, 8)), 0xFFFF));
      p_.rightMargin = static_cast<uint16_t>(std::min<uint32_t>(twipsOfFixed(bigLong(d, 12)), 0xFFFF));
      writeMargins();
      break;
    case 0x02:
      begin(Code::LINE_SPACING);
      dec(halfLinesOfFixed(bigLong(d, 0)));
      dec(halfLinesOfFixed(bigLong(d, 4)));
      dec(static_cast<uint32_t>((uint64_t{bigLong(d, 4)} * 240) >> 16));
      end();
      break;
    case 0x04: {
      // A count, then {kind (0 left, 1 centre, 2 right, 3 decimal; 80h a
      // dot leader), position}.
      constexpr uint8_t KINDS[4] = {'N', 'C', 'R', 'D'};
      conv::TabStopTable& t = p_.tabs;
      t = conv::TabStopTable{};
      t.twips = 1;
      const size_t n = std::min<size_t>(byteAt(d, 0), (d.size() > 0 ? d.size() - 1 : 0) / 5);
      for (size_t i = 0; i < n && t.count < t.positions.size(); ++i) {
        const uint8_t kind = d[1 + 5 * i];
        if (t.count < t.kinds.size()) {
          t.kinds[t.count] = KINDS[kind & 3];
          t.leaders[t.count] = kind & 0x80 ? '.' : 0;
        }
        t.positions[t.count++] = static_cast<uint16_t>(std::min<uint32_t>(twipsOfFixed(bigLong(d, 2 + 5 * i)), 0xFFFF));
      }
      eng_.tabs = t;
      conv::writeTabStops(eng_, 0);
      break;
    }
    case 0x05:
      p_.topMargin = static_cast<uint16_t>(std::min<uint32_t>(twipsOfFixed(bigLong(d, 8)), 0xFFFF));
      p_.bottomMargin = static_cast<uint16_t>(std::min<uint32_t>(twipsOfFixed(bigLong(d, 12)), 0xFFFF));
      begin(Code::TOP_MARGIN);
      dec(twipsOfFixed(bigLong(d, 0)) / 240);
      dec(p_.topMargin / 240u);
      dec(p_.topMargin);
      end();
      begin(Code::BOTTOM_MARGIN);
      dec(p_.bottomMargin / 240u);
      dec(p_.bottomMargin);
      end();
      break;
    case 0x07:
      begin(Code::SUPPRESS_PAGE_FORMAT);
      hex(byteAt(d, 0));
      end();
      break;
    case 0x08:
      begin(Code::PAGE_NUMBER_POSITION);
      dec(byteAt(d, 0));
      end();
      break;
    case 0x0C:
      p_.justification = std::min<uint8_t>(byteAt(d, 1), 3);
      code(p_.justification == 3 ? Code::JUSTIFY_FULL : Code::JUSTIFY_LEFT);
      break;
    case 0x0E:
      p_.firstIndent = static_cast<uint16_t>(std::min<uint32_t>(twipsOfFixed(bigLong(d, 4)), 0xFFFF));
      break;
    case 0x10:
      writePageSize(twipsOfFixed(bigLong(d, 8)), twipsOfFixed(bigLong(d, 12)));
      break;
    default:
      break;
  }
}

// 00h colour (old and new red, green, blue words), 01h font (number, name
// to 00h), 02h size (old and new points).
void Reader::font(uint8_t sub, const Bytes& d) {
  switch (sub) {
    case 0x00:
      begin(Code::COLOR);
      dec(0);
      for (size_t at : {6, 8, 10}) dec(byteAt(d, at));
      end();
      break;
    case 0x01: {
      p_.fontNumber = bigWord(d, 0);
      size_t n = 0;
      for (size_t i = 2; i < d.size() && d[i] != 0 && n + 1 < sizeof p_.fontName; ++i) p_.fontName[n++] = static_cast<char>(d[i]);
      p_.fontName[n] = 0;
      writeFontChange(p_.points, p_.points);
      break;
    }
    case 0x02:
      if (const uint16_t size = bigWord(d, 2); size != 0) {
        p_.basePoints = size;
        writeFontChange(p_.points, size);
      }
      break;
    default:
      break;
  }
}

// 00h definition (kind, count, a start and an end a column), 01h columns
// on, 02h off.
void Reader::columnGroup(uint8_t sub, const Bytes& d) {
  if (sub == 0x00) {
    const uint8_t n = std::min(byteAt(d, 1), MAX_COLUMNS);
    p_.columns = n;
    begin(Code::COLUMN_DEFINITION);
    hex(byteAt(d, 0));
    dec(n);
    for (uint8_t i = 0; i < n; ++i) {
      const uint32_t start = twipsOfFixed(bigLong(d, 2 + 8u * i)), stop = twipsOfFixed(bigLong(d, 6 + 8u * i));
      const uint32_t next = i + 1 < n ? twipsOfFixed(bigLong(d, 2 + 8u * (i + 1))) : stop;
      dec(columnsOf(start));
      dec(columnsOf(stop));
      dec(next > stop ? columnsOf(next - stop) : 0);
    }
    end();
  } else if (sub == 0x01) {
    p_.inColumns = true;
    p_.column = 1;
    code(Code::COLUMNS_ON);
  } else if (sub == 0x02) {
    p_.inColumns = false;
    code(Code::COLUMNS_OFF);
  }
}

// 00h alignment character, 01h underline mode, 02h page number style, 03h
// page number start, 04h line numbering, 05h the WordPerfect 5 D3h 7 code,
// 06h note number.
void Reader::settings(uint8_t sub, const Bytes& d) {
  switch (sub) {
    case 0x00:
    case 0x01:
      begin(sub == 0 ? Code::ALIGNMENT_CHARACTER : Code::UNDERLINE_MODE);
      hex(byteAt(d, 0));
      hex(byteAt(d, 1));
      end();
      break;
    case 0x02:
      code(Code::PAGE_NUMBER_STYLE);
      break;
    case 0x03:
      begin(Code::PAGE_NUMBER_START);
      dec(bigWord(d, 0));
      dec(byteAt(d, 2));
      end();
      break;
    case 0x04:
      begin(Code::LINE_NUMBERING);
      for (uint8_t b : d) hex(b);
      end();
      break;
    case 0x05:
      begin(Code::WORDPERFECT5_D3H_7);
      dec(bigWord(d, 0));
      hex(byteAt(d, 2));
      end();
      break;
    case 0x06:
      begin(Code::NOTE_NUMBER_SET);
      for (size_t i = 0; i < 4; ++i) hex(byteAt(d, i));
      end();
      break;
    default:
      break;
  }
}

// Subfunction: the kind (bit 1 a footer); data: the occurrence, then the
// text.
void Reader::headerFooter(uint8_t sub) {
  get();  // the pages it is on
  const int buffer = openBuffer(TEXT_BUFFER_SIZE);  // "Open buffer for header/footer"
  outputTo(buffer, 1);
  dispatchInner();
  outputTo(buffer, 0);
  const bool footer = (sub & 2) != 0;
  const uint32_t rightAt = pageWidth_ > p_.rightMargin ? pageWidth_ - p_.rightMargin : 0;
  begin(footer ? Code::FOOTER : Code::HEADER);
  hex(sub);
  dec(1);
  dec(columnsOf(p_.leftMargin));
  dec(columnsOf(rightAt));
  dec(1);
  dec(footer ? 64 : 2);
  end();
  copyBuffer(buffer);
  begin(Code::END_OF_HEADER_FOOTER);
  dec(1);
  hex(sub);
  dec(240);
  end();
  eng_.buffers.closeVirtualBuffer(buffer);
}

// Subfunction 0 a footnote, 1 an endnote; data: the number, then the text.
void Reader::note(uint8_t sub) {
  const int number = readWord();
  if (number < 0) return;
  const int buffer = openBuffer(TEXT_BUFFER_SIZE);  // "Open buffer for footnote/endnote"
  outputTo(buffer, 1);
  dispatchInner();
  outputTo(buffer, 0);
  begin(Code::NOTE);
  hex(sub == 1 ? 2 : 0);
  dec(static_cast<uint32_t>(number));
  end();
  copyBuffer(buffer);
  code(Code::END_OF_NOTE);
  eng_.buffers.closeVirtualBuffer(buffer);
}

void Reader::marks(uint8_t sub, const Bytes& d) {
  if (sub > 1) return;
  begin(sub == 0 ? Code::MARK_BEGIN : Code::MARK_END);
  hex(byteAt(d, 0));
  end();
}

// 00h a date or time (its format bytes), 01h overstrike (its characters).
void Reader::dateGroup(uint8_t sub, const Bytes& d) {
  if (sub == 0x00) {
    begin(Code::DATE_TIME);
    for (uint8_t b : d) hex(b);
    end();
  } else if (sub == 0x01) {
    std::string chars;
    for (uint8_t b : d) chars.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : ' ');
    begin(Code::OVERSTRIKE);
    text(chars);
    end();
  }
}

// 00h keep lines together, 01h hidden text, 02h printer code.
void Reader::keepAndHidden(uint8_t sub, const Bytes& d) {
  if (sub == 0x00) {
    begin(Code::KEEP_TOGETHER);
    dec(bigWord(d, 0));
    end();
  } else if (sub == 0x01) {
    std::string hidden;
    for (uint8_t b : d) hidden.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : ' ');
    begin(Code::HIDDEN_TEXT);
    text(hidden);
    end();
  } else if (sub == 0x02) {
    begin(Code::PRINTER_CODE);
    for (uint8_t b : d) dec(b);
    end();
  }
}

// Data: the kind (0 picture, 1 text box), the anchor, x, y, width and
// height, the caption's length and the caption. A text box holds the text
// collected for it (CDh); a picture box a place holder.
void Reader::box(uint8_t) {
  endBoxText();
  uint8_t head[18] = {};
  if (!readBytes(head, sizeof head)) return;
  const Bytes h(head, head + sizeof head);
  const int captionLength = readWord();
  pushDocumentProperties();
  begin(Code::FRAME);
  hex(head[0]);
  dec(head[1]);
  for (size_t at = 2; at < 18; at += 4) dec(twipsOfFixed(bigLong(h, at)));
  end();
  if (head[0] == 0) {
    for (const char* c = PICTURE_PLACEHOLDER; *c != 0; ++c) out_.putByte(static_cast<uint8_t>(*c));
  } else if (head[0] == 1 && boxTextBuffer_ >= 0) {
    copyBuffer(boxTextBuffer_);  // "open text box buffer"
  }
  if (captionLength > 0) {
    const int caption = openBuffer(TEXT_BUFFER_SIZE);  // "open caption buffer"
    const uint64_t outer = limit_;
    limit_ = std::min(outer, pos_ + static_cast<uint32_t>(captionLength));
    outputTo(caption, 1);
    dispatchInner();
    outputTo(caption, 0);
    limit_ = outer;
    copyBuffer(caption);
    eng_.buffers.closeVirtualBuffer(caption);
  }
  code(Code::END_OF_FRAME);
  popDocumentProperties();
}

// 00h definition (number, name to 00h, the on part's length, the on part,
// the off part) into the style buffer; 01h on and 02h off (number, name).
void Reader::style(uint8_t sub) {
  const int number = get();
  std::string name;
  for (int c; (c = get()) > 0;)
    if (name.size() < NAME_LIMIT) name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ');
  if (number < 0) return;
  if (sub == 0x01 || sub == 0x02) {
    begin(sub == 0x01 ? Code::STYLE_ON : Code::STYLE_OFF);
    text(name);
    if (sub == 0x01) dec(static_cast<uint32_t>(number));
    end();
    return;
  }
  if (sub != 0x00 || linked_) return;
  const int onLength = readWord();
  if (onLength < 0) return;
  outputTo(styleBuffer_, 1);
  begin(Code::STYLE_ON);
  text(name);
  dec(static_cast<uint32_t>(number));
  end();
  const uint64_t outer = limit_;
  limit_ = std::min(outer, pos_ + static_cast<uint32_t>(onLength));
  dispatchInner();
  limit_ = outer;
  begin(Code::STYLE_OFF);
  text(name);
  end();
  dispatchInner();
  code(Code::SUBTOTAL_ENTRY);
  outputTo(styleBuffer_, 0);
}

}  // namespace vxr::wp::mac2
