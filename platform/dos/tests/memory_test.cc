// Memory blocks: the start layout, first fit, the largest-block answers,
// grow and shrink, bad blocks and a broken chain.
#include "platform/dos/tail.h"
#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos::test {
namespace {

class Memory : public DosTest {};

TEST_F(Memory, StartLayoutPspEnvironmentAndOwnBlock) {
  uint16_t psp = dos->psp();
  uint16_t env = dos->environment_segment();
  EXPECT_EQ(env, mem::CONV_FIRST_SEG + 1);
  EXPECT_GT(psp, env);
  EXPECT_EQ(arena.rd16(mem::linear(psp, 0)), 0x20CD);
  EXPECT_EQ(arena.rd16(mem::linear(psp, 0x2C)), env);
  EXPECT_EQ(arena.rd8(mem::linear(psp, 0x80)), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(arena.far(psp, 0x81)), 8), " 4096:0\r");
  EXPECT_EQ(dos->memory().size_of(psp), 0x1000);
  std::string block(reinterpret_cast<char*>(arena.far(env, 0)), 64);
  auto strings = environment_strings(block);
  EXPECT_EQ(strings, (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "VEXRUM=C:\\VX"}));
  // After the strings: the count word and the program's own DOS path.
  size_t after = std::string_view(block).find(std::string_view("\0\0", 2)) + 2;
  EXPECT_EQ(block[after], 1);
  EXPECT_STREQ(block.c_str() + after + 2, "C:\\TEST.EXE");
  // The MCB of the own block: 'M', owner = PSP, size.
  EXPECT_EQ(arena.rd8(mem::linear(psp - 1, 0)), 'M');
  EXPECT_EQ(arena.rd16(mem::linear(psp - 1, 1)), psp);
  // The start-up shrink and grow of the own block work.
  EXPECT_TRUE(dos->resize_block(psp, 0x200).ok());
  EXPECT_TRUE(dos->resize_block(psp, 0x1800).ok());
}

TEST_F(Memory, AllocateBeyondFreeGivesTheLargestBlock) {
  uint16_t largest = dos->memory().largest_free().value;
  EXPECT_EQ(largest, 0x8000 - (dos->psp() + 0x1000 - mem::CONV_FIRST_SEG) - 1);
  auto r = dos->allocate(0xFFFF);
  EXPECT_EQ(r.error, ERR_NO_MEMORY);
  EXPECT_EQ(r.value, largest);
  EXPECT_EQ(dos->extended_error().code, ERR_NO_MEMORY);
  auto a = dos->allocate(0x100);
  auto b = dos->allocate(0x200);
  auto c3 = dos->allocate(0x100);
  ASSERT_TRUE(a.ok() && b.ok() && c3.ok());
  EXPECT_EQ(b.value, a.value + 0x101);  // first fit, one MCB between
  ASSERT_TRUE(dos->free_block(b.value).ok());
  EXPECT_EQ(dos->allocate(0x80).value, b.value);  // the first hole that fits
  auto rest = dos->allocate(0xFFFF);
  auto all = dos->allocate(rest.value);
  ASSERT_TRUE(all.ok());
  auto none = dos->allocate(0x180);
  EXPECT_EQ(none.error, ERR_NO_MEMORY);
  EXPECT_EQ(none.value, 0x17F);  // only the hole left behind the 80h block
  EXPECT_EQ(dos->free_block(0x1234).error, ERR_INVALID_BLOCK);
  ASSERT_TRUE(dos->free_block(a.value).ok());
  EXPECT_EQ(dos->free_block(a.value).error, ERR_INVALID_BLOCK);
}

TEST_F(Memory, ResizeGrowsIntoFreeSpaceAndShrinks) {
  auto a = dos->allocate(0x100);
  auto b = dos->allocate(0x100);
  auto c3 = dos->allocate(0x100);
  ASSERT_TRUE(dos->free_block(b.value).ok());
  auto g = dos->resize_block(a.value, 0x201);  // a's 100h + MCB + b's 100h
  EXPECT_TRUE(g.ok());
  EXPECT_EQ(dos->memory().size_of(a.value), 0x201);
  auto too = dos->resize_block(a.value, 0x300);
  EXPECT_EQ(too.error, ERR_NO_MEMORY);
  EXPECT_EQ(too.value, 0x201);
  EXPECT_TRUE(dos->resize_block(a.value, 0x10).ok());
  // What the shrink gave back is one free block again.
  auto again = dos->allocate(0x1F0);
  EXPECT_EQ(again.value, a.value + 0x11);
  // Growing the last block: a failure leaves it as large as it can be, as DOS does.
  auto fail = dos->resize_block(c3.value, 0xFFFF);
  EXPECT_EQ(fail.error, ERR_NO_MEMORY);
  EXPECT_EQ(dos->memory().size_of(c3.value), fail.value);
  EXPECT_EQ(dos->allocate(1).error, ERR_NO_MEMORY);
  EXPECT_EQ(dos->resize_block(0x1234, 1).error, ERR_INVALID_BLOCK);
}

TEST_F(Memory, BrokenChainIsReported) {
  auto a = dos->allocate(0x10);
  arena.wr8(mem::linear(a.value - 1, 0), 'X');  // a program wrote over the MCB
  EXPECT_EQ(dos->allocate(1).error, ERR_MCB_DESTROYED);
  EXPECT_EQ(dos->free_block(a.value).error, ERR_MCB_DESTROYED);
  EXPECT_EQ(dos->extended_error().code, ERR_MCB_DESTROYED);
}

TEST_F(Memory, KnobShrinksMemoryForOutOfMemoryPaths) {
  struct Case { uint16_t paras, shrink_to; uint16_t error; } cases[] = {
      {0x8000, 0x1000, ERR_NONE},
      {0x0800, 0x0200, ERR_NONE},
      {0x0400, 0x0600, ERR_NO_MEMORY},  // the start-up's own block cannot be had: its failure path
  };
  for (const auto& k : cases) {
    DosConfig cfg = config();
    cfg.memory_paras = k.paras;
    start(cfg);
    EXPECT_EQ(dos->resize_block(dos->psp(), k.shrink_to).error, k.error) << k.paras;
    uint16_t used = uint16_t(dos->psp() - mem::CONV_FIRST_SEG);
    if (!k.error) {
      EXPECT_EQ(dos->memory().largest_free().value, k.paras - used - k.shrink_to - 1) << k.paras;
    }
  }
}

}  // namespace
}  // namespace vxr::dos::test
