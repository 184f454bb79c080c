// Word for Windows sections, columns, heads and feet, tables and frames,
// seen through the intermediate documents the reader writes.
#include <gtest/gtest.h>

#include <string>

#include "convert/microsoft/tests/converter_run.h"
#include "convert/microsoft/tests/winword_builder.h"
#include "convert/microsoft/winword_reader.h"

namespace vxr::conv::ms::test {
namespace {

const ConverterUnderTest WINWORD = {"vxr_vwfw", profile::CC59, &convertWordForWindows, "t.doc"};

Conversion run(const WinWordSpec& spec) { return convertWith(WINWORD, buildWinWord(spec), {"/B", "/V0"}); }

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// Section modifiers: 118 title page, 119 columns - 1, 120 the gap, 128 head flags.
std::string columns(int count, int gap) { return bytes({119, count - 1, 0, 120, gap & 0xFF, gap >> 8}); }
std::string heads(int flags, bool titlePage = false) {
  return titlePage ? bytes({118, 1, 128, flags}) : bytes({128, flags});
}

TEST(WinWordSections, TwoColumnsOfALetterPage) {
  // 720 between them on a 12240 page with 1800 margins: 3960 each.
  const Conversion c = run({.text = "one\rtwo\r", .sections = {{0, columns(2, 720)}, {4, ""}}});
  ASSERT_EQ(c.code, 0);
  EXPECT_TRUE(c.wellFormed);
  EXPECT_NE(c.dump.find("PAGE_NUMBER_START 0 0 1 0 0\nCOLUMN_DEFINITION 05 2 13 40 0 45 73 0 1800 5760 0 6480 10440 0\n"
                        "COLUMNS_ON\n\"one\"\nHNL\nCOLUMNS_OFF\nPAGE_NUMBER_START 0 0 1 0 0\n\"two\"\n"),
            std::string::npos)
      << c.dump;
}

TEST(WinWordSections, HeadsAndFeetWithTheirKinds) {
  struct Case {
    const char* name;
    std::string modifiers;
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
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Conversion c = run({.text = "x\r", .sections = {{0, k.modifiers}}, .heads = k.heads});
    ASSERT_EQ(c.code, 0);
    EXPECT_TRUE(c.wellFormed);
    const size_t at = c.dump.find("PAGE_NUMBER_START 0 0 1 0 0\n");
    ASSERT_NE(at, std::string::npos) << c.dump;
    const std::string after = c.dump.substr(at + 28);
    EXPECT_EQ(after.substr(0, after.find("HNL\n", after.find("\"x\"")) ), k.expected);
  }
}

}  // namespace
}  // namespace vxr::conv::ms::test
