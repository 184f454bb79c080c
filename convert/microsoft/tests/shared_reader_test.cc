// The shared reader routines: counted reading, attributes once each, the
// pending word, and the three small codes, seen through the stream they write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::ms {
namespace {

class Shared : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(eng.io.openBuffers(-1, -1, 256), 0);
    eng.io.writeTo(&sink);
  }
  // What the routines wrote, one item a line.
  std::string written() {
    eng.io.closeBuffers();
    return dumpIntermediate(sink).text;
  }
  std::string raw() {
    eng.io.closeBuffers();
    return {sink.begin(), sink.end()};
  }

  Engine eng{profile::CC59};
  std::vector<uint8_t> sink;
  SharedReader r{eng.io};
};

TEST_F(Shared, CountedByteStopsAtTheTextEndAndStillCounts) {
  const std::vector<uint8_t> input = {'a', 'b', 'c'};
  eng.io.readFrom(input);
  r.state.position = 9;
  r.state.textEnd = 10;
  EXPECT_EQ(r.getCountedByte(), 'a');
  EXPECT_EQ(r.getCountedByte(), -1);
  EXPECT_EQ(r.state.position, 11u);
  // The byte at the end was not read: lowering the position and raising
  // the end delivers it next.
  r.state.position = 0;
  r.state.textEnd = 3;
  EXPECT_EQ(r.getCountedByte(), 'b');
  r.ungetCountedByte('b');
  EXPECT_EQ(r.state.position, 0u);
  EXPECT_EQ(r.getCountedByte(), 'b');
  // Unsigned comparison: a position past 2 GB is below an end past 3 GB.
  r.state.position = 0x80000000u;
  r.state.textEnd = 0xC0000000u;
  EXPECT_EQ(r.getCountedByte(), 'c');
}

TEST_F(Shared, AttributesOpenAndCloseOnce) {
  struct Step {
    const char* what;
    uint16_t before;
    bool begin;       // beginAttribute, else endAttribute
    uint16_t mask;
    int calls;
    uint16_t after;
    const char* dump;
  };
  const Step steps[] = {
      {"begin 1 twice", 0, true, 1, 2, 1, "BOLD_ON\n"},
      {"end 1 twice", 1, false, 1, 2, 0, "BOLD_OFF\n"},
      {"begin 6 with 2 open", 2, true, 6, 1, 6, "BOLD_ON\n"},
      {"end 6 with 2 open", 2, false, 6, 1, 2, ""},
      {"end 6 with 7 open", 7, false, 6, 1, 1, "BOLD_OFF\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::vector<uint8_t> out;
    Engine e{profile::CC59};
    ASSERT_EQ(e.io.openBuffers(-1, -1, 64), 0);
    e.io.writeTo(&out);
    SharedReader s{e.io};
    s.state.attributes = step.before;
    for (int i = 0; i < step.calls; ++i) {
      if (step.begin) s.beginAttribute(step.mask, roleCode("bold-start"));
      else s.endAttribute(step.mask, roleCode("bold-end"));
    }
    e.io.closeBuffers();
    EXPECT_EQ(s.state.attributes, step.after);
    EXPECT_EQ(dumpIntermediate(out).text, step.dump);
  }
}

TEST_F(Shared, PendingFlagsEnterOnceAndLeaveOnce) {
  EXPECT_EQ(r.setPendingFlag(64), 1);
  EXPECT_EQ(r.setPendingFlag(64), 0);
  EXPECT_EQ(r.takePendingFlag(64), 1);
  EXPECT_EQ(r.takePendingFlag(64), 0);
  // A mask of several bits counts as set only when every bit is.
  r.state.pending = 2;
  EXPECT_EQ(r.takePendingFlag(6), 0);
  EXPECT_EQ(r.setPendingFlag(6), 1);
  EXPECT_EQ(r.state.pending, 6);
  EXPECT_EQ(written(), "");
}

TEST_F(Shared, DecimalCodeWithOneOrTwoParameters) {
  r.writeDecimalCode(roleCode("lines-per-inch"), -1, 5);
  r.writeDecimalCode(roleCode("lines-per-inch"), 0, 5);
  r.writeDecimalCode(roleCode("lines-per-inch"), 32767, 65535);
  EXPECT_EQ(written(), "LINES_PER_INCH 5\nLINES_PER_INCH 0 5\nLINES_PER_INCH 32767 65535\n");
}

TEST_F(Shared, LineSpacingWritesOnlyChanges) {
  struct Step {
    int16_t height;
    bool spacingBit;
  };
  // 24 at the start is the initial 6; 36 gives 4; again 36 nothing; 0 back
  // to 6; 30 is 4 too (integer division); 200 gives 0; -5 counts as single.
  for (const Step s : {Step{24, false}, Step{36, true}, Step{36, true}, Step{0, false}, Step{30, true},
                       Step{200, true}, Step{-5, false}}) {
    r.setLineSpacing(s.height);
    EXPECT_EQ(r.hasAttribute(ATTR_LINE_SPACING), s.spacingBit) << s.height;
  }
  EXPECT_EQ(written(),
            "LINES_PER_INCH 6 4\nLINES_PER_INCH 4 6\nLINES_PER_INCH 6 4\nLINES_PER_INCH 4 0\n"
            "LINES_PER_INCH 0 6\n");
}

TEST_F(Shared, PageNumberCharacter) {
  r.writePageNumberChar();
  r.state.specialRun = 1;
  r.writePageNumberChar();
  const std::string control = std::string("\x1b\x1d") + codeInfo(roleCode("control-character")).letters;
  const std::string page = std::string("\x1b\x1d") + codeInfo(roleCode("page-number")).letters;
  // Two hex digits directly followed by RS: no US in between.
  EXPECT_EQ(raw(), control + "01\x1e" + page + "\x1e");
}

}  // namespace
}  // namespace vxr::conv::ms
