// The small tools end to end: each module headless under vxr with tagged
// files and a key script, checked through the files it writes, the tags it
// leaves (the run report) and its screens.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/tests/tool_run.h"

namespace fs = std::filesystem;
using vxr::test_support::read_file;

namespace {

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::string dos_path(const std::string& linux_path) {
  std::string p = "C:" + linux_path;
  std::replace(p.begin(), p.end(), '/', '\\');
  std::transform(p.begin(), p.end(), p.begin(), [](char c) { return char(std::toupper(uint8_t(c))); });
  return p;
}

// The list of texts the report holds under key ("untagged", "files_changed").
std::vector<std::string> report_list(const std::string& json, const std::string& key) {
  std::vector<std::string> out;
  size_t at = json.find("\"" + key + "\": [");
  if (at == std::string::npos) return out;
  size_t end = json.find(']', at);
  for (size_t q = json.find('"', at + key.size() + 4); q < end; q = json.find('"', q + 1)) {
    size_t close = q + 1;
    std::string s;
    for (; close < json.size() && json[close] != '"'; ++close) {
      if (json[close] == '\\') ++close;
      s += json[close];
    }
    out.push_back(s);
    q = close;
  }
  return out;
}

class ToolsRun : public ::testing::Test {
 protected:
  using Run = vxr::tools::test::ToolRun;
  Run run(const std::string& module, const std::string& keys, const std::vector<std::string>& tags,
          std::vector<std::string> extra = {}) {
    std::vector<std::string> options;
    for (const std::string& t : tags) options.insert(options.end(), {"--tag", t});
    options.insert(options.end(), extra.begin(), extra.end());
    return vxr::tools::test::run_tool(tmp_, module, keys, options, tmp_.path());
  }
  std::string snap(const std::string& name) { return vxr::tools::test::snapshot(tmp_, name); }

  vxr::test_support::TempDir tmp_;
};

TEST_F(ToolsRun, BatchFileHasALinePerTaggedFile) {
  fs::create_directories(tmp_.file("work/sub"));
  std::string a = tmp_.write("work/sub/file.txt", "a"), b = tmp_.write("top.doc", "b");
  Run r = run("batch", "snap name; type \"out.bat\"; key Enter; snap mask; type \"copy %1 a:\\\\%6!!echo %%4\"; key Enter",
              {a, b});
  ASSERT_EQ(r.status, 0) << r.err << r.report;
  EXPECT_EQ(tmp_.read("out.bat"), "copy " + dos_path(a) + " a:\\SUB\r\necho %4\r\n" + "copy " + dos_path(b) +
                                       " a:\\" + dos_path(tmp_.path()).substr(dos_path(tmp_.path()).rfind('\\') + 1) +
                                       "\r\necho %4\r\n");
  EXPECT_TRUE(has(snap("name"), "BATCH file name: ")) << snap("name");
  EXPECT_TRUE(has(snap("name"), "Enter destination path and file name"));
  EXPECT_TRUE(has(snap("mask"), "line mask: "));
  EXPECT_TRUE(has(snap("mask"), "Enter batch file line mask"));
  EXPECT_EQ(report_list(r.report, "files_changed"), std::vector<std::string>{dos_path(tmp_.file("out.bat"))});
}

TEST_F(ToolsRun, BatchNameWithMaskAndRefusals) {
  std::string a = tmp_.write("a.txt", "a");
  // The mask after "!!" in the name; no tags gives an empty file.
  Run r = run("batch", "type \"one.bat!!del %1\"; key Enter", {a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tmp_.read("one.bat"), "del " + dos_path(a) + "\r\n");
  // A Linux name with a line end reaches DOS under its alias: one line still.
  std::string odd = tmp_.write("a\nb.txt", "x");
  r = run("batch", "type \"odd.bat!!del %1\"; key Enter", {odd});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tmp_.read("odd.bat"), "del " + dos_path(tmp_.path()) + "\\A_B~1.TXT\r\n");
  r = run("batch", "type \"none.bat!!del %1\"; key Enter", {});
  EXPECT_TRUE(fs::exists(tmp_.file("none.bat")));
  EXPECT_EQ(fs::file_size(tmp_.file("none.bat")), 0u);

  // A device is refused and the prompt comes again; Esc ends with nothing written.
  ASSERT_EQ(::mkfifo(tmp_.file("pipe").c_str(), 0600), 0);
  r = run("batch", "type \"PRN\"; key Enter; snap refused; key Enter; type \"pipe!!x\"; key Enter; snap fifo; "
                   "key Enter; key Esc",
          {a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("refused"), "Error: Invalid file name.")) << snap("refused");
  EXPECT_TRUE(has(snap("fifo"), "Error: Cannot create file.")) << snap("fifo");
  EXPECT_TRUE(fs::is_fifo(tmp_.file("pipe")));
  EXPECT_TRUE(report_list(r.report, "files_changed").empty());
}

TEST_F(ToolsRun, BatchOnAFullDiskLeavesNoPartFile) {
  std::string a = tmp_.write("a.txt", "a");
  // A drive with room for 100 bytes; the lines need more.
  fs::create_directories(tmp_.file("small"));
  Run r = run("batch", "type \"D:\\\\full.bat!!" + std::string(60, 'x') + " %1\"; key Enter; snap full; key Enter; key Esc",
              {a, a, a}, {"--drive", "D=" + tmp_.file("small") + ",quota=100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("full"), "Error: Disk full.")) << snap("full");
  EXPECT_FALSE(fs::exists(tmp_.file("small/full.bat")));
}

// The files left tagged are those grep -l -i -F names.
TEST_F(ToolsRun, SearchUntagsTheFilesWithoutTheText) {
  std::vector<std::string> tags = {
      tmp_.write("one.txt", "first line\nthe Needle is here\n"),
      tmp_.write("two.txt", "nothing to see\n"),
      tmp_.write("three.txt", std::string(0x6000 - 30, 'x') + "NEEDLE" + std::string(100, 'y')),
      tmp_.write("four.txt", "nee\ndle\n"),
  };
  Run r = run("search", "snap dialog; type \"needle\"; key Enter", tags);
  ASSERT_EQ(r.status, 0) << r.err << r.report;
  EXPECT_TRUE(has(snap("dialog"), "Search all tagged files for text:")) << snap("dialog");
  EXPECT_TRUE(has(snap("dialog"), "Enter a search string"));
  std::vector<std::string> untagged = report_list(r.report, "untagged");
  std::vector<std::string> want = {dos_path(tags[1]), dos_path(tags[3])};
  EXPECT_EQ(untagged, want) << r.report;

  if (std::system("command -v grep >/dev/null") != 0) GTEST_SKIP() << "grep missing (package grep)";
  std::string cmd = "cd " + tmp_.path() + " && grep -l -i -F needle one.txt two.txt three.txt four.txt > grep.out";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(tmp_.read("grep.out"), "one.txt\nthree.txt\n");
}

TEST_F(ToolsRun, SearchKeepsUnreadableFilesAndStopsOnAKey) {
  // A directory opens as no file: it keeps its tag and is named.
  fs::create_directories(tmp_.file("folder"));
  std::string none = tmp_.write("none.txt", "hay");
  Run r = run("search", "type \"needle\"; key Enter; snap unreadable; key Enter", {tmp_.file("folder"), none});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(snap("unreadable"), "Error: Unable to read file FOLDER")) << snap("unreadable");
  EXPECT_EQ(report_list(r.report, "untagged"), std::vector<std::string>{dos_path(none)});

  // A key pressed while it searches stops it: the file being searched and
  // the later ones keep their tags (the key arrives 20 ms of virtual time
  // after Enter, some files in).
  std::string hay = tmp_.write("hay.txt", std::string(300000, 'h'));
  std::vector<std::string> tags(30, hay);
  r = run("search", "type \"needle\"; key Enter; key x", tags);
  ASSERT_EQ(r.status, 0) << r.err;
  size_t untagged = report_list(r.report, "untagged").size();
  EXPECT_GT(untagged, 0u);
  EXPECT_LT(untagged, tags.size());
}

TEST_F(ToolsRun, SearchCancelledOrEmptyChangesNothing) {
  std::string a = tmp_.write("a.txt", "text");
  Run r = run("search", "key Esc", {a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(report_list(r.report, "untagged").empty());
  r = run("search", "key Enter", {a});
  EXPECT_TRUE(report_list(r.report, "untagged").empty());
  r = run("search", "key F1; snap help; key Esc; type \"zzz\"; key Enter", {a});
  EXPECT_TRUE(has(snap("help"), "Search tagged files")) << snap("help");
  EXPECT_EQ(report_list(r.report, "untagged"), std::vector<std::string>{dos_path(a)});
}

}  // namespace
