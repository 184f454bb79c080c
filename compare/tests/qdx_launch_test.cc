// The editor and the shell started from the comparison, with stub programs
// that log the arguments they get.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "compare/launch.h"
#include "compare/tests/screen_snap.h"
#include "compare/tests/test_files.h"

namespace vxr::compare {
namespace {

using testing::read_snap;
using testing::run_program;
using testing::Snap;
using testing::TempDir;

// Checks how qdx hands files to an editor or a shell. One test calls the command-line helpers
// directly; the others go through Launch, which builds a temporary folder, runs the real qdx there
// with scripted keys, and points EDITOR, VXEDITOR or COMSPEC at a stub script. What the stub logs
// shows how it was called, the snapshots show the screen around the call, and exit code 3 shows
// that the script got as far as Esc.
const std::string QDX = std::string(VXR_BIN_DIR) + "/qdx";

TEST(CompareLaunch, DosCommandTail) {
  std::string text, tail;
  ASSERT_TRUE(build_editor_tail("ed", "A.TXT", text, tail));
  EXPECT_EQ(text, "@ /c ed A.TXT");
  // The first byte counts what follows up to, but not including, the carriage return: " /c ed
  // A.TXT" is 12 characters, hence 0Ch.
  EXPECT_EQ(tail, std::string("\x0C /c ed A.TXT\r"));
  std::string editor(110, 'e');
  // The limit applies to the whole text with its "@": 5 for "@ /c ", 110 for the editor, 1 blank
  // and 11 for the name make 127.
  EXPECT_TRUE(build_editor_tail(editor, std::string(11, 'f'), text, tail));   // 127 characters
  EXPECT_FALSE(build_editor_tail(editor, std::string(12, 'f'), text, tail));  // 128
  EXPECT_EQ(split_words("  vi  -O x "), (std::vector<std::string>{"vi", "-O", "x"}));
}

struct Launch {
  TempDir dir;
  std::string log, stub;
  Launch() {
    log = dir.file("log");
    // Each call appends "--" and then one argument per line, so the log separates the calls and
    // shows where each argument begins and ends, even when it contains blanks.
    stub = dir.write("stub.sh", "#!/bin/sh\n{ echo '--'; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \"$QDX_LOG\"\n");
    chmod(stub.c_str(), 0755);
    mkdir(dir.file("snaps").c_str(), 0755);
    mkdir(dir.file("tmp").c_str(), 0755);
    std::string a, b;
    for (int i = 1; i <= 100; ++i) {
      a += "line " + std::to_string(i) + "\n";
      if (i == 41) b += "changed\n";
      else if (i < 61 || i > 69) b += "line " + std::to_string(i) + "\n";
    }
    dir.write("a.txt", a);
    dir.write("b.txt", b);
  }
  testing::ProgramRun run(const std::string& script, std::vector<std::string> env,
                          std::vector<std::string> names = {"a.txt", "b.txt"}, std::vector<std::string> opts = {}) {
    std::vector<std::string> argv{QDX};
    argv.insert(argv.end(), opts.begin(), opts.end());
    argv.insert(argv.end(), names.begin(), names.end());
    // The blanks keep the caller's real settings out of the run. They come after the test's own
    // entries, so an EDITOR or VXEDITOR given by a test has to win over the blank that follows it.
    env.insert(env.end(), {"VXR_KEYS=" + script, "VXR_SNAP_DIR=" + dir.file("snaps"), "QDX_LOG=" + log, "QDX=",
                           "VXRTEMP=", "TMP=", "EDITOR=", "VXEDITOR="});
    bool has_temp = false;
    // rfind from position 0 matches only at the start, so the "VXRTEMP=" added above does not pass
    // for a TEMP setting.
    for (const std::string& e : env) has_temp |= e.rfind("TEMP=", 0) == 0;
    if (!has_temp) env.push_back("TEMP=" + dir.file("tmp"));
    return run_program(argv, env, dir.path());
  }
  std::string logged() const {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  Snap snap(const std::string& name) const { return read_snap(dir.file("snaps/" + name + ".txt")); }
};

TEST(CompareLaunch, EditorGetsTheNamesAsArguments) {
  Launch l;
  auto r = l.run("key F3; key F4; key F2; snap back; key Esc", {"EDITOR=" + l.stub, "COMSPEC=/bin/sh"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(l.logged(), "--\na.txt\n--\nb.txt\n--\na.txt\nb.txt\n");
  // After each child both files are loaded and compared again.
  EXPECT_EQ(l.snap("back").at(4, 1, 12), "  41 line 41");

  // VXEDITOR stands in for EDITOR; names reach it untouched by any shell.
  Launch m;
  std::string odd1 = "a $(touch P) x.txt", odd2 = "b;touch Q.txt";
  // The contents must differ, since equal files end qdx before it reads a key.
  m.dir.write(odd1, "1\n2\n");
  m.dir.write(odd2, "1\n3\n");
  auto r2 = m.run("key F2; key Esc", {"VXEDITOR=" + m.stub, "COMSPEC=/bin/sh"}, {odd1, odd2});
  EXPECT_EQ(r2.exit_code, 3);
  EXPECT_EQ(m.logged(), "--\n" + odd1 + "\n" + odd2 + "\n");
  // Had a shell expanded the names, their touch commands would have left P and Q.txt in the
  // working folder.
  EXPECT_NE(access(m.dir.file("P").c_str(), F_OK), 0);
  EXPECT_NE(access(m.dir.file("Q.txt").c_str(), F_OK), 0);
}

TEST(CompareLaunch, ResponseFileWithPositions) {
  Launch l;
  std::string response = l.dir.file("tmp/eraseme$.qdx");
  // A planted link must not be followed.
  std::string victim = l.dir.write("victim", "keep\n");
  ASSERT_EQ(symlink(victim.c_str(), response.c_str()), 0);
  // "+" moves to the deletion: file 2 has no line there, so its record
  // names the line of the row above.
  auto r = l.run("key +; key Alt+F2; key Esc", {"EDITOR=" + l.stub, "COMSPEC=/bin/sh"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(l.logged(), "--\n/v\n+" + response + "\n");
  std::ifstream in(response);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "@61 a.txt\n@60 b.txt\n");
  struct stat st;
  // lstat does not follow links, so a link still in place would fail the regular-file check
  // instead of reporting on its target.
  ASSERT_EQ(lstat(response.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream v(victim);
  std::string kept((std::istreambuf_iterator<char>(v)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep\n");

  // One file only, horizontal split.
  Launch h;
  auto r2 = h.run("key Alt+F4; key Esc", {"EDITOR=" + h.stub, "COMSPEC=/bin/sh"}, {"a.txt", "b.txt"}, {"-h"});
  EXPECT_EQ(r2.exit_code, 3);
  EXPECT_EQ(h.logged(), "--\n/h\n+" + h.dir.file("tmp/eraseme$.qdx") + "\n");
  std::ifstream in2(h.dir.file("tmp/eraseme$.qdx"));
  std::string t2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  EXPECT_EQ(t2, "@41 b.txt\n");

  // A temporary folder that cannot be written: Alt+F3 acts as F2.
  Launch u;
  // This folder is never created, and passing TEMP here keeps run() from adding its writable
  // default.
  auto r3 = u.run("key Alt+F3; key Esc", {"EDITOR=" + u.stub, "COMSPEC=/bin/sh", "TEMP=" + u.dir.file("none")});
  EXPECT_EQ(r3.exit_code, 3);
  EXPECT_EQ(u.logged(), "--\na.txt\nb.txt\n");
}

TEST(CompareLaunch, MessagesWhenNothingCanRun) {
  Launch l;
  // No editor. (COMSPEC is always there: the DOS layer gives the user's shell.)
  auto r = l.run("key F3; snap none; key x; snap back; key Esc", {"COMSPEC="});
  EXPECT_EQ(r.exit_code, 3);
  Snap none = l.snap("none");
  EXPECT_EQ(none.at(1, 1, 54), "Both COMSPEC= and EDITOR= must be in the environment. ");
  EXPECT_EQ(none.at(2, 1, 17), "Strike any key...");
  EXPECT_EQ(l.snap("back").at(1, 71, 7), "F1=Help");

  Launch t;
  // The name, the "@ /c " and the two file names take 117 characters before the folder's path is
  // added, so a path of eleven or more exceeds 127.
  std::string long_editor = t.dir.file(std::string(100, 'e'));
  auto r2 = t.run("key F2; snap long; key x; key Esc", {"EDITOR=" + long_editor, "COMSPEC=/bin/sh"});
  EXPECT_EQ(r2.exit_code, 3);
  Snap s = t.snap("long");
  EXPECT_EQ(s.at(1, 1, 34), "Command line is too long for DOS: ");
  EXPECT_EQ(s.at(2, 1, 6), "@ /c /");
}

TEST(CompareLaunch, CommandShell) {
  Launch l;
  // EDITOR stays blank here, so F5 has to work with COMSPEC alone.
  auto r = l.run("key F5; snap back; key Esc", {"COMSPEC=" + l.stub});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(l.logged(), "--\n");   // the shell, with no arguments
  EXPECT_EQ(l.snap("back").at(4, 1, 12), "  41 line 41");
}

}  // namespace
}  // namespace vxr::compare
