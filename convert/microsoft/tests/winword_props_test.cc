// Word for Windows styles and properties: the style sheet, the character
// property bytes, the modifiers and the codes written for them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "convert/engine/exit_codes.h"
#include "convert/microsoft/tests/converter_run.h"
#include "convert/microsoft/tests/winword_builder.h"
#include "convert/microsoft/winword_format.h"
#include "convert/microsoft/winword_props.h"
#include "convert/microsoft/winword_reader.h"

namespace vxr::conv::ms::test {
namespace {

// Checks how styles, character properties and modifiers become codes, mostly by building a
// document, converting it and searching its dump. The helpers make raw property bytes and
// paragraph groups, which go either into a style sheet or into the runs of the text. A run's
// properties are read against its paragraph's style, so the expected codes depend on both. The
// last two tests leave the document out and apply modifiers to a WordStyleSheet directly, which
// also lets them look at the returned lengths.
const ConverterUnderTest WINWORD = {"vxr_vwfw", profile::CC59, &convertWordForWindows, "t.doc"};

Conversion run(const WinWordSpec& spec) { return convertWith(WINWORD, buildWinWord(spec), {"/B", "/V0"}); }

// Each value is cut to 8 bits and zeros are kept, so operands may be written as plain numbers.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// Version 2 character property bytes: flags, flags, marks, 0, font (2),
// size (2), spacing, colour and underline, position, 0, language (2).
std::string chp(int flags, int marks, int font = 0, int size = 20, int colourUnderline = 0, int position = 0) {
  // Bit 4 of flags, strike-out, has its place in the second flag byte, so it is cleared from the
  // first and set there: chp(2 | 4, 0) starts with 2, 4. Font and size are words with the low byte
  // first.
  return bytes({flags & 0xFB, (flags & 4) ? 4 : 0, marks, 0, font & 0xFF, font >> 8, size & 0xFF, size >> 8, 0,
                colourUnderline, position, 0, 0, 0});
}

// A paragraph group: the style number, 6 bytes and the modifiers.
std::string pap(int style, const std::string& modifiers = "") { return bytes({style, 0, 0, 0, 0, 0, 0}) + modifiers; }

// Bits of the marks byte. A font, size, colour, underline or position counts only when its bit is
// set; without it the style's value stays, whatever the byte holds.
constexpr int MARK_COLOUR = 1, MARK_FONT = 2, MARK_SIZE = 4, MARK_UNDERLINE = 8, MARK_POSITION = 16;

TEST(WinWordStyles, StyleSheetBuiltInsAndParagraphStyles) {
  // Normal (0), a user style "Quote" (1) in italic Arial 12 based on Normal,
  // heading 1 not defined: its built-in defaults. 1 built-in style slot (255).
  const std::string sheet = buildStyleSheet(
      1, {{.name = "", .characters = "", .paragraph = pap(255, bytes({17, 0xD0, 0x02, 21, 0xF0, 0x00}))},
          {.name = "", .characters = "", .paragraph = pap(0), .base = 222},
          {.name = "Quote", .characters = chp(2, MARK_FONT | MARK_SIZE, 1, 24), .paragraph = pap(1, bytes({5, 1}))}});
  const std::string text = "quoted\rHead\rplain\r";
  // The ranges follow the paragraphs: "quoted" with its end is 0 to 7, "Head" 7 to 12, "plain" 12
  // to 18. 254 is heading 1, which the sheet does not define.
  const Conversion c = run({.text = text,
                            .fonts = {"Times New Roman", "Arial"},
                            .paraRuns = {{0, 7, pap(1)}, {7, 12, pap(254)}, {12, 18, pap(0)}},
                            .styleSheet = sheet});
  ASSERT_EQ(c.code, 0) << c.dump;
  EXPECT_TRUE(c.wellFormed);
  const auto has = [&](const std::string& s) { EXPECT_NE(c.dump.find(s), std::string::npos) << s << "\n" << c.dump; };
  // A definition holds the style's character and paragraph codes, not the
  // lines its space before makes.
  has("STYLE_DEFINITION Quote 1 ({BASED_ON Normal 0} {ITALIC_ON} {FONT_CHANGE 12 0 10 1 240 Arial} {CENTER 0 43 85} "
      "{STYLE_OFF_PART})\n");
  // The sheet gives no name for style 255, so "normal indent" comes from the reader. Its 720 is
  // added to the margin, 1800 + 720 = 2520, and its 240 is the space before.
  has("STYLE_DEFINITION \"normal indent\" 255 ({BASED_ON Normal 0} {FONT_CHANGE 12 0 10 0 240 \"Times New Roman\"} "
      "{SPACE_BEFORE 240 1} {FIRST_LINE_INDENT 5 5 2520 2520 1800} {STYLE_OFF_PART})\n");
  // The style's use carries its characters; its paragraph codes follow.
  has("STYLE_ON Quote 1\nITALIC_ON\nFONT_CHANGE 10 0 10 1 240 Arial\nSTYLE_PROPERTIES_END\nCENTER 0 43 85\n\"quoted\"\n"
      "END_CENTER\nHNL\n");
  // Leaving it brings back Normal's characters before the next style's.
  // heading 1: space before 240, bold, underlined, 12 points in font 2
  // (beyond the table: font 0, as Normal's from the null style).
  has("STYLE_OFF Quote 1\nITALIC_OFF\nFONT_CHANGE 10 1 10 0 240 \"Times New Roman\"\nSTYLE_PROPERTIES_END\n"
      "STYLE_ON \"heading 1\" 254\nBOLD_ON\nUNDERLINE_MODE 00 02\nUNDERLINE_ON\nSTYLE_PROPERTIES_END\n"
      "SPACE_BEFORE 240 1\nHNL 1\n\"Head\"\nHNL\n");
  // No FONT_CHANGE is written here: the heading came out in Normal's font and size, and only
  // differences get a code.
  has("STYLE_OFF \"heading 1\" 254\nBOLD_OFF\nUNDERLINE_OFF\nSTYLE_PROPERTIES_END\n\"plain\"\nHNL\n");
}

TEST(WinWordStyles, BordersAndTheKindsOfAChangedSet) {
  // Modifiers 30-33: the top, left, bottom and right border words.
  const auto sides = [](int top, int left, int bottom, int right) {
    // Every border word follows its own modifier number with the low byte first.
    return bytes({30, top & 0xFF, top >> 8, 31, left & 0xFF, left >> 8, 32, bottom & 0xFF, bottom >> 8, 33,
                  right & 0xFF, right >> 8});
  };
  // Bits 0-2 double (2), bit 14 shadowed (8), width 7 (6), bit 8 thick
  // (5); width 2 single (1), width 1 hairline (7).
  const std::string mixed = sides(0x0001, 0x4000, 0x01C0, 0x0140), thin = sides(0x0080, 0x0040, 0, 0);
  const Conversion c = run({.text = "a\rb\rc\rd\r",
                            .paraRuns = {{0, 2, pap(0, mixed)}, {2, 4, pap(0, thin)}, {4, 6, pap(0, thin)},
                                         {6, 8, pap(0)}}});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // Collects the border codes between the last paragraph end ahead of the text and the text
  // itself. The first paragraph has no such end, so its search begins with the dump.
  const auto before = [&](const char* text) {
    const size_t at = c.dump.find(text);
    const size_t from = c.dump.rfind("HNL\n", at);
    std::string codes;
    for (size_t i = from == std::string::npos ? 0 : from; i < at;) {
      const size_t eol = c.dump.find('\n', i);
      const std::string line = c.dump.substr(i, eol - i);
      if (line.rfind("PARAGRAPH_BORDER", 0) == 0 || line.rfind("BORDER_KINDS", 0) == 0) codes += line + "\n";
      i = eol + 1;
    }
    return codes;
  };
  EXPECT_EQ(before("\"a\""), "PARAGRAPH_BORDER 2865\nBORDER_KINDS 2865\n") << c.dump;
  EXPECT_EQ(before("\"b\""), "PARAGRAPH_BORDER 1700\nBORDER_KINDS 1700\n");
  // The same set as the paragraph before: its border is written again, but the kinds only when
  // they change.
  EXPECT_EQ(before("\"c\""), "PARAGRAPH_BORDER 1700\n");
  // Leaving the borders sets the kinds back to 0000 and writes no PARAGRAPH_BORDER.
  EXPECT_EQ(before("\"d\""), "BORDER_KINDS 0000\n");
}

TEST(WinWordStyles, AlignmentOpensAgainAfterAForcedBreak) {
  // Modifier 5 is the alignment: 1 centres, 2 sets flush right.
  const std::string centred = pap(0, bytes({5, 1})), right = pap(0, bytes({5, 2}));
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> runs;
    std::string body;  // from the first text on
  } cases[] = {
      {"a forced line break in a centred paragraph", "one\vtwo\r", {{0, 8, centred}},
       "\"one\"\nEND_CENTER\nLINE_BREAK\nHNL\nCENTER 0 43 85\n\"two\"\nEND_CENTER\nHNL\n"},
      {"a page break in a flush-right paragraph", "one\ftwo\r", {{0, 8, right}},
       "\"one\"\nEND_FLUSH_RIGHT\nHNP\nFLUSH_RIGHT 10 73 85\n\"two\"\nEND_FLUSH_RIGHT\nHNL\n"},
      {"a break that ends the paragraph: the next one's codes alone", "one\v\rtwo\r", {{0, 5, centred}, {5, 9, pap(0)}},
       "\"one\"\nEND_CENTER\nLINE_BREAK\nHNL\nHNL\n\"two\"\nHNL\n"},
  };
  // An alignment is closed before the forced break and opened again only when more text of the
  // paragraph follows. In the third case nothing does, so the next paragraph starts without an
  // extra pair of codes.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Conversion c = run({.text = k.text, .paraRuns = k.runs});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    const size_t at = c.dump.find("\"one\"");
    ASSERT_NE(at, std::string::npos) << c.dump;
    // Compared to the end of the dump, so an alignment code left open or written twice at the end
    // would show.
    EXPECT_EQ(c.dump.substr(at), k.body);
  }
}

// Normal, then styles 1..n each based on the one before.
std::vector<StyleEntry> chain(int n) {
  // The entry's index is its style number, and base i - 1 points to the entry before it. Base 222
  // lets the chain end at Normal.
  std::vector<StyleEntry> v{{.name = "", .characters = "", .paragraph = pap(0), .base = 222}};
  for (int i = 1; i <= n; ++i) {
    std::string name(1, 'S');
    // Keeps the names apart: style 1 is "SB", style 2 "SC".
    name.push_back(static_cast<char>('A' + i));
    v.push_back({.name = name, .characters = "", .paragraph = pap(i), .base = static_cast<uint8_t>(i - 1)});
  }
  return v;
}

// A style based on itself would never reach an end, so following the bases has to be limited. The
// limit also refuses a chain of 12 that does end, while one of 5 is accepted.
TEST(WinWordStyles, BasesThatGoRoundEndWithNine) {
  struct Case {
    const char* name;
    std::vector<StyleEntry> styles;
    int code;
  } cases[] = {
      {"based on itself", {{.name = "", .characters = "", .paragraph = pap(0), .base = 222}, {.name = "Loop", .characters = "", .paragraph = pap(1), .base = 1}}, ERR_INVALID_DOCUMENT},
      {"a chain of 12", chain(12), ERR_INVALID_DOCUMENT},
      {"a chain of 5", chain(5), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // There are no built-in slots in these sheets, so the last entry's index is also its style
    // number. The text uses that one, which makes the reader follow the whole chain.
    const uint8_t last = static_cast<uint8_t>(k.styles.size() - 1);
    const Conversion c = run({.text = "x\r", .paraRuns = {{0, 2, pap(last)}}, .styleSheet = buildStyleSheet(0, k.styles)});
    EXPECT_EQ(c.code, k.code);
  }
}

TEST(WinWordStyles, CharacterPropertiesWriteTheirCodes) {
  // Normal itself is bold here, so a run that sets the bold bit turns bold off, and a run without
  // it stays bold.
  const std::string sheet = buildStyleSheet(0, {{.name = "", .characters = chp(1, 0), .paragraph = pap(0), .base = 222}});
  struct Case {
    const char* name;
    std::string property;
    const char* codes;  // between "a" and "b"
  } cases[] = {
      {"bold is the difference from a bold style", chp(1, 0), "BOLD_OFF\n"},
      {"italic and strike-out", chp(2 | 4, 0), "ITALIC_ON\nSTRIKEOUT_ON\n"},
      {"raised", chp(0, MARK_POSITION, 0, 20, 0, 6), "SUPERSCRIPT_ON\n"},
      {"lowered", chp(0, MARK_POSITION, 0, 20, 0, 250), "SUBSCRIPT_ON\n"},
      {"a position without its mark", chp(0, 0, 0, 20, 0, 6), ""},
      {"double underline", chp(0, MARK_UNDERLINE, 0, 20, 3 << 5), "UNDERLINE_MODE 00 03\nDOUBLE_UNDERLINE_ON\n"},
      {"red", chp(0, MARK_COLOUR, 0, 20, 6), "COLOR 12 255 0 0\n"},
      {"a font beyond the table is font 0", chp(0, MARK_FONT | MARK_SIZE, 9, 48), "FONT_CHANGE 10 0 5 0 480 \"Times New Roman\"\n"},
  };
  // Two operands need arithmetic: a position of 250 is the signed byte -6, hence lowered, and a
  // size of 48 half-points is 480 twips.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The property is on the blank between the letters only, so its codes come out after "a" and
    // before " ".
    const Conversion c = run({.text = "a b\r",
                              .fonts = {"Times New Roman"},
                              .charRuns = {{0, 1, ""}, {1, 2, k.property}, {2, 4, ""}},
                              .styleSheet = sheet});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    // With no code expected the text must not be split either, so the three characters have to be
    // one run.
    if (*k.codes == '\0') {
      EXPECT_NE(c.dump.find("\"a b\"\n"), std::string::npos) << c.dump;
      continue;
    }
    const size_t a = c.dump.find("\"a\"\n");
    ASSERT_NE(a, std::string::npos) << c.dump;
    const size_t b = c.dump.find("\" \"\n", a);
    ASSERT_NE(b, std::string::npos) << c.dump;
    // 4 is the length of the quoted "a" with its line end. What remains up to the blank is exactly
    // the codes of the change.
    EXPECT_EQ(c.dump.substr(a + 4, b - a - 4), k.codes) << c.dump;
  }
}

TEST(WinWordStyles, HiddenTextIsCarriedInItsCode) {
  // The property with flag 0x80 covers 5 to 9, the four letters of "gone"; the blanks on both
  // sides stay visible text.
  const Conversion c = run({.text = "seen gone seen\r", .charRuns = {{0, 5, ""}, {5, 9, chp(0x80, 0)}, {9, 15, ""}}});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  EXPECT_NE(c.dump.find("\"seen \"\nHIDDEN_TEXT gone\n\" seen\"\n"), std::string::npos) << c.dump;
}

TEST(WinWordStyles, APieceOfAFastSavedFileBringsItsModifiers) {
  const Conversion c = run({.text = "plain half,bold half\r", .fastSaved = true, .pieceModifiers = bytes({60, 1})});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  // The text of 21 characters is cut into pieces at 10, just before the comma. Modifier 60 comes
  // with the second piece alone, so bold starts in the middle of a paragraph whose runs say
  // nothing of it.
  EXPECT_NE(c.dump.find("\"plain half\"\nBOLD_ON\n\",bold half\"\nHNL\nBOLD_OFF\n"), std::string::npos) << c.dump;
}

TEST(WinWordStyles, ModifiersAndTheirOperands) {
  WordStyleSheet sheet({.mac = false, .version = 2});
  WordCharProps boldStyle;
  boldStyle.setFlag(FLAG_BOLD, true);
  struct Case {
    const char* name;
    std::string modifier;
    int length;
    bool bold;
  } cases[] = {
      {"129 in a bold style turns bold off", bytes({60, 129}), 2, false},
      {"128 takes the style's", bytes({60, 128}), 2, true},
      {"other operands are ignored", bytes({60, 7}), 2, true},
      {"an unknown number", bytes({2, 1}), -1, true},
      {"an operand cut short", bytes({16, 1}), -1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WordProps p;
    // The properties start as the style's own, the state a modifier finds when a run is read.
    p.ch = boldStyle;
    const std::span<const uint8_t> m(reinterpret_cast<const uint8_t*>(k.modifier.data()), k.modifier.size());
    // The length returned counts the number and its operands, so a caller can step to the next
    // modifier. -1 means it cannot be stepped over, either because the number is unknown or
    // because its operands are cut short, as with 16, which needs two bytes.
    EXPECT_EQ(sheet.applyModifier(m, p, boldStyle, false), k.length);
    // 129 gives the opposite of the style's bold and 128 the same as the style. Operand 7 changes
    // nothing but still has its length of 2.
    EXPECT_EQ(p.ch.flag(FLAG_BOLD), k.bold);
  }
  // Tabs: two added (centre with "." leader, right), then one taken away
  // within a tolerance.
  WordProps p;
  // Length 8: none taken away, 2 added, positions 0x10E0 = 4320 and 0x21C0 = 8640, then two kind
  // bytes. The first, 1 | 1 << 3 = 9, has the alignment in its low bits and the leader from bit 3
  // on.
  const std::string add = bytes({15, 8, 0, 2, 0xE0, 0x10, 0xC0, 0x21, 1 | 1 << 3, 2});
  sheet.applyModifiers(std::span(reinterpret_cast<const uint8_t*>(add.data()), add.size()), p, boldStyle);
  ASSERT_EQ(p.pa.tabs.size(), 2u);
  EXPECT_EQ(p.pa.tabs[0], (WordTab{4320, 1, 1}));
  EXPECT_EQ(p.pa.tabs[1], (WordTab{8640, 2, 0}));
  // One position to take away, 0x10D0 = 4304, with a tolerance of 20, and none to add. The stop at
  // 4320 is 16 off and goes; the one at 8640 is out of reach and stays.
  const std::string del = bytes({23, 6, 1, 0xD0, 0x10, 0x14, 0x00, 0});
  sheet.applyModifiers(std::span(reinterpret_cast<const uint8_t*>(del.data()), del.size()), p, boldStyle);
  ASSERT_EQ(p.pa.tabs.size(), 1u);
  EXPECT_EQ(p.pa.tabs[0].position, 8640);
}

TEST(WinWordStyles, MacintoshVersionThreeRenumbers) {
  WordStyleSheet sheet({.mac = true, .version = 3});
  WordProps p;
  const std::string section = bytes({54, 0});  // 117: the break kind
  // The last argument is true for a section's modifiers and false for the others. The old numbers
  // are shifted by different amounts in each, 54 to 117 but 30 to 60.
  EXPECT_EQ(sheet.applyModifier(std::span(reinterpret_cast<const uint8_t*>(section.data()), 2), p, {}, true), 2);
  EXPECT_EQ(p.se.breakKind, 0);
  const std::string bold = bytes({30, 1});  // 60: bold
  EXPECT_EQ(sheet.applyModifier(std::span(reinterpret_cast<const uint8_t*>(bold.data()), 2), p, {}, false), 2);
  EXPECT_TRUE(p.ch.flag(FLAG_BOLD));
  EXPECT_STREQ(macFontName(20), "Times");
  // Number 77 falls back to Chicago, the Macintosh system font, instead of giving no name.
  EXPECT_STREQ(macFontName(77), "Chicago");
}

}  // namespace
}  // namespace vxr::conv::ms::test
