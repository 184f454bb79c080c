// The output pass seen from outside: command line, kinds, exit codes, the
// files it makes and removes, and its code table.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "convert/output/tests/pass_support.h"

namespace vxr::conv::test {
namespace {

// The OutputPassProgram tests start this program as a process and see its exit status; the
// OutputPass tests call runConverter directly and see its return value.
const std::string PROGRAM = binPath("vxr_v_to.vxp");

TEST(OutputPassProgram, EmptyIntermediateGivesOnePageAndDeletesIt) {
  TempDir dir;
  writeAll(dir.file("in.tmp"), "");
  const ProgramRun run = runProgramIn(dir.path(), {PROGRAM, "out.asc", "/B", "/V1", "/T=in.tmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // 1 + 1 blank lines around the empty header, 54 text lines, 2 above the
  // empty footer, the form feed and a line end.
  std::string page;
  // An empty document still gives one whole page, 58 line ends before the form feed.
  for (int i = 0; i < 1 + 1 + 54 + 2; ++i) page += "\r\n";
  page += "\f\r\n";
  EXPECT_EQ(readAll(dir.file("out.asc")), page);
  // The intermediate file is used up by a successful run, even when it was empty.
  EXPECT_FALSE(std::filesystem::exists(dir.file("in.tmp")));
}

TEST(OutputPassProgram, MissingIntermediateEndsWith3AndWritesNothing) {
  TempDir dir;
  const ProgramRun run = runProgramIn(dir.path(), {PROGRAM, "out.asc", "/B", "/V1", "/T=nothere.tmp"});
  EXPECT_EQ(run.status, 3);
  // A failed run must not leave an empty output file that could pass for a result.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.asc")));
}

// The question mark stands where the output name would be. An option may start with a dash and be
// in lower case, and both /V3 and no /V at all answer as /V0 does.
TEST(OutputPassProgram, QueryNamesTheKindAndEndsWithMinusOne) {
  TempDir dir;
  const struct {
    std::vector<std::string> options;
    std::string name;
  } cases[] = {
      {{"/V1"}, "ASCII (Very Smart)"}, {{"/V0"}, "HPPCL"}, {{"/V2"}, "PostScript"},
      {{"/V3"}, "HPPCL"},              {{}, "HPPCL"},      {{"-v1"}, "ASCII (Very Smart)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {PROGRAM, "?"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = runProgramIn(dir.path(), args);
    // A process status keeps only the low 8 bits, so -1 arrives as 255.
    EXPECT_EQ(run.status, 255) << c.name;
    EXPECT_EQ(run.out, "LEXAVON Module = " + c.name);
  }
}

TEST(OutputPassProgram, VersionBanner) {
  TempDir dir;
  const ProgramRun run = runProgramIn(dir.path(), {PROGRAM, "/Z"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\n\r\n\rSource Control Version: Converter Code = 5.2.7, Common Code = 53.\n\r\n\r");
}

// No arguments at all: the output name is empty and cannot be created; the
// default intermediate file is left alone.
TEST(OutputPassProgram, MissingArgumentsAreEmpty) {
  TempDir dir;
  // Both files are wrong in this run, the intermediate missing and the output name empty; the
  // status 3 shows that the missing intermediate decides.
  EXPECT_EQ(runProgramIn(dir.path(), {PROGRAM}).status, 3);  // no lxv99int.tmp here
  writeAll(dir.file("lxv99int.tmp"), intermediate("\"text\"\nHNL"));
  // Now that the intermediate exists, the same command fails on the empty output name instead. The
  // file must survive this run, because the last run below reads it.
  EXPECT_EQ(runProgramIn(dir.path(), {PROGRAM}).status, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.file("lxv99int.tmp")));
  // With an output name the default intermediate is read and deleted.
  EXPECT_EQ(runProgramIn(dir.path(), {PROGRAM, "out.asc", "/V1"}).status, 0);
  EXPECT_EQ(readAll(dir.file("out.asc")), defaultPage("text\r\n", 1));
  EXPECT_FALSE(std::filesystem::exists(dir.file("lxv99int.tmp")));
}

TEST(OutputPass, OutputThatCannotBeCreatedEndsWith1AndKeepsTheIntermediate) {
  TempDir dir;
  const std::string in = dir.file("in.tmp");
  writeAll(in, intermediate("\"x\""));
  std::string out = dir.file("no/such/dir/out.asc");
  std::string target = "/T=" + in;
  // The array points into the strings out and target, which must therefore live until the call
  // returns. The count passed with it leaves out the closing nullptr.
  char* argv[] = {const_cast<char*>("vxr_v_to"), out.data(), const_cast<char*>("/V1"), target.data(), nullptr};
  EXPECT_EQ(runConverter(4, argv, PASS_PROFILE, &runOutputPass), 1);
  EXPECT_TRUE(std::filesystem::exists(in));
}

TEST(OutputPass, DosNamesReachTheFiles) {
  TempDir dir;
  // The file is created in upper case and named in lower case in /T=, so the pass has to find it
  // without regard to case, also where the file system tells the two apart.
  writeAll(dir.file("VXR_VIEW.TMP"), intermediate("\"dos\"\nHNL"));
  std::string out = dir.file("VXR_VIEW.ASC");
  std::string target = "/T=" + dir.file("vxr_view.tmp");
  char* argv[] = {const_cast<char*>("vxr_v_to"), out.data(), const_cast<char*>("/B"), const_cast<char*>("/V1"),
                  target.data(), nullptr};
  EXPECT_EQ(runConverter(5, argv, PASS_PROFILE, &runOutputPass), 0);
  EXPECT_EQ(readAll(out), defaultPage("dos\r\n", 1));
  // Deleting must reach the file under its real name, not only under the name given.
  EXPECT_FALSE(std::filesystem::exists(dir.file("VXR_VIEW.TMP")));
}

// Input that breaks the format never stops the pass; it ends with 12 and
// the text around the bad bytes is all there.
TEST(OutputPass, BadDataIsDroppedAndReported) {
  // Codes are ESC GS, a name and RS. An ESC without GS is dropped with the byte after it, unless
  // that byte is an ESC that starts a code: then only the stray ESC goes, and the HNL still ends
  // the line after "a". A code cut off by the end of the input is dropped whole.
  const struct {
    const char* name;
    std::string text;
    int code;
    std::string line;
  } cases[] = {
      {"plain", "\"ab\"\nHNL", 0, "ab"},
      {"ESC without GS", "\"a\\x1bXb\"\nHNL", 12, "ab"},
      {"ESC then ESC GS", "\"a\\x1b\"\nHNL\n\"b\"\nHNL", 12, "a"},
      {"byte 80h", "\"a\\x80b\"\nHNL", 12, "ab"},
      {"control byte", "\"a\\x07b\"\nHNL", 12, "ab"},
      {"NUL goes on", "\"a\\x00b\"\nHNL", 12, "ab"},
      {"7Fh is text", "\"a\\x7fb\"\nHNL", 0, "a\x7f" "b"},
      {"name broken by RS", "\"a\\x1b\\x1dHN\\x1e\"\n\"b\"\nHNL", 12, "ab"},
      {"truncated code at the end", "\"ab\"\nHNL\n\"\\x1b\\x1dHN\"", 12, "ab"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const PassRun run = runPass(dir, c.text);
    EXPECT_EQ(run.code, c.code) << c.name;
    EXPECT_TRUE(run.out.starts_with("\r\n\r\n" + c.line + "\r\n")) << c.name << ": " << run.out.substr(0, 40);
    // Bad data does not count as a failure here: the intermediate file is deleted as after a clean
    // run.
    EXPECT_FALSE(run.intermediateLeft) << c.name;
  }
}

// A screen of 25 rows by 80 columns held in memory. Cells start as NUL, not as blanks, so a cell
// that was never written can be told from one that was cleared.
class GridScreen final : public ProgressScreen {
 public:
  // A fixed cursor position makes the place of the /P display predictable: the case below expects
  // it one row down, in the same column.
  void cursor(int& row, int& column) override { row = 4, column = 10; }
  void putChar(int row, int column, uint8_t ch) override {
    // Writes outside the grid are ignored, so they cannot damage memory, but they do not fail a
    // test either.
    if (row >= 0 && row < 25 && column >= 0 && column < 80) cells[row][column] = static_cast<char>(ch);
  }
  std::string row(int r) const { return std::string(cells[r], 80); }
  char cells[25][80] = {};
};

// The pass shows how far it has read of the intermediate file, on the
// output pass's own rows with /I.
TEST(OutputPass, ProgressOfTheIntermediateFile) {
  const struct {
    const char* option;
    int row, column;
    std::string shown;
  } cases[] = {{"/I", 19, 16, ">" + std::string(51, '.') + "<"}, {"/P", 5, 10, "100%"}, {"/N", 5, 10, ""}};
  for (const auto& c : cases) {
    TempDir dir;
    // The 500 text lines take the pass over several pages; what is compared is the display left at
    // the end of the run.
    writeAll(dir.file("in.tmp"), intermediate(times(500, "\"some text\"\nHNL\n")));
    std::string out = dir.file("out.asc"), target = "/T=" + dir.file("in.tmp");
    std::string option = c.option;
    char* argv[] = {const_cast<char*>("vxr_v_to"), out.data(), const_cast<char*>("/V1"), option.data(),
                    target.data(), nullptr};
    GridScreen screen;
    EXPECT_EQ(runConverter(5, argv, PASS_PROFILE, &runOutputPass, RunEnvironment{.screen = &screen}), 0);
    EXPECT_EQ(screen.row(c.row).substr(c.column, c.shown.size()), c.shown) << c.option;
    if (c.shown.empty()) {
      // Comparing an empty string proves nothing, so for /N the whole grid must still be NUL.
      for (int r = 0; r < 25; ++r) EXPECT_EQ(screen.row(r), std::string(80, '\0')) << c.option;
    }
  }
}

// Without memory for its buffers the pass ends with 8 and leaves neither
// the output nor the intermediate file.
TEST(OutputPass, OutOfMemoryDeletesBothFiles) {
  // Each limit is too small for the pass, and wherever the memory runs out the result must be the
  // same. Unlike status 1, where the intermediate file is kept, status 8 removes it.
  for (size_t limit : {1000u, 9000u, 20000u}) {
    TempDir dir;
    writeAll(dir.file("in.tmp"), intermediate("\"x\"\nHNL"));
    std::string out = dir.file("out.asc"), target = "/T=" + dir.file("in.tmp");
    char* argv[] = {const_cast<char*>("vxr_v_to"), out.data(), const_cast<char*>("/V1"), target.data(), nullptr};
    EXPECT_EQ(runConverter(4, argv, PASS_PROFILE, &runOutputPass, RunEnvironment{.memoryLimit = limit}), 8) << limit;
    EXPECT_FALSE(std::filesystem::exists(out)) << limit;
    EXPECT_FALSE(std::filesystem::exists(dir.file("in.tmp"))) << limit;
  }
}

TEST(OutputCodeTable, HoldsTheKnownCodesSortedWithTheirHandlers) {
  Engine eng(PASS_PROFILE);
  // The table is read straight after construction; no input has to be run through the pass first.
  OutputPass pass(eng, OutputKind::SMART_ASCII);
  const auto rows = pass.codeTable().rows();
  EXPECT_EQ(rows.size(), 267u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const OutputCodeRow& a, const OutputCodeRow& b) { return a.number < b.number; }));
  std::set<Code> own;
  for (size_t i = 0; i < OutputPass::OWN_HANDLER_COUNT; ++i) {
    own.insert(OutputPass::OWN_HANDLERS[i].code);
    // This proves one direction only, that a code with a handler is marked OWN; the loop over the
    // registry below proves the other.
    EXPECT_EQ(codeInfo(OutputPass::OWN_HANDLERS[i].code).place, OutputPlace::OWN)
        << codeInfo(OutputPass::OWN_HANDLERS[i].code).role;
  }
  // The 54 of the layout, and the hard and required spaces, which are blanks.
  EXPECT_EQ(own.size(), 56u);
  // The loop takes each entry by reference because the row must point at the registry's own
  // element; the address of a copy would never match.
  for (const CodeInfo& info : CODE_REGISTRY) {
    const OutputCodeRow* row = pass.codeTable().find(codeNumber(info.code));
    if (info.place == OutputPlace::NOT_IN_TABLE) {
      EXPECT_EQ(row, nullptr) << info.role;
      // A code outside the table has no row, so there is nothing more to compare.
      continue;
    }
    // This has to be an ASSERT, since the next lines read through the pointer.
    ASSERT_NE(row, nullptr) << info.role;
    EXPECT_EQ(row->info, &info);
    EXPECT_EQ(row->psMarker, info.psMarker);
    // Both sides must agree, so a code marked OWN without a handler fails here.
    EXPECT_EQ(info.place == OutputPlace::OWN, own.count(info.code) == 1) << info.role;
  }
  // A number without a row gives a null pointer, not the nearest row, above the known codes as
  // well as at 0.
  EXPECT_EQ(pass.codeTable().find(0xFFFF), nullptr);
  EXPECT_EQ(pass.codeTable().find(0), nullptr);
}

}  // namespace
}  // namespace vxr::conv::test
