// qdx in a real terminal: tmux runs it, capture-pane shows what reached the
// terminal, send-keys types at it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "compare/tests/test_files.h"
#include "tests/support/shell.h"
#include "tests/support/tmux_session.h"

namespace vxr::compare {
namespace {

const std::string QDX = std::string(VXR_BIN_DIR) + "/qdx";

using vxr::test_support::read_file;
using vxr::test_support::TmuxSession;

// `qdx`: the command line that starts it, on its own or under vxr, which
// lends it the terminal for the editor.
void shows_the_difference_and_edits(const std::string& qdx) {
  testing::TempDir d;
  std::string a, b;
  for (int i = 1; i <= 60; ++i) {
    a += "alpha line " + std::to_string(i) + "\n";
    b += (i == 37 ? std::string("beta changed") : "alpha line " + std::to_string(i)) + "\n";
  }
  d.write("a.txt", a);
  d.write("b.txt", b);
  std::string log = d.file("log");
  // The stub editor shows a line of its own and waits for Enter, so the test
  // sees the editor's screen and then qdx's coming back over it.
  std::string stub = d.write("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + log +
                                              "\necho \"stub editor on $*\"\nread answer\n");
  chmod(stub.c_str(), 0755);
  TmuxSession t("qdx_e2e", "qdx", d.path());
  t.start(qdx + " a.txt b.txt", {.cols = 80, .rows = 25, .cwd = d.path(),
                                  .env = "-u QDX EDITOR=" + stub + " COMSPEC=/bin/sh", .after = "; sleep 5"});
  ASSERT_TRUE(t.wait_for("F1=Help")) << t.capture(false);
  std::string plain = t.capture(false);
  EXPECT_NE(plain.find("a.txt"), std::string::npos) << plain;
  EXPECT_NE(plain.find("b.txt"), std::string::npos) << plain;
  // The first difference is the top row of both panes.
  EXPECT_NE(plain.find("  37 alpha line 37"), std::string::npos) << plain;
  EXPECT_NE(plain.find("  37 beta changed"), std::string::npos) << plain;
  EXPECT_NE(plain.find("┌"), std::string::npos);
  // Differing text on red (4Fh), equal text on blue (1Fh).
  std::string coloured = t.capture(true);
  EXPECT_NE(coloured.find("41m"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("44m"), std::string::npos) << coloured;

  // F3: the editor gets the terminal, with none of the comparison left on it...
  t.send_keys("F3");
  ASSERT_TRUE(t.wait_for("stub editor on a.txt")) << t.capture(false);
  EXPECT_EQ(read_file(log), "a.txt\n");
  plain = t.capture(false);
  EXPECT_EQ(plain.find("F1=Help"), std::string::npos) << plain;
  // ...then the comparison is painted again in place of the editor's screen.
  t.send_keys("Enter");
  EXPECT_TRUE(t.wait_until(
      [](const std::string& pane) {
        return pane.find("stub editor") == std::string::npos && pane.find("F1=Help") != std::string::npos &&
               pane.find("  37 beta changed") != std::string::npos;
      },
      false, 5))
      << t.capture(false);

  t.send_keys("Escape");
  std::string got = t.status();
  EXPECT_EQ(got.substr(0, 2), "3\n") << got;   // Esc: errorlevel 3
  // The terminal is back in its cooked mode.
  EXPECT_NE(got.find(" icanon"), std::string::npos) << got;
  EXPECT_NE(got.find(" echo "), std::string::npos) << got;
}

TEST(e2e, QdxInTmuxShowsBothFilesAndTheFirstDifference) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  shows_the_difference_and_edits(QDX);
}

TEST(e2e, QdxUnderVxrBorrowsTheTerminalForTheEditor) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  shows_the_difference_and_edits(std::string(VXR_BIN_DIR) + "/vxr qdx");
}

// Under vxr, qdx looks as it does on its own, row for row, and what it
// prints to standard output stays on the terminal after the run, as its
// own: the differences counted, a missing file, equal files.
TEST(e2e, QdxUnderVxrLooksAsOnItsOwn) {
  if (!vxr::test_support::have_tool("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  testing::TempDir d;
  std::string a, b;
  for (int i = 1; i <= 60; ++i) {
    a += "alpha line " + std::to_string(i) + "\n";
    b += (i == 37 ? std::string("beta changed") : "alpha line " + std::to_string(i)) + "\n";
  }
  d.write("a.txt", a);
  d.write("b.txt", b);
  d.write("c.txt", a);
  const std::string vxr = std::string(VXR_BIN_DIR) + "/vxr ";
  auto run = [&](const std::string& program, const std::string& name) {
    mkdir((d.path() + "/" + name).c_str(), 0755);
    auto t = std::make_unique<TmuxSession>("qdx_" + name, "qdx", d.path() + "/" + name);
    t->start(program, {.cols = 80, .rows = 25, .cwd = d.path(), .env = "-u QDX", .after = "; sleep 5"});
    return t;
  };
  auto alone = run(QDX + " a.txt b.txt", "alone");
  auto hosted = run(vxr + "qdx a.txt b.txt", "hosted");
  ASSERT_TRUE(alone->wait_for("F1=Help")) << alone->capture();
  ASSERT_TRUE(hosted->wait_for("F1=Help")) << hosted->capture();
  std::string own = alone->capture(), under = hosted->capture();
  EXPECT_EQ(under, own);
  EXPECT_EQ(under.rfind("┌───", 0), 0u) << under;  // the top frame row is whole
  alone->send_keys("Escape");
  hosted->send_keys("Escape");
  EXPECT_EQ(hosted->status().substr(0, 2), "3\n");
  EXPECT_EQ(alone->status().substr(0, 2), "3\n");
  EXPECT_EQ(hosted->capture().rfind("a.txt  b.txt  .1 diffs\n", 0), 0u) << hosted->capture();
  EXPECT_EQ(alone->capture().rfind("a.txt  b.txt  .1 diffs\n", 0), 0u) << alone->capture();

  struct Case {
    const char* name;
    std::string args;
    const char* shows;
    const char* status;
  } cases[] = {
      {"missing", "a.txt nope.txt", "QDX: Can't open file 2: nope.txt", "2\n"},
      {"equal", "a.txt c.txt", "a.txt  c.txt  okay", "0\n"},
  };
  for (const Case& c : cases) {
    auto t = run(vxr + "qdx " + c.args, c.name);
    std::string status = t->status();
    EXPECT_EQ(status.substr(0, status.find('\n') + 1), c.status) << c.name;
    EXPECT_TRUE(t->wait_for(c.shows)) << c.name << "\n" << t->capture();
  }
}

}  // namespace
}  // namespace vxr::compare
