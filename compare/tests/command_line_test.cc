/*
 * Checks how the words of a command line and an environment string become two file names and a set
 * of options. Each start test hands the words to start_compare, which fills a CompareRequest and
 * returns whether to run, an exit code and the text to print. The name rules are checked first on
 * plain strings, then the start tests use files made in a temporary directory, because the choice
 * of file 2 depends on what exists on disk. Settings and names land in the request even when the
 * start fails, and some tests read them there.
 */
#include "compare/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "compare/file_access.h"
#include "compare/tests/test_files.h"
#include "platform/dos/dos.h"

namespace vxr::compare {
namespace {

using testing::TempDir;

// Rule A pads the extension to three characters with the mark and makes the third one the mark:
// "c" becomes "c__", "txt" becomes "tx_", "html" is cut to "ht_". Rule B puts the mark first and
// keeps at most two characters: "txt" becomes "~tx". A dot in a directory name, as in
// "dir.v2/file", does not start an extension.
TEST(CompareBackupNames, Rules) {
  struct Case {
    const char* path;
    const char* underscore;  // rule A with "_"
    const char* tilde_a;     // rule A with "~"
    const char* bak;
    const char* tilde_b;     // rule B with "~"
  } cases[] = {
      {"a.txt", "a.tx_", "a.tx~", "a.BAK", "a.~tx"},
      {"a.c", "a.c__", "a.c~~", "a.BAK", "a.~c"},
      {"a.cc", "a.cc_", "a.cc~", "a.BAK", "a.~cc"},
      {"a", "a.___", "a.~~~", "a.BAK", "a.~"},
      {"a.", "a.___", "a.~~~", "a.BAK", "a.~"},
      {"dir.v2/file", "dir.v2/file.___", "dir.v2/file.~~~", "dir.v2/file.BAK", "dir.v2/file.~"},
      {"C:\\DIR.X\\F", "C:\\DIR.X\\F.___", "C:\\DIR.X\\F.~~~", "C:\\DIR.X\\F.BAK", "C:\\DIR.X\\F.~"},
      {"page.html", "page.ht_", "page.ht~", "page.BAK", "page.~ht"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(backup_name_replace(c.path, '_'), c.underscore);
    EXPECT_EQ(backup_name_replace(c.path, '~'), c.tilde_a);
    EXPECT_EQ(backup_name_bak(c.path), c.bak);
    EXPECT_EQ(backup_name_insert(c.path, '~'), c.tilde_b);
  }
  EXPECT_EQ(backup_candidates("a.txt", false), (std::vector<std::string>{"a.tx_", "a.tx~", "a.BAK", "a.~tx"}));
  // With the flag set, the "~" name of rule A is put in front of the usual list and also keeps its
  // old place, so it appears twice.
  EXPECT_EQ(backup_candidates("a.txt", true),
            (std::vector<std::string>{"a.tx~", "a.tx_", "a.tx~", "a.BAK", "a.~tx"}));
  // The separator follows the path: none after a bare drive, since "C:x" is relative to that
  // drive's directory, a backslash where the path already uses one, and no second one after a
  // trailing slash.
  EXPECT_EQ(join_path("d", "x"), "d/x");
  EXPECT_EQ(join_path("C:", "x"), "C:x");
  EXPECT_EQ(join_path("C:\\D", "x"), "C:\\D\\x");
  EXPECT_EQ(join_path("/d/", "x"), "/d/x");
}

// Puts the program name in front, so the cases list just the words a user types. Without the third
// argument the environment string is null.
StartResult start(std::vector<std::string> args, CompareRequest& r, const char* env = nullptr) {
  args.insert(args.begin(), "qdx");
  return start_compare(args, env, r);
}

TEST(CompareStart, SyntaxAndHelp) {
  CompareRequest r;
  StartResult s = start_compare({"qdx"}, nullptr, r);
  EXPECT_FALSE(s.run);
  EXPECT_EQ(s.exit_code, 1);
  EXPECT_EQ(s.output, usage_text());

  // A "?" behind a good option letter still brings the help, while a bad letter behind one, as in
  // "-sQ", rejects the whole word. "-s" alone is valid but leaves no file name, so it gives the
  // usage text without the key list.
  struct Case {
    std::vector<std::string> args;
    std::string prefix;  // the output starts with it
    bool key_list;
  } cases[] = {
      {{"-x"}, "\nInvalid option found on the command line (-x)\n", false},
      {{"/s?"}, usage_text(), true},
      {{"-sQ", "a"}, "\nInvalid option found on the command line (-sQ)\n", false},
      {{"-s?"}, usage_text(), true},
      {{"?what"}, usage_text(), true},
      {{"a", "b", "c"}, "\nToo many file names (c)\n", false},
      {{"a", ":"}, "\nFile2 syntax is invalid (:)\n", false},
      {{"-s"}, usage_text(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CompareRequest req;
    StartResult res = start(c.args, req);
    EXPECT_FALSE(res.run);
    EXPECT_EQ(res.exit_code, 1);
    EXPECT_EQ(res.output.substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(res.output.find("KEY    DESCRIPTION") != std::string::npos, c.key_list);
  }
}

TEST(CompareStart, OptionsAndEnvironment) {
  TempDir d;
  std::string a = d.write("a.txt", "x\n"), b = d.write("b.txt", "y\n");
  CompareRequest r;
  // One word carries ten option letters and the digit 7 for the matching count. The letter s is
  // left out, so the window must stay at its default of 100.
  ASSERT_TRUE(start({"/BCDHLNPTW~7", a, b}, r).run);
  const CompareSettings& s = r.settings;
  EXPECT_TRUE(s.black_white && !s.case_sensitive && s.differential && !s.vertical_split && s.compress_blank &&
              !s.line_numbers && s.pause && s.tall && s.compress_white && s.oldest_backup_first);
  EXPECT_EQ(s.matching_count, 7);
  EXPECT_EQ(s.resync_window, 100);

  // The variable's characters come first; non-options there are ignored.
  CompareRequest e;
  // From "s-h x?" the letters s and h take effect and the rest is passed over; the "?" brings no
  // help here, unlike on the command line.
  ASSERT_TRUE(start({a, b, "-3"}, e, "s-h x?").run);
  EXPECT_EQ(e.settings.resync_window, 500);
  EXPECT_FALSE(e.settings.vertical_split);
  EXPECT_EQ(e.settings.matching_count, 3);
}

TEST(CompareStart, SecondFileForms) {
  TempDir d;
  std::string a = d.write("a.txt", "x\n");
  mkdir(d.file("sub").c_str(), 0755);
  d.write("sub/a.txt", "y\n");
  CompareRequest r;
  // When the second name is a directory, the base name of file 1 is added to it.
  ASSERT_TRUE(start({a, d.file("sub")}, r).run);
  EXPECT_EQ(r.file2, d.file("sub") + "/a.txt");

  CompareRequest m;
  StartResult s = start({a, d.file("none")}, m);
  EXPECT_EQ(s.exit_code, 2);
  // The message names both attempts: the word as given, then the same word taken as a directory.
  EXPECT_EQ(s.output, "QDX: Can't open file 2: " + d.file("none") + "\n                    or: " + d.file("none") +
                          "/a.txt\n");

  // A "/" word with a letter that is no option is a name: a missing file is
  // exit 2, not a bad option; one made only of option letters stays options.
  for (const std::string& name : {std::string("/nonexistent"), std::string("/x"), std::string("/sQ")}) {
    // "/sQ" starts with a real option letter, but the Q makes the whole word a name. The same
    // letters after "-" are an option error.
    CompareRequest w;
    s = start({a, name}, w);
    EXPECT_EQ(s.exit_code, 2) << name;
    EXPECT_EQ(s.output.rfind("QDX: Can't open file 2: " + name + "\n", 0), 0u) << s.output;
    CompareRequest f;
    s = start({name, a}, f);
    EXPECT_EQ(s.output, "QDX: Can't open file 1 (" + name + ")\n");
  }
  CompareRequest o;
  EXPECT_EQ(start({a, "/shl"}, o).exit_code, 2);  // options; no second file or backup
  EXPECT_EQ(o.settings.resync_window, 500);

  CompareRequest n;
  s = start({d.file("missing.txt"), a}, n);
  EXPECT_EQ(s.exit_code, 2);
  EXPECT_EQ(s.output, "QDX: Can't open file 1 (" + d.file("missing.txt") + ")\n");

  // Drive forms only rearrange the names.
  CompareRequest c;
  // Two drives in front of one path give two names, each drive with the rest of the path. The
  // start result is not looked at, since just the names matter here.
  start({"C:D:\\X\\F.TXT"}, c);
  EXPECT_EQ(c.file1, "C:\\X\\F.TXT");
  EXPECT_EQ(c.file2, "D:\\X\\F.TXT");
  CompareRequest c2;
  // ":E" takes over the name of file 1 and replaces its drive, or puts one in front when there is
  // none, as in "E:F.TXT" below.
  start({"C:\\X\\F.TXT", ":E"}, c2);
  EXPECT_EQ(c2.file2, "E:\\X\\F.TXT");
  CompareRequest c3;
  start({"F.TXT", ":E"}, c3);
  EXPECT_EQ(c3.file2, "E:F.TXT");
}

TEST(CompareStart, BackupSearch) {
  TempDir d;
  std::string a = d.write("a.txt", "x\n");
  CompareRequest none;
  StartResult s = start({a}, none);
  EXPECT_FALSE(s.run);
  EXPECT_EQ(s.exit_code, 2);  // not 0: nothing was compared
  EXPECT_EQ(s.output, a + " (backup file not found) \n\n");

  // Backups are added from the last candidate to the first, so each new file must win over the
  // ones already there.
  d.write("a.~tx", "1\n");
  CompareRequest r1;
  ASSERT_TRUE(start({a}, r1).run);
  EXPECT_EQ(r1.file2, d.file("a.~tx"));
  d.write("a.BAK", "1\n");
  CompareRequest r2;
  ASSERT_TRUE(start({a}, r2).run);
  EXPECT_EQ(r2.file2, d.file("a.BAK"));
  d.write("a.tx~", "1\n");
  d.write("a.tx_", "1\n");
  CompareRequest r3;
  ASSERT_TRUE(start({a}, r3).run);
  EXPECT_EQ(r3.file2, d.file("a.tx_"));
  CompareRequest r4;
  // Both "a.tx_" and "a.tx~" exist by now, so the option alone decides which one is taken.
  ASSERT_TRUE(start({"-~", a}, r4).run);
  EXPECT_EQ(r4.file2, d.file("a.tx~"));

  // A file without extension.
  std::string f = d.write("plain", "x\n");
  d.write("plain.~~~", "y\n");
  CompareRequest r5;
  ASSERT_TRUE(start({f}, r5).run);
  EXPECT_EQ(r5.file2, d.file("plain.~~~"));
}

TEST(CompareStart, SameFileFallsBackToBackup) {
  TempDir d;
  std::string a = d.write("a.txt", "x\n");
  d.write("a.tx_", "y\n");
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(d.path().c_str()), 0);
  // The program's DOS takes its directory from Linux once, at its start.
  ASSERT_TRUE(dos::process_dos().chdir(d.path()).ok());
  CompareRequest r;
  StartResult s = start({"a.txt", a}, r);   // relative and absolute: one file
  CompareRequest dir;
  StartResult s2 = start({"a.txt", "."}, dir);  // the current directory
  // Names differing only in case are two files here.
  d.write("A.TXT", "z\n");
  CompareRequest cased;
  StartResult s3 = start({"a.txt", "A.TXT"}, cased);
  // A backup that is file 1 again.
  std::string b = d.write("b.txt", "x\n");
  // The hard link gives one file two names. The backup search finds "b.tx_", but it is file 1
  // again, so there is nothing to compare with and the start fails.
  ASSERT_EQ(link(b.c_str(), d.file("b.tx_").c_str()), 0);
  CompareRequest same;
  StartResult s4 = start({"b.txt", "b.txt"}, same);
  ASSERT_EQ(chdir(old), 0);
  ASSERT_TRUE(dos::process_dos().chdir(old).ok());

  // The results are checked after both directories are restored, because a failing ASSERT leaves
  // the test at once and would leave later tests in the wrong directory.
  ASSERT_TRUE(s.run);
  EXPECT_EQ(r.file2, "a.tx_");
  ASSERT_TRUE(s2.run);
  EXPECT_EQ(dir.file2, "a.tx_");
  ASSERT_TRUE(s3.run);
  EXPECT_EQ(cased.file2, "A.TXT");
  EXPECT_FALSE(s4.run);
  EXPECT_EQ(s4.exit_code, 2);
  EXPECT_EQ(s4.output, "Cannot find file2\n");
}

// F5's "%dk RAM Available" is the largest free DOS block.
TEST(CompareFiles, RamAvailableIsTheLargestFreeDosBlock) {
  dos::Dos& d = dos::process_dos();
  // DOS counts memory in paragraphs of 16 bytes, so 64 of them make a kilobyte.
  uint16_t largest = d.memory().largest_free().value;
  EXPECT_EQ(largest_free_kb(), largest / 64u);
  auto hold = d.allocate(0x800);
  ASSERT_TRUE(hold.ok());
  // The block takes 0x800 paragraphs plus one for the memory control block in front of it, hence
  // 0x801.
  EXPECT_EQ(largest_free_kb(), (largest - 0x801u) / 64u);
  d.free_block(hold.value);
  EXPECT_EQ(largest_free_kb(), largest / 64u);
}

}  // namespace
}  // namespace vxr::compare
