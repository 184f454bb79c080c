/*
 * Runs the picture display loop with scripted keys and a display state in memory, then checks the
 * final view, pixels, palette, counters and error codes. make_picture() builds a picture whose
 * pixels follow a formula, show() passes it through a converted picture store and a freshly built
 * driver image to display_picture(), and picture_value() gives the value expected at a picture
 * position. Scripts end with a key that closes the view; when one runs out, the fake input
 * supplies Esc.
 */
#include <gtest/gtest.h>

#include "picture/shell/tests/test_dir.h"

#include <cstring>
#include <deque>
#include <functional>
#include <stdexcept>
#include <memory>
#include <vector>

#include "picture/shell/conversion.h"
#include "picture/shell/display_loop.h"
#include "platform/display/driver_file.h"

using namespace vxr::picture;
namespace dsp = vxr::display;

namespace {

// Keys arrive one per idle wait, as a user types them, unless queued ahead.
class FakeInput : public ViewInput {
 public:
  struct Key { uint16_t word; uint8_t shift = 0; };
  std::deque<Key> script;
  std::deque<uint16_t> ready;
  std::vector<uint8_t> modes;
  uint8_t shift = 0;
  bool mouse = false;
  uint16_t buttons = 0;
  int idles = 0;

  // Keys queued here are ready before the first idle wait, so the loop can already see them while
  // it draws.
  void ahead(std::initializer_list<uint16_t> keys) { ready.insert(ready.end(), keys); }
  bool key_ready() override { return !ready.empty(); }
  uint16_t read_key() override {
    while (ready.empty()) idle();
    uint16_t k = ready.front();
    ready.pop_front();
    return k;
  }
  uint8_t shift_state() override { return shift; }
  bool mouse_installed() override { return mouse; }
  uint16_t mouse_reset() override { return mouse ? 0xFFFF : 0; }
  uint16_t mouse_buttons() override { return buttons; }
  void idle() override {
    // A loop that keeps waiting without ending fails its test here instead of hanging it.
    if (++idles > 1000) throw std::runtime_error("script used up");
    if (script.empty()) {
      ready.push_back(0x011B);  // Esc ends a test that forgot it
      return;
    }
    ready.push_back(script.front().word);
    // The shift state arrives with its key and holds until the next scripted key replaces it, so a
    // plain key after a shifted one counts as unshifted.
    shift = script.front().shift;
    script.pop_front();
  }
  void set_video_mode(uint8_t m) override { modes.push_back(m); }
};

// BIOS key words: the scan code in the high byte, the character in the low byte, which is 0 for
// the arrow and function keys.
constexpr uint16_t ESC = 0x011B, RIGHT = 0x4D00, LEFT = 0x4B00, DOWN = 0x5000, HOME = 0x4700, PGDN = 0x5100,
                   F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, SPACE = 0x3920, ENTER = 0x1C0D;

// A driver image as the loader leaves it, relocated to segment 3456h.
LoadedDriver driver(int number) {
  // The returned LoadedDriver points into these vectors, so they must outlive the call. A second
  // call for the same number rebuilds the image and ends the use of the earlier one.
  static std::vector<uint8_t> images[5];
  const dsp::DriverSpec& s = dsp::DRIVER_SPECS[number - 1];
  std::vector<uint8_t>& img = images[number - 1];
  img = dsp::build_driver_image(s);
  size_t size = img.size();
  // Rounds down to whole paragraphs and still leaves at least 1009 bytes behind the image: 1000
  // bytes become 2024 / 16 * 16 = 2016. d.bytes is this larger length, d.size the image alone.
  img.resize((size + 0x400) / 16 * 16);
  LoadedDriver d;
  d.data = img.data();
  d.bytes = img.size();
  d.size = size;
  d.segment = 0x3456;
  d.number = s.number;
  for (const dsp::GroupLayout& g : dsp::GROUP_LAYOUTS)
    if (driver_group_present(d, g.entries[0]))
      for (int i = 0; i < g.count; i++) {
        // The segment 3456h, low byte first, goes into the second word of each entry of a group
        // the driver has; absent groups stay untouched.
        img[g.entries[i] + 2] = 0x56;
        img[g.entries[i] + 3] = 0x34;
      }
  return d;
}

struct Picture {
  ConvertedPictureHeader h;
  std::vector<uint8_t> rows;
};

// A picture whose pixel (x, y) is (x + 3 y) mod colours; 1-bit pictures keep
// ink (set bits) where that value is even.
Picture make_picture(int w, int hgt, int bits) {
  Picture p;
  std::memcpy(p.h.signature, CP_SIGNATURE, 8);
  p.h.width = int16_t(w);
  p.h.height = int16_t(hgt);
  p.h.colour_bits = uint16_t(bits);
  p.h.storage = bits == 1 ? 1 : 8;
  p.h.bytes_per_row = int16_t(bits == 1 ? (w + 7) / 8 : w);
  p.h.total_bytes = uint32_t(p.h.bytes_per_row) * uint32_t(hgt);
  // Red and blue wrap past 255, as entry 100 has red 300 - 256 = 44, but green 255 - i differs for
  // every entry, so no two palette entries are equal.
  for (int i = 0; i < (1 << bits); i++) {
    p.h.palette[3 * i] = uint8_t(i * 3);
    p.h.palette[3 * i + 1] = uint8_t(255 - i);
    p.h.palette[3 * i + 2] = uint8_t(i * 7);
  }
  p.rows.assign(p.h.total_bytes, 0);
  int colours = 1 << bits;
  for (int y = 0; y < hgt; y++)
    for (int x = 0; x < w; x++) {
      int v = (x + 3 * y) % colours;
      if (bits == 1) {
        // The leftmost pixel is the high bit: x = 10 sets 20h in byte 1 of its row.
        if (v == 0) p.rows[size_t(y) * p.h.bytes_per_row + x / 8] |= uint8_t(0x80 >> (x & 7));
      } else {
        p.rows[size_t(y) * w + x] = uint8_t(v);
      }
    }
  return p;
}

// The outcome of one run. The screen belongs to the run and outlives display_picture(), so pixels,
// palette and mode can be checked after the view has closed.
struct ShowRun {
  int result;
  DisplayStats stats;
  std::unique_ptr<dsp::DisplayState> screen = std::make_unique<dsp::DisplayState>();
};

// Writes the header and then the rows straight behind it, closes the store and displays it with
// the given driver. The file is removed afterwards only if the store went to disk.
ShowRun show(const Picture& p, int driver_number, FakeInput& in) {
  ConvertedPictureStore store;
  std::string tmp = (testing_support::test_dir("show") / "vxr_view.tmp").string();
  EXPECT_EQ(store.temp_create(tmp), 0);
  uint8_t head[CP_HEADER_SIZE];
  p.h.pack(head);
  store.temp_write(head, sizeof head);
  store.temp_write(p.rows.data(), p.rows.size());
  store.temp_close();
  LoadedDriver d = driver(driver_number);
  ShowRun r;
  r.result = display_picture(tmp, store, d, in, *r.screen, &r.stats);
  if (store.on_disk()) std::remove(tmp.c_str());
  return r;
}

// The formula of make_picture(). In a 1-bit picture 0 means ink, the opposite of the stored bit.
int picture_value(const Picture& p, int x, int y) { return (x + 3 * y) % (1 << p.h.colour_bits); }

}  // namespace

TEST(DisplayLoop, CentredStartArrowsAndShift) {
  Picture p = make_picture(400, 300, 8);  // on the VGA's 320 x 200 256-colour mode
  // The view starts centred: (400 - 320) / 2 = 40 and (300 - 200) / 2 = 50. A plain arrow moves 24
  // pixels, a shifted one 1, and the view stops at x = 400 - 320 = 80 and y = 300 - 200 = 100.
  // PgDn goes to that far corner, but after F3 it is a diagonal step of 24 both ways.
  struct Case { std::vector<FakeInput::Key> keys; int x, y; } cases[] = {
      {{}, 40, 50},
      {{{RIGHT}}, 64, 50},
      {{{RIGHT, 0x01}}, 41, 50},  // right Shift: one pixel
      {{{LEFT, 0x02}, {DOWN}}, 39, 74},
      {{{RIGHT}, {RIGHT}, {RIGHT}, {RIGHT}}, 80, 50},  // clamped at max x
      {{{PGDN}}, 80, 100},
      {{{PGDN}, {HOME}}, 0, 0},
      {{{F3}, {PGDN}}, 64, 74},  // diagonal
      {{{HOME}, {SPACE}}, 40, 50},
  };
  for (const auto& c : cases) {
    FakeInput in;
    in.script.assign(c.keys.begin(), c.keys.end());
    in.script.push_back({ESC});
    ShowRun r = show(p, 5, in);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.stats.view_x, c.x);
    EXPECT_EQ(r.stats.view_y, c.y);
    ASSERT_EQ(r.screen->width, 320);
    // The screen holds the window at the view.
    for (int y : {0, 77, 199})
      for (int x : {0, 5, 319}) ASSERT_EQ(r.screen->pixels[y * 320 + x], picture_value(p, x + c.x, y + c.y));
    EXPECT_EQ(in.modes, (std::vector<uint8_t>{0x13}));
    EXPECT_EQ(r.screen->active, 0) << "the end entry ran";
  }
}

TEST(DisplayLoop, FitIsExactToTheFixedPointSteps) {
  Picture p = make_picture(1000, 700, 8);
  FakeInput in;
  in.script = {{F4}, {ESC}};
  // Read the screen right after the fit: Esc ends at once, the screen keeps it.
  ShowRun r = show(p, 5, in);
  ASSERT_EQ(r.result, 0);
  // 16.16 fixed-point steps: 1000 / 320 = 3.125 is 204800 and 700 / 200 = 3.5 is 229376. Screen
  // column 3 therefore takes picture column 9 (9.375 cut down), and the last column, 319, takes
  // 996.
  int32_t xs = int32_t(int64_t(1000) * 65536 / 320), ys = int32_t(int64_t(700) * 65536 / 200);
  int64_t y = 0;
  for (int i = 0; i < 200; i++, y += ys) {
    int64_t x = 0;
    for (int j = 0; j < 320; j++, x += xs)
      ASSERT_EQ(r.screen->pixels[i * 320 + j], picture_value(p, int(x >> 16), int(y >> 16))) << i << "," << j;
  }
  // The opening redraw and the one for the fit.
  EXPECT_EQ(r.stats.redraws_completed, 2);
  // The fit lasts one redraw: a move draws the window again.
  FakeInput again;
  again.script = {{F4}, {RIGHT}, {ESC}};
  ShowRun r2 = show(p, 5, again);
  // The centred start is x = (1000 - 320) / 2 = 340 and y = (700 - 200) / 2 = 250; Right adds 24.
  EXPECT_EQ(r2.screen->pixels[0], picture_value(p, 340 + 24, 250));
}

TEST(DisplayLoop, GreyAndColourChangeOnlyThePalette) {
  Picture p = make_picture(100, 50, 8);
  FakeInput in;
  in.script = {{F1}, {ESC}};
  ShowRun r = show(p, 5, in);
  // F1 must not draw the rows again, so only the opening redraw counts.
  EXPECT_EQ(r.stats.redraws_completed, 1);
  for (int i : {0, 1, 77, 255}) {
    // Weights of 30, 59 and 11 percent with the fraction cut off: entry 1 is (3, 254, 7), which
    // gives 15153 / 100 = 151.
    int g = (30 * p.h.palette[3 * i] + 59 * p.h.palette[3 * i + 1] + 11 * p.h.palette[3 * i + 2]) / 100;
    EXPECT_EQ(r.screen->palette[i][0], g) << i;
    EXPECT_EQ(r.screen->palette[i][2], g) << i;
  }
  FakeInput back;
  back.script = {{F1}, {F2}, {ESC}};
  ShowRun r2 = show(p, 5, back);
  EXPECT_EQ(0, std::memcmp(r2.screen->palette, p.h.palette, 768));
}

TEST(DisplayLoop, SixteenColourModeMapsEgaLevels) {
  Picture p = make_picture(700, 500, 4);
  p.h.palette[0] = 51, p.h.palette[1] = 52, p.h.palette[2] = 255;     // levels 0, 1, 3
  p.h.palette[3] = 119, p.h.palette[4] = 120, p.h.palette[5] = 187;  // levels 1, 2, 2
  FakeInput in;
  in.script = {{ESC}};
  ShowRun r = show(p, 5, in);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(in.modes, (std::vector<uint8_t>{0x12}));
  EXPECT_EQ(r.screen->width, 640);
  EXPECT_EQ(r.stats.view_x, 30);
  // The view starts at (700 - 640) / 2 = 30 and (500 - 480) / 2 = 10, so screen pixel (7, 5) shows
  // picture pixel (37, 15).
  EXPECT_EQ(r.screen->pixels[5 * 640 + 7], picture_value(p, 37, 15));
  uint8_t e0[3] = {0, 0x55, 0xFF}, e1[3] = {0x55, 0xAA, 0xAA};
  EXPECT_EQ(0, std::memcmp(r.screen->palette[0], e0, 3));
  EXPECT_EQ(0, std::memcmp(r.screen->palette[1], e1, 3));
  uint8_t values[2];
  map_ega_palette(values, p.h.palette, 2);
  // In an EGA palette value the high bit of a level goes to 04h, 02h or 01h for red, green or
  // blue, the low bit to 20h, 10h or 08h. Levels 0, 1, 3 give 10h + 08h + 01h = 19h; levels 1, 2,
  // 2 give 20h + 02h + 01h = 23h.
  EXPECT_EQ(values[0], 0x10 | 0x08 | 0x01);
  EXPECT_EQ(values[1], 0x20 | 0x02 | 0x01);
  // F4 on a 16-colour screen draws the same window unscaled.
  FakeInput fit;
  fit.script = {{F4}, {ESC}};
  ShowRun r2 = show(p, 5, fit);
  EXPECT_EQ(r2.screen->pixels[5 * 640 + 7], picture_value(p, 37, 15));
  // The MCGA driver shows the same picture in its 256-colour mode.
  FakeInput mcga;
  mcga.script = {{ESC}};
  ShowRun r3 = show(p, 4, mcga);
  EXPECT_EQ(mcga.modes, (std::vector<uint8_t>{0x13}));
  // Here the colour is not reduced to four levels: red stays 119, where the 16-colour mode above
  // gave 55h.
  EXPECT_EQ(r3.screen->palette[1][0], p.h.palette[3]);
}

TEST(DisplayLoop, MonochromeStartsAtTheBytePanned) {
  Picture p = make_picture(1000, 400, 1);
  FakeInput in;
  in.script = {{RIGHT, 0x01}, {ESC}};  // view x 180 + 1: the drawn window starts at byte 22
  ShowRun r = show(p, 5, in);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.stats.view_x, 181);
  EXPECT_EQ(r.screen->bios_mode, 0x11);
  for (int x : {0, 1, 100, 639}) {
    // 181 / 8 = 22 whole bytes, and 22 * 8 = 176 is the picture column at the screen's left edge.
    int px = 176 + x, py = 0 + r.stats.view_y;
    bool ink = picture_value(p, px, py) == 0;
    EXPECT_EQ(r.screen->pixels[x], ink ? 0 : 1) << x << ": ink is dark";
  }
  EXPECT_EQ(r.screen->clipped, 0u);
  // Panned to the far right: the row's last bytes only, nothing read past it.
  FakeInput far;
  far.script = {{PGDN}, {ESC}};
  ShowRun r2 = show(p, 5, far);
  EXPECT_EQ(r2.stats.view_x, 360);
  // The view at 360 falls on a byte boundary (45 * 8), so screen column 631 shows picture column
  // 360 + 631 = 991.
  EXPECT_EQ(r2.screen->pixels[1000 - 360 - 8 - 1], picture_value(p, 1000 - 9 - 0, r2.stats.view_y) == 0 ? 0 : 1);
}

TEST(DisplayLoop, SmallPicturesEdgesMouseAndTypeAhead) {
  Picture small = make_picture(100, 50, 8);
  FakeInput in;
  in.script = {{RIGHT}, {PGDN}, {HOME}, {ENTER}};
  ShowRun r = show(small, 5, in);
  EXPECT_EQ(r.stats.redraws_completed, 1) << "moves change nothing and do not redraw";
  EXPECT_EQ(r.stats.view_x, 0);

  // A mouse button ends the view like Esc.
  FakeInput mouse;
  mouse.mouse = true;
  mouse.buttons = 1;
  ShowRun rm = show(small, 5, mouse);
  EXPECT_EQ(rm.result, 0);
  // No idle wait took place, so the button ended the view and not the Esc that the empty script
  // would have supplied.
  EXPECT_EQ(mouse.idles, 0);

  // Type-ahead collapses to the last key: three Rights then Left is one Left.
  Picture big = make_picture(400, 300, 8);
  FakeInput ahead;
  ahead.ahead({RIGHT, RIGHT, RIGHT, LEFT});
  ahead.script = {{ESC}};
  ShowRun ra = show(big, 5, ahead);
  // The first key stops the opening redraw; the rest are read at the key wait.
  EXPECT_EQ(ra.stats.redraws_stopped, 1);
  // One Left from the centred start: 40 - 24 = 16.
  EXPECT_EQ(ra.stats.view_x, 16);
}

TEST(DisplayLoop, FailuresOfTheConvertedPicture) {
  Picture p = make_picture(10, 10, 8);
  struct Case { const char* what; int driver; std::function<void(Picture&)> spoil; int code; } cases[] = {
      {"signature", 5, [](Picture& q) { q.h.signature[0] = 'X'; }, PV_BAD_SIGNATURE},
      {"row too long", 5, [](Picture& q) { q.h.bytes_per_row = 4097; }, PV_ROW_TOO_LONG},
      {"too many colours for a CGA", 2, [](Picture&) {}, PV_TOO_MANY_COLOURS},
  };
  for (const auto& c : cases) {
    // Each case spoils its own copy, so one fault does not carry over into the next case.
    Picture q = p;
    c.spoil(q);
    FakeInput in;
    EXPECT_EQ(show(q, c.driver, in).result, c.code) << c.what;
  }
  // A short header.
  ConvertedPictureStore store;
  ASSERT_EQ(store.temp_create((testing_support::test_dir("short") / "vxr_view.tmp").string(), 4096), 0);
  // The palette alone takes 768 bytes of the header, so 100 bytes cannot fill it.
  uint8_t bytes[100] = {'V', 'E', 'X', 'A', 'R', 'S', 'I', 'G'};
  store.temp_write(bytes, sizeof bytes);
  LoadedDriver d = driver(5);
  FakeInput in;
  auto screen = std::make_unique<dsp::DisplayState>();
  EXPECT_EQ(display_picture((testing_support::test_dir("short") / "vxr_view.tmp").string(), store, d, in, *screen),
            PV_SHORT_HEADER);
  // A store on disk whose file is gone.
  ConvertedPictureStore gone;
  ASSERT_EQ(gone.temp_create((testing_support::test_dir("gone") / "gone.tmp").string(), 0), 0);
  gone.temp_close();
  std::remove(((testing_support::test_dir("gone") / "gone.tmp").string()).c_str());
  EXPECT_EQ(display_picture((testing_support::test_dir("gone") / "gone.tmp").string(), gone, d, in, *screen), PV_TEMP_OPEN);
}

TEST(DisplayLoop, PaletteHelpers) {
  uint8_t rgb[6] = {255, 255, 255, 10, 200, 30};
  uint8_t out[768] = {};
  out[6] = 99;
  grey_palette(rgb, 2, out);
  EXPECT_EQ(out[0], 255);
  // (300 + 11800 + 330) / 100 = 124, the fraction cut off.
  EXPECT_EQ(out[3], (30 * 10 + 59 * 200 + 11 * 30) / 100);
  EXPECT_EQ(out[6], 99) << "entries past the count stay";
  grey_palette(rgb, 257, out);
  EXPECT_EQ(out[0], 255);
  uint8_t px[9] = {1, 2, 4, 8, 15, 0, 0, 0, 3}, planes[8];
  // Nine pixels need 2 bytes a plane, so plane p starts at planes[2 * p]. Plane 1 has pixels 1 and
  // 4 (values 2 and 15), 40h + 08h = 48h; plane 3 has pixels 3 and 4 (values 8 and 15), 10h + 08h
  // = 18h.
  pack_row_planes(px, planes, 9, 2);
  EXPECT_EQ(planes[0], 0x88);  // plane 0: pixels 0 and 4
  EXPECT_EQ(planes[1], 0x80);  // pixel 8 in the second byte
  EXPECT_EQ(planes[2], 0x48);
  EXPECT_EQ(planes[6], 0x18);
}
