// The IFF viewer run by the host stand-in as a module's result 4 has it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"
#include "tests/support/shell.h"

using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;
using vxr::test_support::have_tool;

// Runs the viewer twice: once on a picture whose screen must match ilbmtoppm, once on a file that
// is no IFF, which must show the error line.
TEST(e2e, IffThroughTheHostsPictureHandOff) {
  if (!have_tool("ppmtoilbm") || !have_tool("ilbmtoppm")) GTEST_SKIP() << "needs netpbm";
  if (!fs::exists(std::string(VXR_BIN_DIR) + "/vxr")) GTEST_SKIP() << "the host stand-in is not built";
  fs::path d = test_dir("iffe2e", true);
  Image src{70, 50, {}};
  // x / 9 has 8 values and y / 10 has 5, which makes 40 colours: more than 5 planes hold, so the
  // picture depends on -maxplanes 8.
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 70; x++) src.rgb.insert(src.rgb.end(), {uint8_t(x / 9 * 30), uint8_t(y / 10 * 50), 77});
  write_ppm(d / "p.ppm", src);
  ASSERT_EQ(std::system(("ppmtoilbm -compress -maxplanes 8 '" + (d / "p.ppm").string() + "' > '" + (d / "p.iff").string() +
                         "' 2>/dev/null").c_str()),
            0);
  ASSERT_EQ(run_viewer_from_host(d, "vxr_glbm.vxp", "p.iff", "wait 20; snap pic; key Esc"), 0);
  Image shot = read_png(d / "snap" / "pic.png"), peer = peer_image("ilbmtoppm '" + (d / "p.iff").string() + "'");
  // The two images have different row lengths, 320 and 70 pixels, so the loop below compares the
  // first 210 bytes of each row.
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(peer.width, 70);
  // A picture smaller than the screen stands at its top left corner.
  for (int y = 0; y < 50; y++)
    ASSERT_EQ(0, std::memcmp(&shot.rgb[size_t(y) * 320 * 3], &peer.rgb[size_t(y) * 70 * 3], 70 * 3)) << "row " << y;
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));

  // A PPM does not start with FORM, LIST or CAT, so decoding fails; the exit code is still 0 and
  // only the screen tells.
  ASSERT_EQ(run_viewer_from_host(d, "vxr_glbm.vxp", "p.ppm", "snap s; key Enter"), 0);
  std::ifstream snap(d / "snap" / "s.txt");
  std::vector<std::string> rows;
  for (std::string l; std::getline(snap, l);) rows.push_back(l);
  // Guards the access to rows[23] below.
  ASSERT_GT(rows.size(), 25u);
  EXPECT_EQ(rows[23].rfind("Error: Unable to convert/display graphics file", 0), 0u) << rows[23];
}
