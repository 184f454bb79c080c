/*
 * Checks both ends of the menu's batch file: the text and path made from an item's lines, and the
 * host's reading of such text back into typed steps. The two sides meet in the text format, CR LF
 * lines opened by an echo line. The expected values are spelled out as literals, so a change of
 * format on either side has to be made here as well.
 */
#include <gtest/gtest.h>

#include "host/menu_batch.h"
#include "menu/batch_file.h"

namespace vxr::menu {
namespace {

TEST(MenuBatch, EchoLineAndTheSplitMarks) {
  EXPECT_EQ(echo_line(3, 20), "echo off");
  EXPECT_EQ(echo_line(3, 30), "@echo off");
  EXPECT_EQ(echo_line(5, 0), "@echo off");
  // Double marks split a line from the left: C!!!D breaks at its first two marks and keeps the
  // third in front of D. An empty entry writes nothing, yet a lone !! writes two empty lines.
  EXPECT_EQ(batch_text(3, 20, {"A!!B", "", "one ! two", "C!!!D", "!!"}),
            "echo off\r\nA\r\nB\r\none ! two\r\nC\r\n!D\r\n\r\n\r\n");
  // The scanner's three lines.
  EXPECT_EQ(batch_text(5, 0, {"C:", "CD \\APP", "APP.EXE"}), "@echo off\r\nC:\r\nCD \\APP\r\nAPP.EXE\r\n");
  // Empty lines at the end are not counted, but the one between a and b is, hence 3.
  EXPECT_EQ(script_line_count({"a", "", "b", "", ""}), 3u);
  EXPECT_EQ(script_line_count({"", ""}), 0u);
}

TEST(MenuBatch, PathOfTheBatchFile) {
  lib::ConfigurationRecord cfg;
  auto put = [&](size_t off, const char* s) {
    for (size_t i = 0; s[i]; ++i) cfg.set_byte(off + i, uint8_t(s[i]));
  };
  put(lib::CFG_PROGRAM_DIR, "C:\\VEXAR");
  EXPECT_EQ(batch_file_path(std::nullopt, cfg), "C:\\VEXAR\\VXR_MENU.BAT");
  put(lib::CFG_WORK_DIR, "D:\\MENU");
  EXPECT_EQ(batch_file_path(std::nullopt, cfg), "D:\\MENU\\VXR_MENU.BAT");
  // A directory passed in wins over both record fields, and its own trailing backslash is not
  // doubled.
  EXPECT_EQ(batch_file_path(std::string("E:\\TMP\\"), cfg), "E:\\TMP\\VXR_MENU.BAT");
}

TEST(MenuBatch, TheHostTakesTheLinesApart) {
  using host::BatchStep;
  std::vector<BatchStep> s = host::parse_menu_batch(
      "@echo off\r\nc:\r\n  CD \\WORK\\APP\r\ncd..\r\nWP.EXE /NE file.txt\r\n\r\nset X=1; rm -rf /\r\necho hello\r\nCD\r\n\\BIN\\TOOL\n");
  // Ten lines make nine steps, as the empty one yields none.
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[0].kind, BatchStep::ECHO_OFF);
  EXPECT_EQ(s[1].kind, BatchStep::DRIVE);
  EXPECT_EQ(s[1].argument, "C");
  EXPECT_EQ(s[2].kind, BatchStep::CHDIR);
  EXPECT_EQ(s[2].argument, "\\WORK\\APP");
  EXPECT_EQ(s[3].kind, BatchStep::CHDIR);
  EXPECT_EQ(s[3].argument, "..");
  EXPECT_EQ(s[4].kind, BatchStep::RUN);
  EXPECT_EQ(s[4].argument, "WP.EXE");
  EXPECT_EQ(s[4].tail, " /NE file.txt");
  // Anything else is a program name, run with its words as one tail: no
  // shell ever sees the line.
  EXPECT_EQ(s[5].kind, BatchStep::RUN);
  EXPECT_EQ(s[5].argument, "set");
  EXPECT_EQ(s[5].tail, " X=1; rm -rf /");
  // echo with a text and CD without a directory are recognised but not taken as program names.
  EXPECT_EQ(s[6].kind, BatchStep::UNKNOWN);
  EXPECT_EQ(s[7].kind, BatchStep::UNKNOWN);
  EXPECT_EQ(s[8].kind, BatchStep::RUN);
  EXPECT_EQ(s[8].argument, "\\BIN\\TOOL");
}

}  // namespace
}  // namespace vxr::menu
