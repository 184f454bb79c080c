// LMBCS to code page 437: the Part's cases, what the output pass shows of
// them, and both tables against ICU's LMBCS-1 (uconv, icu-devtools) taken to
// CP437 by iconv, with a reviewed list of the pairs that are nearest
// substitutes of ICU's characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "convert/engine/idf_text.h"
#include "convert/other/lmbcs.h"
#include "convert/output/tests/pass_support.h"
#include "tests/support/spawn.h"

namespace vxr::conv::other {
namespace {

struct StringOut {
  std::string bytes;
  void putByte(uint8_t b) { bytes.push_back(static_cast<char>(b)); }
};

std::string written(uint8_t group, uint8_t character) {
  StringOut out;
  writeLmbcsChar(out, group, character);
  return out.bytes;
}

std::string dumped(const std::string& bytes) {
  return dumpIntermediate(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).text;
}

TEST(Lmbcs, PartCasesAndTheirCodes) {
  struct Case {
    uint8_t group, character;
    int result;
    const char* dump;
  } cases[] = {
      {1, 0x22, 0, "EXTENDED_CHAR F8\n"},  {1, 0x29, 0, "CONTROL_CHAR 2D;\n"}, {2, 0x41, -1, "CONTROL_CHAR 41;\n"},
      {0, 0x85, 0, "EXTENDED_CHAR 85\n"},  {2, 0xA4, 0, "CONTROL_CHAR 41;\n"}, {2, 0xF8, 0, "EXTENDED_CHAR F9\n"},
      {3, 0x85, -1, "CONTROL_CHAR 85;\n"},  {0, 0x9B, -1, "CONTROL_CHAR 9B;\n"},
  };
  for (const Case& c : cases) {
    uint8_t g = c.group, ch = c.character;
    const uint8_t before = ch;
    EXPECT_EQ(lmbcsToPc(LMBCS_TO_PC, g, ch), c.result) << int{c.group} << " " << int{c.character};
    if (c.result < 0) {
      EXPECT_EQ(ch, before);
    }
    EXPECT_EQ(dumped(written(c.group, c.character)), c.dump) << int{c.group} << " " << int{c.character};
  }
  uint8_t g = 1, ch = 0x22;
  EXPECT_EQ(lmbcsToPc(1, g, ch), -1);  // only the way to the PC is built
  EXPECT_EQ(ch, 0x22);
  EXPECT_EQ(lmbcsPairCount(1), 146);
  EXPECT_EQ(lmbcsPairCount(2), 109);
}

// The control-character code (no US: ";" in the dump) of a mapped character
// below 80h shows that character: nothing of the text is lost.
TEST(Lmbcs, OutputPassShowsTheCharacters) {
  conv::test::TempDir dir;
  std::string stream = conv::test::intermediate("DOCUMENT_HEADER 24\n\"a\"\n");
  stream += written(1, 0x29) + written(2, 0x6A) + written(1, 0x22);
  stream += conv::test::intermediate("\"b\"\nHNL\n").substr(conv::test::intermediate("").size());
  const auto run = conv::test::runPassBytes(dir, stream);
  ASSERT_EQ(run.code, 0) << run.console;
  EXPECT_NE(run.out.find("a-\"\xF8" "b"), std::string::npos) << run.out;
}

std::string hex2(int v) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[v >> 4], digits[v & 15]};
}

TEST(peer, LmbcsTablesAgainstIcu) {
  for (const char* tool : {"/usr/bin/uconv", "/usr/bin/iconv"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " not installed (Debian packages icu-devtools, libc-bin)";
  // The reviewed list: "group character" of each pair whose PC character
  // is not what iconv makes of ICU's character.
  std::set<std::string> reviewed;
  std::ifstream list(std::string(VXR_SOURCE_DIR) + "/convert/other/tests/lmbcs_icu_exceptions.txt");
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#') reviewed.insert(line.substr(0, 5));
  ASSERT_FALSE(reviewed.empty());

  struct Entry {
    int group, character, pc;
  };
  std::vector<Entry> entries;
  std::string lmbcs;
  for (int group = 1; group <= 2; ++group)
    for (int c = 0x20; c <= 0xFF; ++c) {
      uint8_t g = static_cast<uint8_t>(group), ch = static_cast<uint8_t>(c);
      if (lmbcsToPc(LMBCS_TO_PC, g, ch) != 0) continue;
      entries.push_back({group, c, ch});
      lmbcs += static_cast<char>(group);
      lmbcs += static_cast<char>(c);
      lmbcs += '\n';
    }
  conv::test::TempDir dir;
  conv::test::writeAll(dir.file("in.lmbcs"), lmbcs);
  test_support::Spawn toUnicode;
  toUnicode.argv = {"/usr/bin/uconv", "-f", "LMBCS-1", "-t", "UTF-8", "--from-callback", "substitute", dir.file("in.lmbcs")};
  const auto unicode = test_support::spawn_program(toUnicode);
  ASSERT_EQ(unicode.status, 0);
  conv::test::writeAll(dir.file("in.utf8"), unicode.out);
  test_support::Spawn toPc;
  toPc.argv = {"/usr/bin/iconv", "-f", "UTF-8", "-t", "CP437//TRANSLIT", dir.file("in.utf8")};
  const auto pc = test_support::spawn_program(toPc);
  ASSERT_EQ(pc.status, 0);
  std::istringstream lines(pc.out);
  std::string line;
  size_t same = 0;
  for (const Entry& e : entries) {
    ASSERT_TRUE(std::getline(lines, line));
    const std::string key = hex2(e.group) + " " + hex2(e.character);
    if (line == std::string(1, static_cast<char>(e.pc))) {
      ++same;
      EXPECT_EQ(reviewed.count(key), 0u) << key << " agrees with ICU now: take it off the list";
    } else {
      EXPECT_EQ(reviewed.count(key), 1u) << key << " gives " << hex2(e.pc) << ", ICU and iconv: " << line;
    }
  }
  EXPECT_EQ(same + reviewed.size(), entries.size());
}

}  // namespace
}  // namespace vxr::conv::other
