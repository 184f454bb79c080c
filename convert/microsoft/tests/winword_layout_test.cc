// Word for Windows sections, columns, heads and feet, tables and frames,
// seen through the intermediate documents the reader writes.
#include <gtest/gtest.h>

#include <string>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/microsoft/tests/winword_builder.h"
#include "convert/microsoft/winword_reader.h"

namespace vxr::conv::ms::test {
namespace {

// Builds small Word documents in memory, converts them and compares stretches of the intermediate
// document's dump with the exact codes expected. Helpers make the raw modifier strings, a spec
// ties these to character positions of the text, and the built bytes go through the converter to a
// Conversion holding the exit code and the dump. The Macintosh tests take the same path with a
// builder and converter of their own. Run ranges and section starts are counted by hand from the
// text, so changing a text means counting its positions again.
const ConverterUnderTest WINWORD = {"vxr_vwfw", profile::CC59, &convertWordForWindows, "t.doc"};

Conversion run(const WinWordSpec& spec) { return convertWith(WINWORD, buildWinWord(spec), {"/B", "/V0"}); }

// Takes ints so that values from 128 to 255 can be listed without a narrowing error. Each is cut
// to its low 8 bits, and zeros are kept, which a plain string literal would end at.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// Section modifiers: 118 title page, 119 columns - 1, 120 the gap, 128 head flags.
std::string columns(int count, int gap) { return bytes({119, count - 1, 0, 120, gap & 0xFF, gap >> 8}); }
// The title page modifier, when asked for, goes ahead of the head flags: heads(2 | 16, true) gives
// the bytes 118, 1, 128, 18.
std::string heads(int flags, bool titlePage = false) {
  return titlePage ? bytes({118, 1, 128, flags}) : bytes({128, flags});
}

TEST(WinWordSections, TwoColumnsOfALetterPage) {
  // 720 between them on a 12240 page with 1800 margins: 3960 each.
  const Conversion c = run({.text = "one\rtwo\r", .sections = {{0, columns(2, 720)}, {4, ""}}});
  // The second section starts at character 4, the "t" of "two", because "one" and its paragraph
  // end take 0 to 3.
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // The edges follow from the widths: 1800 + 3960 = 5760, 720 further is 6480, and 6480 + 3960 =
  // 10440. The same edges in characters of 144 twips, halves rounded up, are 13, 40, 45 and 73.
  // The second section has no column modifier, so the columns are closed before its own codes.
  EXPECT_NE(c.dump.find("PAGE_NUMBER_START 0 0 1 0 0\nCOLUMN_DEFINITION 05 2 13 40 0 45 73 0 1800 5760 0 6480 10440 0\n"
                        "COLUMNS_ON\n\"one\"\nHNL\nCOLUMNS_OFF\nPAGE_NUMBER_START 0 0 1 0 0\n\"two\"\n"),
            std::string::npos)
      << c.dump;
}

TEST(WinWordSections, HeadsAndFeetWithTheirKinds) {
  struct Case {
    const char* name;
    std::string modifiers;
    // Texts go to the flags that are set, lowest bit first, and not in the order the flags are
    // written in the case: with 16 | 8 the first text belongs to 8 and the second to 16.
    std::vector<std::string> heads;
    const char* expected;  // from the first head code on
  } cases[] = {
      {"an even head and an odd foot: the odd head written empty",
       heads(1 | 8),
       {"Even\r", "Odd foot\r"},
       "HEADER 00 0 13 73 1 3\nEND_OF_HEADER_FOOTER 0 08 0 3\n"
       "HEADER 00 0 13 73 1 3\n\"Even\"\nHNL\nEND_OF_HEADER_FOOTER 2 11 0 3\n"
       "FOOTER 00 0 13 73 1 3\n\"Odd foot\"\nHNL\nEND_OF_HEADER_FOOTER 2 06 0 3\n\"x\"\n"},
      {"a title page with its own head: the first-page foot written empty",
       heads(2 | 16, true),
       {"Odd\r", "First\r"},
       "FOOTER 00 0 13 73 1 3\nEND_OF_HEADER_FOOTER 0 07 0 1\n"
       "HEADER 00 0 13 73 1 3\n\"Odd\"\nHNL\nEND_OF_HEADER_FOOTER 2 04 0 2\n"
       "HEADER 00 0 13 73 1 3\n\"First\"\nHNL\nEND_OF_HEADER_FOOTER 2 05 0 1\n\"x\"\n"},
      {"a first-page head without a title page is read over",
       heads(16 | 8),
       {"Foot\r", "Dropped\r"},
       "FOOTER 00 0 13 73 1 3\n\"Foot\"\nHNL\nEND_OF_HEADER_FOOTER 2 06 0 3\n\"x\"\n"},
  };
  // The last number of each END_OF_HEADER_FOOTER depends on the title page: 3 without one, and
  // with one 1 for the first page's and 2 for the others.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Conversion c = run({.text = "x\r", .sections = {{0, k.modifiers}}, .heads = k.heads});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    const size_t at = c.dump.find("PAGE_NUMBER_START 0 0 1 0 0\n");
    ASSERT_NE(at, std::string::npos) << c.dump;
    // 28 is the length of the PAGE_NUMBER_START line with its line end, so the comparison starts
    // at the code right after it.
    const std::string after = c.dump.substr(at + 28);
    // The heads' own lines end with HNL too, so the cut is looked for only from the body's "x" on.
    // The expected text therefore stops after "x" and before its HNL.
    EXPECT_EQ(after.substr(0, after.find("HNL\n", after.find("\"x\"")) ), k.expected);
  }
}

// A paragraph group: the style number, 6 bytes and the modifiers.
std::string pap(const std::string& modifiers) { return bytes({0, 0, 0, 0, 0, 0, 0}) + modifiers; }

// A row's definition: two cells from the margin, 2880 twips each, the
// second with a border at its top (bits 0-2: a double one).
std::string twoCells(int height = 0) {
  // The cell count, then one more edge than there are cells, as low-byte-first words: 0, 0x0B40 =
  // 2880 and 0x1680 = 5760.
  std::string d = bytes({2, 0, 0, 0x40, 0x0B, 0x80, 0x16});
  // Ten bytes describe each cell. The first cell's are all zero, so it has no borders.
  d += std::string(10, '\0');
  // The second cell's top border word is at bytes 2 and 3; its value 1 sets the lowest of the
  // three bits for a double line.
  d += bytes({0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  // The length is a word after the modifier number. It counts the definition alone, 7 + 10 + 10 =
  // 27 bytes, so a zero high byte is enough.
  std::string m = bytes({154, static_cast<int>(d.size()), 0}) + d;
  // A negative height is stored in two's complement: -480 is 0xFE20 and gives the bytes 0x20,
  // 0xFE. Zero stands for no height modifier at all.
  if (height != 0) m += bytes({153, height & 0xFF, (height >> 8) & 0xFF});
  return m;
}

TEST(WinWordTables, RowsOfCellsBetweenColumnCodes) {
  // Modifier 24 marks a paragraph as part of a table, and 25 marks the one that ends a row.
  const std::string inTable = bytes({24, 1}), rowEnd = bytes({24, 1, 25, 1});
  // The literals are split after \x07 because a hex escape takes in every hex digit that follows:
  // "\x07b" would be the single character 0x7B. Each row is three paragraphs, two cells and a row
  // end. The row end carries the definition, yet the row's codes have to come out before its first
  // cell.
  const Conversion c = run({.text = "a\x07" "b\x07" "\x07" "c\x07" "d\x07" "\x07" "after\r",
                            .paraRuns = {{0, 2, pap(inTable)}, {2, 4, pap(inTable)}, {4, 5, pap(rowEnd + twoCells())},
                                         {5, 7, pap(inTable)}, {7, 9, pap(inTable)}, {9, 10, pap(rowEnd + twoCells(-480))},
                                         {10, 16, pap("")}}});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // Of the two border groups the first cell's is 0000 and the second's 2000, where the leading 2
  // is the double line at the top.
  const std::string row = "TABLE_ROW 2 0 0 0000 2000 0\n\"a\"\nHCB\n\"b\"\nHCB\n";
  // Both rows have the same edges, so one COLUMN_DEFINITION serves them and the columns stay on
  // until "after". The edges are 1800, 1800 + 2880 = 4680 and 4680 + 2880 = 7560. The height of
  // -480 shows up as kind 2 with 480.
  EXPECT_NE(c.dump.find("COLUMN_DEFINITION 0A 2 13 33 0 33 53 0 1800 4680 0 4680 7560 0\nCOLUMNS_ON\n" + row +
                        "TABLE_ROW 2 2 480 0000 2000 0\n\"c\"\nHCB\n\"d\"\nHCB\nCOLUMNS_OFF\n\"after\"\n"),
            std::string::npos)
      << c.dump;
}

TEST(WinWordTables, TextInACellBreaksAtItsWidth) {
  // Cells of 2880 twips: 20 characters of 144 twips each.
  const std::string inTable = bytes({24, 1}), rowEnd = bytes({24, 1, 25, 1});
  const std::string text = "aaaa bbbb cccc dddd eeee ffff\x07" "b\x07" "\x07";
  // The first cell's text has 29 characters, so its mark is at 29 and the next cell starts at 30.
  // The later ranges are then 30 to 32 and 32 to 33.
  const uint32_t first = static_cast<uint32_t>(text.find('\x07') + 1);
  const Conversion c = run({.text = text,
                            .paraRuns = {{0, first, pap(inTable)}, {first, first + 2, pap(inTable)},
                                         {first + 2, first + 3, pap(rowEnd + twoCells())}}});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // "aaaa bbbb cccc dddd " is exactly 20 characters with its last blank, so it fills the line and
  // "eeee" begins the next. The break is a soft one, as it is not in the document's text.
  EXPECT_NE(c.dump.find("\"aaaa bbbb cccc dddd \"\nSNL\n\"eeee ffff\"\nHCB\n\"b\"\nHCB\n"), std::string::npos) << c.dump;
}

TEST(WinWordFrames, FramedParagraphsAndLeavingThem) {
  // 26/27/28: 1440 across, 720 down, 2880 wide; 29: anchored to the page down.
  const std::string framed = bytes({26, 0xA0, 0x05, 27, 0xD0, 0x02, 28, 0x40, 0x0B, 29, 0x20});
  // The second paragraph's group has no modifiers, so it is outside the frame and END_OF_FRAME has
  // to come before its text.
  const Conversion c =
      run({.text = "in\rout\r", .paraRuns = {{0, 3, pap(framed)}, {3, 7, pap("")}}});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  EXPECT_NE(c.dump.find("FRAME 00 0 4 0 0 0 2880 0 1440 720 0 0 0 0 0000 00\n\"in\"\nHNL\nEND_OF_FRAME\n\"out\"\n"),
            std::string::npos)
      << c.dump;
}

TEST(WinWordEnd, WhatIsOpenAtTheEndIsClosed) {
  const std::string framed = bytes({26, 0xA0, 0x05, 28, 0x40, 0x0B});
  // It has the 7 bytes of a paragraph group without modifiers, so the frame's modifiers can be
  // appended to it directly in the last case.
  const std::string heading = bytes({254, 0, 0, 0, 0, 0, 0});  // heading 1, a built-in style
  struct Case {
    const char* name;
    WinWordSpec spec;
    std::string tail;  // after the last text's line end
  } cases[] = {
      {"a frame", {.text = "in\r", .paraRuns = {{0, 3, pap(framed)}}}, "END_OF_FRAME\n"},
      {"text columns", {.text = "in\r", .sections = {{0, columns(2, 720)}}}, "COLUMNS_OFF\n"},
      {"a style, with Normal's characters", {.text = "in\r", .paraRuns = {{0, 3, heading}}},
       "STYLE_OFF \"heading 1\" 254\nBOLD_OFF\nFONT_CHANGE 10 2 12 0 200 \"Tms Rmn\"\nUNDERLINE_OFF\nSTYLE_PROPERTIES_END\n"},
      {"all three", {.text = "in\r", .paraRuns = {{0, 3, heading + framed}}, .sections = {{0, columns(2, 720)}}},
       "STYLE_OFF \"heading 1\" 254\nBOLD_OFF\nFONT_CHANGE 10 2 12 0 200 \"Tms Rmn\"\nUNDERLINE_OFF\nSTYLE_PROPERTIES_END\nEND_OF_FRAME\nCOLUMNS_OFF\n"},
  };
  // With all three open, the closing order is style, frame, columns.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Conversion c = run(k.spec);
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    const size_t at = c.dump.find("\"in\"\nHNL\n");
    ASSERT_NE(at, std::string::npos) << c.dump;
    // 9 is the length of the searched text: "in" in its quotes and a line end are 5, HNL and its
    // line end 4. The rest of the dump is compared to its very end, so a code too many fails as
    // well.
    EXPECT_EQ(c.dump.substr(at + 9), k.tail);
  }
}

TEST(WinWordPictures, ALinkedPictureNamesItsFileAndOthersAreDropped) {
  // The picture header: length, header length, mapping mode; then the data.
  const auto pic = [](uint16_t mode, const std::string& data) {
    std::string p = bytes({0, 0, 0, 0, 10, 0, mode & 0xFF, mode >> 8, 0, 0}) + data;
    // Only the lowest byte of the four-byte length is set, which is enough below 256. With the 16
    // characters of the file name and its closing zero the length is 10 + 17 = 27.
    p[0] = static_cast<char>(p.size());
    return p;
  };
  struct Case {
    const char* name;
    uint16_t mode;
    const char* codes;
  } cases[] = {{"linked", 98, "\"a\"\nPICTURE_FILE \"C:\\\\PICS\\\\LOGO.WMF\"\n\"b\"\n"}, {"a metafile", 8, "\"ab\"\n"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string text = "a\x01" "b\r";
    // The text begins at 384 and the tail is expected right after it, so with 4 characters the
    // picture header is at 388.
    const uint32_t at = static_cast<uint32_t>(384 + text.size());
    // Version 2 property bytes of length 18: the picture offset at 15-18.
    std::string property(18, '\0');
    // Lowest byte first, into indexes 14 to 17: 388 is 0x184, so the bytes are 0x84, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i) property[14 + i] = static_cast<char>(at >> (8 * i));
    // Only the picture character, at position 1, gets the property with the offset. The runs on
    // both sides are empty.
    const Conversion c = run({.text = text,
                              .charRuns = {{0, 1, ""}, {1, 2, property}, {2, 4, ""}},
                              .tail = pic(k.mode, std::string("C:\\PICS\\LOGO.WMF") + '\0')});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    // The dump doubles each backslash, hence four in the literal for one in the name. A dropped
    // picture does not split the text around it, so "ab" stays one run.
    EXPECT_NE(c.dump.find(k.codes), std::string::npos) << c.dump;
  }
}

TEST(MacWordPictures, ThePictureCodeWithItsFrameAndData) {
  const ConverterUnderTest mac = {"vxr_vwm4", profile::CC43, &convertWordForMacintosh, "t.doc"};
  const std::string text = "a\x01" "b";
  // The text starts at 256. The one byte added is the character after the text that the last run,
  // 2 to 4, also covers, so the picture is at 256 + 3 + 1 = 260.
  const uint32_t at = static_cast<uint32_t>(256 + text.size() + 1);
  // Property bytes of length 12: the picture offset in the last three.
  const std::string property = bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(at >> 16 & 0xFF), static_cast<int>(at >> 8 & 0xFF), static_cast<int>(at & 0xFF)});
  struct Case {
    const char* name;
    uint32_t length;
    const char* code;
  } cases[] = {{"with data", 32, "PICTURE 0 1 2 3 4 0 ABCD\n"}, {"shorter than its header: no data", 20, "PICTURE 0 1 2 3 4 0 \"\"\n"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string pict(40, '\0');
    // The length is a four-byte number with its highest byte first, so index 3 is its low byte.
    // The buffer has 40 bytes in both cases; the stated length alone decides whether 0xAB and 0xCD
    // at 30 and 31 count as data.
    pict[3] = static_cast<char>(k.length);
    pict[30] = '\xAB';
    pict[31] = '\xCD';
    // The low bytes of the words at 32, 34, 36 and 38. The values 1 to 4 differ so that exchanged
    // words would show in the PICTURE code.
    for (int i = 0; i < 4; ++i) pict[33 + 2 * i] = static_cast<char>(i + 1);
    const Conversion c = convertWith(mac, buildMacWord(text, false, {}, {{0, 1, ""}, {1, 2, property}, {2, 4, ""}}, pict),
                                     {"/B", "/V0"});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    EXPECT_NE(c.dump.find(std::string("\"a\"\n") + k.code + "\"b\"\n"), std::string::npos) << c.dump;
  }
}

// The Macintosh has no head flags: the heads table's first entry is the
// head and its second the foot of every page (an empty entry: none), the
// last entry the stream's closing mark; they are written once, at the
// first section.
TEST(MacWordSections, TheHeadAndFootOfEveryPage) {
  const ConverterUnderTest mac = {"vxr_vwm4", profile::CC43, &convertWordForMacintosh, "t.doc"};
  const std::string head = "HEADER 00 0 13 73 1 3\n\"Head\"\nHNL\nEND_OF_HEADER_FOOTER 2 04 0 3\n",
                    foot = "FOOTER 00 0 13 73 1 3\n\"Foot\"\nHNL\nEND_OF_HEADER_FOOTER 2 06 0 3\n";
  // One section from the first character on, without modifiers.
  const std::vector<std::pair<uint32_t, std::string>> oneSection = {{0, ""}};
  struct Case {
    const char* name;
    std::vector<std::string> heads;
    std::vector<std::pair<uint32_t, std::string>> sections;
    std::string expected;  // from the first head code to the text
  } cases[] = {
      {"a head and a foot", {"Head\r", "Foot\r"}, oneSection, head + foot},
      {"a foot alone: the empty entry is no head", {"", "Foot\r"}, oneSection, foot},
      {"a head alone: the entry after it is the closing mark", {"Head\r"}, oneSection, head},
      {"no sections", {"Head\r", "Foot\r"}, {}, head + foot},
      {"a title page: the first page's written empty first",
       {"Head\r", "Foot\r"},
       {{0, bytes({118, 1})}},
       "HEADER 00 0 13 73 1 3\nEND_OF_HEADER_FOOTER 0 05 0 1\nFOOTER 00 0 13 73 1 3\nEND_OF_HEADER_FOOTER 0 07 0 1\n"
       "HEADER 00 0 13 73 1 3\n\"Head\"\nHNL\nEND_OF_HEADER_FOOTER 2 04 0 2\n"
       "FOOTER 00 0 13 73 1 3\n\"Foot\"\nHNL\nEND_OF_HEADER_FOOTER 2 06 0 2\n"},
      {"a later section writes them no more", {"Head\r", "Foot\r"}, {{0, ""}, {2, ""}}, head + foot},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Conversion c = convertWith(mac, buildMacWord({.text = "x\ry", .heads = k.heads, .sections = k.sections}),
                                     {"/B", "/V0"});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    const size_t at = c.dump.find("HEADER 00"), foot = c.dump.find("FOOTER 00");
    // npos is the largest size_t, so when one of the two is not there the minimum is the other. It
    // is npos only if neither was written.
    ASSERT_NE(std::min(at, foot), std::string::npos) << c.dump;
    const std::string from = c.dump.substr(std::min(at, foot));
    EXPECT_EQ(from.substr(0, from.find("\"x\"")), k.expected) << c.dump;
    // After the body's first text neither code may come again. In the last case the second section
    // starts at 2, the "y", and has to leave the heads alone.
    EXPECT_EQ(from.find("HEADER", from.find("\"x\"")), std::string::npos) << c.dump;
    EXPECT_EQ(from.find("FOOTER", from.find("\"x\"")), std::string::npos) << c.dump;
  }
}

}  // namespace
}  // namespace vxr::conv::ms::test

namespace vxr::conv::ms::test {
namespace {

// The text of the dump's quoted runs, soft line ends as "|".
std::string textWithSoftEnds(const std::string& dump) {
  std::string out;
  for (size_t at = 0; at < dump.size();) {
    const size_t end = dump.find('\n', at);
    // On a last line without a line end the count is npos - at, which substr limits to what is
    // left.
    const std::string line = dump.substr(at, end - at);
    // The whole line has to be in quotes, so a code that merely ends in a quoted name, such as a
    // FONT_CHANGE, is not taken for text.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') out += line.substr(1, line.size() - 2);
    else if (line.rfind("SNL", 0) == 0) out += '|';
    at = end == std::string::npos ? dump.size() : end + 1;
  }
  return out;
}

TEST(WinWordLines, FullLinesBreakBetweenWordsAndFullPagesSoftly) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i % 10) + " ";
  const Conversion c = run({.text = words + "\r"});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  const std::string t = textWithSoftEnds(c.dump);
  std::string joined;
  for (char ch : t)
    if (ch != '|') joined += ch;
  // With the soft ends taken out the text has to be the input again, so the blank at a break is
  // neither lost nor doubled.
  EXPECT_EQ(joined, words);
  ASSERT_NE(t.find('|'), std::string::npos) << c.dump;
  EXPECT_EQ(t[t.find('|') - 1], ' ');  // after a blank, never inside a word
  // 54 lines of text a page: the 54th paragraph end breaks the page.
  std::string lines;
  // 60 paragraphs are 6 more than a page holds, so there is one to break. 12960 twips between the
  // margins at 240 twips a line give the 54.
  for (int i = 0; i < 60; ++i) lines += "line\r";
  const Conversion p = run({.text = lines});
  ASSERT_EQ(p.code, 0);
  const size_t soft = p.dump.find("SOFT_NEW_PAGE");
  ASSERT_NE(soft, std::string::npos);
  size_t before = 0;
  // Stops when the next HNL is behind the page break, or when there is none, since npos is not
  // below soft.
  for (size_t at = p.dump.find("HNL\n"); at < soft; at = p.dump.find("HNL\n", at + 1)) ++before;
  EXPECT_EQ(before, 54u);
}

TEST(WinWordLines, TabStopsOfEachKind) {
  // 15: stops added at 1440 right, 2880 decimal, 4320 centred.
  const std::string stops = bytes({15, 11, 0, 3, 0xA0, 0x05, 0x40, 0x0B, 0xE0, 0x10, 2, 3, 1});
  struct Case {
    const char* name;
    std::string text;
    const char* codes;
  } cases[] = {
      {"right", "a\tb\tc\r", "\"a\"\nFLUSH_RIGHT 44 23 23\n\"b\"\nEND_FLUSH_RIGHT\nDECIMAL_TAB\n\"c\"\n"},
      {"centred", "a\t\t\tb\r", "\"a\"\nFLUSH_RIGHT 44 23 23\nEND_FLUSH_RIGHT\nDECIMAL_TAB\nCENTER_TAB\nTAB\n\"b\"\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The right stop shows in the codes as 23: margin 1800 + 1440 = 3240 twips, and 3240 / 144 =
    // 22.5, rounded up.
    const Conversion c = run({.text = k.text, .paraRuns = {{0, static_cast<uint32_t>(k.text.size()), pap(stops)}}});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    EXPECT_NE(c.dump.find(k.codes), std::string::npos) << c.dump;
  }
  // Past the last stop of the line: a blank, a soft line end, the first
  // stop. Courier at 10 points, 120 twips a letter, on a line of 1000.
  const std::string narrow = bytes({16, 0xD8, 0x1D});
  const std::string text = "xxxxxxxx\ty\r";
  const Conversion c = run({.text = text, .fonts = {"Courier"}, .paraRuns = {{0, static_cast<uint32_t>(text.size()), pap(narrow)}}});
  ASSERT_EQ(c.code, 0);
  // The eight letters take 8 * 120 = 960 twips, so no stop is left before 1000. The tab is written
  // as a blank and again as a TAB on the new line.
  EXPECT_NE(c.dump.find("\"xxxxxxxx \"\nSNL\nTAB\n\"y\"\n"), std::string::npos) << c.dump;
}

}  // namespace
}  // namespace vxr::conv::ms::test
