/*
 * Frames document codes as byte strings and assembles them with a packet index into a complete
 * file. The piece functions return Bytes that callers join into Wp6File::body, with fixed6 and
 * variable6 putting the closing bytes on the longer codes. font and initialFont append packets,
 * whose order decides the numbers that refer to them. build then writes header, index, packet data
 * and body, leaving the object unchanged.
 */
#include "convert/wordperfect/tests/wp6_builder.h"

namespace vxr::wp::test {
namespace {

constexpr uint32_t HEADER = 16, ENTRY = 14;

}  // namespace

// Meant for plain ASCII: a byte of 80h or more passes through unchanged and lands among the
// function codes.
Bytes text6(std::string_view s) {
  Bytes b;
  for (char c : s) b.push_back(c == ' ' ? 0x80 : static_cast<uint8_t>(c));
  return b;
}
Bytes hardReturn6() { return {0xCC}; }
Bytes softReturn6() { return {0xCF}; }
Bytes hardPage6() { return {0xC7}; }
Bytes space6() { return {0x80}; }

Bytes fixed6(uint8_t byte, std::initializer_list<uint8_t> data) {
  Bytes b{byte};
  b.insert(b.end(), data);
  b.push_back(byte);
  return b;
}

// The length word counts the whole group, 5 bytes before the data and 3 after, so the 4 data bytes
// of language6 give 12. Data over 65527 bytes would not fit the word.
Bytes variable6(uint8_t byte, uint8_t sub, const Bytes& data, uint8_t flags) {
  const uint16_t length = static_cast<uint16_t>(5 + data.size() + 3);
  Bytes b{byte, sub};
  putWord(b, length);
  b.push_back(flags);
  b.insert(b.end(), data.begin(), data.end());
  putWord(b, length);
  b.push_back(byte);
  return b;
}

// The number is written before the set, the reverse of the parameters: character6(1, 35) gives F0
// 23 01 F0.
Bytes character6(uint8_t set, uint8_t number) { return fixed6(0xF0, {number, set}); }
Bytes attributeOn6(uint8_t number) { return fixed6(0xF2, {number}); }
Bytes attributeOff6(uint8_t number) { return fixed6(0xF3, {number}); }
Bytes outputSwitch6(uint8_t kind) { return fixed6(0xF1, {kind, 0, 0}); }

Bytes tabGroup6(uint8_t sub, int positionUnits) {
  // Offsets 5-6 hold the count of packet references (none); a position
  // follows at 7.
  Bytes data{0, 0};
  if (positionUnits >= 0) putWord(data, static_cast<uint16_t>(positionUnits));
  else data.pop_back();  // 11 bytes in all: no position
  return variable6(0xE0, sub, data);
}

// The caller must pass at least two characters; later ones are ignored.
Bytes language6(std::string_view two) {
  return variable6(0xD4, 0x1C, {0, 0, static_cast<uint8_t>(two[0]), static_cast<uint8_t>(two[1])});
}

Bytes leftMargin6(uint16_t units) {
  Bytes data{0, 0};
  putWord(data, units);
  return variable6(0xD2, 0x00, data);
}

// The body of a real document's hard line end (its paragraph settings).
Bytes hardLine6() { return variable6(0xD0, 0x04, {0x0B, 0, 0x09, 0, 0x01, 0x5F, 0x06, 0, 0, 0, 0, 0x01, 0x20}); }

void Wp6File::font(std::string_view name, uint8_t flags) {
  Bytes d(22, 0);
  d[17] = flags;
  // The name's length in bytes, two per character, with no terminator.
  putWord(d, static_cast<uint16_t>(2 * name.size()));
  for (char c : name) putWord(d, static_cast<uint8_t>(c));
  packet(0x55, d);
}

void Wp6File::initialFont(uint16_t number, uint16_t heightUnits) {
  Bytes d{0, 0};
  putWord(d, number);
  putWord(d, heightUnits);
  packet(0x25, d);
}

Bytes Wp6File::build() const {
  const uint32_t indexSize = ENTRY * static_cast<uint32_t>(1 + packets.size());
  // Offsets count from the start of the file. With three packets the index has four entries, so
  // the first packet's data begins at 16 + 4 * 14 = 72.
  uint32_t at = HEADER + indexSize;
  Bytes index;
  index.push_back(2);
  index.push_back(0);
  putWord(index, static_cast<uint16_t>(packets.size()));
  // Fills the first entry up to 14 bytes before packets are added, which makes the first packet
  // number 1.
  index.resize(ENTRY, 0);
  Bytes data;
  for (const auto& [type, bytes] : packets) {
    index.push_back(0);
    index.push_back(type);
    putWord(index, 1);
    putWord(index, 0);
    putLong(index, static_cast<uint32_t>(bytes.size()));
    putLong(index, at);
    data.insert(data.end(), bytes.begin(), bytes.end());
    at += static_cast<uint32_t>(bytes.size());
  }
  Bytes out{0xFF, 'W', 'P', 'C'};
  // An override changes only this header field; the body still follows the packet data.
  putLong(out, documentAreaOverride != 0 ? documentAreaOverride : at);
  out.insert(out.end(), {product, fileType, major, minor});
  putWord(out, key);
  putWord(out, HEADER);
  out.insert(out.end(), index.begin(), index.end());
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Whole paragraphs of 67 bytes are added until the body reaches the size, so 100 gives 134 and 0
// an empty body.
Bytes largeWp6Document(size_t bytes) {
  Wp6File f;
  f.font("Times Roman 12pt");
  const Bytes paragraph = text6("The quick brown fox jumps over the lazy dog") + softReturn6() +
                          attributeOn6(ATTR_BOLD) + text6("and") + attributeOff6(ATTR_BOLD) + space6() +
                          character6(1, 35) + text6("nd again") + hardReturn6();
  while (f.body.size() < bytes) f.body += paragraph;
  return f.build();
}

}  // namespace vxr::wp::test
