// WordPerfect 4 documents built byte by byte: text, one-byte functions and
// functions with data, each closed by a copy of its first byte.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::wp::test {

using Wp4Bytes = std::vector<uint8_t>;

inline Wp4Bytes operator+(Wp4Bytes a, const Wp4Bytes& b) {
  a.reserve(a.size() + b.size());
  for (uint8_t x : b) a.push_back(x);
  return a;
}

inline Wp4Bytes wp4Text(std::string_view s) { return Wp4Bytes(s.begin(), s.end()); }

inline Wp4Bytes wp4Byte(uint8_t b) { return Wp4Bytes{b}; }

// A function with data: the byte, the data, the closing copy.
inline Wp4Bytes wp4Function(uint8_t byte, std::initializer_list<uint8_t> data) {
  Wp4Bytes b{byte};
  for (uint8_t x : data) b.push_back(x);
  b.push_back(byte);
  return b;
}

// A footnote: five data bytes, the text, FFh and the closing copy.
inline Wp4Bytes wp4Footnote(uint8_t number, std::string_view text) {
  Wp4Bytes b{0xD2, number, 0, 1, 0, 0};
  b = b + wp4Text(text);
  b.push_back(0xFF);
  b.push_back(0xD2);
  return b;
}

struct Wp4Fixture {
  const char* name;
  Wp4Bytes document;
  std::vector<const char*> peerWords;  // words wpd2text shows for it
};

// The test kit's documents, each read by wpd2text as meant (libwpd takes
// text for WordPerfect 4 only once it has met a function).
inline std::vector<Wp4Fixture> wp4Fixtures() {
  const Wp4Bytes hnl = wp4Byte(0x0A), margins = wp4Function(0xC0, {10, 74, 10, 74});
  return {
      {"plain", margins + wp4Text("First line of text") + hnl + wp4Text("Second line") + hnl, {"First", "Second"}},
      {"attributes",
       wp4Byte(0x9D) + wp4Text("Bold") + wp4Byte(0x9C) + wp4Text(" and ") + wp4Byte(0x94) + wp4Text("under") +
           wp4Byte(0x95) + wp4Text(" and ") + wp4Byte(0xB2) + wp4Text("italic") + wp4Byte(0xB3) + hnl,
       {"Bold", "under", "italic"}},
      {"settings",
       wp4Function(0xC0, {10, 74, 12, 70}) + wp4Function(0xC1, {2, 2}) + wp4Text("Spaced text") + hnl +
           wp4Function(0xC3, {0, 42, 30}) + wp4Text("Centred") + wp4Byte(0x83) + hnl + wp4Text("Tab") +
           wp4Byte(0x09) + wp4Text("stop") + hnl,
       {"Spaced", "Centred", "Tab", "stop"}},
      {"pages", margins + wp4Text("Page one") + hnl + wp4Byte(0x0C) + wp4Text("Page two") + hnl, {"one", "two"}},
  };
}

// A document of about the given size for benchmarks: paragraphs with a
// bold word, an accented letter and soft and hard returns.
inline Wp4Bytes largeWp4Document(size_t bytes) {
  const Wp4Bytes paragraph = wp4Text("The quick brown fox jumps over the lazy dog") + wp4Byte(0x0D) + wp4Byte(0x9D) +
                             wp4Text("and") + wp4Byte(0x9C) + wp4Text(" ") + wp4Function(0xE1, {0x82}) +
                             wp4Text("nd again") + wp4Byte(0x0A);
  Wp4Bytes doc = wp4Function(0xC0, {10, 74, 10, 74});
  while (doc.size() < bytes) doc.insert(doc.end(), paragraph.begin(), paragraph.end());
  return doc;
}

}  // namespace vxr::wp::test
