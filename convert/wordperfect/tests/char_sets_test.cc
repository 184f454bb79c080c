// The WordPerfect character sets, the shared routines and the name tables.
#include <gtest/gtest.h>

#include <vector>

#include "convert/wordperfect/char_sets.h"
#include "convert/wordperfect/font_names.h"
#include "convert/wordperfect/shared_routines.h"

namespace vxr::wp {
namespace {

// Each row names a WordPerfect set and number and the code page, character and fallback the
// mapping must give. The fallback is the page 437 form: for 1/38 the byte is C7h in page 819 and
// 80h in page 437, both the same letter. A pair without a 437 form falls back to a blank, and one
// found nowhere, like 200/1, comes out as a blank in page 437.
TEST(CharSets, MapsToCodePage437AndTheFirstListThatHasTheCharacter) {
  const struct {
    uint8_t set, number;
    uint16_t page;
    uint8_t character, fallback;
  } cases[] = {
      {3, 8, 437, 0xC4, 0xC4},     // box drawing: page 437 only
      {1, 23, 819, 0xDF, 0xE1},    // sharp s: 437 has it, the 819 list names it first
      {1, 69, 850, 0x96, 0x96},    // the 850 list comes before 819
      {9, 0, 9998, 0xC0, ' '},     // beyond set 8 only a list knows it
      {2, 0, 437, ' ', ' '},       // set 2 has one pair, not this one
      {1, 38, 819, 0xC7, 0x80},
      {8, 1, 9998, 0x61, 0xE0},    // alpha is "a" in the Symbol font
      {6, 99, 9999, 0xAD, ' '},    // not-equal only in the Macintosh set
      {1, 139, 437, 0x98, 0x98},
      {200, 1, 437, ' ', ' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.set) << "/" << int(c.number));
    const MappedChar m = mapWordPerfectChar(c.set, c.number);
    EXPECT_EQ(m.codePage, c.page);
    EXPECT_EQ(m.character, c.character);
    EXPECT_EQ(m.fallback, c.fallback);
  }
}

TEST(CharSets, TablesHaveTheirSizesAndTellingRows) {
  // Indexed by set number, so set 0 has no pairs and set 2 exactly one, which is why 2/0 above
  // finds nothing.
  const size_t sizes[] = {0, 35, 1, 48, 20, 18, 23, 3, 14};
  for (uint8_t set = 0; set <= 8; ++set) EXPECT_EQ(setPairTable(set).size(), sizes[set]) << int(set);
  EXPECT_TRUE(setPairTable(9).empty());
  const struct {
    uint16_t page;
    CodePageRow row;
  } telling[] = {
      {850, {0x96, 1, 69}},  {850, {0x9B, 1, 81}},  {850, {0x9D, 1, 80}},  {850, {0xB5, 1, 26}},
      {850, {0xC6, 1, 93}},  {850, {0xE2, 1, 60}},  {819, {0xB7, 1, 1}},   {819, {0x98, 1, 2}},
      {819, {0xDF, 1, 23}},  {819, {0xC7, 1, 38}},  {819, {0xA1, 4, 7}},   {819, {0xBF, 4, 8}},
      {819, {0xA3, 4, 11}},  {819, {0xB1, 6, 1}},   {9999, {0x80, 1, 30}}, {9999, {0x81, 1, 34}},
      {9999, {0x82, 1, 38}}, {9999, {0xA0, 4, 39}}, {9999, {0xA5, 4, 45}}, {9999, {0xAD, 6, 99}},
      {9998, {0x22, 6, 122}}, {9998, {0x41, 8, 0}}, {9998, {0x61, 8, 1}},  {9998, {0xA1, 8, 66}},
      {9998, {0xC0, 9, 0}},  {9998, {0xE6, 7, 104}},
  };
  // Byte, set and number must agree within a single row; three hits spread over different rows do
  // not count.
  for (const auto& t : telling) {
    bool found = false;
    for (const CodePageRow& r : codePageList(t.page))
      found |= r.byte == t.row.byte && r.set == t.row.set && r.number == t.row.number;
    EXPECT_TRUE(found) << t.page << " " << int(t.row.byte);
  }
  // Page 437 has no list of its own, as its characters come from the pair tables of the sets.
  EXPECT_TRUE(codePageList(437).empty());
}

// Rows hold the replacement first and the source second. 'a' stands as source in rows 0 and 2, and
// the result 'x' shows that the earlier row wins.
TEST(CharSets, LookupCharPairReplacesByTheFirstMatchingSource) {
  const CharPair table[] = {{'x', 'a'}, {'y', 'b'}, {'z', 'a'}};
  uint8_t c = 'a';
  EXPECT_EQ(lookupCharPair(3, table, &c), 0);
  EXPECT_EQ(c, 'x');
  // Without a match the result is -1 and the caller's character stays as it was.
  c = 'q';
  EXPECT_EQ(lookupCharPair(3, table, &c), -1);
  EXPECT_EQ(c, 'q');
  c = 'b';
  EXPECT_EQ(lookupCharPair(1, table, &c), -1);  // only the rows counted
  EXPECT_EQ(lookupCharPair(0, table, &c), -1);
  EXPECT_EQ(c, 'b');
}

// The least an output needs for the parameter writer: putByte, here gathering into a vector.
struct Bytes {
  void putByte(uint8_t b) { v.push_back(b); }
  std::vector<uint8_t> v;
};

TEST(SharedRoutines, WordsAndCheckedHexParameters) {
  const uint8_t two[] = {0x34, 0x12};
  EXPECT_EQ(readWordAt(two), 0x1234);
  Bytes out;
  uint8_t buffer[3];
  EXPECT_EQ(writeHexByteParamChecked(out, 0x0A, buffer), 0);
  EXPECT_EQ(writeHexByteParamChecked(out, 0xFF, buffer), 0);
  // The literal is split because a hexadecimal escape takes in each hex digit after it: written in
  // one piece, the F's would become part of \x1f.
  EXPECT_EQ(std::string(out.v.begin(), out.v.end()), "0A\x1f" "FF\x1f");
  // The buffer belongs to the caller and keeps the digits of the last call, FFh, not those of 0Ah.
  EXPECT_EQ(buffer[0], 'F');
}

TEST(FontNames, AreCutToTheirFamily) {
  const struct {
    const char *name, *normalised;
  } cases[] = {
      {"Times New Roman  (TT)", "Times Roman"},
      {"ITC Avant Garde Gothic Book", "AvantGarde Book"},
      {"Letter Gothic", "Letter"},
      {"ITC Zapf Chancery Medium Italic", "ZapfChancery Medium"},
      {"New Century Schoolbook", "New Century Schlbk"},
      {"Helvetica Bold Oblique", "Helvetica"},
      {"Courier 10 Pitch", "Courier"},
      {"Times Roman 10pt (PC-8) (US)", "Times Roman"},
      {"CG Times (WN) Demi (FW)", "CG Times"},
      {"Line Printer 16.66cpi (IBM PC)", "Line Printer"},
      {"courier", ""},
      {"\xe9lite Pica", "Pica"},
  };
  // Sizes, pitches, bracketed suffixes and some style words go, while "Book" and "Medium" stay. A
  // lone lower-case "courier" leaves an empty name, so callers must be ready for one.
  for (const auto& c : cases) EXPECT_EQ(normaliseFontName(c.name), c.normalised) << c.name;
}

// The numbers are Windows language identifiers: CA is Catalan (1027), not Canada. An unknown pair
// gives 1033, US English, and so does "nl" in small letters, so the match heeds case.
TEST(Languages, TwoLetterCodesGiveWindowsNumbers) {
  EXPECT_EQ(languageNumber('N', 'L'), 1043);
  EXPECT_EQ(languageNumber('O', 'Z'), 3081);
  EXPECT_EQ(languageNumber('S', 'V'), 1053);
  EXPECT_EQ(languageNumber('C', 'A'), 1027);
  EXPECT_EQ(languageNumber('X', 'Y'), 1033);
  EXPECT_EQ(languageNumber('n', 'l'), 1033);
}

}  // namespace
}  // namespace vxr::wp
