// The archive manager's commands under vxr, headless: extract (against
// unzip), the member and list views, the sort dialog, delete and the
// catalogue print.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/shell.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"
#include "zip/engine/tests/test_support.h"

using namespace vxr;
namespace fs = std::filesystem;

namespace {

using test_support::have_tool;

// Leaving out at null means that the caller wants the exit status and not the text.
int shell(const std::string& cmd, std::string* out = nullptr) { return test_support::shell_status(cmd, out); }

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A member's bytes as unzip gives them equal to a file's.
bool shell_ok_equal(const std::string& file, const std::string& zip, const std::string& member) {
  // The archive path and the member name go into the command unquoted, so neither may hold blanks
  // or shell characters. A non-zero exit from unzip gives false before the bytes are compared.
  std::string got;
  return shell("unzip -p " + zip + " " + member, &got) == 0 && got == test_support::read_file(file);
}

// Fixture for whole runs of the program. A test builds an archive, hands vxr() a script of keys,
// then judges the exit status, the screens that "snap" saved, and the files left on the host. Each
// test gets its own temporary directory, so nothing carries over between tests, but several runs
// within one test share it.
class Zip3Run : public ::testing::Test {
 protected:
  // One directory serves as the program's work directory and as the place for its snapshots, so
  // archives, snapshots and the viewer's temporary file all lie side by side here. Names used by a
  // test must not clash with its snap names plus ".txt".
  test_support::TempDir tmp;
  // The host directory that the program sees as drive D:. A file written to D:\TOP.TXT is found at
  // out() + "/TOP.TXT".
  std::string out() { return tmp.file("out"); }

  int vxr(const std::string& keys, const std::string& archive, std::vector<std::string> extra = {},
          std::vector<std::string> env = {}) {
    // Tests remove out() between runs, so it is made again here before it is given to the program
    // as a drive. A directory that is already there is left with its contents, which the tests for
    // existing targets need.
    fs::create_directories(out());
    test_support::Spawn s;
    s.env = std::move(env);
    s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--work-dir", tmp.path(), "--snap-dir", tmp.path(),
              "--drive", "D=" + out()};
    // The extra options go in before --keys-text and the zip command, so they are read as options
    // of vxr itself, as with --prn or a second --drive.
    s.argv.insert(s.argv.end(), extra.begin(), extra.end());
    s.argv.insert(s.argv.end(), {"--keys-text", keys, "zip", archive});
    s.err = test_support::Stream::CAPTURE;
    s.time_limit_s = 60;
    test_support::SpawnRun r = test_support::spawn_program(s);
    last_err = r.err;
    return r.status;
  }
  // The error output of the latest vxr() run, for failure messages. A test that spawns the program
  // itself does not set it.
  std::string last_err;

  // Gives a snapshot as screen rows counted from 1, so that rows(name)[25] is the bottom row of a
  // 25-row screen. The first line of the file is skipped and an empty string fills index 0:
  // "head\nab\ncd\n" becomes {"", "ab", "cd"}.
  std::vector<std::string> rows(const std::string& name) {
    std::string text = test_support::read_file(tmp.file(name + ".txt"));
    std::vector<std::string> lines{""};
    size_t pos = text.find('\n') + 1;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      // A last line without a newline still counts as a row. A newline at the very end adds no
      // empty row, since pos then equals the size and the loop stops.
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    return lines;
  }
  std::string screen(const std::string& name) { return test_support::read_file(tmp.file(name + ".txt")); }

  // A tree of 8.3 upper-case names, zipped by Info-ZIP with the options.
  std::string zip_tree(const std::string& name, const std::string& options) {
    // The tree covers a long text, a tiny file, a nested directory, a long run of one byte and an
    // empty file. The caller gets the path of the finished archive, and the sources stay under src
    // for comparison.
    std::string src = tmp.file("src");
    fs::create_directories(src + "/DOCS/SUB");
    fs::create_directories(src + "/LIB");
    auto write = [](const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
    std::string big;
    // The numbers jump about (0, 919, 838, ...) and repeat after 1000 lines, so the text is not
    // one plain run but still compresses well.
    for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
    write(src + "/TOP.TXT", big);
    write(src + "/DOCS/A.TXT", "hello\r\n");
    write(src + "/DOCS/SUB/B.TXT", "abc");
    // A run of 5000 equal bytes with a different ending: a decoder that miscounts the run puts
    // "tail" in the wrong place.
    write(src + "/LIB/C.DAT", std::string(5000, '\x01') + "tail");
    write(src + "/LIB/EMPTY.DAT", "");
    std::string zip = tmp.file(name);
    // Changing into src keeps the stored names relative, such as DOCS/A.TXT. The archive itself
    // lies outside src, so zip does not pack it. With an archive of that name already there, zip
    // would update it instead of starting anew.
    shell("cd " + src + " && zip -q -r " + options + " " + zip + " .");
    return zip;
  }
};

}  // namespace

TEST_F(Zip3Run, ExtractWithPathsEqualsUnzipAtEveryLevelAndEncrypted) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("unzip", "unzip");
  struct Case {
    const char* options;
    const char* password;
  };
  // An empty password marks an archive without encryption. It decides both whether the keys answer
  // a password prompt and whether unzip gets -P.
  for (Case c : {Case{"-0", ""}, Case{"-1", ""}, Case{"-9", ""}, Case{"-6 -P pw42", "pw42"}}) {
    SCOPED_TRACE(c.options);
    // Sources, output and archive all go before each round. A file left in out() from the round
    // before could hide a failed extraction, and an old T.ZIP would keep members packed at the
    // earlier level.
    fs::remove_all(tmp.file("src"));
    fs::remove_all(out());
    fs::remove(tmp.file("T.ZIP"));
    std::string zip = zip_tree("T.ZIP", c.options);
    // Ctrl+T tags, s opens the tagged files, and Alt+E extracts them with their paths. Four
    // backslashes here are two in the key text, which stand for the one in D:\.
    std::string keys = "key Ctrl+T; key s; key Alt+E; key Enter; type \"D:\\\\\"; key Enter; key n; ";
    // These keys are added for the encrypted round alone. Without a prompt to take them, the
    // letters of the password would be read as commands.
    if (*c.password) keys += "type \"" + std::string(c.password) + "\"; key Enter; ";
    keys += "snap done; key q";
    ASSERT_EQ(vxr(keys, zip), 0) << last_err;
    std::string expected = tmp.file("unzipped");
    fs::remove_all(expected);
    std::string text;
    ASSERT_EQ(shell("unzip -q " + std::string(*c.password ? "-P pw42 " : "") + zip + " -d " + expected, &text), 0) << text;
    // diff -r exits with 0 only when both trees hold the same names and the same bytes, so a
    // missing EMPTY.DAT or a stray extra file fails as well. The differences land in text for the
    // message.
    EXPECT_EQ(shell("diff -r " + expected + " " + out(), &text), 0) << text;
    EXPECT_FALSE(has(screen("done"), "pw42")) << "the password is never shown";
  }
}

TEST_F(Zip3Run, ExtractTheCurrentMemberByPatternAndReplace) {
  VXR_REQUIRE_TOOL("zip", "zip");
  std::string zip = zip_tree("T.ZIP", "-9");
  // From the root's files: TOP.TXT as *.BAK, then as itself over a bigger file.
  fs::create_directories(out());
  std::ofstream(out() + "/TOP.TXT") << std::string(10000, 'x');
  // The first e takes the pattern *.bak, so TOP.TXT comes out as TOP.BAK. The second e accepts
  // both prompts as they stand, which aims the member at the existing D:\TOP.TXT and brings up the
  // question that is snapped before y.
  ASSERT_EQ(vxr("key Enter; key Enter; key e; type \"*.bak\"; key Enter; type \"D:\\\\\"; key Enter; "
                "key e; key Enter; key Enter; snap exists; key y; key q",
                zip),
            0)
      << last_err;
  std::string original = test_support::read_file(tmp.file("src/TOP.TXT"));
  EXPECT_TRUE(test_support::read_file(out() + "/TOP.BAK") == original);
  EXPECT_TRUE(test_support::read_file(out() + "/TOP.TXT") == original) << "the bigger file is cut to the member";
  std::vector<std::string> exists = rows("exists");
  // The question stands on row 25, with the file's name on row 23, padded to eight characters
  // before the dot, and on row 24 the size of the file already there, 10000 bytes with a comma.
  EXPECT_TRUE(has(exists[25], "File exists, replace?")) << exists[25];
  EXPECT_TRUE(has(exists[23], "TOP     .TXT")) << exists[23];
  EXPECT_TRUE(has(exists[24], "10,000")) << exists[24];
  // Nothing of the replacement is left beside it.
  size_t files = 0;
  // Each regular file adds one: TOP.BAK and TOP.TXT make 2, and a leftover temporary file would
  // make 3.
  for (auto& e : fs::directory_iterator(out())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_F(Zip3Run, ExtractingIntoTheArchiveItselfIsRefused) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("X.ZIP", zip::test::to_bytes("not me"))};
  zip::test::Bytes b = a.build();
  fs::create_directories(out());
  std::string zip = out() + "/X.ZIP";
  std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  // With no directories in the archive, the keys go straight to e without Enter first. The y
  // agrees to replace the existing file, and the refusal comes after that. Alt+V then lists the
  // archive to show that it can still be read.
  ASSERT_EQ(vxr("key e; key Enter; type \"D:\\\\\"; key Enter; key y; snap refused; key Enter; key Alt+V; wait 5; "
                "snap list; key Esc; key q",
                zip),
            0)
      << last_err;
  EXPECT_TRUE(has(rows("refused")[25], "Cannot extract into zip file")) << rows("refused")[25];
  EXPECT_TRUE(has(screen("list"), "X.ZIP")) << "the archive still reads";
  // An archive opened for writing would have been cut or replaced by the six bytes of the member,
  // so its size must be what was written.
  EXPECT_EQ(fs::file_size(zip), b.size());
}

TEST_F(Zip3Run, ViewAMemberAndTheListings) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("unzip", "unzip");
  std::string zip = zip_tree("T.ZIP", "-6");
  // Down and two Enters lead to the files of DOCS, where A.TXT is current. Every view is closed
  // with Esc before the next key, and the waits give each view time to fill before it is snapped.
  ASSERT_EQ(vxr("key Down; key Enter; key Enter; key v; wait 5; snap view; key Esc; key Alt+V; wait 5; snap list; "
                "key Esc; key Ctrl+V; wait 5; snap alternate; key Esc; key q",
                zip),
            0)
      << last_err;
  std::vector<std::string> view = rows("view");
  EXPECT_TRUE(has(view[1], "T.ZIP: \\DOCS\\A.TXT")) << view[1];
  EXPECT_TRUE(has(view[3], "hello")) << view[3];
  EXPECT_FALSE(fs::exists(tmp.file("zip_view.tmp"))) << "the temporary file goes";
  std::vector<std::string> list = rows("list");
  EXPECT_TRUE(has(list[3], " ZIP File List for: ")) << list[3];
  EXPECT_TRUE(has(list[4], " Alternate file list view")) << list[4];
  // Length, size, ratio and CRC-32 as unzip -v gives them for DOCS/A.TXT.
  std::string v;
  shell("unzip -v " + zip + " DOCS/A.TXT", &v);
  size_t at = v.find("DOCS/A.TXT");
  ASSERT_NE(at, std::string::npos) << v;
  // Cuts out what stands before the name on its row: from after the previous newline up to the
  // name.
  std::string uline = v.substr(v.rfind('\n', at) + 1, at - v.rfind('\n', at) - 1);
  std::vector<std::string> f;
  // Splits the row at runs of blanks. For unzip -v the fields are length, method, size, ratio,
  // date, time and CRC-32, so f[0], f[2], f[3] and f[6] are the ones compared below.
  for (size_t p = 0; p < uline.size();) {
    size_t s = uline.find_first_not_of(' ', p);
    if (s == std::string::npos) break;
    size_t e = uline.find(' ', s);
    f.push_back(uline.substr(s, e - s));
    p = e == std::string::npos ? uline.size() : e;
  }
  ASSERT_GE(f.size(), 7u) << uline;
  // Rebuilds the start of the manager's row by right-aligning the numbers: 8 columns for length
  // and size, 3 for the ratio. The 7 bytes of A.TXT cannot shrink by deflating, so zip stores
  // them, and f[0] "7" becomes seven blanks and a 7, f[3] "0%" one blank and 0%.
  std::string expected_start = std::string(8 - f[0].size(), ' ') + f[0] + " Stored   " +
                               std::string(8 - f[2].size(), ' ') + f[2] + "  " + std::string(3 - f[3].size(), ' ') + f[3];
  EXPECT_TRUE(has(list[8], expected_start)) << list[8] << "\n" << expected_start;
  EXPECT_TRUE(has(list[8], f[6] + " DOCS\\A.TXT")) << list[8];
  std::vector<std::string> alternate = rows("alternate");
  EXPECT_TRUE(has(alternate[3], "DOCS\\A.TXT")) << alternate[3];
}

TEST_F(Zip3Run, AListOnlyStartShowsTheWholeArchiveAndEnds) {
  VXR_REQUIRE_TOOL("zip", "zip");
  std::string zip = zip_tree("T.ZIP", "-6");
  std::string dos_path = "D:\\T.ZIP";
  fs::create_directories(out());
  fs::copy_file(zip, out() + "/T.ZIP");
  test_support::Spawn s;
  // The manager is started directly and gets its argument through --t1. The semicolon in D;\T.ZIP
  // in place of the colon asks for the listing alone; the heading still shows D:\T.ZIP. A single
  // Esc then ends the program, with no q needed.
  s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--work-dir", tmp.path(), "--snap-dir", tmp.path(),
            "--drive", "D=" + out(), "--t1", "D;\\T.ZIP", "--keys-text", "wait 5; snap only; key Esc", "vxr_zip2.vxp"};
  s.err = test_support::Stream::CAPTURE;
  s.time_limit_s = 60;
  ASSERT_EQ(test_support::spawn_program(s).status, 0);
  std::string only = screen("only");
  EXPECT_TRUE(has(only, " ZIP File List for: D:\\T.ZIP")) << only;
  EXPECT_TRUE(has(only, "LIB\\EMPTY.DAT")) << only;
  EXPECT_FALSE(has(only, "Alternate file list view")) << only;
  EXPECT_FALSE(has(only, "ZIP Statistics")) << "no window is drawn";
}

TEST_F(Zip3Run, TheSortDialog) {
  zip::test::FixtureArchive a;
  // Name, extension and size each give a different order: A, B, C by name; C, A, B by extension;
  // C, B, A by size downwards. None of them is the stored order B, A, C, so a sort that does
  // nothing is caught.
  a.members = {zip::test::stored("B.TXT", zip::test::to_bytes("bb")), zip::test::stored("A.DAT", zip::test::to_bytes("a")),
               zip::test::stored("C.BIN", zip::test::to_bytes("ccc"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("S.ZIP", std::string(b.begin(), b.end()));
  // The toggles outlive both Esc and a finished sort, so the presses add up. The first o and p
  // give descending and on, the second pair gives ascending and off again before e, and the third
  // o gives descending for s.
  ASSERT_EQ(vxr("key Alt+S; snap open; key o; snap toggled; key p; snap path; key Esc; key Alt+S; key o; key p; "
                "key e; snap by_ext; key Alt+S; key o; key s; snap by_size; key q",
                zip),
            0)
      << last_err;
  EXPECT_TRUE(has(rows("open")[23], "SORT FILE DISPLAY BY: ")) << rows("open")[23];
  EXPECT_TRUE(has(rows("open")[24], "(ascending) ")) << rows("open")[24];
  EXPECT_TRUE(has(rows("open")[24], "(off)")) << rows("open")[24];
  EXPECT_TRUE(has(rows("toggled")[24], "(descending)")) << rows("toggled")[24];
  EXPECT_TRUE(has(rows("path")[24], "(on) ")) << rows("path")[24];
  // Esc kept the toggles; o and p turned them back; by extension ascending.
  std::vector<std::string> ext = rows("by_ext");
  EXPECT_TRUE(has(ext[3], "C       .BIN")) << ext[3];
  EXPECT_TRUE(has(ext[4], "A       .DAT")) << ext[4];
  EXPECT_TRUE(has(ext[5], "B       .TXT")) << ext[5];
  // By size, descending.
  std::vector<std::string> size = rows("by_size");
  EXPECT_TRUE(has(size[3], "C       .BIN")) << size[3];
  EXPECT_TRUE(has(size[5], "A       .DAT")) << size[5];
}

TEST_F(Zip3Run, DeleteRewritesTheArchiveKeepingWhatStays) {
  VXR_REQUIRE_TOOL("zip", "zip");
  VXR_REQUIRE_TOOL("unzip", "unzip");
  std::string src = tmp.file("long");
  fs::create_directories(src + "/docs");
  // The name is too long for 8.3 and in lower case. The manager shows it as README.MAR, yet the
  // rewritten archive must still carry docs/readme.markdown.
  std::ofstream(src + "/docs/readme.markdown") << "# long and lower-case names\n";
  std::ofstream(src + "/docs/gone.txt") << "to be deleted\n";
  std::ofstream(src + "/keep.bin") << std::string(3000, '\x07') << "end";
  // A self-extractor's stub in front, the offsets adjusted (zip -A).
  std::string zip = tmp.file("L.ZIP"), plain = tmp.file("plain.zip");
  shell("cd " + src + " && zip -q -r -X " + plain + " docs keep.bin");
  std::string stub(1000, 'S');
  std::ofstream(zip, std::ios::binary) << stub << test_support::read_file(plain);
  std::string text;
  // zip -A adds the 1000 bytes of the stub to the stored offsets. The rewrite then has to deal
  // with members that do not start at the beginning of the file.
  ASSERT_EQ(shell("zip -q -A " + zip, &text), 0) << text;
  std::string before;
  // Taken before the delete, as the manager rewrites the same file and the old records are gone
  // afterwards.
  shell("zipinfo -v " + zip + " docs/readme.markdown keep.bin", &before);
  // DOCS holds README.MAR and GONE.TXT; GONE.TXT comes first by name.
  ASSERT_EQ(vxr("key Down; key Enter; key Enter; key d; key y; snap after; key q", zip), 0) << last_err;
  EXPECT_EQ(shell("unzip -t " + zip, &text), 0) << text;
  EXPECT_FALSE(has(text, "gone.txt")) << text;
  EXPECT_TRUE(has(text, "docs/readme.markdown")) << "names as they were: " << text;
  EXPECT_EQ(test_support::read_file(zip).substr(0, 1000), stub) << "the stub stays in front";
  std::string after;
  shell("zipinfo -v " + zip + " docs/readme.markdown keep.bin", &after);
  // The kept members' records say the same apart from where they lie.
  auto without_offsets = [](std::string s) {
    std::string out;
    // Goes line by line and drops those that tell positions, sizes or counts of the whole archive.
    // With gone.txt removed, keep.bin may lie nearer the front and the entry count falls by one;
    // times, attributes, CRCs and methods must stay equal.
    for (size_t p = 0; p < s.size();) {
      size_t e = s.find('\n', p);
      if (e == std::string::npos) e = s.size();
      std::string line = s.substr(p, e - p);
      if (!has(line, "offset of local header") && !has(line, "Zip archive file size") && !has(line, "Archive:") &&
          !has(line, "central directory") && !has(line, "entries") && !has(line, "end-cent-dir") &&
          !has(line, "(0000") && !has(line, "directory entry #") && line.rfind("  is ", 0) != 0)
        out += line + "\n";
      p = e + 1;
    }
    return out;
  };
  EXPECT_EQ(without_offsets(after), without_offsets(before));
  EXPECT_TRUE(shell_ok_equal(src + "/keep.bin", zip, "keep.bin"));
  if (have_tool("7z")) {
    EXPECT_EQ(shell("7z t " + zip, &text), 0) << text;
  }
  if (have_tool("zipdetails")) {
    EXPECT_EQ(shell("zipdetails " + zip, &text), 0) << text;
    EXPECT_FALSE(has(text, "Unexpected")) << text;
  }
  // The kept long name is on the first file row, so the display was brought up to date after the
  // delete, without a restart.
  std::vector<std::string> screen_after = rows("after");
  EXPECT_TRUE(has(screen_after[3], "README  .MAR")) << screen_after[3];
}

TEST_F(Zip3Run, DeletingEveryMemberRemovesTheArchive) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("DOCS/OLD/A.TXT", zip::test::to_bytes("a")),
               zip::test::stored("B.TXT", zip::test::to_bytes("b"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("E.ZIP", std::string(b.begin(), b.end()));
  // The n after Ctrl+D declines to be asked about each file, so both members go at once. There is
  // no q at the end: the message about the empty archive ends the program on Enter.
  ASSERT_EQ(vxr("key Ctrl+T; key s; key Ctrl+D; key n; snap empty; key Enter", zip), 0) << last_err;
  EXPECT_TRUE(has(rows("empty")[25], "ZIP file empty. Press enter to exit.")) << rows("empty")[25];
  EXPECT_FALSE(fs::exists(zip));
}

TEST_F(Zip3Run, DeletingADirectorysLastFileRemovesIt) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("DOCS/OLD/A.TXT", zip::test::to_bytes("a")),
               zip::test::stored("DOCS/B.TXT", zip::test::to_bytes("b")),
               zip::test::stored("C.TXT", zip::test::to_bytes("c"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("E.ZIP", std::string(b.begin(), b.end()));
  // Answering No keeps a member; the archive is written again all the same.
  ASSERT_EQ(vxr("key Down; key Down; key Enter; key Enter; key d; key y; snap tree; key Home; key Enter; key Enter; "
                "key Ctrl+T; key Ctrl+D; key y; key n; key q",
                zip),
            0)
      << last_err;
  std::string tree = screen("tree");
  // OLD has lost its last file and must go from the tree, while DOCS stays because B.TXT is still
  // in it.
  EXPECT_FALSE(has(tree, "OLD")) << tree;
  EXPECT_TRUE(has(tree, "DOCS")) << tree;
  std::string text;
  if (have_tool("unzip")) {
    EXPECT_EQ(shell("unzip -t " + zip, &text), 0) << text;
    EXPECT_TRUE(has(text, "DOCS/B.TXT") && has(text, "C.TXT") && !has(text, "A.TXT")) << text;
  }
}

TEST_F(Zip3Run, DeleteIsRefusedForAPartlyLoggedArchive) {
  zip::test::FixtureArchive a;
  for (int i = 0; i < 1200; ++i) {
    std::string name = std::to_string(i);
    // insert puts one F in front of the number, giving F0 to F1199. The members are empty, so
    // their number fills the memory and not their data.
    a.members.push_back(zip::test::stored(name.insert(0, 1, 'F'), {}));
  }
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("BIG.ZIP", std::string(b.begin(), b.end()));
  // Little DOS memory: the pool holds some hundreds of members (message 46).
  int status = vxr("wait 5; key Enter; key d; snap refused; key Enter; key q", zip, {},
                   {"VXR_DOSMEM_PARAS=8192", "VXR_EXEC_PARAS=1024"});
  EXPECT_TRUE(status == 0 || status == 77) << last_err;
  EXPECT_TRUE(has(rows("refused")[25], "Delete not supported if ZIP not fully logged.")) << screen("refused");
  // Deleting from a partly read list would drop the members that were not read, so the refusal
  // must come before anything is written.
  EXPECT_EQ(fs::file_size(zip), b.size());
}

TEST_F(Zip3Run, AFailedRewriteLeavesTheArchiveAsItWas) {
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  // A 360 KB floppy with the archive and too little room for its copy.
  zip::test::FixtureArchive a;
  std::vector<uint8_t> noise(150000);
  uint32_t x = 12345;
  // Unsigned arithmetic wraps around, so the same seed gives the same bytes in every run. Each
  // byte is taken from bits 16 to 23 of the state, as the lowest bits of such a generator repeat
  // after a short cycle.
  for (auto& v : noise) v = uint8_t((x = x * 1103515245 + 12345) >> 16);
  a.members = {zip::test::stored("BIG.BIN", noise), zip::test::stored("SMALL.TXT", zip::test::to_bytes("s"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("F.ZIP", std::string(b.begin(), b.end()));
  // The floppy has 368640 bytes at most. The archive takes over 150000 and this filler 150000,
  // which leaves less than 69000: too little for a second copy with BIG.BIN in it, even without
  // SMALL.TXT.
  std::string filler = tmp.write("FILL.BIN", std::string(150000, 'f'));
  std::string img = tmp.file("a.img"), text;
  ASSERT_EQ(shell("mkfs.fat -C " + img + " 360 >/dev/null && mcopy -i " + img + " " + zip + " ::F.ZIP && mcopy -i " +
                  img + " " + filler + " ::FILL.BIN", &text), 0) << text;
  fs::create_directories(out());
  test_support::Spawn s;
  // End goes to SMALL.TXT, the last member by name. Deleting it means copying the big one, which
  // is where the disk runs full. The listing afterwards shows that the manager goes on working
  // with the old archive.
  s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--work-dir", tmp.path(), "--snap-dir", tmp.path(), "--drive",
            "A=" + img, "--t1", "A:\\F.ZIP", "--keys-text",
            "key End; key d; key y; wait 10; snap failed; key Enter; key Alt+V; wait 5; snap list; key Esc; key q",
            "vxr_zip2.vxp"};
  s.err = test_support::Stream::CAPTURE;
  s.time_limit_s = 60;
  ASSERT_EQ(test_support::spawn_program(s).status, 0);
  // Either message will do, since the shortage may be noticed as a full disk or as a write that
  // fails.
  EXPECT_TRUE(has(rows("failed")[25], "Disk full") || has(rows("failed")[25], "Write failure")) << rows("failed")[25];
  std::string back = tmp.file("back.zip");
  ASSERT_EQ(shell("mcopy -i " + img + " ::F.ZIP " + back, &text), 0) << text;
  EXPECT_TRUE(test_support::read_file(back) == std::string(b.begin(), b.end())) << "the old archive is untouched";
  // mdir -b prints one bare path per line. The whole text is compared, so a half-written temporary
  // file would show up as an additional line.
  shell("mdir -b -i " + img + " ::", &text);
  EXPECT_EQ(text, "::/F.ZIP\n::/FILL.BIN\n") << "nothing of the new archive is left";
  EXPECT_TRUE(has(screen("list"), "SMALL.TXT")) << "the tree still holds the member";
}

TEST_F(Zip3Run, TheCataloguePrint) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("DOCS/A.TXT", zip::test::to_bytes("hello")),
               zip::test::stored("DOCS/SUB/B.TXT", zip::test::to_bytes("abc")),
               zip::test::stored("TOP.TXT", zip::test::to_bytes("xyz"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("P.ZIP", std::string(b.begin(), b.end()));
  std::string prn = tmp.file("print.out");
  // --prn sends the printer's output to a host file, which is read after the program has ended.
  ASSERT_EQ(vxr("key p; key q", zip, {"--prn", prn}), 0) << last_err;
  std::string text = test_support::read_file(prn);
  // Six blanks, the 15 characters of "Zip file: P.ZIP" and five blanks make the 26.
  EXPECT_EQ(text.substr(0, 26), "      Zip file: P.ZIP     ") << text;
  // The totals are those of one directory without its subdirectories: the root counts TOP.TXT with
  // its 3 bytes and leaves out the 8 bytes below DOCS.
  EXPECT_TRUE(has(text, "      Page 1\r\n\r\n\r\n      Path: \\\r\n            1 files using 3 bytes\r\n\r\n")) << text;
  EXPECT_TRUE(has(text, "            TOP     .TXT        3 ....  1-01-25")) << text;
  EXPECT_TRUE(has(text, "      Path: \\DOCS\\SUB\r\n            1 files using 3 bytes\r\n")) << text;
  // The form feed after the last line pushes out the last page.
  EXPECT_EQ(text.back(), '\x0C');
}

TEST_F(Zip3Run, ReadOnlyAndDirectoryTargetsInATaggedRun) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("A.TXT", zip::test::to_bytes("new a")), zip::test::stored("B.TXT", zip::test::to_bytes("new b")),
               zip::test::stored("C.TXT", zip::test::to_bytes("new c"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("R.ZIP", std::string(b.begin(), b.end()));
  // Three targets for three members: a directory named A.TXT, a read-only file B.TXT, and nothing
  // yet for C.TXT. The tagged run has to get past the first two to reach the third.
  fs::create_directories(out() + "/A.TXT");
  std::ofstream(out() + "/B.TXT") << "old b, longer than the member";
  fs::permissions(out() + "/B.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A.TXT: a directory there (30), Skip; B.TXT read-only: No keeps it.
  ASSERT_EQ(vxr("key Ctrl+T; key Ctrl+E; key Enter; type \"D:\\\\\"; key Enter; key n; wait 10; snap dir; key Enter; "
                "snap options; key s; snap readonly; key n; wait 5; key q",
                zip),
            0)
      << last_err;
  EXPECT_TRUE(has(rows("dir")[25], "Name exists as directory")) << rows("dir")[25];
  EXPECT_TRUE(has(rows("options")[25], "Options:  Retry file   Skip file")) << rows("options")[25];
  EXPECT_TRUE(has(rows("readonly")[25], "File is read-only, replace?")) << rows("readonly")[25];
  EXPECT_TRUE(fs::is_directory(out() + "/A.TXT"));
  EXPECT_EQ(test_support::read_file(out() + "/B.TXT"), "old b, longer than the member");
  EXPECT_EQ(test_support::read_file(out() + "/C.TXT"), "new c");
  // Yes replaces the read-only file.
  fs::remove_all(out() + "/A.TXT");
  // The first y agrees to replace files in general, which covers the C.TXT left by the first run.
  // The read-only B.TXT is asked about all the same, hence the second y.
  ASSERT_EQ(vxr("key Ctrl+T; key Ctrl+E; key Enter; type \"D:\\\\\"; key Enter; key y; wait 5; key y; wait 5; key q", zip),
            0)
      << last_err;
  EXPECT_EQ(test_support::read_file(out() + "/A.TXT"), "new a");
  EXPECT_EQ(test_support::read_file(out() + "/B.TXT"), "new b");
  // Esc at "File exists, replace?" ends the command; the file stays.
  std::ofstream(out() + "/A.TXT") << "kept";
  ASSERT_EQ(vxr("key e; key Enter; type \"D:\\\\\"; key Enter; wait 5; key Esc; wait 5; snap after; key q", zip), 0)
      << last_err;
  EXPECT_EQ(test_support::read_file(out() + "/A.TXT"), "kept");
  // The file window's hint line is back on row 23, so Esc ended the command and not the program.
  EXPECT_TRUE(has(rows("after")[23], "ZIP FILE")) << rows("after")[23];
}

TEST_F(Zip3Run, TheViewersTemporaryFileIsMadeAnew) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("A.TXT", zip::test::to_bytes("shown text"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("V.ZIP", std::string(b.begin(), b.end()));
  // A link where the temporary file goes is not followed.
  std::string victim = tmp.write("victim.txt", "keep me");
  // The viewer uses this name in the work directory. Were it opened through the link, the member's
  // text would land in victim.txt.
  fs::create_symlink(victim, tmp.file("zip_view.tmp"));
  ASSERT_EQ(vxr("key v; wait 5; snap view; key Esc; key q", zip), 0) << last_err;
  EXPECT_TRUE(has(screen("view"), "shown text")) << screen("view");
  EXPECT_EQ(test_support::read_file(victim), "keep me");
  // fs::exists on the path alone would follow the link and answer for victim.txt. symlink_status
  // looks at the name itself, so a link left behind counts as well as a file.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.file("zip_view.tmp"))));
}

TEST_F(Zip3Run, HoldingCtrlChangesTheHintLinesWithoutAKey) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("DOCS/A.TXT", zip::test::to_bytes("a"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("H.ZIP", std::string(b.begin(), b.end()));
  // "shift ctrl" holds the key down and a bare "shift" lets go again, with no keystroke in
  // between. The waits give the idle program time to notice the changed state and redraw its
  // hints.
  ASSERT_EQ(vxr("wait 3; shift ctrl; wait 3; snap held; shift; wait 3; snap released; key q", zip), 0) << last_err;
  EXPECT_TRUE(has(rows("held")[23], "CTRL DIR")) << rows("held")[23];
  EXPECT_TRUE(has(rows("released")[23], "ZIP DIR")) << rows("released")[23];
}

TEST_F(Zip3Run, BranchPathsPartialOrFullAndAPathTooLong) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("DOCS/A.TXT", zip::test::to_bytes("a")),
               zip::test::stored("DOCS/SUB/B.TXT", zip::test::to_bytes("b")),
               zip::test::stored("TOP.TXT", zip::test::to_bytes("t"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("B.ZIP", std::string(b.begin(), b.end()));
  // The branch of DOCS, its files tagged, with partial paths (P) into D:\P.
  // A directory where B.TXT would go: the failure shows the status lines
  // with the branch root's part of the source in lower case.
  fs::create_directories(out() + "/P/SUB/B.TXT");
  fs::create_directories(out() + "/F");
  // The paths start out as full, and p switches them to partial. Partial leaves out the branch's
  // own directory: DOCS/SUB/B.TXT goes to D:\P\SUB\B.TXT. The second run does without p and gets
  // D:\F\DOCS\SUB\B.TXT.
  ASSERT_EQ(vxr("key Down; key b; key Ctrl+T; key Alt+E; key Enter; type \"D:\\\\P\"; key Enter; snap paths; key p; "
                "snap partial; key Enter; key n; wait 10; key Enter; snap failed; key s; wait 5; key q",
                zip),
            0)
      << last_err;
  ASSERT_EQ(vxr("key Down; key b; key Ctrl+T; key Alt+E; key Enter; type \"D:\\\\F\"; key Enter; key Enter; key n; "
                "wait 5; key q",
                zip),
            0)
      << last_err;
  EXPECT_TRUE(has(rows("paths")[25], "Source: Paths are")) << rows("paths")[25];
  EXPECT_TRUE(has(rows("paths")[25], "(full paths)")) << rows("paths")[25];
  EXPECT_TRUE(has(rows("partial")[25], "(partial branch paths)")) << rows("partial")[25];
  std::vector<std::string> failed = rows("failed");
  // docs is in lower case because that part of the source path is not carried over to the target;
  // SUB is, and stays in upper case.
  EXPECT_TRUE(has(failed[23], "  EXTRACTING: \\docs\\SUB\\B.TXT")) << failed[23];
  EXPECT_TRUE(has(failed[24], "to: D:\\P\\SUB\\B.TXT")) << failed[24];
  EXPECT_TRUE(has(failed[25], "Options:")) << failed[25];
  EXPECT_EQ(test_support::read_file(out() + "/P/A.TXT"), "a");
  EXPECT_TRUE(fs::is_directory(out() + "/P/SUB/B.TXT"));
  EXPECT_EQ(test_support::read_file(out() + "/F/DOCS/A.TXT"), "a");
  EXPECT_EQ(test_support::read_file(out() + "/F/DOCS/SUB/B.TXT"), "b");
  EXPECT_FALSE(fs::exists(out() + "/F/TOP.TXT")) << "only the branch's tagged files";
  // 47 characters of destination and \DOCS\SUB behind it: too long.
  std::string deep = "/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
  fs::create_directories(out() + deep);
  ASSERT_EQ(vxr("key Down; key b; key Ctrl+T; key Alt+E; key Enter; type \"D:\\\\AAAAAAAA\\\\BBBBBBBB\\\\CCCCCCCC\\\\"
                "DDDDDDDD\\\\EEEEEEEE\"; key Enter; key Enter; wait 5; snap long; key Esc; key q",
                zip),
            0)
      << last_err;
  EXPECT_TRUE(has(rows("long")[23], "The combined paths would be too long and unusable.")) << rows("long")[23];
  // Nothing may be made before the refusal, not even the directory DOCS.
  EXPECT_TRUE(fs::is_empty(out() + deep));
}

TEST_F(Zip3Run, TooLittleRoomForAMemberLeavesTheOldFile) {
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  zip::test::FixtureArchive a;
  std::vector<uint8_t> noise(200000);
  uint32_t x = 99;
  for (auto& v : noise) v = uint8_t((x = x * 1103515245 + 12345) >> 16);
  a.members = {zip::test::stored("BIG.BIN", noise)};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("S.ZIP", std::string(b.begin(), b.end()));
  std::string img = tmp.file("d.img"), text;
  std::string old = tmp.write("BIG.BIN", "the old file");
  // Of the floppy's 368640 bytes the filler leaves less than 119000. The member needs 200000, and
  // giving up the few bytes of the old file would not help.
  std::string filler = tmp.write("FILL.BIN", std::string(250000, 'f'));
  ASSERT_EQ(shell("mkfs.fat -C " + img + " 360 >/dev/null && mcopy -i " + img + " " + old + " ::BIG.BIN && mcopy -i " +
                  img + " " + filler + " ::FILL.BIN", &text), 0) << text;
  // The extra option mounts the floppy image as E: beside the usual D:. The y agrees to replace
  // BIG.BIN, so the old file is at stake when the room runs out.
  ASSERT_EQ(vxr("key e; key Enter; type \"E:\\\\\"; key Enter; key y; wait 10; snap full; key Enter; key q", zip,
                {"--drive", "E=" + img}),
            0)
      << last_err;
  EXPECT_TRUE(has(rows("full")[25], "Insufficient disk space")) << rows("full")[25];
  // Reads the file straight from the image after the program has ended, so the check does not
  // depend on what the manager showed.
  shell("mtype -i " + img + " ::BIG.BIN", &text);
  EXPECT_EQ(text, "the old file");
}

TEST_F(Zip3Run, TheSampleArchivesExtractAsUnzipExtractsThem) {
  VXR_REQUIRE_TOOL("unzip", "unzip");
  std::string corpus = std::string(VXR_CORPUS_DIR) + "/zip";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no sample archives";
  // The contents of every file under a directory, as a sorted list.
  auto contents = [](const std::string& dir) {
    // Contents are gathered without names, because the manager shortens names to 8.3 and unzip
    // does not. Sorting makes the two lists comparable and is what std::includes requires.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(test_support::read_file(e.path().string()));
    std::sort(out.begin(), out.end());
    return out;
  };
  int archives = 0;
  for (auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".zip") continue;
    std::string zip = entry.path().string(), names;
    SCOPED_TRACE(zip);
    ++archives;
    shell("zipinfo -1 " + test_support::shell_quote(zip), &names);
    // A slash in any name means that there are directories. The keys then use s and Alt+E to cover
    // the whole tree with paths; a flat archive takes Ctrl+E on the files at once.
    bool paths = names.find('/') != std::string::npos;
    fs::remove_all(out());
    std::string keys = std::string("key Ctrl+T; ") + (paths ? "key s; key Alt+E; " : "key Ctrl+E; ") +
                       "key Enter; type \"D:\\\\\"; key Enter; key y; wait 20; key q";
    ASSERT_EQ(vxr(keys, zip), 0) << last_err;
    std::vector<std::string> ours = contents(out());
    // Every file unzip makes (8.3 names aside) comes out the same; unzip
    // cannot undo every method, so the manager may make more.
    std::string ref = tmp.file("ref");
    fs::remove_all(ref);
    // The exit status is left aside, as unzip fails on methods it does not know. What it did
    // extract is still compared.
    shell("unzip -q -o " + test_support::shell_quote(zip) + " -d " + ref);
    // If unzip made nothing, ref does not exist, and walking a missing directory would throw.
    std::vector<std::string> theirs = fs::exists(ref) ? contents(ref) : std::vector<std::string>{};
    EXPECT_GE(ours.size(), theirs.size());
    // Duplicates count: if two of unzip's files have equal contents, the manager must have made at
    // least two such files.
    EXPECT_TRUE(std::includes(ours.begin(), ours.end(), theirs.begin(), theirs.end()))
        << ours.size() << " files against unzip's " << theirs.size();
  }
  // The reduced and shrunk samples against the expected files beside them.
  for (const char* sample : {"reduce1", "reduce3", "shrink", "implode"}) {
    SCOPED_TRACE(sample);
    std::string zip = corpus + "/sharpcompress_Zip." + sample + ".zip";
    // Samples are optional one by one, so a missing one is passed over and the others still run.
    if (!fs::exists(zip) || !fs::exists(corpus + "/expected-sharpcompress")) continue;
    fs::remove_all(out());
    std::string names;
    shell("zipinfo -1 " + zip, &names);
    bool paths = names.find('/') != std::string::npos;
    ASSERT_EQ(vxr(std::string("key Ctrl+T; ") + (paths ? "key s; key Alt+E; " : "key Ctrl+E; ") +
                      "key Enter; type \"D:\\\\\"; key Enter; key y; wait 20; key q",
                  zip),
              0);
    std::string sub = paths ? "/EXE" : "";
    EXPECT_TRUE(test_support::read_file(out() + sub + "/TEST.EXE") ==
                test_support::read_file(corpus + "/expected-sharpcompress/TEST.EXE"));
  }
  // Without a single .zip in the directory the loop above checked nothing, and the test is
  // reported as skipped instead of passed.
  if (!archives) GTEST_SKIP() << "no sample archives";
}

TEST_F(Zip3Run, DeletingTheOnlyFileOfANestedBranchRemovesEveryLevel) {
  zip::test::FixtureArchive a;
  // DEEP holds nothing but ER, and ER nothing but Z.TXT, so one delete empties both levels. K.TXT
  // keeps the archive itself from being removed.
  a.members = {zip::test::stored("DEEP/ER/Z.TXT", zip::test::to_bytes("z")),
               zip::test::stored("K.TXT", zip::test::to_bytes("k"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("N.ZIP", std::string(b.begin(), b.end()));
  ASSERT_EQ(vxr("key Down; key Down; key Enter; key Enter; key d; key y; wait 5; snap tree; key Down; snap down; key q",
                zip),
            0)
      << last_err;
  std::string tree = screen("tree");
  EXPECT_FALSE(has(tree, "DEEP")) << tree;
  EXPECT_FALSE(has(tree, "ER ")) << tree;
  // The cursor stood on ER, which no longer exists, so it has to return to the root. The Down that
  // follows tests that the shortened tree can still be moved through.
  EXPECT_TRUE(has(rows("tree")[1], "N.ZIP: \\")) << rows("tree")[1];
  EXPECT_TRUE(has(screen("down"), "K       .TXT")) << screen("down");
}

TEST_F(Zip3Run, ASpannedSetIsExtractedDiskByDisk) {
  VXR_REQUIRE_TOOL("mkfs.fat", "dosfstools");
  VXR_REQUIRE_TOOL("mcopy", "mtools");
  std::string set = std::string(VXR_CORPUS_DIR) + "/zip-spanned/split_zip_created_by_zip";
  if (!fs::exists(set + ".zip")) GTEST_SKIP() << "no spanned sample";
  // The three volumes on floppies labelled as the set's.
  const char* parts[] = {".z01", ".z02", ".zip"};
  std::string text;
  for (int i = 0; i < 3; ++i) {
    std::string img = tmp.file("disk" + std::to_string(i + 1) + ".img");
    // The labels come out as PKBACK# 001 to PKBACK# 003, which is exactly the 11 characters a FAT
    // label can hold. Every volume gets the same file name, so the label is what tells the disks
    // apart.
    ASSERT_EQ(shell("mkfs.fat -C -n 'PKBACK# 00" + std::to_string(i + 1) + "' " + img + " 1440 >/dev/null && mcopy -i " +
                        img + " " + set + parts[i] + " ::SPLIT.ZIP",
                    &text),
              0)
        << text;
  }
  fs::create_directories(out());
  test_support::Spawn s;
  // The images are named without a directory, both in --drive and in the insert commands of the
  // script, so the program has to run where they lie.
  s.cwd = tmp.path();
  s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--work-dir", tmp.path(), "--snap-dir", tmp.path(), "--drive",
            "A=disk3.img,removable", "--drive", "D=" + out(), "--t1", "A:\\SPLIT.ZIP", "--keys-text",
            "wait 5; key Ctrl+T; key s; key Ctrl+E; key Enter; type \"D:\\\\\"; key Enter; key y; wait 3; snap ask1; "
            "insert A disk1.img; key Enter; wait 3; snap ask2; insert A disk2.img; key Enter; wait 3; snap ask3; "
            "insert A disk3.img; key Enter; wait 20; key q",
            "vxr_zip2.vxp"};
  s.err = test_support::Stream::CAPTURE;
  s.time_limit_s = 60;
  test_support::SpawnRun r = test_support::spawn_program(s);
  ASSERT_EQ(r.status, 0) << r.err;
  // Tagged in name order, read in archive order: the first disk first.
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(has(rows("ask" + std::to_string(i))[25], "Please insert ZIP disk #   " + std::to_string(i)))
        << rows("ask" + std::to_string(i))[25];
  std::vector<std::string> ours;
  for (auto& e : fs::directory_iterator(out()))
    if (e.is_regular_file()) ours.push_back(test_support::read_file(e.path().string()));
  EXPECT_GT(ours.size(), 100u);
  if (!have_tool("7z")) return;
  // Every file (8.3 names collide, the last one stays) as 7-Zip reads the set.
  std::string ref = tmp.file("ref");
  fs::create_directories(ref);
  // 7-Zip finds the volumes by their endings, so they keep .z01, .z02 and .zip beside each other
  // under one base name.
  for (const char* p : parts) fs::copy_file(set + p, ref + "/split" + p);
  ASSERT_EQ(shell("cd " + ref + " && 7z x -y -oX split.zip", &text), 0) << text;
  std::vector<std::string> theirs;
  for (auto& e : fs::recursive_directory_iterator(ref + "/X"))
    if (e.is_regular_file()) theirs.push_back(test_support::read_file(e.path().string()));
  std::sort(theirs.begin(), theirs.end());
  // Checked in one direction only: files whose short names collide overwrite each other, so some
  // of 7-Zip's files have no counterpart in ours.
  for (const std::string& c : ours) EXPECT_TRUE(std::binary_search(theirs.begin(), theirs.end(), c));
}

TEST_F(Zip3Run, F1ShowsThePageOfTheScreenOrTheCommand) {
  zip::test::FixtureArchive a;
  a.members = {zip::test::stored("DOCS/A.TXT", zip::test::to_bytes("a"))};
  zip::test::Bytes b = a.build();
  std::string zip = tmp.write("H.ZIP", std::string(b.begin(), b.end()));
  // F1 is pressed in the tree, in the file window and at the prompt of e. In the last case the
  // first Esc closes the help and the second gives up the extract, so that q is read as a command
  // and not as text.
  ASSERT_EQ(vxr("key F1; wait 3; snap tree; key Esc; key Down; key Enter; key Enter; key F1; wait 3; snap files; key Esc; "
                "key e; key F1; wait 3; snap extract; key Esc; key Esc; key q",
                zip),
            0)
      << last_err;
  EXPECT_TRUE(has(screen("tree"), " Archive tree ")) << screen("tree");
  EXPECT_TRUE(has(screen("files"), " Archive files ")) << screen("files");
  EXPECT_TRUE(has(screen("extract"), " Extracting members ")) << screen("extract");
}
