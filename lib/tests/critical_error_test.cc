/*
 * Checks the critical-error texts, then drives the handlers with opens on a drive A: that reports
 * not ready. The installed handler answers from its cancel flag, a preset or a key typed at the
 * box, and that answer decides whether the open is retried or fails. The key scripts hold just the
 * keys the expected boxes take, so an unexpected box finds none.
 */
#include "lib/critical_error.h"

#include <gtest/gtest.h>

#include "host/tests/host_rig.h"
#include "lib/key_ring.h"
#include "tests/support/temp_dir.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

namespace {

// cfg needs the directories' paths, so the rig is made last, through a pointer. Members are
// destroyed in reverse order: the rig goes before cfg and the directories its drives map to.
struct CritRig {
  test_support::TempDir c, a;
  dos::DosConfig cfg;
  std::unique_ptr<HostRig> rig;
  explicit CritRig(const std::string& script, const std::string& a_options = ",notready=2") {
    a.write("X.TXT", "data");
    cfg.drives = "C=" + c.path() + ";A=" + a.path() + a_options;
    cfg.linux_cwd = c.path();
    cfg.program = c.path() + "/TEST.EXE";
    rig = std::make_unique<HostRig>(25, script, &cfg);
  }
  dos::Dos& dos() { return *rig->dos; }
};

// Screen columns count from 1 but substr from 0; attributes take two hex digits a cell, so their
// offset and length are doubled.
std::string area_cells(HostRig& r) {
  std::string s;
  for (int row = CRIT_AREA_ROW; row < CRIT_AREA_ROW + CRIT_AREA_ROWS; ++row)
    s += r.row_text(row).substr(CRIT_AREA_COL - 1, CRIT_AREA_COLS) +
         r.row_attrs(row).substr(2 * (CRIT_AREA_COL - 1), 2 * CRIT_AREA_COLS);
  return s;
}

}  // namespace

TEST(CriticalError, Texts) {
  dos::CritInfo disk;
  disk.drive = 0;
  disk.code = dos::CRIT_NOT_READY;
  disk.ext_error = 0x15;
  EXPECT_EQ(critical_device_text(disk), "Disk drive A:");
  EXPECT_EQ(CRITICAL_ERROR_TEXTS[critical_error_number(disk)], "Device not ready");
  dos::CritInfo prn;
  prn.ah = dos::CRIT_CHAR_DEVICE;
  std::copy_n("PRN     ", 8, prn.device);
  prn.code = dos::CRIT_OUT_OF_PAPER;
  prn.ext_error = 0x1C;
  EXPECT_EQ(critical_device_text(prn), "PRN     ");
  EXPECT_EQ(CRITICAL_ERROR_TEXTS[critical_error_number(prn)], "Printer out of paper");
  dos::CritInfo fat;
  fat.ah = dos::CRIT_CHAR_DEVICE;
  EXPECT_EQ(critical_device_text(fat), BAD_FAT_TEXT);
  dos::CritInfo odd;
  odd.ext_error = 0x50;  // no text: the frame's code, beyond the table undetermined
  odd.code = 0x30;
  EXPECT_EQ(critical_error_number(odd), UNDETERMINED_ERROR);
  // The code is still 30h, so finding a text for 27h shows that the extended error is tried first.
  odd.ext_error = 0x27;
  EXPECT_EQ(CRITICAL_ERROR_TEXTS[critical_error_number(odd)], "Insufficient disk space");
}

TEST(CriticalError, RetryShowsTheBoxAndRestoresTheArea) {
  // The x is ignored, then r and R answer one error each, so both cases of the letter count.
  CritRig r("type \"xrR\"");
  HostRig& h = *r.rig;
  for (int row = 1; row <= 25; ++row) {
    h.host->host_goto(uint8_t(row), 1);
    h.host->host_write_string(std::string(80, char('a' + row % 26)));
  }
  std::string before = area_cells(h);
  CriticalErrorHandler handler(*h.host);
  handler.install_critical_error_handler();
  // Two not-ready errors, each answered R after an ignored key.
  auto f = r.dos().open("A:\\X.TXT", 0);
  EXPECT_TRUE(f.ok());
  EXPECT_EQ(handler.cancel_flag, 0);
  EXPECT_EQ(area_cells(h), before);
  handler.remove_critical_error_handler();
}

TEST(CriticalError, CancelFailsTheCallAndLaterErrorsWithoutABox) {
  CritRig r("type \"c\"", ",notready");
  CriticalErrorHandler handler(*r.rig->host);
  handler.install_critical_error_handler();
  auto f = r.dos().open("A:\\X.TXT", 0);
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.error, 0x53);
  EXPECT_EQ(handler.cancel_flag, 0xFFFF);
  EXPECT_TRUE(handler.critical_error_occurred(false));
  // No key left in the script: a box would end the run; the flag answers.
  EXPECT_FALSE(r.dos().open("A:\\X.TXT", 0).ok());
  // A standing cancel flag would answer by itself; clearing it leaves the answer to the preset,
  // which is used up by it.
  handler.cancel_flag = 0;
  handler.preset_answer = CRIT_PRESET_CANCEL;
  EXPECT_FALSE(r.dos().open("A:\\X.TXT", 0).ok());
  EXPECT_EQ(handler.preset_answer, 0);
}

TEST(CriticalError, PresetRetryAnswersOnceWithoutABox) {
  CritRig r("", ",notready=1");
  CriticalErrorHandler handler(*r.rig->host);
  handler.install_critical_error_handler();
  // One error, one preset: the first attempt fails, the retry opens the file, and the empty script
  // has no key for a box.
  handler.preset_answer = CRIT_PRESET_RETRY;
  EXPECT_TRUE(r.dos().open("A:\\X.TXT", 0).ok());
  EXPECT_EQ(handler.preset_answer, 0);
}

TEST(CriticalErrorTrap, RecordsTheCodeAndFails) {
  CritRig r("", ",notready");
  CriticalErrorHandler handler(*r.rig->host);
  handler.install_critical_error_handler();
  {
    CriticalErrorTrap trap(*r.rig->host);
    trap.install_crit_error_trap();
    EXPECT_FALSE(r.dos().open("A:\\X.TXT", 0).ok());
    EXPECT_EQ(trap.code, dos::CRIT_NOT_READY);
  }
  // The box handler is back once the trap is gone (a preset answers it).
  handler.preset_answer = CRIT_PRESET_CANCEL;
  EXPECT_FALSE(r.dos().open("A:\\X.TXT", 0).ok());
  EXPECT_EQ(handler.preset_answer, 0);
  // The spent preset and the set flag both belong to the box handler, so it was the one called
  // here.
  EXPECT_EQ(handler.cancel_flag, 0xFFFF);
}
