#include <gtest/gtest.h>

#include <cstring>

#include "host/tests/host_rig.h"
#include "lib/module_link.h"
#include "tests/support/temp_dir.h"
#include "zip/front/compress_handoff.h"
#include "zip/front/front_end.h"

using namespace vxr;

// The table-1 check stands behind every path the dialogs can make (DOS keeps
// a directory to 63 characters); here a path long enough to meet it.
TEST(HandOver, APasswordThatDoesNotFitIsRefused) {
  test_support::TempDir c;
  dos::DosConfig cfg;
  cfg.drives = "C=" + c.path();
  cfg.linux_cwd = c.path();
  cfg.program = c.path() + "/TEST.EXE";
  host::testing::HostRig rig(25, "snap refused; key Enter", &cfg);
  lib::ModuleLink link(rig.arena, *rig.host);
  link.set_dos(rig.dos.get());
  std::fill(link.tables().table1.begin(), link.tables().table1.end(), uint8_t('t'));

  char password[33] = "0123456789abcdef0123456789abcdef";
  std::string path = "C:\\" + std::string(220, 'P');
  EXPECT_FALSE(zip::hand_over_archive(link, path, password));
  bool shown = false;
  for (int row = 1; row <= 25; ++row)
    shown |= rig.row_text(row).find("Internal error; please report to customer support") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(link.tables().table1[0], 't');  // untouched
  EXPECT_EQ(std::strlen(password), 0u);     // wiped all the same

  char short_one[33] = "pw";
  EXPECT_TRUE(zip::hand_over_archive(link, "C:\\A.ZIP", short_one));
  zip::Handoff h = zip::read_handoff(link.tables().table1);
  EXPECT_EQ(h.path, "C:\\A.ZIP");
  EXPECT_EQ(h.password.value_or(""), "pw");
  EXPECT_EQ(short_one[0], 0);
}
