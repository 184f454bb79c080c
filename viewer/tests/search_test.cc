#include "viewer/search.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The window-wide look for the pattern's fixed run marks exactly the lines
// a line-by-line match would, in every mode: random windows of a small
// alphabet (both cases, blanks, control bytes, line ends, stars) against
// random patterns.
TEST(Search, WindowMarksEqualLineByLineMatches) {
  auto window = std::make_unique<FileWindow>();
  auto table = std::make_unique<LineTable>();
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char alphabet[] = "aAbBzZ0 *\t\x01\r\n\x1A\xE9";
  const char pattern_alphabet[] = "abz0 *\xE9";
  for (int round = 0; round < 400; ++round) {
    const int length = int(next(WINDOW_BYTES + 1));
    for (int i = 0; i < length; ++i) window->buffer[i] = uint8_t(alphabet[next(sizeof alphabet - 1)]);
    window->length = length;
    window->at_end = true;
    std::string typed;
    for (int k = int(next(6)) + 1; k > 0; --k) typed += pattern_alphabet[next(sizeof pattern_alphabet - 1)];
    const std::string pattern = prepare_pattern(typed);
    const ViewMode mode = ViewMode(next(5));
    format_lines(mode, {}, *window, *table);
    mark_search_hits(mode, pattern, *table);
    const int skip = mode == VIEW_DUMP || mode == VIEW_HEX ? 10 : 0;
    for (int i = 0; i < table->count; ++i) {
      const char* text = table->line_text(i);
      Match m;
      if (int(std::strlen(text)) >= skip) m = match_pattern(text + skip, pattern);
      const int start = m.start < 0 ? -1 : m.start + skip;
      ASSERT_EQ(table->lines[i].mark_start, start) << "round " << round << " line " << i << " pattern " << pattern;
      if (start >= 0) {
        ASSERT_EQ(table->lines[i].mark_end, m.end + skip);
      }
    }
  }
}

// Every hit of a line from an index on, each after the one before.
TEST(Search, AllMatchesOfALine) {
  const char* text = " 000010   41 42 41 42  41 42";
  std::vector<Match> hits = all_matches(text, 10, prepare_pattern("41 42"));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].start, 10);
  EXPECT_EQ(hits[1].start, 16);
  EXPECT_EQ(hits[2].start, 23);  // a blank run between them is one blank
  EXPECT_TRUE(all_matches(text, 10, prepare_pattern("0000")).empty());  // the offset column is before 10
}
