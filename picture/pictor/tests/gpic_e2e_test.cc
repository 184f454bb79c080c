// The Pictor viewer run by the host stand-in as a module's result 4 has it:
// a 16-colour planar picture on the VGA's 16-colour screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "picture/pictor/tests/pictor_fixture.h"
#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"

using namespace vxr::picture::testing_support;
using namespace vxr::picture::pictor::fixture;
namespace fs = std::filesystem;

TEST(e2e, PictorThroughTheHostsPictureHandOff) {
  if (!fs::exists(std::string(VXR_BIN_DIR) + "/vxr")) GTEST_SKIP() << "the host stand-in is not built";
  fs::path d = test_dir("pice2e", true);
  // Left half colour 4 (red), right half colour 1 (blue): planes 2 and 0.
  PictorPicture p = make_picture(64, 32, 1, 4);
  p.palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int plane = 0; plane < 4; plane++)
    for (int y = 0; y < 32; y++) p.rows.push_back(plane == 0 ? Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}
                                                  : plane == 2 ? Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}
                                                               : Bytes(8, 0));
  spit(d / "p.pic", build(p));
  ASSERT_EQ(run_viewer_from_host(d, "vxr_gpic.vxp", "p.pic", "wait 20; snap pic; key Esc"), 0);
  Image shot = read_png(d / "snap" / "pic.png");
  ASSERT_GT(shot.width, 64);
  auto px = [&](int x, int y) { return Bytes(shot.rgb.begin() + (y * shot.width + x) * 3, shot.rgb.begin() + (y * shot.width + x) * 3 + 3); };
  // The EGA's red and blue at their full level, black past the picture.
  EXPECT_EQ(px(5, 5), (Bytes{170, 0, 0})) << int(px(5, 5)[0]);
  EXPECT_EQ(px(40, 30), (Bytes{0, 0, 170}));
  EXPECT_EQ(px(70, 5), (Bytes{0, 0, 0}));
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
}
