// Draws a frame of CP437 box characters in all sixteen colours and echoes the
// key words that arrive, until Esc, whose word it prints on the way out. Run
// in a terminal (make demo), or headless with VXR_KEYS.
#include <cstdio>

#include "platform/bios/machine.h"
#include "platform/dos/run_context.h"
#include "platform/terminal/front_end.h"
#include "platform/tools/tool_usage.h"

using namespace vxr::bios;

namespace {

const char* const COLOUR_NAMES[16] = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

void draw_frame(TextScreen& s) {
  const int rows = s.rows(), last = rows - 1;
  s.fill(0, 0, 80 * rows, ' ', 0x07);
  // Double-line outer frame.
  s.put(0, 0, 0xC9, 0x1F);
  s.put(0, 79, 0xBB, 0x1F);
  s.put(last, 0, 0xC8, 0x1F);
  s.put(last, 79, 0xBC, 0x1F);
  s.fill(0, 1, 78, 0xCD, 0x1F);
  s.fill(last, 1, 78, 0xCD, 0x1F);
  for (int r = 1; r < last; ++r) {
    s.put(r, 0, 0xBA, 0x1F);
    s.put(r, 79, 0xBA, 0x1F);
  }
  s.put_text(0, 30, " vxr screen demo ", 0x1E);
  // One single-line box strip per colour, on black, and the colour as a background.
  for (int c = 0; c < 16 && c + 2 < last; ++c) {
    int r = c + 1;
    uint8_t fg = uint8_t(c == 0 ? 0x70 : c);  // black shows on grey
    char label[32];
    std::snprintf(label, sizeof label, " %02X %-13s", c, COLOUR_NAMES[c]);
    s.put(r, 2, 0xDA, fg);
    s.fill(r, 3, 8, 0xC4, fg);
    s.put(r, 11, 0xBF, fg);
    s.put(r, 12, 0xB3, fg);
    s.put(r, 13, 0xDB, fg);
    s.put(r, 14, 0xB1, fg);
    s.put_text(r, 15, label, fg);
    s.fill(r, 34, 8, ' ', uint8_t(c << 4));
    s.put_text(r, 34, " bg ", uint8_t(c << 4 | (c < 8 ? 0x0F : 0x00)));
  }
  s.put_text(last - 1, 2, "Press keys; Esc quits.", 0x07);
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: vxr_screen_demo\n"
      "  a frame in all sixteen colours; echoes the key words typed until Esc\n"
      "  (headless with VXR_KEYS or VXR_KEYS_FILE)\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc > 1) return vxr::tools::usage_error(USAGE);
  vxr::dos::RunContext& run = vxr::dos::run_context();
  Machine& m = run.machine();
  auto fe = vxr::terminal::start_front_end(m, run.display());
  TextScreen& s = m.screen();
  s.set_blink(false);  // all sixteen backgrounds
  s.set_cursor_shape(TextScreen::HIDDEN_SHAPE);
  draw_frame(s);
  int line = 0;
  KeyWord k;
  while ((k = m.keyboard().read()) != KW_ESC) {
    char text[40];
    std::snprintf(text, sizeof text, "key %04X %-12s", k, key_name(k).c_str());
    s.put_text(2 + line, 46, text, 0x0A);
    s.put_text(2 + (line + 1) % 16, 46, "                          ", 0x07);
    line = (line + 1) % 16;
  }
  // The word that ended it goes out after the terminal is given back, so it
  // stays where the demo ran.
  fe.reset();
  std::printf("key %04X %s\n", k, key_name(k).c_str());
  return 0;
}
