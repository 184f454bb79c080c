// WordPerfect for the Macintosh documents built byte by byte. Version 1.0:
// text and functions with big-endian numbers, each closed by a copy of its
// byte; long ones carry a 32-bit length before and after their data.
// Version 2.x: a 16-byte prefix, text, one-byte functions, fixed-length
// functions with a closing copy and groups with a length; FFh ends the text.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "convert/wordperfect/tests/wp4_builder.h"

namespace vxr::wp::test {

using MacBytes = Wp4Bytes;

inline MacBytes be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
inline MacBytes be32(uint32_t v) { return be16(static_cast<uint16_t>(v >> 16)) + be16(static_cast<uint16_t>(v)); }

// Version 1.0: the byte, the data, the closing copy.
inline MacBytes mac1Function(uint8_t byte, const MacBytes& data) { return wp4Byte(byte) + data + wp4Byte(byte); }
// Version 1.0: the byte, the length, the data, the length, the closing copy.
inline MacBytes mac1Long(uint8_t byte, const MacBytes& data) {
  const auto n = static_cast<uint32_t>(data.size());
  return wp4Byte(byte) + be32(n) + data + be32(n) + wp4Byte(byte);
}
// The old value and the new, as words.
inline MacBytes mac1Words(uint8_t byte, std::initializer_list<uint16_t> words) {
  MacBytes data;
  for (uint16_t w : words) data = data + be16(w);
  return mac1Function(byte, data);
}

struct MacFixture {
  const char* name;
  MacBytes document;
  std::vector<const char*> peerWords;  // words wpd2text shows for it
};

// Version 1.0 documents that wpd2text reads as meant. Each starts with a top
// margin, as the program writes them.
inline std::vector<MacFixture> mac1Fixtures() {
  const MacBytes top = mac1Words(0xCE, {72, 72}), hnl = wp4Byte(0x0A);
  return {
      {"plain", top + wp4Text("First line of text") + hnl + wp4Text("Second line") + hnl, {"First", "Second"}},
      {"attributes",
       top + wp4Byte(0x9D) + wp4Text("Bold") + wp4Byte(0x9C) + wp4Text(" and ") + wp4Byte(0x94) + wp4Text("under") +
           wp4Byte(0x95) + wp4Text(" and ") + wp4Byte(0xB2) + wp4Text("italic") + wp4Byte(0xB3) + hnl,
       {"Bold", "under", "italic"}},
      {"fonts",
       top + mac1Words(0xCB, {3, 2001}) + mac1Function(0xF4, {12, 18}) + wp4Text("Gr") +
           mac1Function(0xE1, {0x9A}) + wp4Text("sse und ") + mac1Function(0xE1, {0x86}) + wp4Text("bel") + hnl,
       {"Gr", "bel"}},
      {"settings",
       top + mac1Words(0xC0, {72, 72, 108, 72}) + mac1Function(0xC1, {1, 2}) + wp4Text("Spaced text") + hnl +
           mac1Function(0xC3, MacBytes{0} + be16(216) + be16(72)) + wp4Text("Centred") + wp4Byte(0x83) + hnl +
           wp4Text("Tab") + wp4Byte(0x09) + wp4Text("stop") + hnl,
       {"Spaced", "Centred", "Tab", "stop"}},
      {"pages", top + wp4Text("Page one") + hnl + wp4Byte(0x0C) + wp4Text("Page two") + hnl, {"one", "two"}},
      {"long functions",
       top + wp4Text("Before") + mac1Long(0xFA, {1, 2, 3, 0xFA, 5}) + wp4Text(" after") + hnl, {"Before", "after"}},
  };
}

// Large documents for benchmarks: paragraphs with a bold word, an accented
// letter and returns.
inline MacBytes largeMac1Document(size_t bytes) {
  const MacBytes paragraph = wp4Text("The quick brown fox jumps over the lazy dog") + wp4Byte(0x0D) +
                             wp4Byte(0x9D) + wp4Text("and") + wp4Byte(0x9C) + wp4Text(" ") +
                             mac1Function(0xE1, {0x8E}) + wp4Text("nd again") + wp4Byte(0x0A);
  MacBytes doc = mac1Words(0xCE, {72, 72});
  while (doc.size() < bytes) doc.insert(doc.end(), paragraph.begin(), paragraph.end());
  return doc;
}

// ---- version 2.x

// FF "WPC", the text's offset 16, product 1, file type 2Ch, the version, and
// four bytes that are not read.
inline MacBytes mac2Prefix(uint8_t major = 2, uint8_t minor = 0) {
  return {0xFF, 0x57, 0x50, 0x43, 0x10, 0, 0, 0, 1, 0x2C, major, minor, 0, 0, 0, 0};
}
inline MacBytes mac2Document(const MacBytes& body) { return mac2Prefix() + body + wp4Byte(0xFF); }
// Points as a 16.16 fixed-point number.
inline MacBytes points(uint16_t p) { return be32(uint32_t{p} << 16); }
// The byte, the subfunction, the length, the data, the length, the
// subfunction, the byte; the length counts the data and four.
inline MacBytes mac2Group(uint8_t byte, uint8_t sub, const MacBytes& data) {
  const auto n = static_cast<uint16_t>(data.size() + 4);
  return MacBytes{byte, sub} + be16(n) + data + be16(n) + MacBytes{sub, byte};
}
inline MacBytes mac2Attribute(uint8_t number, bool on) { return mac1Function(0xC3, {number, on ? uint8_t{1} : uint8_t{0}}); }
// A Macintosh character from 80h.
inline MacBytes mac2Char(uint8_t c) { return mac1Function(0xC0, {c, 0, 0}); }

// Version 2.x documents that wpd2text reads as meant.
inline std::vector<MacFixture> mac2Fixtures() {
  const MacBytes hr = wp4Byte(0x80);
  return {
      {"plain", mac2Document(wp4Text("First line of text") + hr + wp4Text("Second line") + hr), {"First", "Second"}},
      {"attributes",
       mac2Document(mac2Attribute(0, true) + wp4Text("Bold") + mac2Attribute(0, false) + wp4Text(" and ") +
                    mac2Attribute(2, true) + wp4Text("under") + mac2Attribute(2, false) + wp4Text(" and ") +
                    mac2Attribute(1, true) + wp4Text("italic") + mac2Attribute(1, false) + hr),
       {"Bold", "under", "italic"}},
      {"characters",
       mac2Document(wp4Text("Gr") + mac2Char(0x9A) + wp4Text("sse und ") + mac2Char(0x86) + wp4Text("bel") + hr),
       {"Gr", "bel"}},
      {"settings",
       mac2Document(mac2Group(0xD0, 0x01, points(72) + points(72) + points(108) + points(72)) +
                    wp4Text("Wide margins") + hr + mac2Group(0xD1, 0x02, be16(12) + be16(18)) + wp4Text("Large") +
                    hr + wp4Text("Tab") + wp4Byte(0x82) + wp4Text("stop") + hr),
       {"Wide", "Large", "Tab", "stop"}},
      {"pages", mac2Document(wp4Text("Page one") + hr + wp4Byte(0x81) + wp4Text("Page two") + hr), {"one", "two"}},
  };
}

// A large version 2.x document for benchmarks.
inline MacBytes largeMac2Document(size_t bytes) {
  const MacBytes paragraph = wp4Text("The quick brown fox jumps over the lazy dog ") + mac2Attribute(0, true) +
                             wp4Text("and") + mac2Attribute(0, false) + wp4Text(" ") + mac2Char(0x8E) +
                             wp4Text("nd again") + wp4Byte(0x80);
  MacBytes doc = mac2Prefix();
  while (doc.size() < bytes) doc.insert(doc.end(), paragraph.begin(), paragraph.end());
  doc.push_back(0xFF);
  return doc;
}

}  // namespace vxr::wp::test
