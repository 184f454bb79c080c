#include "viewer/child_commands.h"

#include <gtest/gtest.h>

#include "platform/dos/tail.h"

using namespace vxr::viewer;

TEST(ChildCommands, DirectoryJoins) {
  EXPECT_EQ(join_directory("C:\\VXR", "vxr_v_to.vxp"), "C:\\VXR\\vxr_v_to.vxp");
  EXPECT_EQ(join_directory("C:\\VXR\\", "vxr_v_to.vxp"), "C:\\VXR\\vxr_v_to.vxp");
  EXPECT_EQ(join_directory("C:\\", "x"), "C:\\x");
}

TEST(ChildCommands, BothPassesAsTheViewerBuildsThem) {
  EXPECT_EQ(pass_one_command("C:\\DOCS\\REPORT.WP5", '1', "C:\\WORK\\vxr_view.tmp").value(),
            "Z C:\\DOCS\\REPORT.WP5 /B /V1 /T=C:\\WORK\\vxr_view.tmp");
  EXPECT_EQ(pass_two_command("C:\\WORK\\vxr_view.asc", "C:\\WORK\\vxr_view.tmp").value(),
            "Z C:\\WORK\\vxr_view.asc /B /V1 /T=C:\\WORK\\vxr_view.tmp \n");
  EXPECT_EQ(command_tail_of("Z C:\\A.WP /B"), " C:\\A.WP /B");
}

// Paths with blanks are quoted, and the split a child's start-up makes
// gives each path back as one argument.
TEST(ChildCommands, BlanksAreQuotedAndSplitBack) {
  auto one = pass_one_command("C:\\MY DOCS\\A B.WP", '2', "C:\\WORK DIR\\vxr_view.tmp");
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, "Z \"C:\\MY DOCS\\A B.WP\" /B /V2 \"/T=C:\\WORK DIR\\vxr_view.tmp\"");
  std::vector<std::string> argv = vxr::dos::split_tail(command_tail_of(*one));
  EXPECT_EQ(argv, (std::vector<std::string>{"C:\\MY DOCS\\A B.WP", "/B", "/V2", "/T=C:\\WORK DIR\\vxr_view.tmp"}));
  auto two = pass_two_command("C:\\WORK DIR\\vxr_view.asc", "C:\\WORK DIR\\vxr_view.tmp");
  ASSERT_TRUE(two);
  argv = vxr::dos::split_tail(command_tail_of(*two));
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[0], "C:\\WORK DIR\\vxr_view.asc");
  EXPECT_EQ(argv[3], "/T=C:\\WORK DIR\\vxr_view.tmp");
  EXPECT_EQ(argv[4], "\n");  // the line feed after the last blank
}

// A tail of 126 characters is passed; one more is refused, never cut.
TEST(ChildCommands, TailLimit) {
  const std::string tmp = "C:\\W\\vxr_view.tmp";
  const size_t fixed = std::string(" /B /V1 /T=").size() + tmp.size() + 1;  // + the blank before the path
  const std::string fits = "C:\\" + std::string(126 - fixed - 3, 'D');
  auto ok = pass_one_command(fits, '1', tmp);
  ASSERT_TRUE(ok);
  EXPECT_EQ(command_tail_of(*ok).size(), 126u);
  EXPECT_FALSE(pass_one_command(fits + "D", '1', tmp));
  EXPECT_FALSE(pass_two_command(std::string(120, 'A'), tmp));
}
