#include "viewer/search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vxr::viewer;

TEST(Search, PatternsAgainstLines) {
  struct Case {
    const char* text;
    const char* pattern;  // as typed; prepared here
    int start, end;
  } cases[] = {
      {"xx AB123CD yy", "ab*cd", 3, 10},
      {"A   B", "a b", 0, 5},
      {"A   B", "ab", -1, -1},
      {"say a  b and a b", "A B", 4, 8},
      {"abc", "abc*", 0, 3},
      {"abc\x1A" "def", "c*", 2, 3},        // 1Ah ends the text: the star stops there
      {"abc\x0D" "def", "cd", -1, -1},      // never across a line end
      {"tab\there", "b h", 2, 5},          // a control byte is a blank
      {"aXbXc", "a*b*c", 0, 5},
      {"aXbXd", "a*b*c", -1, -1},
      {"hello", "", -1, -1},
      {"HeLLo wOrld", "lo w", 3, 7},
      {"  x", "  x", 0, 3},                // the pattern's blank run is one blank; two in the text
      {"a*b", "a*b", 0, 3},
  };
  for (const Case& c : cases) {
    Match m = match_pattern(c.text, prepare_pattern(c.pattern));
    EXPECT_EQ(m.start, c.start) << c.text << " / " << c.pattern;
    EXPECT_EQ(m.end, c.end) << c.text << " / " << c.pattern;
  }
  EXPECT_EQ(prepare_pattern("a   b  c"), "A B C");
}

// The offset column of the dump and hex lines is not searched.
TEST(Search, HexOffsetColumnIsSkipped) {
  auto window = std::make_unique<FileWindow>();
  auto table = std::make_unique<LineTable>();
  const std::string bytes = "0123456789";
  std::copy(bytes.begin(), bytes.end(), window->buffer);
  window->length = int(bytes.size());
  window->at_end = true;
  format_lines(VIEW_HEX, {}, *window, *table);
  mark_search_hits(VIEW_HEX, prepare_pattern("000000"), *table);
  EXPECT_EQ(table->lines[0].mark_start, -1);
  mark_search_hits(VIEW_HEX, prepare_pattern("30 31"), *table);
  EXPECT_EQ(table->lines[0].mark_start, 10);
  mark_search_hits(VIEW_HEX, prepare_pattern("0123"), *table);  // the characters column
  EXPECT_GT(table->lines[0].mark_start, 50);
}

// Sixty stars on a line of 254 letters with no match: tried by nested
// searches this would never end; the match is linear in the line.
TEST(Search, ManyStarsOnALongLine) {
  std::string pattern;
  for (int i = 0; i < 60; ++i) pattern += "A*";
  pattern += "B";
  const std::string line(254, 'a');
  EXPECT_EQ(match_pattern(line.c_str(), pattern).start, -1);
  EXPECT_EQ(match_pattern((line + "b").c_str(), pattern).start, 0);
  EXPECT_EQ(match_pattern((line + "b").c_str(), pattern).end, 255);
}

// Lines are marked whether the pattern's rarest letter stands in upper or
// lower case; a window without it has no marks at all.
TEST(Search, MarksOfAWindow) {
  auto window = std::make_unique<FileWindow>();
  auto table = std::make_unique<LineTable>();
  const std::string bytes = "first line\r\nA JAZZ tune\r\nlast: jazz\r\n";
  std::copy(bytes.begin(), bytes.end(), window->buffer);
  window->length = int(bytes.size());
  window->at_end = true;
  format_lines(VIEW_ASCII, {}, *window, *table);
  mark_search_hits(VIEW_ASCII, prepare_pattern("jazz"), *table);
  EXPECT_EQ(table->lines[0].mark_start, -1);
  EXPECT_EQ(table->lines[1].mark_start, 2);
  EXPECT_EQ(table->lines[2].mark_start, 6);
  mark_search_hits(VIEW_ASCII, prepare_pattern("quiz"), *table);
  for (int i = 0; i < table->count; ++i) EXPECT_EQ(table->lines[i].mark_start, -1);
  mark_search_hits(VIEW_ASCII, prepare_pattern("f*t"), *table);
  EXPECT_EQ(table->lines[0].mark_start, 0);
  EXPECT_EQ(table->lines[0].mark_end, 5);  // the first T after the F: the rest is found leftmost
  EXPECT_EQ(table->lines[1].mark_start, -1);
}
