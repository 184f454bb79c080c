// Builds WordPerfect 6 documents from the format's own pieces, for the
// tests, the fuzz seeds and the benchmark; wpd2text reads what it writes
// (the peer tests check that), so a fixture is a real document.
//
//   Wp6File f;
//   f.font("Times Roman 10pt");
//   f.body = text6("Hello") + hardReturn6() + attributeOn6(ATTR_BOLD) + text6("world");
//   Bytes bytes = f.build();
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/wordperfect/tests/wp5_builder.h"

namespace vxr::wp::test {

// ---- pieces of document text
Bytes text6(std::string_view s);       // blanks as 80h, the rest as they are
Bytes hardReturn6();                   // CCh
Bytes softReturn6();                   // CFh
Bytes hardPage6();                     // C7h
Bytes space6();                        // 80h
// F0h-FFh: the byte, the data, the byte again.
Bytes fixed6(uint8_t byte, std::initializer_list<uint8_t> data);
// D0h-EFh: byte, subfunction, length word, flags byte, the data, the length
// word and the byte again; the data starts at offset 5.
Bytes variable6(uint8_t byte, uint8_t sub, const Bytes& data, uint8_t flags = 0);
Bytes character6(uint8_t set, uint8_t number);  // F0h
Bytes attributeOn6(uint8_t number);             // F2h
Bytes attributeOff6(uint8_t number);            // F3h
Bytes outputSwitch6(uint8_t kind);              // F1h: 0 off, 1 on
Bytes tabGroup6(uint8_t sub, int positionUnits = -1);  // E0h; no position: 11 bytes
Bytes language6(std::string_view twoLetters);   // D4h 1Ch
Bytes leftMargin6(uint16_t units);              // D2h 00h
Bytes hardLine6();                              // D0h 04h

// ---- a whole document
struct Wp6File {
  uint8_t product = 1;
  uint8_t fileType = 0x0A;
  uint8_t major = 2;
  uint8_t minor = 0;
  uint16_t key = 0;
  uint32_t documentAreaOverride = 0;  // 0: the real offset
  // Packets in index order: type and data.
  std::vector<std::pair<uint8_t, Bytes>> packets;
  Bytes body;

  void packet(uint8_t type, Bytes data) { packets.emplace_back(type, std::move(data)); }
  // Packet 55h naming a font; flags byte 17 as given.
  void font(std::string_view name, uint8_t flags = 0);
  // Packet 25h: the initial font (its index position) and height in 1/1200 inch.
  void initialFont(uint16_t number, uint16_t heightUnits);
  Bytes build() const;
};

// A document of about `bytes` bytes of paragraphs, for the benchmark.
Bytes largeWp6Document(size_t bytes);

}  // namespace vxr::wp::test
