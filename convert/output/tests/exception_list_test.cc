// The exception list: names of the codes the layout does not show, in the
// list file or in the text; the quiet codes leave no trace.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/output/tests/pass_support.h"

namespace vxr::conv::test {
namespace {

std::string letters(Code c) {
  const auto l = codeLetters(codeNumber(c));
  return {l.begin(), l.end()};
}

std::string title(const std::string& output) {
  return std::string("LEXAVON Exception List \0\r\nFor file ==> \0", 40) + output + "\r\n\r\n";
}

const std::string WITH_UNKNOWN_CODES =
    "\"xx\"\n<QQQ> 1 (\"nested \" {HNL} \"text\")\n\"yy\"\nCAPS_ON\n\"zz\"\nHNL";

TEST(ExceptionList, EveryRunAppendsItsTitleAndEntries) {
  TempDir dir;
  const std::string list = dir.file("codes.lst");
  for (int run = 0; run < 2; ++run) {
    const PassRun r = runPass(dir, WITH_UNKNOWN_CODES, {"/B", "/V1", "/PE=" + list});
    EXPECT_EQ(r.code, 0);
    // The nested code went with its parent: the text is whole.
    EXPECT_TRUE(r.out.starts_with("\r\n\r\nxxyyzz\r\n"));
  }
  const std::string entries = title(dir.file("out.asc")) + "<QQQ>\r\n<" + letters(Code::CAPS_ON) + ">\r\n";
  EXPECT_EQ(readAll(list), entries + entries);
}

TEST(ExceptionList, DefaultNameInTheWorkingDirectory) {
  TempDir dir;
  writeAll(dir.file("in.tmp"), intermediate(WITH_UNKNOWN_CODES));
  const ProgramRun run =
      runProgramIn(dir.path(), {binPath("vxr_v_to.vxp"), "out.asc", "/B", "/V1", "/PE", "/T=in.tmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readAll(dir.file("except.lst")), title("out.asc") + "<QQQ>\r\n<" + letters(Code::CAPS_ON) + ">\r\n");
}

// In the text a name stands where the current line is later flushed: before
// the line being collected.
TEST(ExceptionList, NamesInTheText) {
  TempDir dir;
  const PassRun run = runPass(dir, WITH_UNKNOWN_CODES, {"/B", "/V1", "/PC", "/PE=" + dir.file("unused.lst")});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.out.starts_with("\r\n\r\n<QQQ> <" + letters(Code::CAPS_ON) + "> xxyyzz\r\n")) << run.out.substr(0, 30);
  EXPECT_FALSE(std::filesystem::exists(dir.file("unused.lst")));
}

TEST(ExceptionList, QuietCodesLeaveNoTrace) {
  TempDir dir;
  const std::string list = dir.file("quiet.lst");
  const PassRun run = runPass(dir,
                              "DOCUMENT_HEADER 7\nDOCUMENT_INFO \"title\" \"author\"\n"
                              "STYLE_DEFINITION (\"name\") ({BOLD_ON} \"on\" {STYLE_OFF_PART} {BOLD_OFF})\n"
                              "\"a\"\nWORDPERFECT51_DATA 0102\nPICTURE 0 0 0 10 10 0 FFD8\nEND_OF_HEADER_FOOTER 1 0 0\n"
                              "\"b\"\nHNL",
                              {"/B", "/V1", "/PE=" + list});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(firstLineOf(run), "ab");
  // Opened, so created, but without a title.
  EXPECT_TRUE(std::filesystem::exists(list));
  EXPECT_EQ(readAll(list), "");
  const PassRun inText = runPass(dir, "DOCUMENT_HEADER 7\n\"a\"\nTABLE_DEFINITION 01 1 100\n\"b\"\nHNL", {"/V1", "/PC"});
  EXPECT_EQ(firstLineOf(inText), "ab");
}

// A list that cannot be had does not cost the text; the run reports it once
// the text is complete.
TEST(ExceptionList, FailuresAreReportedAfterTheText) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("adir"));
  const PassRun notOpened = runPass(dir, WITH_UNKNOWN_CODES, {"/V1", "/PE=" + dir.file("adir")});
  EXPECT_EQ(notOpened.code, 6);
  EXPECT_EQ(notOpened.out, defaultPage("xxyyzz\r\n", 1));
  if (std::filesystem::exists("/dev/full")) {
    const PassRun full = runPass(dir, WITH_UNKNOWN_CODES, {"/V1", "/PE=/dev/full"});
    EXPECT_EQ(full.code, 10);
    EXPECT_EQ(full.out, defaultPage("xxyyzz\r\n", 1));
  }
  // Without entries a list that could not be opened is still a failure.
  const PassRun noEntries = runPass(dir, "\"a\"\nHNL", {"/V1", "/PE=" + dir.file("adir")});
  EXPECT_EQ(noEntries.code, 6);
}

}  // namespace
}  // namespace vxr::conv::test
