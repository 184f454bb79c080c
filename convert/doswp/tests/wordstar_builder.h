// Builds WordStar documents for the tests: 4.0 text with high-bit letters
// and dot lines, and the 5.0/5.5/6 header sequence, style table and
// extended sequences. Documents are byte strings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::conv::doswp::test {

// Version bytes of the header sequence.
inline constexpr uint8_t WS_50 = 0x50, WS_55 = 0x55, WS_60 = 0x60;

// A word as the word processor stores it: its last letter with bit 7 set.
std::string storedWord(std::string_view word);
// Lines of a paragraph wrapped with soft returns (8Dh 0Ah), ended with a
// hard return (0Dh 0Ah); blanks between words stored after them as A0h
// where `justified`.
std::string paragraph(const std::vector<std::string>& lines, bool justified = false);

// 1Dh, the length word, the type, the data, then the trailer (the length
// word again and 1Dh).
std::string sequence(uint8_t type, std::string_view data);
// A footnote (3), endnote (4) or annotation (5): line count at data 0, the
// number (less one) at 11, then 1Dh and the text.
std::string note(uint8_t type, uint16_t number, uint8_t lines, std::string_view text);
std::string comment(std::string_view text);     // type 6, the text after 06h
std::string indexEntry(std::string_view text);  // type 14, the text after 0Eh
std::string colour(uint8_t flags);              // type 1
// Type 2: widths in 1/1800 inch, the flags word (bits 0-8 the font).
std::string font(uint16_t width, uint16_t size, uint16_t flags, uint16_t oldWidth = 180, uint16_t oldFlags = 5);
std::string softTab(uint8_t c, int column);     // type 9
std::string numbering(const std::vector<uint16_t>& values, std::string_view picture);  // type 13
std::string styleUse(uint8_t number, uint8_t fallback = 0);  // type 17
std::string extendedCharacter(uint8_t c);       // 1Bh c 1Ch

// One style of the table; an empty slot before it shifts the numbers.
struct StyleRecord {
  std::string name;
  int16_t width = 180, height = 240;
  uint16_t flags = 5;
  int16_t left = 0, right = 65, paragraphMargin = -1;  // margin in 1/1800 inch
  std::vector<int16_t> stops;                          // normal stops, 1/1800 inch
  bool inheritStops = false;
  int16_t alignment = 0, lineHeight = 0;
  uint8_t attributes = 0, colour = 0xFF;
  bool emptySlotBefore = false;
};

// A version 5/6 document: the header sequence (with the style table's
// offset at 16), the text, and the style table after it with the index in
// blocks of `perBlock` entries.
std::string versionFiveDocument(uint8_t version, std::string_view text, const std::vector<StyleRecord>& styles = {},
                                int perBlock = 2);

// The fixtures of the test kit, for the tests, the fuzz seeds and the
// tool wsfixtures.
struct WordStarFixture {
  const char* name;
  std::string (*make)();
};
const std::vector<WordStarFixture>& wordStarFixtures();

// A document of about `size` bytes of paragraphs for the benchmark; with
// `everyParagraph` justification goes off before each and a note comes
// with each line.
std::string largeWordStarDocument(size_t size, bool everyParagraph);

}  // namespace vxr::conv::doswp::test
