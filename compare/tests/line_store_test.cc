/*
 * Checks how lines are stored in fixed-size blocks and how the loader fills those blocks from a
 * file. The first tests work on a block directly, reading its header words, entries and slot table
 * byte by byte. The loader tests go through load_file_lines and read the lines back with get_line,
 * covering line ends, text folding and the limits on lines and blocks. Blocks come from a pool of
 * chosen size, so running out of memory can be tested with a few blocks.
 */
#include "compare/line_store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compare/file_loader.h"
#include "compare/tests/test_files.h"

namespace vxr::compare {
namespace {

using testing::TempDir;

TEST(CompareAzBlock, LayoutPutAndCompact) {
  AzPool pool(2);
  BlockEntry e;
  ASSERT_EQ(init_file_storage(pool, e), Failure::NONE);
  uint8_t* b = e.memory;
  EXPECT_EQ(e.size, 0x4000);
  // The header takes 11 bytes. Strings grow up from there, while the slot table grows down from
  // 0x3FFE, two bytes a slot.
  EXPECT_EQ(az_word(b, AZ_FREE_OFF), 11);
  EXPECT_EQ(az_word(b, AZ_SIZE_OFF), 0x4000);
  EXPECT_EQ(az_word(b, AZ_SLOTS_OFF), 528);
  EXPECT_EQ(az_word(b, AZ_SLOT0_OFF), 0x3FFE);
  EXPECT_EQ(az_word(b, AZ_MAXLEN_OFF), 600);
  // 16382 - 1056 - 3 - 11 leaves 15312 bytes for strings.
  EXPECT_EQ(az_free_space(b), 0x3FFE - 2 * 528 - 3 - 11);

  ASSERT_TRUE(put_line(b, 0, "abc", 3));
  EXPECT_EQ(az_word(b, 11), 0);                    // slot number in front
  EXPECT_STREQ(reinterpret_cast<char*>(b + 13), "abc");
  EXPECT_EQ(az_word(b, 0x3FFE), 11);               // slot 0's offset
  // An entry is a two-byte slot number, the text and a NUL, so "abc" takes 6 bytes and the free
  // offset moves from 11 to 17.
  EXPECT_EQ(az_word(b, AZ_FREE_OFF), 17);
  ASSERT_TRUE(put_line(b, 1, "de", 2));
  EXPECT_EQ(az_word(b, 0x3FFC), 17);

  // Refusals: slot 528, 600 bytes; 599 is taken.
  std::string big(600, 'x');
  EXPECT_FALSE(put_line(b, 528, "a", 1));
  EXPECT_FALSE(put_line(b, 2, big.data(), 600));
  EXPECT_TRUE(put_line(b, 2, big.data(), 599));

  // Replacing marks the old entry deleted; compaction closes the gap.
  ASSERT_TRUE(put_line(b, 0, "zz", 2));
  EXPECT_EQ(az_word(b, 11), AZ_DELETED);
  compact_block(b);
  EXPECT_EQ(az_word(b, 11), 1);                    // "de" moved down
  EXPECT_EQ(az_word(b, 0x3FFC), 11);
  // After the header come "de" with 5 bytes, the 599-byte line with 602 and "zz" with 5, in the
  // order they were stored.
  EXPECT_EQ(az_word(b, AZ_FREE_OFF), 11 + 5 + 602 + 5);
  EXPECT_EQ(b[az_word(b, AZ_FREE_OFF)], 0);
  CompareFile f;
  f.block_count = 1;
  // The copied entry points to the same memory, so later calls of put_line on b show up through f.
  f.blocks[0] = e;
  f.blocks[0].last_line = 3;
  EXPECT_STREQ(get_line(f, 0), "zz");
  EXPECT_STREQ(get_line(f, 1), "de");
  EXPECT_STREQ(get_line(f, 3), "");                // empty slot
  EXPECT_STREQ(get_line(f, 4), "");                // held by no block

  // An empty string only clears its slot.
  ASSERT_TRUE(put_line(b, 1, "", 0));
  EXPECT_STREQ(get_line(f, 1), "");

  // A full block refuses even after compaction.
  int n = 3;
  while (put_line(b, uint16_t(n), big.data(), 599)) ++n;
  EXPECT_LT(az_free_space(b), 600);
  EXPECT_LT(n, 528);
}

TEST(CompareAzBlock, PoolLimits) {
  AzPool pool(1);
  BlockEntry a, b;
  ASSERT_EQ(init_file_storage(pool, a), Failure::NONE);
  EXPECT_EQ(init_file_storage(pool, b), Failure::NO_STORAGE_MEMORY);
  EXPECT_TRUE(pool.release(a.segment));
  // A segment can be given back once; the second try is refused, and the segment is then free to
  // be handed out again.
  EXPECT_FALSE(pool.release(a.segment));
  EXPECT_EQ(init_file_storage(pool, b), Failure::NONE);
  EXPECT_EQ(b.segment, a.segment);
}

struct Loaded {
  explicit Loaded(int capacity = AZ_POOL_BLOCKS) : pool(capacity) {}
  AzPool pool;
  CompareFile file;
  Failure result = Failure::NONE;
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    for (uint16_t i = 0; i < file.line_count; ++i) v.push_back(get_line(file, i));
    return v;
  }
};

// The file on disk is gone when this returns, so what get_line gives afterwards comes from the
// blocks.
void load(Loaded& l, const std::string& content, CompareSettings s = {}) {
  static int serial = 0;
  TempDir d;
  l.file.path = d.write("f" + std::to_string(serial++), content);
  l.result = load_file_lines(l.pool, l.file, s);
}

TEST(CompareLoader, LineEndsAndLimits) {
  // CR, LF, CR LF and NUL each end one line, while 0x1A is ordinary text. A last line without a
  // line end still counts, and a line of nothing but blanks and tabs loads as empty even with
  // default settings.
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\rb\n", {"a", "", "b"}},
      {"a\n\r\n", {"a", ""}},
      {std::string("a\0b\n", 4), {"a", "b"}},
      {"x\x1Ay\n\x1A", {"x\x1Ay", "\x1A"}},
      {"\x01\x7F\n", {"\x01\x7F"}},
      {std::string(1000, 'q') + "\n", {std::string(512, 'q'), std::string(488, 'q')}},
      {std::string(511, 'r') + "\r\nz", {std::string(511, 'r'), "z"}},
      // The limit ends a line before its line end is read.
      {std::string(512, 's') + "\nz", {std::string(512, 's'), "", "z"}},
      {"  \t \n\t\n", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20));
    Loaded l;
    load(l, c.content);
    ASSERT_EQ(l.result, Failure::NONE);
    EXPECT_EQ(l.lines(), c.lines);
  }
}

TEST(CompareLoader, CompressionAndFolding) {
  CompareSettings w;
  w.compress_white = true;
  Loaded l;
  // A run of blanks and tabs becomes one blank, except at the start of a line, where it is
  // dropped; that is why "a b " keeps one at its end.
  load(l, "  a  b  \n\tX\t\tY\n   \n", w);
  EXPECT_EQ(l.lines(), (std::vector<std::string>{"a b ", "X Y", ""}));
  CompareSettings c;
  c.case_sensitive = false;
  Loaded f;
  // Folding touches the letters A to Z; bytes above 0x7F stay as they are.
  load(f, "MiXeD \xC4\xE9 Z\n", c);
  EXPECT_EQ(f.lines(), (std::vector<std::string>{"mixed \xC4\xE9 z"}));
}

TEST(CompareLoader, LineCountLimit) {
  std::string text;
  for (int i = 0; i < 12345; ++i) text += "line " + std::to_string(i) + "\n";
  Loaded ok;
  load(ok, text);
  ASSERT_EQ(ok.result, Failure::NONE);
  EXPECT_EQ(ok.file.line_count, 12345);
  EXPECT_STREQ(get_line(ok.file, 12344), "line 12344");
  EXPECT_STREQ(get_line(ok.file, 528), "line 528");
  EXPECT_EQ(ok.file.blocks[1].first_line, 528);
  Loaded over;
  load(over, text + "one more\n");
  EXPECT_EQ(over.result, Failure::TOO_MANY_LINES);
  EXPECT_EQ(failure_message(over.result), "QDX: Out of memory (file has too many lines)\n");
  EXPECT_EQ(failure_text(over.result).exit_code, 4);
}

TEST(CompareLoader, BlankLinesStayInTheCurrentBlock) {
  std::string text;
  // These lines use up the slots of the first block. The three blank lines after them need no
  // slot, so they just move last_line from 527 to 530, and "next" opens the second block at 531.
  for (int i = 0; i < 528; ++i) text += "t" + std::to_string(i) + "\n";
  text += "\n   \n\t\nnext\n";
  Loaded l;
  load(l, text);
  ASSERT_EQ(l.result, Failure::NONE);
  ASSERT_EQ(l.file.block_count, 2);
  EXPECT_EQ(l.file.blocks[0].last_line, 530);
  EXPECT_EQ(l.file.blocks[1].first_line, 531);
  EXPECT_STREQ(get_line(l.file, 529), "");
  EXPECT_STREQ(get_line(l.file, 531), "next");
}

TEST(CompareLoader, BlockLimits) {
  // 29 lines of 511 bytes fill a block's 15312 bytes of string space.
  std::string line(511, 'b');
  std::string text;
  // Each line takes 514 bytes, and a 30th would need 15420. The 990 lines would therefore need 35
  // blocks, more than the 32 a file can have.
  for (int i = 0; i < 33 * 30; ++i) text += line + "\n";
  Loaded many;
  load(many, text);
  EXPECT_EQ(many.result, Failure::TOO_MANY_BLOCKS);
  EXPECT_EQ(many.file.block_count, 32);

  // With three blocks in the pool, memory runs out before the block limit. The blocks already
  // filled stay with the file until they are released.
  Loaded small(3);
  load(small, text);
  EXPECT_EQ(small.result, Failure::NO_STORAGE_MEMORY);
  EXPECT_EQ(release_file_storage(small.pool, small.file), Failure::NONE);
  EXPECT_EQ(small.pool.free_blocks(), 3);
}

}  // namespace
}  // namespace vxr::compare
