/*
 * Turns the display record into escape text for a terminal, at the colour depth that terminal is
 * judged to have. terminal_colour_depth picks the depth from the environment and the caller's
 * terminfo values. render_half_blocks then samples two screen pixels a cell and calls colour when
 * one differs from the cell before; below 24-bit depth, colour maps through xterm256_index or
 * ansi_index.
 */
#include "platform/display/terminal_render.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vxr::display {

namespace {

// Terminal types that draw 24-bit colour whatever their entry says.
constexpr const char* TRUE_COLOUR_TERMS[] = {"xterm-kitty", "alacritty", "foot", "wezterm", "xterm-ghostty",
                                             "contour", "iterm2"};

// xterm's default first sixteen colours.
constexpr uint8_t ANSI_RGB[16][3] = {
    {0, 0, 0},       {205, 0, 0},     {0, 205, 0},   {205, 205, 0}, {0, 0, 238},   {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {92, 92, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
};

}  // namespace

ColourDepth terminal_colour_depth(int colours, bool rgb) {
  const char* c = std::getenv("COLORTERM");
  const char* term = std::getenv("TERM");
  const char* tmux = std::getenv("TMUX");
  bool true_colour = rgb || (c && (std::strcmp(c, "truecolor") == 0 || std::strcmp(c, "24bit") == 0)) ||
                     (tmux && *tmux);
  if (term) {
    std::string t = term;
    true_colour = true_colour || t.ends_with("-direct");
    // This is a prefix match, so variants such as "foot-extra" count too.
    for (const char* name : TRUE_COLOUR_TERMS) true_colour = true_colour || t.rfind(name, 0) == 0;
  }
  if (true_colour) return ColourDepth::TRUE_COLOUR;
  return colours >= 256 ? ColourDepth::C256 : colours >= 16 ? ColourDepth::C16 : ColourDepth::C8;
}

int ansi_index(uint8_t r, uint8_t g, uint8_t b, int count) {
  int best = 0, best_d = 1 << 30;
  for (int i = 0; i < count && i < 16; ++i) {
    int dr = ANSI_RGB[i][0] - r, dg = ANSI_RGB[i][1] - g, db = ANSI_RGB[i][2] - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

int xterm256_index(uint8_t r, uint8_t g, uint8_t b) {
  static constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};
  // The thresholds lie midway between neighbouring LEVELS: 115 is halfway from 95 to 135, and from
  // there the steps are 40 apart. 128 gives (128 - 35) / 40 = 2, which is level 135.
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  int lr = level(r), lg = level(g), lb = level(b);
  auto dist = [&](int cr, int cg, int cb) {
    return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
  };
  int cube = 16 + 36 * lr + 6 * lg + lb;
  int cube_d = dist(LEVELS[lr], LEVELS[lg], LEVELS[lb]);
  int avg = (r + g + b) / 3;
  int gi = avg > 238 ? 23 : (avg < 3 ? 0 : (avg - 3) / 10);
  int gv = 8 + 10 * gi;
  // The grey ramp wins only when strictly nearer. Grey 128 has a squared distance of 147 from the
  // cube's 135s but falls exactly on ramp step 12, so it gives 244; pure black stays cube index
  // 16.
  return dist(gv, gv, gv) < cube_d ? 232 + gi : cube;
}

namespace {

void colour(std::string& out, bool fg, const uint8_t* c, ColourDepth depth) {
  char buf[32];
  if (depth == ColourDepth::TRUE_COLOUR) {
    std::snprintf(buf, sizeof buf, "\x1b[%d;2;%d;%d;%dm", fg ? 38 : 48, c[0], c[1], c[2]);
  } else if (depth == ColourDepth::C256) {
    std::snprintf(buf, sizeof buf, "\x1b[%d;5;%dm", fg ? 38 : 48, xterm256_index(c[0], c[1], c[2]));
  } else {
    // 30-37 / 40-47, and the bright eight as 90-97 / 100-107.
    int i = ansi_index(c[0], c[1], c[2], depth == ColourDepth::C16 ? 16 : 8);
    std::snprintf(buf, sizeof buf, "\x1b[%dm", (fg ? 30 : 40) + (i & 7) + (i >= 8 ? 60 : 0));
  }
  out += buf;
}

}  // namespace

std::string render_half_blocks(const DisplayState& d, int cols, int rows, ColourDepth depth) {
  std::string out;
  if (cols <= 0 || rows <= 0 || d.width == 0 || d.height == 0) return out;
  // Area in square half-cell pixels: w x h with w:h = 4:3.
  int w = cols, h = rows * 2;
  // 80 x 25 cells make 80 x 50 half cells; 240 > 200, so the height is the limit and w becomes 66.
  if (w * 3 > h * 4) w = h * 4 / 3;
  else h = w * 3 / 4;
  // A cell holds two half cells, so an odd height would leave half a cell row over.
  h &= ~1;
  if (w <= 0 || h <= 0) return out;
  int left = (cols - w) / 2, top = (rows - h / 2) / 2;
  out.reserve(size_t(w) * size_t(h / 2) * 24);
  out += "\x1b[0m";
  uint8_t top_rgb[3], bottom_rgb[3], last_fg[3] = {}, last_bg[3] = {};
  for (int cy = 0; cy < h / 2; cy++) {
    char pos[32];
    std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", top + cy + 1, left + 1);
    out += pos;
    bool first = true;
    int y0 = int(int64_t(2 * cy) * d.height / h), y1 = int(int64_t(2 * cy + 1) * d.height / h);
    for (int cx = 0; cx < w; cx++) {
      int x = int(int64_t(cx) * d.width / w);
      pixel_rgb(d, x, y0, top_rgb);
      pixel_rgb(d, x, y1, bottom_rgb);
      // first forces both colours out at the start of each row. Without it the zeroed last_fg
      // would hide a black pixel in the very first cell.
      if (first || std::memcmp(top_rgb, last_fg, 3) != 0) colour(out, true, top_rgb, depth);
      if (first || std::memcmp(bottom_rgb, last_bg, 3) != 0) colour(out, false, bottom_rgb, depth);
      std::memcpy(last_fg, top_rgb, 3);
      std::memcpy(last_bg, bottom_rgb, 3);
      first = false;
      out += "\xe2\x96\x80";  // U+2580 upper half block
    }
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace vxr::display
