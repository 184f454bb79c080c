#include "lib/text_script.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/script_image.h"
#include "host/tests/host_rig.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

TEST(TextScript, GotoCountsFromTheBottom) {
  const std::vector<uint8_t> script = {0x06, 0x15, 0xFD, 0x00};
  for (int rows : {25, 50}) {
    HostRig r(rows);
    EXPECT_EQ(draw_text_script(*r.host, {script, 0}), ScriptEnd::END);
    EXPECT_EQ(r.host->host_read_cursor(), ((rows - 2) << 8) | 21) << rows;
  }
}

TEST(TextScript, SubScriptsByOffset) {
  ScriptBuilder b;
  b.label("file").text("file").end();
  b.label("none_tagged").go(1, 0xFF).text("There are no tagged ").sub("file").text("s to operate with.").end();
  ScriptImage img = b.build();
  ASSERT_TRUE(img.ok());
  HostRig r;
  draw_text_script(*r.host, img.at("none_tagged"));
  EXPECT_EQ(r.row_text(25).substr(0, 42), "There are no tagged files to operate with.");
  EXPECT_EQ(script_cell_count(img.at("none_tagged")), 42u);
  // The offset in the script is the label's.
  std::span<const uint8_t> bytes = img.bytes();
  size_t sub = img.offset_of("none_tagged") + 3 + 1 + 21;
  EXPECT_EQ(bytes[sub], SCRIPT_SUB);
  EXPECT_EQ(bytes[sub + 1] | (bytes[sub + 2] << 8), img.offset_of("file"));
  // An unknown label is reported, and reads as the empty script.
  ScriptBuilder bad;
  bad.label("x").sub("nowhere").end();
  ScriptImage bi = bad.build();
  EXPECT_FALSE(bi.ok());
  EXPECT_EQ(bi.unresolved(), std::vector<std::string>{"nowhere"});
  EXPECT_EQ(bi.at("missing").offset, 0);
}

TEST(TextScript, ColoursAndHotLetters) {
  // Factory colours, set 0: frame and labels 1Fh, text 1Bh, highlight 70h.
  ScriptBuilder b;
  b.label("quit").go(1, 0xFD).label_color().text("QUIT").blanks(2).key_color().hot('Y').text("es ").chr('N').end();
  ScriptImage img = b.build();
  HostRig r;
  r.host->host_set_attribute(5);
  draw_text_script(*r.host, img.at("quit"));
  EXPECT_EQ(r.row_text(23).substr(0, 11), "QUIT  Yes N");
  EXPECT_EQ(r.row_attrs(23).substr(0, 22), "1F1F1F1F1F1F701B1B1B1B");
  // The hot letter kept the colour around it: the host is back on index 1.
  EXPECT_EQ(r.host->host_set_attribute(0), 1);
}

TEST(TextScript, BadScriptsStop) {
  struct Case {
    std::vector<uint8_t> bytes;
    ScriptEnd end;
    size_t cells;
  } cases[] = {
      {{0x00, 0x01, 'a', 'b'}, ScriptEnd::PAST_IMAGE, 2},          // text without its NUL
      {{0x00, 0x05}, ScriptEnd::PAST_IMAGE, 0},                    // operand missing
      {{0x00, 0x06, 0x01}, ScriptEnd::PAST_IMAGE, 0},
      {{0x00, 0x08, 0x01, 0x00}, ScriptEnd::TOO_DEEP, 0},          // calls itself
      {{0x00, 0x02, 'x', 0x99, 0x02, 'y'}, ScriptEnd::UNKNOWN_BYTE, 1},
      {{0x00, 0x08, 0x40, 0x00}, ScriptEnd::PAST_IMAGE, 0},        // offset past the image
      {{0x00, 0x07, 'H', 0x05, 0x03, 0x00}, ScriptEnd::END, 4},
  };
  for (const auto& c : cases) {
    HostRig r;
    ScriptRef s{c.bytes, 1};
    EXPECT_EQ(draw_text_script(*r.host, s), c.end);
    EXPECT_EQ(script_cell_count(s), c.cells);
  }
}

// A hint line of three rows, its shared pieces in sub-scripts, fills 240 cells.
TEST(TextScript, HintLinesCanBeMeasured) {
  ScriptBuilder b;
  b.label("help").key_color().text("F1").label_color().text(" help  ").end();
  b.label("cancel").key_color().text("ESC").label_color().text(" cancel ").end();
  b.label("hint").go(1, 0xFD).label_color().text("EXTRACT").blanks(73);
  b.go(1, 0xFE).text("to: ").blanks(76);
  b.go(1, 0xFF).blanks(60).sub("help").sub("cancel").end();
  ScriptImage img = b.build();
  EXPECT_EQ(script_cell_count(img.at("hint")), 240u);
}
