#include "zip/front/drive_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/tests/host_rig.h"
#include "lib/critical_error.h"
#include "platform/dos/dos.h"
#include "tests/support/temp_dir.h"

using namespace vxr;
using namespace vxr::zip;

namespace {

struct ProbeRig {
  test_support::TempDir c, a;
  dos::DosConfig cfg;
  std::unique_ptr<host::testing::HostRig> rig;
  explicit ProbeRig(const std::string& drives) {
    cfg.drives = "C=" + c.path() + ";" + drives;
    cfg.linux_cwd = c.path();
    cfg.program = c.path() + "/TEST.EXE";
    rig = std::make_unique<host::testing::HostRig>(25, "", &cfg);
  }
  dos::Dos& dos() { return *rig->dos; }
  host::HostServices& host() { return *rig->host; }
};

// The parameter block asked for as DOS asks a drive that fails: the
// critical error goes to the int 24h handler in place, and the call fails.
ParameterQuery failing_with(uint8_t code, dos::CritAnswer* answer) {
  return [code, answer](dos::Dos& d, uint8_t drive) {
    dos::CritInfo info;
    info.drive = uint8_t(drive - 1);
    info.code = code;
    info.ext_error = uint16_t(0x13 + code);
    info.ah = dos::CRIT_ALLOW_FAIL | dos::CRIT_ALLOW_RETRY;
    const dos::IntVector& v = d.get_vector(0x24);
    *answer = v.handler ? v.handler(d, info) : dos::CritAnswer::ABORT;
    return false;
  };
}

}  // namespace

TEST(DriveProbe, CriticalErrorsBecomeBits) {
  ProbeRig r("A=,removable");
  // By code 0-12, then a code past the table; on a removable drive 4 is
  // added unless the drive is invalid.
  const uint8_t expected[] = {0x01, 0x01, 0x06, 0x01, 0x0C, 0x01, 0x0C, 0x0C, 0x14, 0x01, 0x01, 0x0C, 0x14, 0x01};
  for (uint8_t code = 0; code < 14; ++code) {
    dos::CritAnswer answer = dos::CritAnswer::RETRY;
    EXPECT_EQ(probe_drive(r.host(), r.dos(), 1, failing_with(code, &answer)), expected[code]) << int(code);
    EXPECT_EQ(answer, dos::CritAnswer::FAIL) << int(code);  // the probe's own handler answered
    EXPECT_EQ(probe_bits_of_critical(code), expected[code] & ~PROBE_REMOVABLE) << int(code);
  }
}

TEST(DriveProbe, RealDrives) {
  test_support::TempDir img;
  std::string image = img.file("a.img");
  if (std::system(("mkfs.fat -C -F 12 " + image + " 360 >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "mkfs.fat is missing (Debian package dosfstools)";
  ProbeRig r("A=,removable;B=" + image + ",removable,notready=1;D=" + img.path() + ",removable;E=" + image);
  EXPECT_EQ(probe_drive(r.host(), r.dos(), 1), PROBE_NOT_READY | PROBE_REMOVABLE);  // no disk in A:
  EXPECT_EQ(probe_drive(r.host(), r.dos(), 2), PROBE_NOT_READY | PROBE_REMOVABLE);
  EXPECT_EQ(probe_drive(r.host(), r.dos(), 2), PROBE_REMOVABLE);  // ready now
  EXPECT_EQ(probe_drive(r.host(), r.dos(), 5), 0);                // a fixed FAT disk
  EXPECT_EQ(probe_drive(r.host(), r.dos(), 3), PROBE_INVALID);    // a folder: no parameter block
  EXPECT_EQ(probe_drive(r.host(), r.dos(), 4), PROBE_INVALID);
  EXPECT_EQ(probe_drive(r.host(), r.dos(), 9), PROBE_INVALID);   // no drive I:
  EXPECT_TRUE(drive_is_removable(r.dos(), 1));
  EXPECT_FALSE(drive_is_removable(r.dos(), 3));
  EXPECT_FALSE(drive_is_removable(r.dos(), 9));

  // The module's own handler is back after the probe.
  lib::CriticalErrorHandler handler(r.host());
  handler.install_critical_error_handler();
  probe_drive(r.host(), r.dos(), 1);
  handler.preset_answer = lib::CRIT_PRESET_CANCEL;
  EXPECT_FALSE(r.dos().open("A:\\X", 0).ok());
  EXPECT_EQ(handler.preset_answer, 0);
}
