// The five formatters, the status text and the automatic mode choice.
#include "viewer/view_modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using namespace vxr::viewer;

// Runs the view formatters and the mode choice on byte strings held in memory and compares the
// results as plain values. format() puts the bytes in a new FileWindow, lets format_lines fill a
// new LineTable and copies the lines and offsets out, so one call shares no state with the next.
// choose() hands its bytes straight to choose_view_mode. Most of the coverage sits in two tables
// of rows, where a new case is one more row whose name is printed when it fails.
struct Formatted {
  std::vector<std::string> lines;
  std::vector<int> offsets;
  bool end_shown;
};

// The bytes must fit the window's buffer, since memcpy copies their full length; the longest input
// used here is WINDOW_BYTES. Passing at_end as false stands for a window with more of the file
// behind it.
Formatted format(ViewMode mode, const std::string& bytes, FormatSettings s = {}, uint64_t start = 0,
                 bool at_end = true) {
  auto w = std::make_unique<FileWindow>();
  auto t = std::make_unique<LineTable>();
  w->start = start;
  w->length = int(bytes.size());
  std::memcpy(w->buffer, bytes.data(), bytes.size());
  w->at_end = at_end;
  format_lines(mode, s, *w, *t);
  Formatted f{{}, {}, w->end_shown};
  for (int i = 0; i < t->count; ++i) {
    // The text is copied into a std::string because the table is freed when format() returns.
    f.lines.emplace_back(t->line_text(i));
    f.offsets.push_back(t->lines[i].offset);
  }
  // Asking for the line just past the last one must give null, and this is checked on every call
  // of format().
  EXPECT_EQ(t->line_text(t->count), nullptr);
  return f;
}

// settings comes last and has a default, so a row that leaves it out runs with the plain
// FormatSettings.
struct Case {
  const char* name;
  ViewMode mode;
  std::string bytes;
  std::vector<std::string> lines;
  FormatSettings settings = {};
};

// Inputs with a zero byte inside carry the s suffix, without which the string would end at that
// byte. Literals such as "\x0E" "f" are split because a hex escape would otherwise take the f as
// another digit.
TEST(ViewModes, FormatterCases) {
  FormatSettings masked;
  masked.mask = MASK_7BIT;
  FormatSettings tab4, wrap1;
  tab4.ascii_tab = 4;
  wrap1.wrap_tab = 1;
  // Two rows worked out: 66 w, a blank and 13 v fill 80 columns, so 57 of the 70 v move to the
  // next line. In the hex row 10 + 15 + 36 + 2 characters come before the text, which puts it
  // after column 63 as in a full line of 63 + 16 = 79.
  const Case cases[] = {
      {"ascii 300 -> 254 + 46", VIEW_ASCII, std::string(300, 'x'), {std::string(254, 'x'), std::string(46, 'x')}},
      {"ascii breaks", VIEW_ASCII, "a\r\nb\rc\nd\fe\x0E" "f\0g"s, {"a", "b", "c", "d", "e", "f", "g"}},
      {"ascii empty lines", VIEW_ASCII, "\r\n\n", {"", ""}},
      {"ascii tab at 3", VIEW_ASCII, "abc\tx", {"abc     x"}},
      {"ascii tab 4", VIEW_ASCII, "abc\tx", {"abc x"}, tab4},
      {"ascii tab at a stop", VIEW_ASCII, "abcdefgh\tx", {"abcdefgh        x"}},
      {"ascii eof dropped", VIEW_ASCII, "ab\x1A" "c", {"abc"}},
      {"ascii control kept", VIEW_ASCII, "a\x01" "b", {"a\x01" "b"}},
      {"ascii control masked", VIEW_ASCII, "a\x01\xE2" "b", {"abb"}, masked},
      {"wrap tab 1", VIEW_WRAP, "a\tb", {"a b"}, wrap1},
      {"wrap at width - 13", VIEW_WRAP, std::string(66, 'w') + " " + std::string(70, 'v') + " z",
       {std::string(66, 'w') + " " + std::string(13, 'v'), std::string(57, 'v') + " z"}},
      {"wrap blank ends a long line", VIEW_WRAP, std::string(67, 'a') + " b", {std::string(67, 'a'), "b"}},
      {"wrap controls", VIEW_WRAP, "\x01" "a\x02\x03" "b \x04" "c"s, {"a b c"}},
      {"wrap nul", VIEW_WRAP, "a\0b"s, {"a b"}},
      {"pack runs", VIEW_PACK, "aaaa  b\tc\x01" "d", {"aa b cd"}},
      {"pack blank at start", VIEW_PACK, "  \0 x"s, {"x"}},
      {"pack high masked", VIEW_PACK, "a\xE9\xE9" "b", {"a b"}, masked},
      {"pack threshold", VIEW_PACK, std::string(70, 'a') + "", {"aa"}},
      {"pack ends at e", VIEW_PACK, "ab" + std::string(34, 'c') + "", {"abcc"}},
      {"hex 5 bytes", VIEW_HEX, "ABC\0\x7F"s,
       {" 000000   41 42 43 00  7F" + std::string(11 * 3 + 3, ' ') + "  ABC\xFA\x7F"}},
      {"dump", VIEW_DUMP, "hi\0\x01"s, {" 000000   hi\xFA\x01"}},
      {"dump masked", VIEW_DUMP, "hi\0\x01\xC4"s, {" 000000   hi\xFA\xFA\xFA"}, masked},
  };
  for (const Case& c : cases) {
    Formatted f = format(c.mode, c.bytes, c.settings);
    EXPECT_EQ(f.lines, c.lines) << c.name;
    // The rows are short and format() marks the window as reaching the end of the file, so the end
    // has to be shown.
    EXPECT_TRUE(f.end_shown) << c.name;
  }
}

TEST(ViewModes, PackDiscardsMostlyBlankLines) {
  // 80 characters with more than a third blanks are thrown away and made again.
  std::string sparse;
  // Sixty pairs make 120 characters, half of them blanks: the first 80 hold 40, well above a third
  // of 80, which is about 26.
  for (int i = 0; i < 60; ++i) sparse += "a ";
  Formatted f = format(VIEW_PACK, sparse + std::string(80, 'z').replace(2, 78, "bcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789bcdefghijklmnopqrstuv"));
  // ASSERT stops the test here, because the next check reads lines[0] and there must be one.
  ASSERT_FALSE(f.lines.empty());
  EXPECT_EQ(f.lines[0].find("a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a"),
            std::string::npos);
}

TEST(ViewModes, OffsetsAndPositions) {
  Formatted f = format(VIEW_ASCII, "one\r\ntwo\nthree");
  // CR LF counts as one line end of two bytes: "two" starts at 3 + 2 = 5 and "three" at 5 + 3 + 1
  // = 9.
  EXPECT_EQ(f.offsets, (std::vector<int>{0, 5, 9}));
  // The offset column shows the low 24 bits of 64-bit positions.
  Formatted hex = format(VIEW_HEX, std::string(20, 'x'), {}, 0x123456789ull);
  ASSERT_EQ(hex.lines.size(), 2u);
  EXPECT_EQ(hex.lines[0].substr(0, 10), " 456789   ");
  EXPECT_EQ(hex.lines[1].substr(0, 10), " 456799   ");
  // Offsets count from the start of the window, not of the file: 16 here, while the column shows
  // 456789 + 10 hex = 456799.
  EXPECT_EQ(hex.offsets[1], 16);
  Formatted notend = format(VIEW_ASCII, "abc", {}, 0, false);
  EXPECT_FALSE(notend.end_shown);
}

TEST(ViewModes, TableAndTextAreaLimits) {
  // 12288 line feeds: the table stops at 1024 lines, the end is not shown.
  Formatted lf = format(VIEW_ASCII, std::string(WINDOW_BYTES, '\n'));
  EXPECT_EQ(lf.lines.size(), size_t(LINE_TABLE_SIZE));
  EXPECT_FALSE(lf.end_shown);
  // Long lines fill the text area before the table; no line is cut by it.
  Formatted full = format(VIEW_ASCII, std::string(WINDOW_BYTES, 'q'));
  ASSERT_FALSE(full.lines.empty());
  // 48 lines of 254 take 12192 of the 12288 bytes, so formatting everything would leave a short
  // line of 96. Full lines throughout show that the formatter stopped before that.
  for (const std::string& line : full.lines) EXPECT_EQ(line.size(), size_t(ASCII_LINE_MAX));
  EXPECT_FALSE(full.end_shown);
  Formatted hex = format(VIEW_HEX, std::string(HEX_WINDOW_BYTES, 'h'));
  EXPECT_LT(hex.lines.size(), size_t(HEX_WINDOW_BYTES / 16));
  for (const std::string& line : hex.lines) EXPECT_EQ(line.size(), 79u);
  Formatted empty = format(VIEW_DUMP, "");
  // An empty window gives no lines but still counts as showing the end.
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_TRUE(empty.end_shown);
}

TEST(ViewModes, StatusTexts) {
  // The three texts are 17 characters wide, blanks included. With the last argument true, neither
  // mode nor mask appears in the text.
  EXPECT_EQ(status_text(VIEW_ASCII, MASK_NONE, false), " ASCII (no mask) ");
  EXPECT_EQ(status_text(VIEW_HEX, MASK_7BIT, false), " HEX   (masked ) ");
  EXPECT_EQ(status_text(VIEW_WRAP, MASK_7BIT, true), " FORMATTED VIEW  ");
}

// The current choice defaults to Hex, which no other row expects, so a Hex result shows that the
// choice was left alone.
ModeChoice choose(const char* ext, const std::string& bytes, bool whole = true,
                  ModeChoice current = {VIEW_HEX, MASK_NONE}) {
  return choose_view_mode(ext, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), whole, current);
}

std::string text_lines(int count, const std::string& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + "\r\n";
  return out;
}

TEST(ViewModes, AutomaticChoice) {
  struct Row {
    const char* name;
    const char* ext;
    std::string bytes;
    ViewMode mode;
    uint8_t mask;
  };
  std::string wordstar;
  // The last letter of each word has bit 7 set, as has the CR: E5 hex less 80 hex is 65 hex, an e,
  // and 8D becomes 0D. Masking therefore turns the line into plain text with a normal line end.
  for (int i = 0; i < 40; ++i) wordstar += "Som\xE5 tex\xF4 wit\xE8 wor\xE4 end\xF3\x8D\x0A";
  wordstar += "\r\n";
  // The BAT row holds nothing but zero bytes and still expects ASCII, so there the extension
  // outweighs the content. The two rows of long lines differ in their tabs alone, and those tip
  // the choice to wrap.
  const Row rows[] = {
      {"exe", "EXE", "MZ\x90\0"s, VIEW_DUMP, MASK_7BIT},
      {"bat", "BAT", "\0\0\0\0"s, VIEW_ASCII, MASK_NONE},
      {"text", "txt", text_lines(40, "A plain line of text here."), VIEW_ASCII, MASK_NONE},
      {"no line ends", "", std::string(500, 'a'), VIEW_WRAP, MASK_NONE},
      {"binary", "", std::string(300, '\0') + "\r\n", VIEW_DUMP, MASK_7BIT},
      {"wordstar bit 7", "ws", wordstar, VIEW_ASCII, MASK_7BIT},
      {"long lines", "", text_lines(3, std::string(200, 'l') + std::string(10, '\t')), VIEW_WRAP, MASK_NONE},
      {"long lines alone", "", text_lines(3, std::string(200, 'l')), VIEW_ASCII, MASK_NONE},
      {"empty keeps", "", "", VIEW_HEX, MASK_NONE},
  };
  for (const Row& r : rows) {
    ModeChoice c = choose(r.ext, r.bytes);
    EXPECT_EQ(c.mode, r.mode) << r.name;
    EXPECT_EQ(c.mask, r.mask) << r.name;
  }
  // End-of-file padding of a whole file does not count; in a part it does.
  std::string padded = text_lines(40, "A plain line of text here.") + std::string(20, '\x1A');
  EXPECT_EQ(choose("", padded, true).mode, VIEW_ASCII);
}

}  // namespace
