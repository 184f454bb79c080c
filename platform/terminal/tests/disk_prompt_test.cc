/*
 * Checks how a typed answer, a drive letter, a colon and an optional path, splits into a drive
 * number and a disk name.
 */
#include "platform/terminal/disk_prompt.h"

#include <gtest/gtest.h>

namespace vxr::terminal {
namespace {

TEST(DiskPrompt, Answers) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t drive;
    const char* disk;
  } cases[] = {
      {"A: /tmp/disk2.img", true, 0, "/tmp/disk2.img"},
      {"  b:disk.img ", true, 1, "disk.img"},
      {"a:", true, 0, ""},
      {"A: /my disks/two.img", true, 0, "/my disks/two.img"},
      {"", false, 0, ""},
      {"A", false, 0, ""},
      {"1: x", false, 0, ""},
      {"/tmp/disk.img", false, 0, ""},
  };
  for (const Case& c : cases) {
    // No case expects 9 or "?", so an accepted answer that leaves either output unwritten fails
    // below.
    uint8_t drive = 9;
    std::string disk = "?";
    EXPECT_EQ(parse_disk_answer(c.text, &drive, &disk), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(drive, c.drive) << c.text;
    EXPECT_EQ(disk, c.disk) << c.text;
  }
}

}  // namespace
}  // namespace vxr::terminal
