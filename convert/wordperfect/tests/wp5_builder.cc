/*
 * Builds WordPerfect 5 documents in memory, byte by byte, for the tests. The free functions each
 * return the bytes of one piece of the text stream, mostly through fixedFunction or group, and are
 * joined with + into a body. The Wp5File members turn names, fonts, styles and pictures into
 * numbered packets. build() comes last: it lays out header, packet index, packet data and body,
 * and works out the absolute offsets that tie them together. Words and longs are stored low byte
 * first throughout.
 */
#include "convert/wordperfect/tests/wp5_builder.h"

#include <algorithm>

namespace vxr::wp::test {

// Only the low 16 bits are kept: 1200 (04B0h) is stored as B0 04, and anything above 65535 loses
// its upper part.
void putWord(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void putLong(Bytes& b, uint32_t v) {
  putWord(b, v & 0xFFFF);
  putWord(b, v >> 16);
}

namespace {
Bytes words(std::initializer_list<uint16_t> values) {
  Bytes b;
  for (uint16_t v : values) putWord(b, v);
  return b;
}

}  // namespace

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes& operator+=(Bytes& a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes hardReturn() { return {0x0A}; }
Bytes softReturn() { return {0x0D}; }
Bytes hardPage() { return {0x0C}; }
Bytes softPage() { return {0x0B}; }

// A function whose length is not stored: the data sits between two copies of the function byte, so
// the caller must give exactly as many bytes as that function has.
Bytes fixedFunction(uint8_t byte, std::initializer_list<uint8_t> data) {
  Bytes b;
  b.reserve(data.size() + 2);
  b.push_back(byte);
  for (uint8_t d : data) b.push_back(d);
  b.push_back(byte);
  return b;
}

// The length counts what follows its first copy: the data plus 4 for the second length word, the
// subfunction and the closing byte. The end mirrors the start, so the group can be read from
// either side. justification(0, 1) gives D0 06 06 00 00 01 06 00 06 D0. Data must stay within
// 65531 bytes for the length to fit its word.
Bytes group(uint8_t byte, uint8_t sub, const Bytes& data) {
  const uint32_t length = static_cast<uint32_t>(data.size()) + 4;
  Bytes b{byte, sub};
  putWord(b, length);
  b += data;
  putWord(b, length);
  b.push_back(sub);
  b.push_back(byte);
  return b;
}

// The number goes before the set, the reverse of the arguments: extendedChar(1, 41) is C0 29 01
// C0.
Bytes extendedChar(uint8_t set, uint8_t number) { return fixedFunction(0xC0, {number, set}); }
Bytes attributeOn(uint8_t number) { return fixedFunction(0xC3, {number}); }
Bytes attributeOff(uint8_t number) { return fixedFunction(0xC4, {number}); }

namespace {
// The position is given twice, as a word in units and as a byte in steps of 120 units.
// centerLine(5100) has the data E0 00 00 EC 13 2A 00, where 2Ah is 5100 / 120 = 42. Tab, centring
// and flush right differ only in the flags. From 30720 units on the byte wraps.
Bytes alignFunction(uint8_t flags, uint16_t position) {
  return fixedFunction(0xC1, {flags, 0, 0, static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8),
                              static_cast<uint8_t>(position / 120), 0});
}
}  // namespace

Bytes tab() { return alignFunction(0x00, 0); }
Bytes centerLine(uint16_t position) { return alignFunction(0xE0, position); }
Bytes flushRight(uint16_t position) { return alignFunction(0x60, position); }
Bytes endAlignment() { return {0x83}; }

Bytes indent(uint16_t indentUnits, uint16_t positionUnits) {
  return fixedFunction(0xC2, {0, 0, 0, static_cast<uint8_t>(indentUnits), static_cast<uint8_t>(indentUnits >> 8),
                              static_cast<uint8_t>(positionUnits), static_cast<uint8_t>(positionUnits >> 8), 0, 0});
}

Bytes margins(uint16_t oldLeft, uint16_t oldRight, uint16_t left, uint16_t right) {
  return group(0xD0, 1, words({oldLeft, oldRight, left, right}));
}
Bytes topBottomMargins(uint16_t top, uint16_t bottom) { return group(0xD0, 5, words({1200, 1200, top, bottom})); }
Bytes justification(uint8_t oldMode, uint8_t mode) { return group(0xD0, 6, Bytes{oldMode, mode}); }
// Reads two letters without looking at the length, so the argument must have at least two. The
// first pair, the language before the change, is fixed as US.
Bytes language(std::string_view l) {
  return group(0xD3, 17, Bytes{'U', 'S', static_cast<uint8_t>(l[0]), static_cast<uint8_t>(l[1])});
}

Bytes headerFooter(uint8_t sub, uint8_t occurrence, const Bytes& text) {
  // The text starts after 18 fixed bytes; footnote and endnote below work the same way with 15 and
  // 7, and hold their number in bytes 1 and 2.
  Bytes d(18, 0);
  d[7] = occurrence;
  return group(0xD5, sub, d + text);
}

Bytes footnote(uint16_t number, const Bytes& text) {
  Bytes d(15, 0);
  d[1] = static_cast<uint8_t>(number);
  d[2] = static_cast<uint8_t>(number >> 8);
  return group(0xD6, 0, d + text);
}

Bytes endnote(uint16_t number, const Bytes& text) {
  Bytes d(7, 0);
  d[1] = static_cast<uint8_t>(number);
  d[2] = static_cast<uint8_t>(number >> 8);
  return group(0xD6, 1, d + text);
}

Bytes fontChange(uint16_t heightThousandths, uint16_t unitsPerChar, const Bytes& desc) {
  Bytes d{0};
  putWord(d, heightThousandths);
  putWord(d, unitsPerChar);
  d += desc;
  // Brings the data to 31 bytes whatever the description's length: 5 bytes stand before it, so up
  // to 26 fit and a longer one is cut. The 24 bytes from description() leave two zeros.
  d.resize(31, 0);
  return group(0xD1, 1, d);
}

Bytes columnsOn() { return {0x87}; }
Bytes columnsOff() { return {0x88}; }

Bytes columnDefinition(const std::vector<std::pair<uint16_t, uint16_t>>& edges, uint8_t kind) {
  Bytes def{kind, static_cast<uint8_t>(edges.size())};
  for (const auto& [left, right] : edges) {
    putWord(def, left);
    putWord(def, right);
  }
  // A definition fills 50 bytes: 2 for kind and count and 4 for each column, so twelve columns fit
  // exactly. The 50 zeros put before it take the place of the old definition.
  def.resize(50, 0);
  return group(0xD2, 1, Bytes(50, 0) + def);
}

Bytes tableDefinition(const std::vector<uint16_t>& widths) {
  Bytes d{0, 0};
  putWord(d, static_cast<uint32_t>(widths.size()));
  putWord(d, 1);
  putWord(d, 0);
  for (uint16_t w : widths) putWord(d, w);
  // Each column's attributes and alignment; wpd2text refuses a shorter definition.
  d.resize(d.size() + 3 * widths.size(), 0);
  // The data so far is 8 bytes and 5 for each column, so three columns make 23 and are filled up
  // to 60; from eleven columns on nothing is added.
  if (d.size() < 60) d.resize(60, 0);
  return group(0xD2, 11, d);
}

Bytes tableRow(uint8_t cells, uint16_t height) {
  Bytes d{0, cells};
  putWord(d, height);
  d.resize(16, 0);
  return group(0xDC, 1, d);
}

Bytes tableCell(uint8_t span, uint16_t attributes) {
  Bytes d{0, span, 1};
  putWord(d, attributes);
  d.resize(13, 0);
  return group(0xDC, 0, d);
}

Bytes tableEnd() { return group(0xDC, 2, Bytes(10, 0)); }

Bytes box(uint8_t kind, const Bytes& caption, int picture) {
  Bytes d{1, 0, 0, 0};
  putWord(d, 2400);
  putWord(d, 1800);
  putWord(d, 0);
  putWord(d, 0);
  // Picture 0 is a valid number, so a flag byte tells it from no picture, which callers ask for
  // with a negative number.
  d.push_back(picture >= 0 ? 1 : 0);
  putWord(d, picture >= 0 ? static_cast<uint32_t>(picture) : 0);
  // The caption carries its length, so the zeros added after a short one are not taken for part of
  // it.
  putWord(d, static_cast<uint32_t>(caption.size()));
  d += caption;
  // wpd2text refuses a shorter box.
  if (d.size() < 60) d.resize(60, 0);
  return group(0xDA, kind, d);
}

void Wp5File::pictures(const std::vector<Bytes>& pictures) {
  Bytes d;
  putWord(d, static_cast<uint32_t>(pictures.size()));
  // All sizes come before the first picture's bytes, so the start of a picture follows from the
  // count and the sizes ahead of it.
  for (const Bytes& p : pictures) putLong(d, static_cast<uint32_t>(p.size()));
  for (const Bytes& p : pictures) d += p;
  packet(8, d);
}

Bytes description(uint8_t tag) {
  Bytes d(24, 0);
  d[0] = tag;
  d[5] = 0x20;
  d[6] = 0x50;
  return d;
}

// Must match the layout of fontNames, where each name is followed by a zero byte: "Courier" and
// "Times" start at 0 and 8.
std::vector<uint16_t> fontNameOffsets(const std::vector<std::string>& names) {
  std::vector<uint16_t> offsets;
  uint32_t at = 0;
  for (const std::string& n : names) {
    offsets.push_back(static_cast<uint16_t>(at));
    at += static_cast<uint32_t>(n.size()) + 1;
  }
  return offsets;
}

void Wp5File::summary(const std::vector<std::string>& fields) {
  Bytes d;
  for (const std::string& f : fields) {
    d += text(f);
    // The closing zero is written for an empty field too, which keeps the later fields in their
    // places.
    d.push_back(0);
  }
  packet(1, d);
}

void Wp5File::fontNames(const std::vector<std::string>& names) {
  Bytes d;
  for (const std::string& n : names) {
    d += text(n);
    d.push_back(0);
  }
  packet(7, d);
}

void Wp5File::fontDescriptors(const std::vector<std::pair<uint16_t, Bytes>>& fonts) {
  Bytes d;
  for (const auto& [id, desc] : fonts) {
    // Each descriptor has 86 bytes: the id is at 18 and the description at 23 to 46. A description
    // under 24 bytes leaves zeros there, and a longer one is cut.
    Bytes one(86, 0);
    one[18] = static_cast<uint8_t>(id);
    one[19] = static_cast<uint8_t>(id >> 8);
    std::copy_n(desc.begin(), std::min<size_t>(desc.size(), 24), one.begin() + 23);
    d += one;
  }
  packet(15, d);
}

void Wp5File::style(uint16_t number, std::string_view name, uint8_t type, const Bytes& on, const Bytes& off,
                    const Bytes& third) {
  Bytes d(88, 0);
  // At most 21 bytes of the name fit, as byte 21 has a value of its own.
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 21), d.begin());
  d[21] = 1;
  d[77] = type;
  d[78] = static_cast<uint8_t>(on.size());
  d[79] = static_cast<uint8_t>(on.size() >> 8);
  d[82] = static_cast<uint8_t>(off.size());
  d[83] = static_cast<uint8_t>(off.size() >> 8);
  d[86] = static_cast<uint8_t>(third.size());
  d[87] = static_cast<uint8_t>(third.size() >> 8);
  // The three lengths in the 88-byte head are the only marks between the texts, so on, off and
  // third must follow in that order.
  packet(static_cast<uint16_t>(256 + number), d + on + off + third);
}

Bytes Wp5File::build() const {
  // Four packets go into a block, rounded up: five packets need two blocks. A file without packets
  // still gets one empty block.
  const size_t blocks = std::max<size_t>(1, (packets.size() + 3) / 4);
  // The size of the index must be known before the first packet is placed, since packet offsets
  // count from the start of the file. Two blocks end at 16 + 100 = 116.
  const uint32_t indexEnd = 16 + static_cast<uint32_t>(blocks) * 50;
  Bytes index, data;
  for (size_t b = 0; b < blocks; ++b) {
    // Each block points to the next and the last holds 0: with two blocks the first says 66.
    const uint32_t next = b + 1 < blocks ? 16 + static_cast<uint32_t>(b + 1) * 50 : 0;
    Bytes block;
    putWord(block, 0xFFFB);
    putWord(block, 5);
    putWord(block, 50);
    putLong(block, next);
    for (size_t i = b * 4; i < packets.size() && i < b * 4 + 4; ++i) {
      putWord(block, packets[i].first);
      putLong(block, static_cast<uint32_t>(packets[i].second.size()));
      // Taken before the packet is appended, so this is the offset of its first byte.
      putLong(block, indexEnd + static_cast<uint32_t>(data.size()));
      data += packets[i].second;
    }
    // The 10 bytes of block header and four entries of 10 make 50; unused entries become zeros.
    block.resize(50, 0);
    index += block;
  }
  // An override changes only what the header says, for files whose text offset is wrong on
  // purpose; the body still follows the packet data.
  const uint32_t textOffset = textOffsetOverride != 0 ? textOffsetOverride : indexEnd + static_cast<uint32_t>(data.size());
  Bytes file{0xFF, 'W', 'P', 'C'};
  putLong(file, textOffset);
  file.push_back(product);
  file.push_back(fileType);
  file.push_back(major);
  file.push_back(static_cast<uint8_t>(minor));
  putWord(file, key);
  putWord(file, 0);
  return file + index + data + body;
}

Bytes largeBody(size_t bytes) {
  static constexpr std::string_view WORDS[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta",
                                               "theta", "iota", "kappa", "lambda", "mu", "nu", "xi", "omicron"};
  Bytes b;
  size_t word = 0, line = 0;
  // The size is tested once a line, so the result may run past it by a line with its extras. The
  // text depends on the counters alone, and equal sizes give equal bytes.
  while (b.size() < bytes) {
    if (line % 50 == 0) b += centerLine(5100) + text("Heading ") + text(std::to_string(line / 50)) + endAlignment() + hardReturn();
    for (int w = 0; w < 11; ++w, ++word) {
      const std::string_view s = WORDS[word % std::size(WORDS)];
      // Bold comes first when both tests hold. Counting words from 0, "delta" (3) is bold, "zeta"
      // (5) gets an extended character and "theta" (7) is followed by a hyphen.
      if (word % 17 == 3) b += attributeOn(ATTR_BOLD) + text(s) + attributeOff(ATTR_BOLD);
      else if (word % 23 == 5) b += text(s) + extendedChar(1, 41);
      else b += text(s);
      b += text(word % 29 == 7 ? "-" : " ");
    }
    ++line;
    b += line % 5 == 0 ? hardReturn() : softReturn();
    if (line % 13 == 0) b += tab() + text("tabbed") + hardReturn();
    if (line % 50 == 49) b += hardPage();
  }
  return b;
}

}  // namespace vxr::wp::test
