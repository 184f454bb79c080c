#include "tools/tag_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vxr::tools {
namespace {

struct Reads {
  std::string data;
  size_t at = 0, calls = 0;
  uint16_t fail_with = 0;  // a read that fails after the first
};

FileSearch search(const std::string& text, const std::string& pattern, Reads* r = nullptr) {
  Reads own{text};
  Reads& reads = r ? *r : own;
  if (r) reads.data = text;
  SearchSource s;
  s.read = [&](std::span<uint8_t> into, uint16_t* error) -> std::optional<size_t> {
    if (reads.fail_with && reads.calls++ > 0) {
      *error = reads.fail_with;
      return std::nullopt;
    }
    size_t n = std::min(into.size(), reads.data.size() - reads.at);
    std::memcpy(into.data(), reads.data.data() + reads.at, n);
    reads.at += n;
    return n;
  };
  return search_source(prepare_tag_pattern(pattern), s);
}

TEST(TagSearch, PatternRules) {
  struct Case {
    std::string text;
    const char* pattern;
    bool found;
  };
  const Case cases[] = {
      {"xx TWO WORDS yy", "two   words", true},
      {"two\twords", "two words", true},
      {"two  \t words", "Two Words", true},
      {"two\r\nwords", "two words", false},  // never across a line end
      {"two\nwords", "two*words", false},
      {"alpha, then beta", "alpha*beta", true},
      {"no star here", "**", false},
      {"a * b", "**", true},
      {"a*b", "a**b", true},
      {"axb", "a**b", false},
      {"end\x1Aword", "end*word", false},  // Ctrl+Z is a stop
      {std::string("nul\0here", 8), "nul*here", false},
      {"pattern at end", "END", true},
      {"\x80\xE9t\xE9", "\xE9T", true},  // bytes above 7Fh compare as they are
  };
  for (const Case& c : cases)
    EXPECT_EQ(search(c.text, c.pattern) == FileSearch::FOUND, c.found)
        << c.text << " / " << c.pattern;
}

TEST(TagSearch, TheWindowIsEightyCharacters) {
  std::string line = "A" + std::string(77, '-') + "B";  // A and B 78 apart: in the window
  EXPECT_EQ(search(line, "a*b"), FileSearch::FOUND);
  line = "A" + std::string(80, '-') + "B";
  EXPECT_EQ(search(line, "a*b"), FileSearch::NOT_FOUND);
  // A later start has a window of its own.
  EXPECT_EQ(search("A" + std::string(90, '-') + "A--B", "a*b"), FileSearch::FOUND);
}

// Matches that begin anywhere near a block's end, up to a whole window
// before it, are found in the next block.
TEST(TagSearch, MatchesAcrossBlockSeams) {
  const std::string needle = "Needle" + std::string(60, ' ') + "in a haystack";  // 79 characters
  for (size_t back : {1u, 30u, 64u, 65u, 70u, 79u, 80u}) {
    for (size_t blocks : {1u, 2u}) {
      size_t seam = blocks == 1 ? SEARCH_BLOCK : 2 * SEARCH_BLOCK - SEARCH_CARRY;
      std::string text(seam - back, 'x');
      text += needle;
      text += std::string(200, 'y');
      EXPECT_EQ(search(text, "needle in a haystack"), FileSearch::FOUND) << back << " " << blocks;
    }
  }
  // The carried bytes are not a match of their own.
  std::string text(SEARCH_BLOCK - 3, 'x');
  text += "abc";
  EXPECT_EQ(search(text + std::string(100, 'z'), "abcabc"), FileSearch::NOT_FOUND);
}

TEST(TagSearch, FailuresAndKeys) {
  Reads r;
  r.fail_with = 0x1E;
  EXPECT_EQ(search(std::string(3 * SEARCH_BLOCK, 'a'), "b", &r), FileSearch::UNREADABLE);
  Reads c;
  c.fail_with = CRITICAL_CANCELLED;
  EXPECT_EQ(search(std::string(3 * SEARCH_BLOCK, 'a'), "b", &c), FileSearch::CANCELLED);

  SearchSource s;
  s.read = [](std::span<uint8_t> into, uint16_t*) -> std::optional<size_t> { return into.size(); };
  int asked = 0;
  s.key_waiting = [&] { return ++asked == 3; };
  EXPECT_EQ(search_source("Q", s), FileSearch::STOPPED);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(search("", "a"), FileSearch::NOT_FOUND);
}

}  // namespace
}  // namespace vxr::tools
