/*
 * Checks the display code from the bottom up: drawing into a display record, building driver
 * images and calling through their pointers, adapter probes, and the escape text for a terminal.
 * The drawing tests work on a zeroed record in memory, so no shared display is needed. Driver
 * images must have their segment words patched before a call takes effect, which the tests do by
 * hand in place of a loader. Two tests depend on their surroundings: one reads generated driver
 * files from VXR_BIN_DIR, and one changes environment variables and puts them back.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/display/driver_file.h"
#include "platform/display/framebuffer.h"
#include "platform/display/terminal_render.h"
#include "platform/display/video_bios.h"

using namespace vxr::display;

namespace {

// make_unique value-initialises the record, so every field starts at 0. It goes on the heap
// because the pixels alone take 720 x 480 = 345600 bytes. The magic stays unset, which the mode
// operations do not check.
std::unique_ptr<DisplayState> fresh() { return std::make_unique<DisplayState>(); }

// Reads an RGB PNG back with libpng: width, height and the pixel bytes.
bool read_png(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
  // The simplified libpng API wants a zeroed structure with the version set before the read
  // begins. The format is chosen between begin and finish, because PNG_IMAGE_SIZE depends on it.
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(img));
  w = int(img.width);
  h = int(img.height);
  return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

// The screen is 16 x 4, so row r starts at pixels[16 * r], and each writer gets its own row to
// keep the checks apart.
TEST(Framebuffer, RowsByGroupAndClipping) {
  auto d = fresh();
  graphics_init(*d, {16, 4, 0x12, PaletteModel::EGA});
  EXPECT_EQ(d->active, 1);
  // Planes: pixel x has bit k from plane k; 3 bytes a plane gives 24 pixels, 8 clipped.
  uint8_t planes[12] = {0x80, 0x01, 0xFF, /*1*/ 0x80, 0x00, 0xFF, /*2*/ 0x00, 0x01, 0xFF, /*3*/ 0x80, 0x01, 0xFF};
  put_row_planes(*d, planes, 3, 1);
  // Pixel 0 is bit 7 of each plane's first byte: 1 + 2 + 8 = 0x0B.
  EXPECT_EQ(d->pixels[16 + 0], 0x0B);   // planes 0, 1 and 3
  // Pixel 15 is bit 0 of each plane's second byte: 1 + 4 + 8 = 0x0D. The third bytes are all 0xFF
  // and lie wholly past the right edge, so a stride error would show up in the pixels.
  EXPECT_EQ(d->pixels[16 + 15], 0x0D);  // planes 0, 2 and 3
  EXPECT_EQ(d->pixels[16 + 7], 0);
  EXPECT_EQ(d->clipped, 8u);
  // Mono: set bits are lit (index 1), leftmost pixel in bit 7.
  uint8_t bits[2] = {0xA0, 0x01};
  // The row comes before the byte count here, unlike in the other two row writers; both are 2.
  // 0xA0 is 1010 0000, which lights pixels 0 and 2.
  put_row_mono(*d, bits, 2, 2);
  EXPECT_EQ(d->pixels[32 + 0], 1);
  EXPECT_EQ(d->pixels[32 + 1], 0);
  EXPECT_EQ(d->pixels[32 + 2], 1);
  EXPECT_EQ(d->pixels[32 + 15], 1);
  // A row below the screen draws nothing and counts its pixels.
  uint8_t px[4] = {1, 2, 3, 4};
  put_row_indices(*d, px, 4, 4);
  // The 8 pixels clipped earlier plus the 4 of this row; the counter runs on until the next
  // graphics_init.
  EXPECT_EQ(d->clipped, 12u);
  // Row 3 is the last valid one and starts at 3 * 16 = 48.
  put_row_indices(*d, px, 4, 3);
  EXPECT_EQ(0, std::memcmp(d->pixels + 48, px, 4));
  graphics_end(*d);
  EXPECT_EQ(d->active, 0);
}

// The cases cover the high bit alone (0xAA), the low bit alone (0x55) and both together (0xFF) on
// red, then both bits on green and on blue. 0x14 mixes high red with low green, which catches
// swapped channels.
TEST(Framebuffer, EgaValuesGiveFourLevelsAChannel) {
  struct Case { uint8_t v, r, g, b; } cases[] = {
      {0x00, 0, 0, 0},          {0x3F, 255, 255, 255}, {0x04, 0xAA, 0, 0}, {0x20, 0x55, 0, 0},
      {0x24, 0xFF, 0, 0},       {0x12, 0, 0xFF, 0},    {0x09, 0, 0, 0xFF}, {0x14, 0xAA, 0x55, 0},
  };
  for (const auto& c : cases) {
    uint8_t rgb[3];
    ega_value_to_rgb(c.v, rgb);
    EXPECT_EQ(rgb[0], c.r) << int(c.v);
    EXPECT_EQ(rgb[1], c.g) << int(c.v);
    EXPECT_EQ(rgb[2], c.b) << int(c.v);
  }
}

TEST(Framebuffer, PngHoldsTheModeResolutionThroughThePalette) {
  auto d = fresh();
  graphics_init(*d, {320, 200, 0x13, PaletteModel::VGA_DAC});
  uint8_t pal[6] = {10, 20, 30, 200, 100, 50};
  set_palette_rgb(*d, pal, 2);
  std::vector<uint8_t> row(320, 1);
  // Only the bottom row gets index 1; the rest keeps index 0 from graphics_init, so the first and
  // last rows of the file must differ in colour.
  put_row_indices(*d, row.data(), 320, 199);
  // The process id keeps test processes running at the same time from sharing a file.
  std::string path = testing::TempDir() + "fb_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(write_png(*d, path), 0);
  int w, h;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png(path, w, h, rgb));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(rgb[0], 10);
  EXPECT_EQ(rgb[2], 30);
  // Byte offset of pixel 5 in row 199, at three bytes a pixel.
  size_t last = (size_t(199) * 320 + 5) * 3;
  EXPECT_EQ(rgb[last], 200);
  EXPECT_EQ(rgb[last + 2], 50);
  std::remove(path.c_str());
  // fopen cannot create a file in a missing directory, so this takes the early failure return.
  EXPECT_EQ(write_png(*d, "/nonexistent-dir/x.png"), -1);
}

TEST(DriverFile, HeaderIsExactAndGroupsFollowTheAdapter) {
  for (const DriverSpec& s : DRIVER_SPECS) {
    auto img = build_driver_image(s);
    ASSERT_GE(img.size(), DRIVER_MIN_SIZE);
    ASSERT_LE(img.size(), DRIVER_MAX_SIZE);
    EXPECT_EQ(0, std::memcmp(img.data(), "VXRDRV0", 7));
    EXPECT_EQ(img[7], s.number);
    // A group counts as present when any byte of its init pointer is set. The segment half is
    // still 0, so the offset word decides, and a token of 0x0100 plus the slot is never 0.
    auto present = [&](size_t slot) { return (img[slot] | img[slot + 1] | img[slot + 2] | img[slot + 3]) != 0; };
    EXPECT_EQ(present(DRV_256_INIT), s.c256.width != 0) << s.file_name;
    EXPECT_EQ(present(DRV_16_INIT), s.c16.width != 0) << s.file_name;
    EXPECT_EQ(present(DRV_MONO_INIT), s.mono.width != 0) << s.file_name;
    // Segment words stay 0 until the loader relocates them.
    for (const GroupLayout& g : GROUP_LAYOUTS)
      for (int i = 0; i < g.count; i++) EXPECT_EQ(img[g.entries[i] + 2] | img[g.entries[i] + 3], 0);
  }
  auto vga = build_driver_image(DRIVER_SPECS[4]);
  // Words are stored low byte first, and << binds tighter than |, so the high byte is shifted
  // before the two are joined.
  EXPECT_EQ(vga[DRV_256_WIDTH] | vga[DRV_256_WIDTH + 1] << 8, 320);
  EXPECT_EQ(vga[DRV_16_HEIGHT] | vga[DRV_16_HEIGHT + 1] << 8, 480);
  auto herc = build_driver_image(DRIVER_SPECS[0]);
  EXPECT_EQ(herc[DRV_MONO_WIDTH] | herc[DRV_MONO_WIDTH + 1] << 8, 720);
  // 720 pixels at 8 a byte make 90, which fits in the low byte alone.
  EXPECT_EQ(herc[DRV_MONO_ROW_BYTES], 90);
}

// Compares whole files, so a generated file left behind by a change to build_driver_image fails
// here.
TEST(DriverFile, GeneratedFilesInTheProgramDirectory) {
  for (const DriverSpec& s : DRIVER_SPECS) {
    std::ifstream f(std::string(VXR_BIN_DIR) + "/" + s.file_name, std::ios::binary);
    ASSERT_TRUE(f) << s.file_name;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(bytes, build_driver_image(s)) << s.file_name;
  }
  std::ifstream inst(std::string(VXR_BIN_DIR) + "/vxr_gdrv.vxp", std::ios::binary);
  // A missing file gives an empty vector, which cannot equal the image, so no separate check that
  // it opened is needed.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(inst)), {});
  EXPECT_EQ(bytes, build_driver_image(DRIVER_SPECS[4]));
}

// A call must pass two tests, the segment and the slot's own token, and each is broken on its own
// here. The display record is shared by all the calls, so later checks also show what an earlier
// call left behind.
TEST(DriverFile, CallsGoOnlyThroughRelocatedKnownTokens) {
  auto img = build_driver_image(DRIVER_SPECS[4]);
  auto d = fresh();
  // Not relocated yet: the call selects nothing.
  EXPECT_EQ(driver_call(img.data(), img.size(), 0x3000, DRV_256_INIT, {}, *d), -1);
  EXPECT_EQ(d->active, 0);
  for (const GroupLayout& g : GROUP_LAYOUTS)
    for (int i = 0; i < g.count; i++) {
      // Writes segment 0x3000, low byte first, into bytes 2 and 3 of each pointer, as the loader
      // would.
      img[g.entries[i] + 2] = 0x00;
      img[g.entries[i] + 3] = 0x30;
    }
  // The empty arguments carry no set_video_mode callback, and the init still succeeds without one.
  EXPECT_EQ(driver_call(img.data(), img.size(), 0x3000, DRV_256_INIT, {}, *d), 0);
  EXPECT_EQ(d->width, 320);
  EXPECT_EQ(d->bios_mode, 0x13);
  uint8_t pal[3] = {1, 2, 3};
  EXPECT_EQ(driver_call(img.data(), img.size(), 0x3000, DRV_256_SET_PALETTE, {pal, 1, 0, {}}, *d), 0);
  // DAC values are stored as given, without scaling.
  EXPECT_EQ(d->palette[0][2], 3);
  EXPECT_EQ(driver_call(img.data(), img.size(), 0x3000, DRV_16_INIT, {}, *d), 0);
  EXPECT_EQ(d->width, 640);
  EXPECT_EQ(d->height, 480);
  // A token nobody knows does nothing.
  img[DRV_16_END] = 0x77;
  // The low byte of the token no longer matches slot 0x24 while the segment is still right, so the
  // token alone stops the call. The mode therefore stays active.
  EXPECT_EQ(driver_call(img.data(), img.size(), 0x3000, DRV_16_END, {}, *d), -1);
  EXPECT_EQ(d->active, 1);
  // Hercules graphics marks its mode for the machine and gives mode 7 back at its end.
  auto herc = build_driver_image(DRIVER_SPECS[0]);
  // Only the high byte of the segment is written, since the low byte of 0x3000 is 0 and the built
  // image already holds 0 there. Just the two pointers called below are patched.
  for (size_t slot : {DRV_MONO_INIT, DRV_MONO_END}) herc[slot + 3] = 0x30;
  std::vector<uint8_t> modes;
  DriverCallArgs mode_args;
  mode_args.set_video_mode = [&](uint8_t m) { modes.push_back(m); };
  EXPECT_EQ(driver_call(herc.data(), herc.size(), 0x3000, DRV_MONO_INIT, mode_args, *d), 0);
  EXPECT_EQ(driver_call(herc.data(), herc.size(), 0x3000, DRV_MONO_END, mode_args, *d), 0);
  // The order matters: the graphics mode byte is reported at init and text mode 7 at the end.
  EXPECT_EQ(modes, (std::vector<uint8_t>{HERCULES_GRAPHICS_MODE, 0x07}));
  // Ending a mode leaves its geometry in the record, so the width is still readable.
  EXPECT_EQ(d->width, 720);
  // A token moved into another slot selects nothing either.
  img[DRV_16_SET_PALETTE] = img[DRV_16_PUT_ROW];
  img[DRV_16_SET_PALETTE + 1] = img[DRV_16_PUT_ROW + 1];
  // The slot now carries 0x0120, the token of the row entry at 0x20, where 0x0128 is expected.
  EXPECT_EQ(driver_call(img.data(), img.size(), 0x3000, DRV_16_SET_PALETTE, {pal, 1, 0, {}}, *d), -1);
  // A header pointer slot outside the header is refused.
  EXPECT_EQ(driver_call(img.data(), img.size(), 0x3000, 0x5E, {}, *d), -1);
}

// Each adapter is judged by what a detecting program would see: registers changed or left alone by
// BIOS calls, and values read back from ports.
TEST(VideoBios, ProfilesAnswerTheProbes) {
  const AdapterProfile* vga = find_adapter_profile("vga");
  ASSERT_NE(vga, nullptr);
  VideoBios v(*vga, 3);
  uint8_t al = 0, bl = 0, bh = 0;
  v.display_combination(al, bl, bh);
  EXPECT_EQ(al, 0x1A);
  EXPECT_EQ(bl, 0x08);
  VideoBios c(*find_adapter_profile("cga"), 3);
  // Cleared so that the 0x1A left by the VGA answer cannot pass for an answer here. The CGA must
  // leave it at 0.
  al = 0;
  c.display_combination(al, bl, bh);
  EXPECT_EQ(al, 0);
  uint8_t ebl = 0x10, cl = 0;
  // bl keeps its input value of 0x10 when no EGA answers, which is how a program tells that there
  // is none.
  c.ega_information(ebl, cl);
  EXPECT_EQ(ebl, 0x10);
  // CRT controller registers hold what is written only where one exists.
  c.out(0x3D4, 0x0F);
  // Data port 0x3D5 reaches the register chosen through index port 0x3D4. The CGA has its
  // controller at this pair and none at 0x3B4 and 0x3B5, tried next.
  c.out(0x3D5, 0x66);
  EXPECT_EQ(c.in(0x3D5), 0x66);
  c.out(0x3B4, 0x0F);
  c.out(0x3B5, 0x66);
  EXPECT_NE(c.in(0x3B5), 0x66);
  // Hercules status: bit 7 moves, bits 4-6 name the model.
  VideoBios h(*find_adapter_profile("herc-incolor"), 7);
  uint8_t first = h.in(0x3BA), changed = 0;
  // Polls until bit 7 differs from the first reading, giving up after 0x8000 reads so that a stuck
  // bit fails the test instead of hanging it.
  for (int i = 0; i < 0x8000 && !changed; i++) changed = uint8_t((h.in(0x3BA) ^ first) & 0x80);
  EXPECT_TRUE(changed);
  EXPECT_EQ(h.in(0x3BA) & 0x70, 0x70);
  VideoBios m(*find_adapter_profile("mda"), 7);
  first = m.in(0x3BA);
  // The same number of reads must show no change on an MDA, since a moving bit 7 is what sets a
  // Hercules card apart.
  for (int i = 0; i < 0x8000; i++) ASSERT_EQ((m.in(0x3BA) ^ first) & 0x80, 0);
  EXPECT_EQ(find_adapter_profile("tseng"), nullptr);
}

TEST(TerminalRender, HalfBlocksInBothDepths) {
  // Black and white lie exactly on the cube and keep their cube indices, while grey 128 is nearer
  // to the ramp: 232 + 12 = 244.
  EXPECT_EQ(xterm256_index(0, 0, 0), 16);
  EXPECT_EQ(xterm256_index(255, 255, 255), 231);
  EXPECT_EQ(xterm256_index(255, 0, 0), 196);
  EXPECT_EQ(xterm256_index(128, 128, 128), 244);
  auto d = fresh();
  graphics_init(*d, {320, 200, 0x13, PaletteModel::VGA_DAC});
  uint8_t pal[6] = {0, 0, 0, 255, 0, 0};
  set_palette_rgb(*d, pal, 2);
  std::vector<uint8_t> red(320, 1);
  for (int y = 100; y < 200; y++) put_row_indices(*d, red.data(), 320, y);
  std::string t = render_half_blocks(*d, 80, 25, ColourDepth::TRUE_COLOUR);
  size_t blocks = 0;
  // The block character is three bytes in UTF-8, so the search steps on by 3.
  for (size_t p = 0; (p = t.find("\xe2\x96\x80", p)) != std::string::npos; p += 3) blocks++;
  EXPECT_EQ(blocks, size_t(66 * 25));  // a 4:3 area of 66 x 50 half cells
  EXPECT_NE(t.find("\x1b[38;2;255;0;0m"), std::string::npos);
  std::string t256 = render_half_blocks(*d, 80, 25, ColourDepth::C256);
  EXPECT_NE(t256.find("\x1b[48;5;196m"), std::string::npos);
  // ";2;" marks a 24-bit colour sequence, so none may appear at this depth.
  EXPECT_EQ(t256.find(";2;"), std::string::npos);
  // Sixteen colours: red is bright red 91 / 101; eight: dark red 31 / 41.
  std::string t16 = render_half_blocks(*d, 80, 25, ColourDepth::C16);
  EXPECT_NE(t16.find("\x1b[101m"), std::string::npos);
  EXPECT_NE(t16.find("\x1b[30m"), std::string::npos);
  std::string t8 = render_half_blocks(*d, 80, 25, ColourDepth::C8);
  EXPECT_NE(t8.find("\x1b[41m"), std::string::npos);
  // With only eight colours the search stops before bright red, so the nearest left is index 1,
  // dark red.
  EXPECT_EQ(t8.find("\x1b[101m"), std::string::npos);
}

// True colour wherever the terminal has it, tmux included, else its palette.
TEST(TerminalRender, ColourDepthOfTheTerminal) {
  struct Case {
    const char* term;
    const char* colorterm;
    const char* tmux;
    int colours;
    bool rgb;
    ColourDepth depth;
  } cases[] = {
      {"xterm-256color", nullptr, nullptr, 256, false, ColourDepth::C256},
      {"xterm-256color", "truecolor", nullptr, 256, false, ColourDepth::TRUE_COLOUR},
      {"xterm-256color", nullptr, nullptr, 256, true, ColourDepth::TRUE_COLOUR},
      {"tmux-256color", nullptr, "/tmp/tmux-0/default,1,0", 256, false, ColourDepth::TRUE_COLOUR},
      {"xterm-kitty", nullptr, nullptr, 256, false, ColourDepth::TRUE_COLOUR},
      {"xterm-direct", nullptr, nullptr, 256, false, ColourDepth::TRUE_COLOUR},
      {"xterm", nullptr, nullptr, 8, false, ColourDepth::C8},
      {"xterm-16color", nullptr, nullptr, 16, false, ColourDepth::C16},
  };
  // A null value removes the variable, so a case can tell unset from empty and the runner's own
  // settings cannot leak in.
  auto put = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"TERM", "", false}, {"COLORTERM", "", false}, {"TMUX", "", false}};
  // The value is copied into a string because the pointer from getenv may not survive the setenv
  // calls below.
  for (Saved& v : saved)
    if (const char* e = std::getenv(v.name)) v.value = e, v.set = true;
  for (const Case& c : cases) {
    put("TERM", c.term);
    put("COLORTERM", c.colorterm);
    put("TMUX", c.tmux);
    // EXPECT lets the loop go on after a failure, so the restoring loop below is still reached.
    EXPECT_EQ(terminal_colour_depth(c.colours, c.rgb), c.depth) << c.term << " " << (c.colorterm ? c.colorterm : "");
  }
  // Variables that were unset before are removed again rather than left empty.
  for (const Saved& v : saved) put(v.name, v.set ? v.value.c_str() : nullptr);
}
