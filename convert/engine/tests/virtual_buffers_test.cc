// Virtual buffers: pages in memory, spill files beside the target.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "convert/engine/engine.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv {
namespace {

namespace fs = std::filesystem;

// Runs f and gives the code of the ConversionExit that ended it, or -1 when it returned normally.
// Other exceptions pass through and fail the test.
int exitCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ConversionExit& e) {
    return e.code;
  }
  return -1;
}

class VirtualBuffer : public ::testing::Test {
 protected:
  // Set before a test writes anything, because spill files are created in the target's folder and
  // the tests look for them there.
  VirtualBuffer() { eng.options.targetName = dir.file("target.tmp"); }
  // The full path of spill file n: 1 gives QJ000001.TMP. The name has 12 characters and fits the
  // array with its ending zero.
  std::string spill(int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "QJ%06d.TMP", n);
    return dir.file(name);
  }
  // Counts by the prefix alone, so the target itself is not counted.
  int spillFiles() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("QJ", 0) == 0) ++n;
    return n;
  }

  // Declared before the engine and so destroyed after it: the engine can still remove its files
  // while the folder exists.
  test::TempDir dir;
  Engine eng{profile::CC59};
};

TEST_F(VirtualBuffer, SpillsAtTheCapacityAndReusesTheFileUntilClosed) {
  const int b = eng.buffers.createVirtualBuffer(256);
  ASSERT_GE(b, 0);
  for (int i = 0; i < 255; ++i) eng.buffers.putBufferByte(i, b);
  EXPECT_FALSE(fs::exists(spill(0)));  // 255 bytes stay in memory
  eng.buffers.putBufferByte(255, b);
  EXPECT_TRUE(fs::exists(spill(0)));   // the 256th moves a page to disk
  // A buffer of 256 works with two pages of 128, and only one of them has moved out.
  EXPECT_EQ(fs::file_size(spill(0)), 128u);
  EXPECT_EQ(eng.buffers.bufferLength(b), 256u);
  // The first half comes from the page that was spilled, the rest from memory, and the reader sees
  // no seam.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(eng.buffers.getBufferByte(b), i);
  EXPECT_EQ(eng.buffers.getBufferByte(b), -1);
  // Read back, the file waits for the next spill, which writes over it.
  for (int round = 0; round < 3; ++round) {
    // Of 400 bytes, two pages of 128 go to disk and 144 stay in memory. Each round shifts the
    // values by one, so a page left over from the round before would be noticed.
    for (int i = 0; i < 400; ++i) eng.buffers.putBufferByte((i + round) & 0xFF, b);
    EXPECT_EQ(fs::file_size(spill(0)), 256u);
    EXPECT_FALSE(fs::exists(spill(1)));
    for (int i = 0; i < 400; ++i) ASSERT_EQ(eng.buffers.getBufferByte(b), (i + round) & 0xFF);
    EXPECT_EQ(eng.buffers.getBufferByte(b), -1);
  }
  EXPECT_EQ(eng.buffers.closeVirtualBuffer(b), 0);
  EXPECT_FALSE(fs::exists(spill(0)));
}

TEST_F(VirtualBuffer, AnExistingNameIsSkippedAndLeftAlone) {
  test::writeAll(spill(0), "someone else's");
  const int b = eng.buffers.createVirtualBuffer(256);
  // 1000 bytes are far more than the buffer holds, so a spill file is certain to be needed; the
  // values do not matter here.
  for (int i = 0; i < 1000; ++i) eng.buffers.putBufferByte(i, b);
  EXPECT_TRUE(fs::exists(spill(1)));
  EXPECT_EQ(test::readAll(spill(0)), "someone else's");
  eng.buffers.closeVirtualBuffer(b);
  EXPECT_FALSE(fs::exists(spill(1)));
  std::string name;
  // QJ000001.TMP has just been deleted and its name is free, yet the next name is number 2:
  // numbers are not used again.
  EXPECT_EQ(eng.buffers.makeTempName(eng.options.targetName.c_str(), name), 0);
  EXPECT_EQ(name, spill(2));  // the counter goes on
}

TEST_F(VirtualBuffer, TwoSpillingBuffersKeepTheirOwnFiles) {
  const int a = eng.buffers.createVirtualBuffer(256), b = eng.buffers.createVirtualBuffer(256);
  // The second buffer gets the complement of each byte, 0 against 255 for i = 0, so a page read
  // from the wrong file cannot match.
  for (int i = 0; i < 2000; ++i) {
    eng.buffers.putBufferByte(i & 0xFF, a);
    eng.buffers.putBufferByte(~i & 0xFF, b);
  }
  EXPECT_EQ(spillFiles(), 2);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(eng.buffers.getBufferByte(a), i & 0xFF);
    ASSERT_EQ(eng.buffers.getBufferByte(b), ~i & 0xFF);
  }
  EXPECT_EQ(spillFiles(), 2);  // each kept for its buffer's next spill
  eng.buffers.closeVirtualBuffer(a);
  eng.buffers.closeVirtualBuffer(b);
  EXPECT_EQ(spillFiles(), 0);
}

TEST_F(VirtualBuffer, PopGivesNewestFirstAcrossTheSpillFile) {
  const int b = eng.buffers.createVirtualBuffer(256);
  // 251 does not divide evenly into pages of 128, so each page starts at a different value and a
  // page fetched out of turn would show.
  for (int i = 0; i < 1000; ++i) eng.buffers.putBufferByte(i % 251, b);
  for (int i = 999; i >= 0; --i) ASSERT_EQ(eng.buffers.popBufferByte(b), i % 251);
  EXPECT_EQ(eng.buffers.popBufferByte(b), -1);
  uint8_t four[4];
  eng.buffers.putBufferByte(7, b);
  // Asks for four bytes when only one is there. The result does not say how many were real, so a
  // caller that must tell has to check bufferLength first.
  eng.buffers.popBufferBytes(b, four, 4);
  EXPECT_EQ(four[0], 7);
  EXPECT_EQ(four[3], 255);  // an empty buffer gives 255
  eng.buffers.closeVirtualBuffer(b);
  EXPECT_EQ(spillFiles(), 0);
}

TEST_F(VirtualBuffer, GivingBackAtTheStartUsesAnOverflowBuffer) {
  const int b = eng.buffers.createVirtualBuffer(256);
  eng.buffers.putBufferByte('x', b);
  eng.buffers.ungetBufferByte('w', b);  // nothing read yet: in front, in another buffer
  EXPECT_EQ(eng.buffers.openCount(), 2);
  // The length covers both buffers: one byte in the overflow buffer and one in b itself.
  EXPECT_EQ(eng.buffers.bufferLength(b), 2u);
  EXPECT_EQ(eng.buffers.getBufferByte(b), 'w');
  EXPECT_EQ(eng.buffers.getBufferByte(b), 'x');
  EXPECT_EQ(eng.buffers.openCount(), 1);
  eng.buffers.ungetBufferByte('x', b);  // after a read: in place
  EXPECT_EQ(eng.buffers.openCount(), 1);
  EXPECT_EQ(eng.buffers.getBufferByte(b), 'x');
}

TEST_F(VirtualBuffer, TheTableHoldsTwoHundredFifty) {
  // The handle is the slot number, and a new engine fills its slots from 0 upward.
  for (int i = 0; i < VIRTUAL_BUFFER_SLOTS; ++i) ASSERT_EQ(eng.buffers.createVirtualBuffer(64), i);
  EXPECT_EQ(eng.buffers.createVirtualBuffer(64), -1);
  eng.buffers.closeVirtualBuffer(17);
  EXPECT_EQ(eng.buffers.createVirtualBuffer(64), 17);  // the first empty slot
}

TEST_F(VirtualBuffer, ASizeThatDoesNotFitIsLowered) {
  // The limit is 1300 bytes: 700 for the block table and 600 for the buffer.
  Engine small(profile::CC59, RunEnvironment{.memoryLimit = 700 + 600});
  // Allocating and freeing one byte makes the table take its share now, so that the sizes tried
  // below are measured against exactly 600.
  small.memory.freeMemory(small.memory.allocMemory(1));  // the block table takes its 700 first
  const int b = small.buffers.createVirtualBuffer(1000);
  ASSERT_GE(b, 0);
  // The size drops by 128 at each try: 1000 - 4 * 128 = 488 is the first below 600, and half of
  // it, 244, is one page.
  EXPECT_EQ(small.buffers.head(b)->pageSize, (1000 - 4 * 128) / 2);  // 1000, 872, 744, 616 do not fit
  EXPECT_EQ(small.buffers.createVirtualBuffer(1000), -1);
}

// Random puts, gets, pops and give-backs against a deque, over small pages
// so that spill files are written, reread and popped back all the time.
TEST_F(VirtualBuffer, MatchesAModel) {
  std::mt19937 rng(77);
  for (int round = 0; round < 100; ++round) {
    // Sizes run from 2 to 65 bytes, so nearly every run of operations crosses pages.
    const int b = eng.buffers.createVirtualBuffer(2 + rng() % 64);
    std::deque<int> model;
    int lastRead = -1;
    for (int op = 0; op < 400; ++op) {
      // Of the 16 kinds, 0 to 7 put, 8 to 11 get, 12 to 14 pop and 15 gives back.
      const unsigned kind = rng() % 16, run = 1 + rng() % 150;
      for (unsigned i = 0; i < run; ++i) {
        if (kind < 8) {
          const int v = static_cast<int>(rng() & 0xFF);
          eng.buffers.putBufferByte(v, b);
          model.push_back(v);
        } else if (kind < 12) {
          const int want = model.empty() ? -1 : model.front();
          if (!model.empty()) model.pop_front();
          lastRead = eng.buffers.getBufferByte(b);
          ASSERT_EQ(lastRead, want) << round << " " << op;
        } else if (kind < 15) {
          const int want = model.empty() ? -1 : model.back();
          if (!model.empty()) model.pop_back();
          ASSERT_EQ(eng.buffers.popBufferByte(b), want) << round << " " << op;
        } else {
          const int v = static_cast<int>(rng() & 0xFF);
          // A new value is given back, not the one last read, and up to 150 in a row, so the
          // buffer cannot just step its read position back.
          eng.buffers.ungetBufferByte(v, b);
          model.push_front(v);
        }
      }
      ASSERT_EQ(eng.buffers.bufferLength(b), model.size());
    }
    eng.buffers.closeVirtualBuffer(b);
    ASSERT_EQ(spillFiles(), 0);
    // Closing b must also close any overflow buffers its give-backs opened.
    ASSERT_EQ(eng.buffers.openCount(), 0);
  }
}

TEST_F(VirtualBuffer, ASpillPageThatComesBackShortIsAReadError) {
  const int b = eng.buffers.createVirtualBuffer(256);
  for (int i = 0; i < 600; ++i) eng.buffers.putBufferByte(i, b);
  // Cuts the file to less than one page of 128 bytes.
  fs::resize_file(spill(0), 100);
  // These 127 reads must pass; the 128th, the last of the first page, is the one that ends the
  // conversion.
  for (int i = 0; i < 127; ++i) eng.buffers.getBufferByte(b);
  EXPECT_EQ(exitCodeOf([&] { eng.buffers.getBufferByte(b); }), ERR_READ);
  EXPECT_EQ(spillFiles(), 0);  // the fatal end closed the buffers
}

TEST_F(VirtualBuffer, NoSpillFileIsAnOpenErrorAndNoneIsLeftBehind) {
  eng.options.targetName = dir.file("no such folder/target.tmp");
  // Creating the buffer works even without the folder, because the file is opened only when a page
  // has to leave memory. That happens at the 16th byte.
  const int b = eng.buffers.createVirtualBuffer(16);
  EXPECT_EQ(exitCodeOf([&] {
              for (int i = 0; i < 16; ++i) eng.buffers.putBufferByte(i, b);
            }),
            ERR_OPEN_TARGET);

  Engine other(profile::CC59);
  other.options.targetName = dir.file("t.tmp");
  for (int n = 0; n < 3; ++n) {
    // The handle is not kept, so only the engine can still clean up these three buffers, and
    // raiseError has to do it.
    const int c = other.buffers.createVirtualBuffer(16);
    for (int i = 0; i < 100; ++i) other.buffers.putBufferByte(i, c);
  }
  EXPECT_EQ(spillFiles(), 3);
  EXPECT_EQ(exitCodeOf([&] { other.raiseError(ERR_INVALID_DOCUMENT); }), ERR_INVALID_DOCUMENT);
  EXPECT_EQ(spillFiles(), 0);
}

TEST_F(VirtualBuffer, LinkModeKeepsNoSpillHandleOpen) {
  // Read and written alternately, each page reopens the file and finds its place.
  Engine e(profile::CC59);
  e.options.targetName = dir.file("viewer.on");
  e.link.active = true;
  const int b = e.buffers.createVirtualBuffer(32);
  // 500 in, 250 out, 200 in, 450 out: the values run on from 0 to 699, so a write that landed at
  // the read position, or the reverse, would break the sequence.
  for (int i = 0; i < 500; ++i) e.buffers.putBufferByte(i & 0xFF, b);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(e.buffers.getBufferByte(b), i & 0xFF);
  for (int i = 500; i < 700; ++i) e.buffers.putBufferByte(i & 0xFF, b);
  for (int i = 250; i < 700; ++i) ASSERT_EQ(e.buffers.getBufferByte(b), i & 0xFF);
  e.buffers.closeVirtualBuffer(b);
  e.link.active = false;
  EXPECT_EQ(spillFiles(), 0);
}

TEST(VirtualBufferDiagnostic, AnUnusedSlotIsReported) {
  StringConsole console;
  Engine eng(profile::CC57_DIAG, RunEnvironment{.console = &console});
  // Three ways to miss a buffer: slot 3 was never created, 300 lies beyond the table and -1 before
  // it. Each call returns -1 and prints the message once.
  EXPECT_EQ(eng.buffers.putBufferByte(1, 3), -1);
  EXPECT_EQ(eng.buffers.getBufferByte(300), -1);
  EXPECT_EQ(eng.buffers.closeVirtualBuffer(-1), -1);
  std::string one = "\r\nError - Using an unintialized buffer\r\n";
  EXPECT_EQ(console.text, one + one + one);

  StringConsole quiet;
  Engine release(profile::CC59, RunEnvironment{.console = &quiet});
  // This profile returns the same -1 but prints nothing. For getBufferByte that is also the value
  // of an empty buffer, so the caller cannot tell the two apart.
  EXPECT_EQ(release.buffers.getBufferByte(3), -1);
  EXPECT_EQ(quiet.text, "");
}

}  // namespace
}  // namespace vxr::conv
