#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/tests/rig.h"
#include "platform/terminal/curses.h"
#include "platform/terminal/renderer.h"

// ncurses keeps some of its memory to the end on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libncursesw\nleak:libtinfo\n"; }

using namespace vxr::bios;
using namespace vxr::terminal;

namespace {

// A curses screen writing into a pty, whose other end the test reads.
struct PtyScreen {
  int master = -1, slave = -1;
  FILE* out = nullptr;
  SCREEN* screen = nullptr;

  explicit PtyScreen(int rows, const char* term = "xterm-256color", const char* locale = "C.UTF-8") {
    std::setlocale(LC_ALL, locale);
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
    fcntl(master, F_SETFL, O_NONBLOCK);
    out = fdopen(dup(slave), "w");
    screen = newterm(term, out, stdin);
    if (!screen) return;
    set_term(screen);
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    drain();
  }
  ~PtyScreen() {
    if (screen) {
      endwin();
      delscreen(screen);
    }
    if (out) fclose(out);
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  std::string drain() {
    std::string got;
    char buf[65536];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) break;
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
};

// A display with no picture on it: text modes only.
const vxr::display::DisplayState& no_picture() {
  static const auto d = std::make_unique<vxr::display::DisplayState>();
  return *d;
}

}  // namespace

TEST(Renderer, PaintsChangedCellsOnly) {
  PtyScreen pty(25);
  ASSERT_TRUE(pty.screen) << "no terminfo for xterm-256color (ncurses-base)";
  Rig r;
  TextScreen& s = r->screen();
  s.put_text(0, 0, "\xC9\xCD\xCD\xBB", 0x1F);
  s.put_text(1, 0, "red", 0x04);
  s.put(2, 0, 0x00, 0x07);
  Renderer paint(*r, true, pty.out, no_picture());
  EXPECT_EQ(paint.paint(), 80 * 25);
  std::string out = pty.drain();
  EXPECT_NE(out.find("╔══╗"), std::string::npos);
  EXPECT_NE(out.find("red"), std::string::npos);
  EXPECT_NE(out.find("\033[31m"), std::string::npos);  // DOS red is curses red
  EXPECT_EQ(paint.paint(), 0);                          // nothing changed
  s.put(5, 5, 'x', 0x07);
  EXPECT_EQ(paint.paint(), 1);
  EXPECT_NE(pty.drain().find('x'), std::string::npos);
  // The shown pointer inverts its cell.
  r->mouse().reset();
  r->mouse().show();
  EXPECT_EQ(paint.paint(), 1);
  r->mouse().move_to_cell(5, 5);
  EXPECT_EQ(paint.paint(), 2);  // the cell it left and the cell it is on
  r->mouse().hide();
  EXPECT_EQ(paint.paint(), 1);
}

TEST(Renderer, AsciiTerminalsGetLineDrawing) {
  PtyScreen pty(25, "vt100", "C");
  ASSERT_TRUE(pty.screen);
  Rig r;
  r->screen().put_text(0, 0, "\xDA\xC4\xBF\x01", 0x07);
  Renderer paint(*r, false, stdout, no_picture());
  paint.paint();
  std::string out = pty.drain();
  EXPECT_NE(out.find("lqk"), std::string::npos);  // corners and line from the alternate set
  EXPECT_NE(out.find('?'), std::string::npos);     // no glyph for the face
}

// A graphics mode shows the display layer's screen as half blocks; text
// coming back is painted anew over a cleared screen.
TEST(Renderer, GraphicsModeShowsThePictureAndTextComesBack) {
  unsetenv("COLORTERM");  // 256 colours
  unsetenv("TMUX");
  PtyScreen pty(25);
  ASSERT_TRUE(pty.screen) << "no terminfo for xterm-256color (ncurses-base)";
  Rig r;
  auto d = std::make_unique<vxr::display::DisplayState>();
  vxr::display::graphics_init(*d, {320, 200, 0x13, vxr::display::PaletteModel::VGA_DAC});
  std::vector<uint8_t> row(320);
  for (int x = 0; x < 320; ++x) row[size_t(x)] = uint8_t(x < 160 ? 4 : 14);  // red | yellow
  for (int y = 0; y < 200; ++y) vxr::display::put_row_indices(*d, row.data(), 320, y);
  TextScreen& s = r->screen();
  s.put_text(3, 3, "before", 0x07);
  Renderer paint(*r, true, pty.out, *d);
  paint.paint();
  EXPECT_NE(pty.drain().find("before"), std::string::npos);

  s.set_mode(0x13);
  ASSERT_TRUE(paint.showing_graphics());
  EXPECT_TRUE(paint.stale());
  // 80 x 25 cells: the 4:3 area is 66 x 25 (50 half-cell rows).
  EXPECT_EQ(paint.paint(), 66 * 25);
  std::string out = pty.drain();
  EXPECT_NE(out.find("▀"), std::string::npos);
  EXPECT_NE(out.find("\x1b[38;5;124m"), std::string::npos) << "EGA red AA0000h";  // xterm's nearest
  EXPECT_NE(out.find("\x1b[38;5;227m"), std::string::npos) << "yellow FFFF55h";
  EXPECT_FALSE(paint.stale());
  d->palette[14][2] = 0;
  ++d->generation;
  EXPECT_TRUE(paint.stale());  // a palette change alone shows
  EXPECT_EQ(paint.paint(), 66 * 25);
  EXPECT_NE(pty.drain().find("\x1b[38;5;226m"), std::string::npos) << "FFFF00h";

  // A text mode again: the picture is cleared and every text cell repainted.
  s.set_mode(3);
  s.put_text(3, 3, "after", 0x07);
  EXPECT_FALSE(paint.showing_graphics());
  EXPECT_TRUE(paint.stale());
  EXPECT_EQ(paint.paint(), 80 * 25);
  out = pty.drain();
  EXPECT_NE(out.find("after"), std::string::npos);
  EXPECT_NE(out.find("\x1b[H\x1b[2J"), std::string::npos) << "cleared first";
  EXPECT_EQ(out.find("▀"), std::string::npos);
  EXPECT_FALSE(paint.stale());
  // A display still active after its program went back to text stays hidden.
  EXPECT_TRUE(d->active);
  EXPECT_EQ(paint.paint(), 0);
}

// The cursor shape's start line picks the form: bit 5 hides it, a start in
// the cell's top half is a block, lower down an underline. Terminals that
// can set the cursor's style get it (blinking, as the adapter's cursor);
// others get their "very visible" and normal cursor.
TEST(Renderer, CursorFormsFollowTheShape) {
  struct Case {
    const char* term;
    uint16_t shape;
    const char* sends;
  } cases[] = {
      {"xterm-256color", TextScreen::HIDDEN_SHAPE, "\033[?25l"},
      {"xterm-256color", 0x0007, "\033[1 q"},                 // block
      {"xterm-256color", TextScreen::NORMAL_SHAPE, "\033[3 q"},  // underline
      {"xterm-256color", 0x0307, "\033[1 q"},
      {"xterm-256color", 0x0407, "\033[3 q"},
      {"linux", TextScreen::HIDDEN_SHAPE, "\033[?25l\033[?1c"},
      {"linux", 0x0007, "\033[?25h\033[?8c"},  // cvvis
      {"linux", TextScreen::NORMAL_SHAPE, "\033[?25h\033[?0c"},  // cnorm
  };
  for (const Case& c : cases) {
    PtyScreen pty(25, c.term);
    ASSERT_TRUE(pty.screen) << "no terminfo for " << c.term << " (ncurses-base)";
    Rig r;
    r->screen().set_cursor(4, 9);
    // Start from the other form, so the one under test is a change.
    r->screen().set_cursor_shape(c.shape == TextScreen::HIDDEN_SHAPE ? TextScreen::NORMAL_SHAPE : TextScreen::HIDDEN_SHAPE);
    Renderer paint(*r, true, pty.out, no_picture());
    paint.paint();
    pty.drain();
    r->screen().set_cursor_shape(c.shape);
    paint.paint();
    std::string out = pty.drain();
    EXPECT_NE(out.find(c.sends), std::string::npos) << c.term << " shape " << std::hex << c.shape << ": " << out;
    if (c.shape != TextScreen::HIDDEN_SHAPE) {
      EXPECT_NE(out.find("\033[5;10H"), std::string::npos) << c.term << ": cursor not moved to its cell: " << out;
    }
  }
}
