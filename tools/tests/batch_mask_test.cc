/*
 * Checks the path split and the mask expansion as plain text functions, without files or a host.
 */
#include "tools/batch_mask.h"

#include <gtest/gtest.h>

namespace vxr::tools {
namespace {

TEST(BatchMask, PathParts) {
  TaggedPathParts p = tagged_path_parts("C:\\WORK\\SUB\\FILE.TXT");
  EXPECT_EQ(p.full, "C:\\WORK\\SUB\\FILE.TXT");
  EXPECT_EQ(p.drive, "C");
  EXPECT_EQ(p.directory, "\\WORK\\SUB");
  EXPECT_EQ(p.name, "FILE");
  EXPECT_EQ(p.extension, "TXT");
  EXPECT_EQ(p.last_directory, "SUB");

  // The one backslash is both first and last, which is the root case; a leaf without a dot gives
  // an empty extension.
  TaggedPathParts root = tagged_path_parts("A:\\README");
  EXPECT_EQ(root.directory, "\\");
  EXPECT_EQ(root.last_directory, "ROOTDIR");
  EXPECT_EQ(root.name, "README");
  EXPECT_EQ(root.extension, "");
}

TEST(BatchMask, MasksExpand) {
  struct Case {
    const char* path;
    const char* mask;
    const char* lines;
  };
  // In these literals "\\" is one backslash, so the mask "%3\\\\\\%4" holds three between its
  // codes, and they shrink to the one in "\WORK\FILE".
  const Case cases[] = {
      {"C:\\WORK\\SUB\\FILE.TXT", "copy %1 a:\\%6", "copy C:\\WORK\\SUB\\FILE.TXT a:\\SUB\r\n"},
      {"C:\\FILE.TXT", "copy %2:%3\\%4.%5 b:\\%6", "copy C:\\FILE.TXT b:\\ROOTDIR\r\n"},  // %3\ in the root
      {"C:\\WORK\\SUB\\FILE.TXT", "echo %4!!del %1", "echo FILE\r\ndel C:\\WORK\\SUB\\FILE.TXT\r\n"},
      {"C:\\WORK\\FILE.TXT", "echo %%1 %7 %", "echo %1 %7 %\r\n"},
      {"C:\\WORK\\FILE.TXT", "%%%1", "%%1\r\n"},  // the pair, then "%" copied unchanged, then "1"
      {"C:\\WORK\\FILE.TXT", "a!b !%1 x!", "a!b !%1 x!\r\n"},
      {"C:\\WORK\\FILE.TXT", "%3\\\\\\%4", "\\WORK\\FILE\r\n"},
      {"C:\\WORK\\FILE", "ren %1 %4.OLD", "ren C:\\WORK\\FILE FILE.OLD\r\n"},
  };
  // The mask is printed on a failure to tell which case broke, since the cases share one
  // expectation.
  for (const Case& c : cases)
    EXPECT_EQ(expand_batch_mask(c.mask, tagged_path_parts(c.path)), c.lines) << c.mask;
}

}  // namespace
}  // namespace vxr::tools
