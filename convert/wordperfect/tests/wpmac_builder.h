// WordPerfect for the Macintosh documents built byte by byte. Version 1.0:
// text and functions with big-endian numbers, each closed by a copy of its
// byte; long ones carry a 32-bit length before and after their data.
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
       top + wp4Text("Before") + mac1Long(0xD7, {1, 2, 3, 0xD7, 5}) + wp4Text(" after") + hnl, {"Before", "after"}},
  };
}

}  // namespace vxr::wp::test
