// Builds WordPerfect 5.0 and 5.1 documents from the format's own pieces, for
// the tests, the fuzz seeds and the benchmark. What it writes, wpd2text reads
// (the peer tests check that), so a fixture is a real document.
//
//   Wp5File f;
//   f.fontNames({"Times New Roman", "Courier 10 Pitch"});
//   f.body = text("Hello") + hardReturn() + attributeOn(BOLD) + text("world") + attributeOff(BOLD);
//   std::vector<uint8_t> bytes = f.build();
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxr::wp::test {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);
// 16- and 32-bit values low byte first, as every WordPerfect file stores them.
void putWord(Bytes& b, uint32_t v);
void putLong(Bytes& b, uint32_t v);
Bytes& operator+=(Bytes& a, const Bytes& b);

inline constexpr uint8_t ATTR_VERY_LARGE = 1, ATTR_SMALL = 3, ATTR_SUPERSCRIPT = 5, ATTR_ITALIC = 8,
                         ATTR_DOUBLE_UNDERLINE = 11, ATTR_BOLD = 12, ATTR_UNDERLINE = 14;

// ---- pieces of document text
Bytes text(std::string_view s);                  // bytes as they are
Bytes hardReturn();                              // 0Ah
Bytes softReturn();                              // 0Dh
Bytes hardPage();                                // 0Ch
Bytes softPage();                                // 0Bh
Bytes fixedFunction(uint8_t byte, std::initializer_list<uint8_t> data);  // byte, data, byte
Bytes group(uint8_t byte, uint8_t sub, const Bytes& data);              // with length and closing copy
Bytes extendedChar(uint8_t set, uint8_t number);
Bytes attributeOn(uint8_t number);
Bytes attributeOff(uint8_t number);
Bytes tab();                                     // C1h with a plain tab
Bytes centerLine(uint16_t position);             // C1h centre between the margins
Bytes flushRight(uint16_t position);             // C1h flush right
Bytes endAlignment();                            // 83h
Bytes indent(uint16_t indentUnits, uint16_t positionUnits);
Bytes margins(uint16_t oldLeft, uint16_t oldRight, uint16_t left, uint16_t right);  // D0h 1
Bytes topBottomMargins(uint16_t top, uint16_t bottom);                               // D0h 5
Bytes justification(uint8_t oldMode, uint8_t mode);                                 // D0h 6
Bytes language(std::string_view twoLetters);                                         // D3h 17
// Headers (sub 0, 1) and footers (2, 3): occurrence 1 = every page.
Bytes headerFooter(uint8_t sub, uint8_t occurrence, const Bytes& text);
Bytes footnote(uint16_t number, const Bytes& text);
Bytes endnote(uint16_t number, const Bytes& text);
Bytes fontChange(uint16_t heightThousandths, uint16_t unitsPerChar, const Bytes& description);
Bytes columnsOn();                               // 87h
Bytes columnsOff();                              // 88h
// D2h 1: text columns at these left and right edges (units), of a kind (0
// newspaper columns, 1 and 2 parallel columns).
Bytes columnDefinition(const std::vector<std::pair<uint16_t, uint16_t>>& edges, uint8_t kind = 0);
// Tables: the definition (D2h 11), a row (DCh 1), a cell (DCh 0), the end (DCh 2).
Bytes tableDefinition(const std::vector<uint16_t>& widths);
Bytes tableRow(uint8_t cells, uint16_t height = 200);
Bytes tableCell(uint8_t span = 1, uint16_t attributes = 0);
Bytes tableEnd();
// DAh: a box of the kind with its caption; picture >= 0 shows that picture.
Bytes box(uint8_t kind, const Bytes& caption, int picture = -1);

// ---- a whole document
struct Wp5File {
  uint8_t major = 0;              // 2 = WordPerfect 6
  int minor = 1;                  // 0 = WordPerfect 5.0
  uint8_t product = 1;
  uint8_t fileType = 0x0A;
  uint16_t key = 0;
  std::vector<std::pair<uint16_t, Bytes>> packets;  // type, data; placed in this order
  Bytes body;
  // Text offset written into the header in place of the real one (0 = real).
  uint32_t textOffsetOverride = 0;

  void packet(uint16_t type, Bytes data) { packets.emplace_back(type, std::move(data)); }
  // Packet 1: NUL-separated fields.
  void summary(const std::vector<std::string>& fields);
  // Packet 7.
  void fontNames(const std::vector<std::string>& names);
  // Packet 15: one 86-byte descriptor a font, naming its name by its offset
  // in packet 7 and described by the 24 bytes given.
  void fontDescriptors(const std::vector<std::pair<uint16_t, Bytes>>& idsAndDescriptions);
  // Packet 256 + number.
  void style(uint16_t number, std::string_view name, uint8_t type, const Bytes& on, const Bytes& off,
             const Bytes& third = {});
  void initialCodes(Bytes codes) { packet(3, std::move(codes)); }
  // Packet 8: the pictures one after the other.
  void pictures(const std::vector<Bytes>& pictures);

  Bytes build() const;
};

// The offset of each name in a font name packet, in order.
std::vector<uint16_t> fontNameOffsets(const std::vector<std::string>& names);

// A 24-byte font description with a distinguishing byte.
Bytes description(uint8_t tag);

// A document of about the given size: paragraphs of words with attributes,
// extended characters, tabs and centred headings, pages every 50 lines.
Bytes largeBody(size_t bytes);

}  // namespace vxr::wp::test
