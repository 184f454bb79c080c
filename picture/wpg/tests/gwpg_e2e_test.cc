// The WordPerfect Graphics viewer run by the host stand-in as a module's
// result 4 has it, on the corpus's bitmap: the snapshot holds ImageMagick's
// reading of it in the driver's two colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"
#include "tests/support/shell.h"

using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;
using vxr::test_support::have_tool;

TEST(e2e, WpgThroughTheHostsPictureHandOff) {
  fs::path file = fs::path(VXR_CORPUS_DIR) / "wpg" / "gm_input1_1.wpg";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
  if (!have_tool("/usr/bin/convert")) GTEST_SKIP() << "needs imagemagick";
  if (!fs::exists(std::string(VXR_BIN_DIR) + "/vxr")) GTEST_SKIP() << "the host stand-in is not built";
  fs::path d = test_dir("wpge2e", true);
  ASSERT_EQ(run_viewer_from_host(d, "vxr_gwpg.vxp", file.string(), "wait 20; snap pic; key Esc"), 0);
  Image shot = read_png(d / "snap" / "pic.png"), peer = peer_image("/usr/bin/convert '" + file.string() + "' ppm:-");
  ASSERT_EQ(peer.width, 640);
  ASSERT_EQ(shot.width, 640);  // the VGA driver's monochrome mode, 640 x 480
  ASSERT_EQ(shot.height, 480);
  // The map's two colours are near white and yellow: the darker shows as the ink.
  const uint8_t yellow[3] = {0xFF, 0xFF, 0x57};
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      size_t i = (size_t(y) * 640 + size_t(x)) * 3;
      bool ink = std::equal(peer.rgb.begin() + long(i), peer.rgb.begin() + long(i + 3), yellow);
      bool dark = shot.rgb[i] + shot.rgb[i + 1] + shot.rgb[i + 2] < 3 * 128;
      ASSERT_EQ(ink, dark) << x << "," << y;
    }
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
}
