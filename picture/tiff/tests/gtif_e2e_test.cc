// The TIFF viewer run by the host stand-in as a module's result 4 has it:
// the snapshot holds the picture as tifftopnm reads it, and a picture it
// cannot show gives the error screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"
#include "tests/support/shell.h"

using namespace vxr::picture::testing_support;
namespace fs = std::filesystem;
using vxr::test_support::have_tool;

TEST(e2e, TiffThroughTheHostsPictureHandOff) {
  if (!have_tool("pamtotiff") || !have_tool("tifftopnm")) GTEST_SKIP() << "needs netpbm";
  if (!fs::exists(std::string(VXR_BIN_DIR) + "/vxr")) GTEST_SKIP() << "the host stand-in is not built";
  fs::path d = test_dir("tiffe2e", true);
  std::ofstream(d / "p.ppm", std::ios::binary) << "P6\n60 40\n255\n";
  {
    std::ofstream f(d / "p.ppm", std::ios::binary | std::ios::app);
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 60; x++) f.put(char(x / 6 * 25)).put(char(y / 5 * 30)).put(char((x + y) % 3 * 100));
  }
  // 240 colours: a palette TIFF.
  ASSERT_EQ(std::system(("cd '" + d.string() + "' && pamtotiff -indexbits=8 -packbits p.ppm > pal.tif 2>/dev/null")
                            .c_str()),
            0);
  ASSERT_EQ(run_viewer_from_host(d, "vxr_gtif.vxp", "pal.tif", "wait 20; snap pic; key Esc"), 0);
  Image shot = read_png(d / "snap" / "pic.png");
  Image peer = peer_image("tifftopnm '" + (d / "pal.tif").string() + "'");
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(peer.width, 60);
  // A picture smaller than the screen stands at its top left corner.
  for (int y = 0; y < 40; y++)
    ASSERT_EQ(0, std::memcmp(&shot.rgb[size_t(y) * 320 * 3], &peer.rgb[size_t(y) * 60 * 3], 60 * 3))
        << "row " << y;
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));

  ASSERT_EQ(run_viewer_from_host(d, "vxr_gtif.vxp", "p.ppm", "snap s; key Enter"), 0);
  std::ifstream snap(d / "snap" / "s.txt");
  std::vector<std::string> rows;
  for (std::string l; std::getline(snap, l);) rows.push_back(l);
  ASSERT_GT(rows.size(), 25u);
  EXPECT_EQ(rows[23].rfind("Error: Unable to convert/display graphics file", 0), 0u) << rows[23];
  EXPECT_EQ(rows[25].rfind("Strike any key . . . ", 0), 0u) << rows[25];
}
