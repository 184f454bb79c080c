// The catalogue's pages: headers, header limit and form feeds by page length.
#include <gtest/gtest.h>

#include "zip/manager/catalog_print.h"
#include "zip/manager/tests/tree_fixture.h"

using namespace vxr::zip;

namespace {

// Collects the catalogue's bytes in a string. The callback's comma expression appends the byte and
// then yields true, which lets the writer go on. The fixed date and time, 15:07, match the
// "3:07pm" in HEADER.
std::string catalog(test::TreeFixture& f, uint16_t page_length, bool has_paths = true) {
  CatalogSettings s;
  s.page_length = page_length;
  s.has_paths = has_paths;
  s.date_time = catalog_date_time(2026, 12, 28, 15, 7);
  std::string out;
  EXPECT_TRUE(write_catalog(*f.tree, "C:\\ARC\\X.ZIP", s, [&](uint8_t b) { return out += char(b), true; }, {}));
  return out;
}

// Counts overlapping matches too, since the search resumes one character further on: "aa" is found
// twice in "aaa".
size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// Ends just before the page number, so that a test can append the page it expects.
const std::string HEADER = "      Zip file: X.ZIP             12-28-26  3:07pm      Page ";

}  // namespace

TEST(Catalog, PageLengthsDecideHeadersAndFormFeeds) {
  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  for (const char* name : {"A.TXT", "DOCS/B.TXT", "DOCS/C.TXT", "LIB/D.TXT"}) f.file(name, 10);
  // No page breaks: one header, one closing form feed (none at all for 1).
  std::string zero = catalog(f, 0);
  // Searching backwards from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(zero.rfind(HEADER + "1\r\n\r\n\r\n      Path: \\\r\n            1 files using 10 bytes\r\n\r\n", 0), 0u)
      << zero;
  EXPECT_EQ(count(zero, "Zip file:"), 1u);
  EXPECT_EQ(count(zero, "\x0C"), 1u);
  EXPECT_EQ(zero.back(), '\x0C');
  std::string one = catalog(f, 1);
  EXPECT_EQ(count(one, "Zip file:"), 1u);
  EXPECT_EQ(count(one, "\x0C"), 0u);
  // Page length 8: every directory after the first on a page of its own.
  std::string eight = catalog(f, 8);
  // One page for each directory with files: the root, DOCS and LIB.
  EXPECT_EQ(count(eight, "Zip file:"), 3u) << eight;
  EXPECT_NE(eight.find("\x0C" + HEADER + "2\r\n\r\n\r\n      Path: \\DOCS\r\n            2 files using 20 bytes\r\n"),
            std::string::npos)
      << eight;
  // Two form feeds between the three pages and one that closes the last.
  EXPECT_EQ(count(eight, "\x0C"), 3u);
  // 66 lines: all on one page.
  EXPECT_EQ(count(catalog(f, 66), "Zip file:"), 1u);
}

TEST(Catalog, WithoutPathsNoPathLinesAndAStopEndsEarly) {
  test::TreeFixture f;
  ASSERT_TRUE(f.set_up());
  f.file("A.TXT", 1);
  f.file("B.TXT", 2);
  // With has_paths off the file count follows the header directly, without a "Path:" line.
  std::string text = catalog(f, 66, false);
  EXPECT_EQ(text, HEADER + "1\r\n\r\n\r\n            2 files using 3 bytes\r\n\r\n"
                           "            A       .TXT        1 .a..  1-01-94 12:00:00 am \r\n"
                           "            B       .TXT        2 .a..  1-01-94 12:00:00 am \r\n\x0C");
  CatalogSettings s;
  size_t written = 0;
  // The callback refuses the tenth byte. The writer must report failure and not call again, which
  // would push the counter past 10.
  EXPECT_FALSE(write_catalog(*f.tree, "X.ZIP", s, [&](uint8_t) { return ++written < 10; }, {}));
  EXPECT_EQ(written, 10u);
}
