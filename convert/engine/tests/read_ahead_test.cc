// Reading ahead and giving back: what is read comes again in order, however
// much it was, and the look function decides where the reading stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/read_ahead.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv {
namespace {

class ReadAhead : public ::testing::Test {
 protected:
  void input(const std::string& bytes) {
    text = test::bytesOf(bytes);
    ASSERT_EQ(eng.io.openBuffers(-1, -1, 4096), 0);
    eng.io.readFrom(text);
  }
  std::string rest() {
    std::string s;
    for (int c; (c = eng.io.getByte()) >= 0;) s += static_cast<char>(c);
    return s;
  }

  std::vector<uint8_t> text;  // the input stays here while it is read
  Engine eng{profile::CC59};
};

TEST_F(ReadAhead, WhereTheReadingStopsAndWhatComesAgain) {
  struct Case {
    const char* what;
    uint32_t limit;
    int kept;
    std::string seen;
  };
  // Refuses '|', takes '.' as the last byte.
  const Case cases[] = {
      {"up to the refused byte", 100, 3, "ab,|"},
      {"the limit", 2, 2, "ab"},
      {"a limit of nothing", 0, 0, ""},
  };
  for (const Case& c : cases) {
    input("ab,|cd");
    std::string seen;
    const int kept = readAhead(eng, c.limit, [&](uint8_t b) {
      seen += static_cast<char>(b);
      return b == '|' ? Ahead::REFUSE : Ahead::TAKE;
    });
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
    EXPECT_EQ(rest(), "ab,|cd") << c.what;
    eng.io.closeBuffers();
  }
  input("x.yz");
  EXPECT_EQ(readAhead(eng, 10, [](uint8_t b) { return b == '.' ? Ahead::LAST : Ahead::TAKE; }), 2);
  EXPECT_EQ(rest(), "x.yz");
}

TEST_F(ReadAhead, MoreThanTheGiveBackStackHoldsComesBackInOrder) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += static_cast<char>('A' + i % 23);
  input(many + "\r");
  EXPECT_EQ(readAhead(eng, 10000, [](uint8_t b) { return b == '\r' ? Ahead::REFUSE : Ahead::TAKE; }), 5000);
  // Read ahead again over what was given back: the same bytes, the same end.
  EXPECT_EQ(readAhead(eng, 10000, [](uint8_t) { return Ahead::TAKE; }), 5001);
  EXPECT_EQ(rest(), many + "\r");
  EXPECT_EQ(eng.buffers.openCount(), 0);
}

TEST_F(ReadAhead, MeasureStopsAtAControlOrAfterTheDecimalPoint) {
  input("12.50\tx");
  auto next = [&] { return eng.io.getByte(); };
  auto back = [&](int b) { eng.io.ungetByte(b); };
  EXPECT_EQ(measureAhead(eng, next, back, false, 80), 5);
  EXPECT_EQ(measureAhead(eng, next, back, true, 80), 3);
  EXPECT_EQ(measureAhead(eng, next, back, false, 4), 4);
  EXPECT_EQ(rest(), "12.50\tx");
}

TEST_F(ReadAhead, AFullLimitStaysInMemory) {
  // A spill file beside this target could not be made.
  eng.options.targetName = "/nonexistent-folder/t.int";
  input(std::string(3000, 'a'));
  for (uint32_t limit : {1u, 80u, 2048u}) {
    EXPECT_EQ(readAhead(eng, limit, [](uint8_t) { return Ahead::TAKE; }), static_cast<int>(limit));
  }
  EXPECT_EQ(rest(), std::string(3000, 'a'));
}

TEST_F(ReadAhead, NoBufferReadsNothing) {
  input("abc");
  std::vector<int> slots;
  for (int s; (s = eng.buffers.openVirtualBuffer(16)) >= 0;) slots.push_back(s);
  EXPECT_EQ(readAhead(eng, 10, [](uint8_t) { return Ahead::TAKE; }), -1);
  for (int s : slots) eng.buffers.closeVirtualBuffer(s);
  EXPECT_EQ(rest(), "abc");
}

}  // namespace
}  // namespace vxr::conv
