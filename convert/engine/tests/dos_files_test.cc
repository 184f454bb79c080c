// The file layer on DOS drives: names looked up without regard to case,
// nothing reached beyond a drive's root, and a full drive ending a run with
// 10 and no half-written target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"
#include "platform/dos/dos.h"

int convertStub(vxr::conv::Engine&, int, char**);

namespace vxr::conv {
namespace {

namespace fs = std::filesystem;

// C: is root/ of a temporary folder, with outside/ beside it and links
// from the drive to there; the current directory is C:\WORK.
class DosDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "root/work");
    fs::create_directories(dir.path() / "outside");
    test::writeAll(dir.file("root/work/report.txt"), "text\n");
    test::writeAll(dir.file("outside/secret.txt"), "secret\n");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "root/out");
    fs::create_symlink(dir.path() / "outside/secret.txt", dir.path() / "root/ln.txt");
    fs::create_symlink("../outside/secret.txt", dir.path() / "root/rel.txt");
    ASSERT_EQ(arena.create(mem::ArenaMode::HEADLESS), 0);
    dos::DosConfig cfg;
    cfg.drives = "C=" + dir.file("root");
    cfg.linux_cwd = dir.file("root/work");
    drive = std::make_unique<dos::Dos>(arena, cfg);
  }

  int convert(const std::string& document, const std::string& target) {
    StringConsole console;
    RunEnvironment env;
    env.console = &console;
    env.dos = drive.get();
    std::vector<std::string> args{"stubconv", document, "/B", "/V0", "/T=" + target};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return runConverter(static_cast<int>(argv.size()), argv.data(), profile::CC59, &convertStub, env);
  }

  test::TempDir dir;
  mem::Arena arena;
  std::unique_ptr<dos::Dos> drive;
};

TEST_F(DosDrive, AMixedCaseNameFindsTheLowerCaseFile) {
  EXPECT_EQ(convert("c:\\Work\\RePort.TXT", "C:\\WORK\\Out.Tmp"), CONVERSION_OK);
  EXPECT_EQ(dumpIntermediate(test::bytesOf(test::readAll(dir.file("root/work/Out.Tmp")))).text,
            "DOCUMENT_HEADER 0\n\"text\"\nHNL\n");
  // Relative to the current directory, and with Linux separators.
  EXPECT_EQ(convert("REPORT.txt", "..\\second.tmp"), CONVERSION_OK);
  EXPECT_EQ(convert("/WORK/report.TXT", "/work/third.tmp"), CONVERSION_OK);
  EXPECT_TRUE(fs::exists(dir.file("root/second.tmp")));
  EXPECT_TRUE(fs::exists(dir.file("root/work/third.tmp")));
}

TEST_F(DosDrive, NothingBeyondTheRootIsReached) {
  const struct {
    const char* document;
    const char* target;
    int code;
  } cases[] = {
      // ".." stops at the root: these name C:\OUTSIDE\..., which is not there.
      {"C:\\..\\outside\\secret.txt", "C:\\WORK\\A.TMP", ERR_OPEN_SOURCE},
      {"..\\..\\..\\outside\\secret.txt", "C:\\WORK\\A.TMP", ERR_OPEN_SOURCE},
      {"C:\\WORK\\REPORT.TXT", "C:\\..\\outside\\new.tmp", ERR_OPEN_TARGET},
      // Links that lead out, absolute or relative, to a folder or a file.
      {"C:\\OUT\\SECRET.TXT", "C:\\WORK\\A.TMP", ERR_OPEN_SOURCE},
      {"C:\\LN.TXT", "C:\\WORK\\A.TMP", ERR_OPEN_SOURCE},
      {"C:\\REL.TXT", "C:\\WORK\\A.TMP", ERR_OPEN_SOURCE},
      {"C:\\WORK\\REPORT.TXT", "C:\\OUT\\NEW.TMP", ERR_OPEN_TARGET},
      {"C:\\WORK\\REPORT.TXT", "C:\\OUT\\SECRET.TXT", ERR_OPEN_TARGET},
      // A link in the target's place leads out: neither followed nor replaced.
      {"C:\\WORK\\REPORT.TXT", "C:\\LN.TXT", ERR_OPEN_TARGET},
      // A Linux device path is a name on this drive, which is not all of Linux.
      {"/dev/zero", "C:\\WORK\\A.TMP", ERR_OPEN_SOURCE},
      {"C:\\WORK\\REPORT.TXT", "/dev/null", ERR_OPEN_TARGET},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.document, c.target), c.code) << c.document << " -> " << c.target;
  EXPECT_EQ(test::readAll(dir.file("outside/secret.txt")), "secret\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "outside"), {}), 1);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "root/ln.txt"));
  EXPECT_FALSE(fs::exists(dir.file("root/work/A.TMP")));
}

// The program as the viewer runs it, its target on a drive of VXR_DRIVES
// that has 4 KB free: the output does not fit.
TEST(DosDriveProgram, AFullQuotaDriveIsTenAndLeavesNoHalfTarget) {
  test::TempDir docs, d;
  const std::string doc = docs.file("doc.txt");
  test::writeAll(doc, std::string(20000, 'x'));
  const std::vector<std::string> env{"VXR_DRIVES=D=" + d.path().string() + ",quota=4096", "VXR_HEADLESS=1"};
  const test::ProgramRun full =
      test::runProgram({test::binPath("stubconv.vxp"), doc, "/B", "/V0", "/T=D:\\WORK.TMP"}, docs.file("out"), env);
  EXPECT_EQ(full.status, ERR_DISK_FULL);
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), {}), 0);

  // What fits is written whole.
  test::writeAll(doc, std::string(1000, 'x'));
  const test::ProgramRun fits =
      test::runProgram({test::binPath("stubconv.vxp"), doc, "/B", "/V0", "/T=d:\\work.tmp"}, docs.file("out"), env);
  EXPECT_EQ(fits.status, CONVERSION_OK);
  const std::string old = test::readAll(d.file("work.tmp"));
  EXPECT_EQ(dumpIntermediate(test::bytesOf(old)).text, "DOCUMENT_HEADER 0\n\"" + std::string(1000, 'x') + "\"\n");

  // A run that fills the disk over an existing target leaves that file as it was.
  test::writeAll(doc, std::string(20000, 'y'));
  const test::ProgramRun over =
      test::runProgram({test::binPath("stubconv.vxp"), doc, "/B", "/V0", "/T=D:\\WORK.TMP"}, docs.file("out"), env);
  EXPECT_EQ(over.status, ERR_DISK_FULL);
  EXPECT_EQ(test::readAll(d.file("work.tmp")), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), {}), 1);
}

// From a shell, relative names mean the working directory, also in a folder
// deeper than a DOS current directory can name.
TEST(DosDriveProgram, RelativeNamesMeanTheWorkingDirectory) {
  test::TempDir top;
  fs::path deep = top.path();
  for (int i = 0; i < 24; ++i) deep /= "level" + std::to_string(i);
  fs::create_directories(deep);
  const std::string name = "vx" + std::to_string(getpid() % 1000000) + ".tmp";  // an 8.3 name
  for (const fs::path& here : {top.path(), deep}) {
    test::writeAll((here / "Doc.txt").string(), "text\n");
    const test::ProgramRun run = test::runProgram({test::binPath("stubconv.vxp"), "doc.TXT", "/B", "/V0", "/T=" + name},
                                                  top.file("out"), {"VXR_HEADLESS=1"}, here.string());
    EXPECT_EQ(run.status, CONVERSION_OK) << here;
    EXPECT_TRUE(fs::exists(here / name)) << here;
    EXPECT_FALSE(fs::exists(fs::path("/") / name));
  }
}

}  // namespace
}  // namespace vxr::conv
