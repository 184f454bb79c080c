// The GIF viewer as a program: headless runs under key scripts, the screen
// read back from snapshots (the exit code is 0 on every path).
#include <gtest/gtest.h>

#include "picture/shell/tests/test_dir.h"
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/driver_file.h"
#include "tests/support/shell.h"

namespace fs = std::filesystem;

namespace {

// One folder per test, named after the running test, with the snap subfolder the viewer writes its
// snapshots to. Call it only from inside a test body: outside one, current_test_info() is null.
fs::path work() {
  fs::path p = vxr::picture::testing_support::test_dir(testing::UnitTest::GetInstance()->current_test_info()->name(), true);
  fs::create_directories(p / "snap");
  return p;
}

const std::string VIEWER = std::string(VXR_BIN_DIR) + "/vxr_ggif.vxp";
const std::string DRIVER = std::string(VXR_BIN_DIR) + "/vxr_gdrv.vxp";

using vxr::test_support::have_tool;

// Runs the viewer; returns its exit status.
int run_viewer(const fs::path& dir, const std::string& script, const std::string& args, const std::string& env = "") {
  // The viewer starts in the test's folder, so the short file names in args resolve there. args
  // goes to the shell unquoted so that it splits into separate arguments, which is why callers put
  // their own quotes around the driver path. The script sits inside single quotes and must not
  // contain one. env comes after the fixed variables and takes NAME=value words.
  std::string cmd = "cd '" + dir.string() + "' && env VXR_SNAP_DIR='" + (dir / "snap").string() + "' VXR_KEYS='" +
                    script + "' " + env + " '" + VIEWER + "' " + args + " </dev/null >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  // A run that did not end by a normal exit gives -1, so it cannot pass for the 0 that the tests
  // expect.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A snapshot that was never written gives an empty vector, not an error, so check the size before
// indexing a row.
std::vector<std::string> screen_rows(const fs::path& snap) {
  std::ifstream f(snap);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;  // [0] is the header, [r] is row r (1-based)
}

// Draws diagonal stripes and has pamtogif encode them; false means the tool failed. Colour c is (x
// / 2 + y) % colours, and since 41 is odd, c * 41 modulo 256 differs for each c below 256. For c =
// 7 the bytes are 31 (287 - 256), 234 and 91. A small picture may not reach all its colours: 97 x
// 61 stops at c = 48 + 60 = 108, whatever larger count was asked for.
bool make_gif(const fs::path& gif, int w, int h, int colours, const std::string& options = "") {
  fs::path ppm = gif.string() + ".ppm";
  std::ofstream f(ppm, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int c = (x / 2 + y) % colours;
      f.put(char(c * 41)).put(char(255 - c * 3)).put(char(c * 13));
    }
  // Closing flushes the stream; without it pamtogif could read a file with its last rows missing.
  f.close();
  return std::system(("pamtogif " + options + " '" + ppm.string() + "' > '" + gif.string() + "' 2>/dev/null").c_str()) == 0;
}

bool read_png(const fs::path& p, int& w, int& h, std::vector<uint8_t>& rgb) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) return false;
  // The format must be set between the two libpng calls: it selects the conversion to three bytes
  // a pixel, and PNG_IMAGE_SIZE below computes the buffer size from it. The row stride of 0 passed
  // at the end means rows packed without padding, which the callers' offsets of y * w * 3 rely on.
  img.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(img));
  w = int(img.width);
  h = int(img.height);
  return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

bool read_ppm(const std::string& cmd, int& w, int& h, std::vector<uint8_t>& rgb) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  int maxval = 0;
  // The fgetc takes the single whitespace byte that ends the header. A trailing space in the scanf
  // format would not do, as it would also swallow first pixel bytes that happen to be whitespace
  // values. A maxval of 255 guarantees one byte per sample.
  bool ok = std::fscanf(p, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 && std::fgetc(p) != EOF;
  if (ok) {
    rgb.resize(size_t(w) * h * 3);
    ok = std::fread(rgb.data(), 1, rgb.size(), p) == rgb.size();
  }
  // pclose stands first so that the pipe is closed and the child reaped even when reading failed;
  // a failing exit status of the command also makes the result false.
  return pclose(p) == 0 && ok;
}

}  // namespace

TEST(e2e, CommandLineAndErrorScreens) {
  fs::path d = work();
  // Three arguments are accepted: picture, temporary file and driver. The last three cases pass
  // the same ones and differ only in environment, which shows that an unsuitable adapter is
  // reported ahead of the missing picture.
  struct Case { const char* what; std::string args; const char* message; std::string env; } cases[] = {
      {"two arguments", "a.gif tmp", "Invalid command line parameters", ""},
      {"four arguments", "a.gif tmp drv x", "Invalid command line parameters", ""},
      {"missing picture", "nothere.gif vxr_view.tmp '" + DRIVER + "'", "Unable to convert/display graphics file", ""},
      {"no adapter for graphics", "nothere.gif vxr_view.tmp '" + DRIVER + "'",
       "Cannot locate the graphics driver for the active display adaptor.", "VXR_ADAPTER=mda"},
      {"a 50-row screen", "nothere.gif vxr_view.tmp '" + DRIVER + "'", "Unable to convert/display graphics file",
       "VXR_ROWS=50"},
  };
  for (const auto& c : cases) {
    // The snapshot is taken while the viewer waits at its prompt, and Enter then answers that
    // prompt.
    ASSERT_EQ(run_viewer(d, "snap s; key Enter", c.args, c.env), 0) << c.what;
    auto rows = screen_rows(d / "snap" / "s.txt");
    // The message is expected two rows above the bottom and the prompt on the bottom row: 23 and
    // 25 on a 25-row screen, 48 and 50 on a 50-row one. Entry 0 is the header, so the vector needs
    // more than L entries.
    int L = c.env == "VXR_ROWS=50" ? 50 : 25;
    ASSERT_GT(int(rows.size()), L) << c.what;
    EXPECT_EQ(rows[size_t(L - 2)].rfind(std::string("Error: ") + c.message, 0), 0u) << c.what << ": " << rows[size_t(L - 2)];
    EXPECT_EQ(rows[size_t(L)].rfind("Strike any key . . . ", 0), 0u) << c.what;
    // Removed so that a later case that writes no snapshot fails instead of passing on this one's
    // text.
    fs::remove(d / "snap" / "s.txt");
  }
}

TEST(e2e, WideGifAndWrongDriverSignature) {
  if (!have_tool("pamtogif")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  fs::path d = work();
  // One pixel over GIF_MAX_WIDTH. The decoder returns GIF_TOO_WIDE before it converts a row, and
  // the user sees only the generic message.
  ASSERT_TRUE(make_gif(d / "wide.gif", 2001, 2, 5));
  ASSERT_EQ(run_viewer(d, "snap s; key Enter", "wide.gif vxr_view.tmp '" + DRIVER + "'"), 0);
  auto rows = screen_rows(d / "snap" / "s.txt");
  ASSERT_GT(rows.size(), 25u);
  EXPECT_EQ(rows[23].rfind("Error: Unable to convert/display graphics file", 0), 0u) << rows[23];
  EXPECT_EQ(rows[25].rfind("Strike any key . . . ", 0), 0u);
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));

  // A program directory whose installed and default drivers are both spoilt.
  fs::path prog = d / "prog";
  fs::create_directories(prog);
  auto img = vxr::display::build_driver_image(vxr::display::DRIVER_SPECS[4]);
  img[3] = 'X';
  for (const char* n : {"vxr_gdrv.vxp", "VXR_VGA.DRV"}) std::ofstream(prog / n, std::ios::binary).write(
      reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
  // A picture the decoder accepts, so that the error on the screen can only come from the driver.
  ASSERT_TRUE(make_gif(d / "ok.gif", 20, 20, 5));
  ASSERT_EQ(run_viewer(d, "snap s; key Enter", "ok.gif vxr_view.tmp '" + (prog / "vxr_gdrv.vxp").string() + "'"), 0);
  rows = screen_rows(d / "snap" / "s.txt");
  EXPECT_EQ(rows[23].rfind("Error: Invalid graphics driver", 0), 0u) << rows[23];
}

TEST(e2e, SnapshotHoldsThePictureAsShown) {
  if (!have_tool("pamtogif") || !have_tool("giftopnm")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  fs::path d = work();
  // Interlaced, so the decoder writes the rows out of order (0, 8, 16 and so on, then 4, 12) and
  // has to seek in the store; a wrong row offset would show up in the comparison below.
  ASSERT_TRUE(make_gif(d / "pic.gif", 97, 61, 200, "-interlace"));
  // The wait lets the conversion finish before the snapshot is taken.
  ASSERT_EQ(run_viewer(d, "wait 20; snap pic; key Esc", "pic.gif vxr_view.tmp '" + DRIVER + "'"), 0);
  int w, h, pw, ph;
  std::vector<uint8_t> shot, peer;
  ASSERT_TRUE(read_png(d / "snap" / "pic.png", w, h, shot));
  EXPECT_EQ(w, 320);  // the VGA driver's 256-colour mode
  EXPECT_EQ(h, 200);
  ASSERT_TRUE(read_ppm("giftopnm '" + (d / "pic.gif").string() + "' 2>/dev/null", pw, ph, peer));
  // The picture is smaller than the screen and is expected at the top left corner. The two buffers
  // have different strides, 320 * 3 = 960 bytes for the screen and 97 * 3 = 291 for the picture,
  // so they are compared row by row.
  for (int y = 0; y < ph; y++)
    ASSERT_EQ(0, std::memcmp(&shot[size_t(y) * w * 3], &peer[size_t(y) * pw * 3], size_t(pw) * 3)) << "row " << y;
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
}

TEST(e2e, EscapeDuringTheProgressLeavesNoFile) {
  if (!have_tool("pamtogif")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  fs::path d = work();
  // With more than two colours each pixel takes one byte, so the rows come to 1200 * 900 =
  // 1,080,000 bytes.
  ASSERT_TRUE(make_gif(d / "big.gif", 1200, 900, 150));  // larger than memory: the store spills
  // Esc is no failure: no message, no key wait, exit 0 (a wait would end in 77).
  ASSERT_EQ(run_viewer(d, "key Esc", "big.gif vxr_view.tmp '" + DRIVER + "'"), 0);
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
  // The same picture shown to the end: the spilled file is deleted afterwards.
  ASSERT_EQ(run_viewer(d, "wait 400; key Esc", "big.gif vxr_view.tmp '" + DRIVER + "'"), 0);
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
}

TEST(e2e, DisplayLoopUnderAKeyScript) {
  if (!have_tool("pamtogif") || !have_tool("giftopnm")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  fs::path d = work();
  // Larger than the 320 x 200 screen both ways, which leaves 80 columns and 100 rows to pan over.
  ASSERT_TRUE(make_gif(d / "pan.gif", 400, 300, 230));
  int pw, ph;
  std::vector<uint8_t> peer;
  ASSERT_TRUE(read_ppm("giftopnm '" + (d / "pan.gif").string() + "' 2>/dev/null", pw, ph, peer));
  ASSERT_EQ(run_viewer(d,
                       "wait 20; snap start; key Right; snap right; shift shift; key Right; shift; snap shifted;"
                       "key F4; snap fit; key F1; snap grey; key Esc",
                       "pan.gif vxr_view.tmp '" + DRIVER + "'"),
            0);
  auto peer_px = [&](int x, int y) { return &peer[(size_t(y) * pw + x) * 3]; };
  // vx and vy are the picture coordinates of the screen's top left pixel. An ASSERT in here leaves
  // only the lambda, so the remaining windows are still checked after one fails.
  auto check_window = [&](const char* snap, int vx, int vy) {
    int w, h;
    std::vector<uint8_t> shot;
    ASSERT_TRUE(read_png(d / "snap" / (std::string(snap) + ".png"), w, h, shot)) << snap;
    ASSERT_EQ(w, 320);
    for (int y = 0; y < 200; y++)
      ASSERT_EQ(0, std::memcmp(&shot[size_t(y) * 320 * 3], peer_px(vx, vy + y), 320 * 3)) << snap << " row " << y;
  };
  check_window("start", 40, 50);    // centred: (400 - 320) / 2, (300 - 200) / 2
  check_window("right", 64, 50);    // by 24
  check_window("shifted", 65, 50);  // by 1 with Shift
  // F4: every screen pixel from the 16.16 steps; F1: the same pixels in grey.
  int w, h;
  std::vector<uint8_t> fit, grey;
  ASSERT_TRUE(read_png(d / "snap" / "fit.png", w, h, fit));
  ASSERT_TRUE(read_png(d / "snap" / "grey.png", w, h, grey));
  // The steps are 81920 (1.25) across and 98304 (1.5) down. The shift by 16 drops the fraction, so
  // the last screen pixel, 319 and 199, reads column 398 and row 298, inside the picture.
  int32_t xs = int32_t(int64_t(400) * 65536 / 320), ys = int32_t(int64_t(300) * 65536 / 200);
  for (int i = 0; i < 200; i++)
    for (int j = 0; j < 320; j++) {
      const uint8_t* src = peer_px(int((int64_t(j) * xs) >> 16), int((int64_t(i) * ys) >> 16));
      const uint8_t* got = &fit[(size_t(i) * 320 + j) * 3];
      ASSERT_EQ(0, std::memcmp(got, src, 3)) << "fit " << i << "," << j;
      // The weights add up to 100, so white stays 255, and the division truncates: 41, 252, 13
      // gives 16241 / 100 = 162. Rounding in the viewer would fail here.
      int g = (30 * src[0] + 59 * src[1] + 11 * src[2]) / 100;
      const uint8_t* gg = &grey[(size_t(i) * 320 + j) * 3];
      ASSERT_TRUE(gg[0] == g && gg[1] == g && gg[2] == g) << "grey " << i << "," << j;
    }
}

TEST(e2e, UnderTheHostStandIn) {
  if (!have_tool("pamtogif") || !have_tool("giftopnm")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  const std::string vxr = std::string(VXR_BIN_DIR) + "/vxr";
  // Skipped, not failed, so the other tests can run in a build without the host.
  if (!fs::exists(vxr)) GTEST_SKIP() << "the host stand-in is not built";
  fs::path d = work();
  ASSERT_TRUE(make_gif(d / "pic.gif", 60, 40, 100, "-interlace"));
  // The viewer found in the program directory by its DOS name, as the host runs it.
  std::string cmd = "cd '" + d.string() + "' && '" + vxr + "' --keys-text 'snap pic; key Esc' --snap-dir '" +
                    (d / "snap").string() + "' vxr_ggif.vxp pic.gif vxr_view.tmp '" + DRIVER +
                    "' </dev/null >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  int w, h, pw, ph;
  std::vector<uint8_t> shot, peer;
  ASSERT_TRUE(read_png(d / "snap" / "pic.png", w, h, shot));
  ASSERT_TRUE(read_ppm("giftopnm '" + (d / "pic.gif").string() + "' 2>/dev/null", pw, ph, peer));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  for (int y = 0; y < ph; y++)
    ASSERT_EQ(0, std::memcmp(&shot[size_t(y) * w * 3], &peer[size_t(y) * pw * 3], size_t(pw) * 3)) << "row " << y;
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));
}

// A module ending with result 4 has the host run the viewer in table 2 with
// table 1 as its command line; the run's adapter reaches the viewer.
TEST(e2e, ResultFourRunsTheViewerWithTableOne) {
  if (!have_tool("pamtogif") || !have_tool("giftopnm")) GTEST_SKIP() << "needs netpbm (Debian package netpbm)";
  const std::string vxr = std::string(VXR_BIN_DIR) + "/vxr";
  if (!fs::exists(vxr)) GTEST_SKIP() << "the host stand-in is not built";
  fs::path d = work();
  ASSERT_TRUE(make_gif(d / "pic.gif", 60, 40, 100));
  // Each run writes r.json anew in the test's folder, so read the report before starting the next
  // run. options is unquoted and may hold several words.
  auto run = [&](const std::string& script, const std::string& options) {
    std::string cmd = "cd '" + d.string() + "' && '" + vxr + "' --report r.json --keys-text '" + script +
                      "' --snap-dir '" + (d / "snap").string() + "' " + options + " --t1 'pic.gif vxr_view.tmp " +
                      DRIVER + "' --t2 vxr_ggif.vxp --t3 80 testmod_b.vxp </dev/null >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  ASSERT_EQ(run("wait 20; snap pic; key Esc", ""), 0);
  std::ifstream rf(d / "r.json");
  std::string report((std::istreambuf_iterator<char>(rf)), std::istreambuf_iterator<char>());
  EXPECT_NE(report.find("\"result\": 4"), std::string::npos) << report;
  EXPECT_NE(report.find("\"program\": \"vxr_ggif.vxp\""), std::string::npos) << report;
  // Tail, module flag and exit code are matched as one piece of text, so the report's field order
  // and spacing matter. The tail begins with a space, as a DOS command tail does.
  EXPECT_NE(report.find("\"tail\": \" pic.gif vxr_view.tmp " + DRIVER + "\", \"module\": false, \"exit_code\": 0"),
            std::string::npos)
      << report;
  int w, h, pw, ph;
  std::vector<uint8_t> shot, peer;
  ASSERT_TRUE(read_png(d / "snap" / "pic.png", w, h, shot));
  ASSERT_TRUE(read_ppm("giftopnm '" + (d / "pic.gif").string() + "' 2>/dev/null", pw, ph, peer));
  ASSERT_EQ(w, 320);
  for (int y = 0; y < ph; y++)
    ASSERT_EQ(0, std::memcmp(&shot[size_t(y) * w * 3], &peer[size_t(y) * pw * 3], size_t(pw) * 3)) << "row " << y;
  EXPECT_FALSE(fs::exists(d / "vxr_view.tmp"));

  // A monochrome adapter: the run starts in mode 7 and the viewer finds no graphics.
  ASSERT_EQ(run("snap s; key Enter", "--adapter mda"), 0);
  auto rows = screen_rows(d / "snap" / "s.txt");
  ASSERT_GT(rows.size(), 25u);
  EXPECT_NE(rows[0].find("mode=07"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[23].rfind("Error: Cannot locate the graphics driver for the active display adaptor.", 0), 0u)
      << rows[23];
}
