// The picture viewer programs run by the host stand-in as a module's result
// 4 has it: each shows a picture a peer wrote as the peer reads it, and a
// file it cannot take gives the error screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"
#include "tests/support/shell.h"

using namespace vxr::picture::testing_support;
using vxr::test_support::have_tool;
namespace fs = std::filesystem;

namespace {

// The part of a picture the viewer shows first: centred when it is larger
// than the screen, else the whole picture at the top left.
Image first_window(const Image& img, int screen_w, int screen_h) {
  int w = std::min(img.width, screen_w), h = std::min(img.height, screen_h);
  int x0 = (img.width - w) / 2, y0 = (img.height - h) / 2;
  Image out{w, h, {}};
  for (int y = 0; y < h; y++) {
    const uint8_t* row = img.rgb.data() + (size_t(y0 + y) * size_t(img.width) + size_t(x0)) * 3;
    out.rgb.insert(out.rgb.end(), row, row + size_t(w) * 3);
  }
  return out;
}

fs::path fresh() { return test_dir(testing::UnitTest::GetInstance()->current_test_info()->name(), true); }

struct Shown {
  const char* needs;  // a command that fails when the peers are missing
  const char* viewer;
  const char* file;
  const char* make;  // writes `file` in the folder from src.ppm or src.pbm
  const char* peer;  // reads it back
  int screen_width;  // the VGA driver's mode for the picture
};

const Shown SHOWN[] = {
    {"true", "vxr_gbmp.vxp", "pic.bmp", "ppmtobmp -bpp=8 src.ppm > pic.bmp", "bmptopnm pic.bmp", 320},
    {"true", "vxr_gbmp.vxp", "mono.bmp", "ppmtobmp -bpp=1 src.pbm > mono.bmp", "bmptopnm mono.bmp", 640},
    {"true", "vxr_gpcx.vxp", "pic.pcx", "ppmtopcx src.ppm > pic.pcx", "pcxtoppm pic.pcx", 320},
    {"true", "vxr_gpcx.vxp", "mono.pcx", "ppmtopcx src.pbm > mono.pcx", "pcxtoppm mono.pcx", 640},
    {"true", "vxr_gico.vxp", "mono.ico", "pamcut -width 32 -height 32 src.pbm | ppmtowinicon > mono.ico",
     "winicontopam mono.ico | pamchannel -tupletype=RGB 0 1 2 | pamtopnm", 640},
    {"true", "vxr_gimg.vxp", "pic.img", "pbmtogem src.pbm > pic.img", "gemtopnm pic.img", 640},
    {"true", "vxr_gmac.vxp", "pic.mac", "pbmtomacp src.pbm > pic.mac", "macptopbm pic.mac", 640},
    {"/usr/bin/python3 -c 'import PIL'", "vxr_gmsp.vxp", "pic.msp",
     "/usr/bin/python3 -c 'from PIL import Image; Image.open(\"src.pbm\").save(\"pic.msp\", \"MSP\")'",
     "/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(\"pic.msp\").convert(\"RGB\").save(sys.stdout.buffer, \"PPM\")'",
     640},
    {"true", "vxr_gtif.vxp", "pic.tif", "pamtotiff -indexbits=8 -packbits src.ppm > pic.tif", "tifftopnm pic.tif", 320},
    {"true", "vxr_gtif.vxp", "mono.tif", "pamtotiff -miniswhite src.pbm > mono.tif", "tifftopnm mono.tif", 640},
    {"true", "vxr_glbm.vxp", "pic.iff", "ppmtoilbm -compress -maxplanes 8 src.ppm > pic.iff", "ilbmtoppm pic.iff", 320},
};

}  // namespace

TEST(e2e, ViewersShowWhatThePeersRead) {
  if (!have_tool("ppmtoppm")) GTEST_SKIP() << "needs netpbm";
  if (!fs::exists(std::string(VXR_BIN_DIR) + "/vxr")) GTEST_SKIP() << "the host stand-in is not built";
  std::string missing;
  for (const Shown& c : SHOWN) {
    if (std::system((std::string(c.needs) + " >/dev/null 2>&1").c_str()) != 0) {
      missing += std::string(" ") + c.viewer;
      continue;
    }
    fs::path d = fresh();
    write_ppm(d / "src.ppm", pattern(96, 64, 200, 1));
    write_pbm(d / "src.pbm", pattern(100, 70, 2, 2));
    ASSERT_EQ(std::system(("cd '" + d.string() + "' && " + c.make + " 2>/dev/null").c_str()), 0) << c.file;
    Image peer = peer_image("cd '" + d.string() + "' && " + c.peer);
    ASSERT_GT(peer.width, 0) << c.file;
    ASSERT_EQ(run_viewer_from_host(d, c.viewer, c.file, "wait 20; snap pic; key Esc"), 0) << c.file;
    Image shot = read_png(d / "snap" / "pic.png");
    ASSERT_EQ(shot.width, c.screen_width) << c.file;
    Image expected = first_window(peer, shot.width, shot.height);
    EXPECT_EQ(first_difference(crop(shot, expected.width, expected.height), expected), "") << c.viewer << " " << c.file;
    EXPECT_FALSE(fs::exists(d / "vxr_view.tmp")) << c.file;
  }
  if (!missing.empty()) GTEST_SKIP() << "needs python3-pil for" << missing;
}

// A wrong command line gets the viewers' own error screen (exit code 0, as
// every path of theirs); --help and -h the usage.
TEST(e2e, ViewersAnswerHelp) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(VXR_BIN_DIR)) {
    std::string name = e.path().filename().string();
    if (name.rfind("vxr_g", 0) != 0 || e.path().extension() != ".vxp" || name == "vxr_gdrv.vxp") continue;
    for (const char* help : {"--help", "-h"}) {
      std::string out;
      FILE* p = popen(("'" + e.path().string() + "' " + help + " 2>&1 </dev/null").c_str(), "r");
      ASSERT_TRUE(p);
      char buf[512];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      EXPECT_EQ(pclose(p), 0) << name;
      EXPECT_EQ(out.rfind("usage: ", 0), 0u) << name << " " << help << ": " << out;
    }
    seen++;
  }
  EXPECT_GE(seen, 4);
}

TEST(e2e, FilesTheViewersCannotTakeGiveTheErrorScreen) {
  if (!fs::exists(std::string(VXR_BIN_DIR) + "/vxr")) GTEST_SKIP() << "the host stand-in is not built";
  const std::string corpus = VXR_CORPUS_DIR;
  // A picture of another format ("" below: a PPM), and real files each viewer refuses.
  struct Refused { const char* viewer; std::string file; } cases[] = {
      {"vxr_gbmp.vxp", corpus + "/bmp/pal8rle.bmp"},
      {"vxr_gbmp.vxp", corpus + "/bmp-malformed/lo_CVE-2008-5870-1.bmp"},
      {"vxr_gpcx.vxp", corpus + "/pcx/kif_bw.pcx"},
      {"vxr_gico.vxp", corpus + "/ico/python.ico"},
      {"vxr_gtif.vxp", corpus + "/tiff/imagetiff_fax4.tiff"},
      {"vxr_gtif.vxp", corpus + "/tiff-malformed/lo_CVE-2006-3459-1.tiff"},
      {"vxr_glbm.vxp", corpus + "/tiff/hopper.tif"},
      {"vxr_gwpg.vxp", corpus + "/wpg/lo_WPG1.wpg"},
      {"vxr_gpic.vxp", corpus + "/wpg/gm_input1_1.wpg"},
      {"vxr_gbmp.vxp", ""}, {"vxr_gpcx.vxp", ""}, {"vxr_gico.vxp", ""},
      {"vxr_gimg.vxp", ""}, {"vxr_gmac.vxp", ""}, {"vxr_gmsp.vxp", ""},
  };
  bool corpus_missing = false;
  for (const auto& c : cases) {
    if (!c.file.empty() && !fs::exists(c.file)) {
      corpus_missing = true;
      continue;
    }
    fs::path d = fresh();
    write_ppm(d / "src.ppm", pattern(20, 10, 5, 1));
    std::string file = c.file.empty() ? "src.ppm" : c.file;
    ASSERT_EQ(run_viewer_from_host(d, c.viewer, file, "snap s; key Enter"), 0);
    auto rows = screen_rows(d / "snap" / "s.txt");
    ASSERT_GT(rows.size(), 25u) << c.viewer << " " << file;
    EXPECT_EQ(rows[23].rfind("Error: Unable to convert/display graphics file", 0), 0u) << c.viewer << " " << file << ": " << rows[23];
    EXPECT_EQ(rows[25].rfind("Strike any key . . . ", 0), 0u) << c.viewer << " " << file;
    EXPECT_FALSE(fs::exists(d / "vxr_view.tmp")) << c.viewer << " " << file;
  }
  if (corpus_missing) GTEST_SKIP() << "no corpus for some cases";
}
