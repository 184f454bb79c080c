// The qdx program as a batch file sees it: standard output and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "compare/messages.h"
#include "compare/tests/test_files.h"

namespace vxr::compare {
namespace {

using testing::run_program;
using testing::TempDir;

const std::string QDX = std::string(VXR_BIN_DIR) + "/qdx";

std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(CompareProgram, StartMessagesAndCodes) {
  TempDir d;
  std::string text;
  for (int i = 0; i < 12345; ++i) text += "row " + std::to_string(i) + "\n";
  std::string a = d.write("a.txt", text), b = d.write("b.txt", text);
  std::string big = d.write("big.txt", text + "and one more\n");

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string output;
  } cases[] = {
      {{}, 1, crlf(usage_text())},
      {{"-x"}, 1, crlf("\nInvalid option found on the command line (-x)\n" + usage_text())},
      {{a, b}, 0, crlf(a + "  " + b + "  okay\n")},
      {{a, big}, 4, crlf(a + "  " + big + "  QDX: Out of memory (file has too many lines)\n")},
      {{a}, 2, crlf(a + " (backup file not found) \n\n")},
      {{d.file("nope"), a}, 2, crlf("QDX: Can't open file 1 (" + d.file("nope") + ")\n")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{QDX};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = run_program(argv, {"QDX="});
    SCOPED_TRACE(c.output.substr(0, 40));
    EXPECT_EQ(run.exit_code, c.code);
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(CompareProgram, HelpAndPause) {
  TempDir d;
  std::string a = d.write("a.txt", "same\n"), b = d.write("b.txt", "same\n");
  auto help = run_program({QDX, "-?"}, {"QDX="});
  EXPECT_EQ(help.exit_code, 1);
  EXPECT_EQ(help.output, crlf(usage_text() + key_help_text()));
  EXPECT_NE(help.output.find(" \r\n         ESC cancel  F1 more help\r\n"), std::string::npos);
  // --help gives the same page and ends with success.
  auto long_help = run_program({QDX, "--help"}, {"QDX="});
  EXPECT_EQ(long_help.exit_code, 0);
  EXPECT_EQ(long_help.output, help.output);
  // Option p: the pause before the exit takes a key.
  auto paused = run_program({QDX, "-p", a, b}, {"QDX=", "VXR_KEYS=key a"});
  EXPECT_EQ(paused.exit_code, 0);
  EXPECT_EQ(paused.output, crlf(a + "  " + b + "  okay\n") + "Press any key to continue . . . ");
  // ... and with neither a script nor a terminal it says so and ends (75) rather than hanging.
  auto waiting = run_program({QDX, "-p", a, d.file("nope")}, {"QDX=", "VXR_KEYS="});
  EXPECT_EQ(waiting.exit_code, 75);
  // The variable's options count as well.
  auto env = run_program({QDX, a, b}, {"QDX=p", "VXR_KEYS=key x"});
  EXPECT_EQ(env.exit_code, 0);
  EXPECT_NE(env.output.find("Press any key"), std::string::npos);
}

// Names as DOS resolves them: drive letters, "\", any case, the drive-colon
// forms; a program started from a shell has the Linux working directory as
// its current directory. DOS failures are qdx's own messages.
TEST(CompareProgram, DosPathsAndDrives) {
  TempDir c, d;
  mkdir(c.file("sub").c_str(), 0755);
  mkdir(d.file("sub").c_str(), 0755);
  c.write("sub/a.txt", "one\ntwo\n");
  c.write("sub/b.txt", "b\n");
  c.write("sub/b.tx_", "b\n");
  d.write("sub/a.txt", "one\ntwo\n");
  const std::string drives = "VXR_DRIVES=C=" + c.path() + ";D=" + d.path();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string output;
  } cases[] = {
      {{"C:D:\\SUB\\A.TXT"}, 0, "C:\\SUB\\A.TXT  D:\\SUB\\A.TXT  okay\n"},
      {{"c:\\sub\\A.Txt", ":d"}, 0, "c:\\sub\\A.Txt  d:\\sub\\A.Txt  okay\n"},
      {{"a.txt", "D:\\SUB"}, 0, "a.txt  D:\\SUB\\a.txt  okay\n"},
      {{"C:/SUB/B.TXT"}, 0, "C:/SUB/B.TXT  C:/SUB/B.TX_  okay\n"},
      {{"C:\\SUB\\A.TXT", "a.txt"}, 2, "C:\\SUB\\A.TXT (backup file not found) \n\n"},
      {{"D:\\NOPE.TXT", "a.txt"}, 2, "QDX: Can't open file 1 (D:\\NOPE.TXT)\n"},
      {{"Q:\\A.TXT"}, 2, "QDX: Can't open file 1 (Q:\\A.TXT)\n"},
      {{"a.txt", "D:\\NONE"}, 2,
       "QDX: Can't open file 2: D:\\NONE\n                    or: D:\\NONE\\a.txt\n"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> argv{QDX};
    argv.insert(argv.end(), k.args.begin(), k.args.end());
    auto run = run_program(argv, {"QDX=", drives}, c.file("sub"));
    SCOPED_TRACE(k.args[0]);
    EXPECT_EQ(run.exit_code, k.code);
    EXPECT_EQ(run.output, crlf(k.output));
  }
}

}  // namespace
}  // namespace vxr::compare
