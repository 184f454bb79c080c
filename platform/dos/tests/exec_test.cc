// EXEC of a real child: tail, argv, exit code, environment, current
// directory and memory; the refusals; abnormal ends.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos::test {
namespace {

class Exec : public DosTest {
 protected:
  void SetUp() override {
    // A program built without an extension, found by its DOS name.
    std::filesystem::copy_file(DOS_TEST_CHILD, c.at("dos_child"));
    chmod(c.at("dos_child").c_str(), 0755);
    DosTest::SetUp();
  }
  ChildReturn run(const std::string& tail, const char* program = "C:\\DOS_CHILD.EXE") {
    Status s = dos->exec(program, tail);
    EXPECT_TRUE(s.ok()) << "error " << s.error;
    return dos->child_return();
  }
};

TEST_F(Exec, TailArgvAndExitCode) {
  ChildReturn r = run(" 4096:0");
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(r.type, TERM_NORMAL);
  EXPECT_EQ(dos->child_return().word(), 0);  // 4Dh reads it once
  std::string rep = c.get("REPORT.TXT");
  EXPECT_EQ(rep.rfind("argc=2\narg=4096:0\ntail=[ 4096:0]\nenv", 0), 0u) << rep;
}

TEST_F(Exec, QuotedPathWithBlanksArrivesAsOneArgument) {
  run(" \"C:\\MY DIR\\FILE ONE.TXT\" /X");
  std::string rep = c.get("REPORT.TXT");
  EXPECT_EQ(rep.rfind("argc=3\narg=C:\\MY DIR\\FILE ONE.TXT\narg=/X\ntail=[ \"C:\\MY DIR\\FILE ONE.TXT\" /X]\n", 0), 0u)
      << rep;
}

TEST_F(Exec, ChildSharesEnvironmentDirectoryAndGetsTheFreeMemory) {
  c.mkdir("WORK");
  ASSERT_TRUE(dos->chdir("WORK").ok());
  uint16_t free = dos->memory().largest_free().value;
  run(" x", "..\\dos_child");
  std::string rep = c.get("WORK/REPORT.TXT");  // the child's current directory is ours
  EXPECT_NE(rep.find("env=COMSPEC=C:\\COMMAND.COM\nenv=VEXRUM=C:\\VX\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("cwd=WORK\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("mem=" + std::to_string(free) + "\n"), std::string::npos) << rep;
}

TEST_F(Exec, Refusals) {
  c.put("DATA.TXT", "not a program");
  c.put("JUNK.EXE", "MZ but nothing a kernel runs");
  chmod(c.at("JUNK.EXE").c_str(), 0755);
  c.mkdir("SUBDIR");
  struct Case { const char* program; std::string tail; uint16_t error; } cases[] = {
      {"C:\\MISSING.EXE", " 4096:0", ERR_FILE_NOT_FOUND},
      {"C:\\NODIR\\X.EXE", " 4096:0", ERR_PATH_NOT_FOUND},
      {"C:\\DATA.TXT", " 4096:0", ERR_BAD_FORMAT},
      {"C:\\JUNK.EXE", " 4096:0", ERR_BAD_FORMAT},  // executable bits but no program
      {"C:\\SUBDIR", "", ERR_ACCESS_DENIED},
      {"Q:\\X.EXE", "", ERR_INVALID_DRIVE},
      {"NUL", "", ERR_ACCESS_DENIED},
      {"C:\\DOS_CHILD.EXE", std::string(127, 'x'), ERR_INVALID_DATA},  // never cut
  };
  for (const auto& k : cases) EXPECT_EQ(dos->exec(k.program, k.tail).error, k.error) << k.program;
  EXPECT_TRUE(dos->exec("C:\\DOS_CHILD.EXE", " exit=0" + std::string(119, ' ')).ok());  // 126 fits
}

TEST_F(Exec, TooLittleFreeMemory) {
  uint16_t free = dos->memory().largest_free().value;
  auto hold = dos->allocate(uint16_t(free - 0x0FFF));  // leaves 0FFEh free: below the 1000h a child needs
  ASSERT_TRUE(hold.ok());
  EXPECT_EQ(dos->exec("C:\\DOS_CHILD.EXE", " 4096:0").error, ERR_NO_MEMORY);
  EXPECT_FALSE(c.has("REPORT.TXT"));
  dos->free_block(hold.value);
  EXPECT_TRUE(dos->exec("C:\\DOS_CHILD.EXE", " exit=0").ok());
}

TEST_F(Exec, ExitCodesAndAbnormalEnds) {
  TempDir a;
  start(config("A=" + a.path + ",wp"));
  EXPECT_EQ(run(" exit=3").word(), 3);
  EXPECT_EQ(run(" exit=300").word(), 300 & 0xFF);
  ChildReturn killed = run(" signal");
  EXPECT_EQ(killed.type, TERM_CRITICAL);
  EXPECT_EQ(killed.code, 0xFF);
  ChildReturn aborted = run(" abort");  // Abort in its critical-error handler
  EXPECT_EQ(aborted.type, TERM_CRITICAL);
  EXPECT_EQ(aborted.code, 0xFF);
  EXPECT_EQ(run(" exit=0").type, TERM_NORMAL);
}

// The hook hears of every EXEC once, started or not, and leaves 4Dh its return.
TEST_F(Exec, HookToldOfEveryExec) {
  struct Told { std::string program, tail; uint16_t error; uint16_t word; };
  std::vector<Told> told;
  dos->hooks().exec_done = [&](std::string_view p, std::string_view t, uint16_t e, ChildReturn c) {
    told.push_back({std::string(p), std::string(t), e, c.word()});
  };
  ASSERT_TRUE(dos->exec("C:\\DOS_CHILD.EXE", " exit=5\r").ok());
  EXPECT_EQ(dos->child_return().code, 5);
  EXPECT_EQ(dos->exec("C:\\MISSING.EXE", " x").error, ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos->exec("C:\\DOS_CHILD.EXE", std::string(127, 'x')).error, ERR_INVALID_DATA);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].program, "C:\\DOS_CHILD.EXE");
  EXPECT_EQ(told[0].tail, " exit=5");
  EXPECT_EQ(told[0].error, 0);
  EXPECT_EQ(told[0].word, 5);
  EXPECT_EQ(told[1].program, "C:\\MISSING.EXE");
  EXPECT_EQ(told[1].error, ERR_FILE_NOT_FOUND);
  EXPECT_EQ(told[1].word, 0);
  EXPECT_EQ(told[2].error, ERR_INVALID_DATA);
}

// A program started on its own (no arena) that reaches its DOS before its
// BIOS machine keeps a working DOS: the machine's run and the DOS state share
// one arena, and the current directory is the Linux one.
// The test child started as from a shell in d/SUB, outside any run; its exit status.
int run_standalone(const TempDir& d, std::vector<std::string> args, std::vector<std::string> more_env = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("VXR_", 0) != 0 && s.rfind("COMSPEC=", 0) != 0 && s.rfind("SHELL=", 0) != 0) env.push_back(s);
  }
  env.push_back("VXR_HEADLESS=1");
  env.push_back("SHELL=/bin/sh");
  env.insert(env.end(), more_env.begin(), more_env.end());
  args.insert(args.begin(), DOS_TEST_CHILD);
  std::vector<char*> ev, av;
  for (std::string& s : env) ev.push_back(s.data());
  ev.push_back(nullptr);
  for (std::string& s : args) av.push_back(s.data());
  av.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, d.at("SUB").c_str());
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, DOS_TEST_CHILD, &fa, nullptr, av.data(), ev.data()) == 0 && waitpid(pid, &status, 0) == pid &&
      WIFEXITED(status))
    status = WEXITSTATUS(status);
  posix_spawn_file_actions_destroy(&fa);
  return status;
}

// A program started on its own (no arena) that reaches its DOS before its
// BIOS machine keeps a working DOS: the machine's run and the DOS state share
// one arena, and the current directory is the Linux one.
TEST(ExecStandalone, DosBeforeTheMachineKeepsItsState) {
  TempDir d;
  d.mkdir("SUB");
  EXPECT_EQ(run_standalone(d, {"machine"}), 7);
  std::string rep = d.get("SUB/REPORT.TXT");
  EXPECT_NE(rep.find("\\SUB\n"), std::string::npos) << rep;
  // COMSPEC names the user's shell, in the DOS block and for Linux children alike.
  EXPECT_NE(rep.find("env=COMSPEC=C:\\BIN\\SH\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("linux COMSPEC=/bin/sh\n"), std::string::npos) << rep;
}

// A program stopped by its used-up key script leaves no private file it had
// open; what it made as an ordinary file stays.
TEST(ExecStandalone, AUsedUpScriptRemovesTheProgramsTemporaryFiles) {
  TempDir d;
  d.mkdir("SUB");
  EXPECT_EQ(run_standalone(d, {"wait"}, {"VXR_KEYS="}), 77);
  EXPECT_TRUE(d.has("SUB/KEEP.TXT"));
  EXPECT_FALSE(d.has("SUB/WORK.TMP"));
}

// UTF-8 arguments from a shell reach the program in code page 437; a file
// whose name 437 cannot say is named by its DOS path with the alias.
TEST(ExecStandalone, ShellArgumentsArePutInCodePage437) {
  TempDir d;
  d.mkdir("SUB");
  d.put("SUB/a\u2713.txt", "x");
  EXPECT_EQ(run_standalone(d, {"caf\u00e9.txt", "a\u2713.txt", "new\u2713"}), 7);
  std::string rep = d.get("SUB/REPORT.TXT");
  EXPECT_NE(rep.find("arg=caf\x82.txt\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("\\SUB\\A_~1.TXT\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("arg=new???\n"), std::string::npos) << rep;
  EXPECT_NE(rep.find("tail=[ caf\x82.txt C:\\"), std::string::npos) << rep;
}

}  // namespace
}  // namespace vxr::dos::test

namespace vxr::dos::test {
namespace {

// A child writes on the same FAT image while the parent holds a file open
// there: the parent reads the FAT again after the child, so neither takes
// the other's clusters.
TEST_F(Exec, ChildAndParentShareAnImageDrive) {
  if (std::system(("mkfs.fat -C -F 12 " + c.at("a.img") + " 360 >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "mkfs.fat missing (Debian package dosfstools)";
  start(config("A=" + c.at("a.img")));
  auto h = dos->create("A:\\MINE.TXT", 0);
  ASSERT_TRUE(h.ok());
  std::string mine(5000, 'm');
  ASSERT_EQ(dos->write(h.value, mine.data(), 2500).value, 2500u);
  dos->select_drive(0);
  ASSERT_TRUE(run(" 4096:0").code == 7);
  ASSERT_EQ(dos->write(h.value, mine.data() + 2500, 2500).value, 2500u);
  dos->close(h.value);
  EXPECT_EQ(slurp("A:\\MINE.TXT"), mine);
  EXPECT_EQ(slurp("A:\\REPORT.TXT").rfind("argc=2", 0), 0u);
  if (std::system(("fsck.fat -n " + c.at("a.img") + " >/dev/null 2>&1").c_str()) != 0) ADD_FAILURE() << "fsck.fat finds faults";
}

}  // namespace
}  // namespace vxr::dos::test
