// A full 80x50 repaint into a pty: every cell changes, in all sixteen
// colours; reports the time and the bytes the terminal receives.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>

#include <memory>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <thread>

#include "platform/bios/machine.h"
#include "platform/terminal/curses.h"
#include "platform/terminal/renderer.h"

using namespace vxr::bios;

// range(0): 0 = every cell in another colour (the worst case), 1 = a
// screen as the modules draw one: rows of text in a few colours.
static void BM_FullRepaint80x50(benchmark::State& state) {
  const bool text_like = state.range(0) == 1;
  int master, slave;
  winsize ws{};
  ws.ws_row = 50;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  std::atomic<bool> done{false};
  std::atomic<uint64_t> bytes{0};
  // Drains the pty so that repaints don't block on a full buffer; the 10 ms poll limit lets the
  // loop see done when no output comes.
  std::thread reader([&] {
    char buf[65536];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) bytes += uint64_t(n);
    }
  });
  std::setlocale(LC_ALL, "C.UTF-8");
  // The stream owns a duplicate, so fclose(out) and close(slave) each close their own descriptor.
  FILE* out = fdopen(dup(slave), "w");
  SCREEN* scr = newterm("xterm-256color", out, stdin);
  set_term(scr);
  start_color();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);

  vxr::mem::Arena arena;
  arena.create(vxr::mem::ArenaMode::HEADLESS);
  Machine m(arena);
  std::string err;
  RunOptions o;
  o.rows = 50;
  m.start_run(o, &err);
  // With blink off, attribute bit 7 selects a bright background, so the 256 attributes give 256
  // colour combinations.
  m.screen().set_blink(false);
  auto picture = std::make_unique<vxr::display::DisplayState>();
  vxr::terminal::Renderer renderer(m, true, stdout, *picture);
  renderer.paint();
  uint64_t start_bytes = 0, frames = 0;
  uint8_t* cells = m.screen().cells();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 80 * 50; ++i) {
      if (text_like) {
        int row = i / 80, col = i % 80;
        cells[i * 2] = uint8_t(col == 0 || col == 79 ? 0xBA : 'a' + (i + frames) % 26);
        // The body's background alternates between frames, 0x1F to 0x2F and 0x1E to 0x2E, so body
        // cells change even where the border glyph stays; the top and bottom rows keep 0x70.
        cells[i * 2 + 1] = uint8_t(row == 0 || row == 49 ? 0x70 : (col < 40 ? 0x1F : 0x1E) + (frames & 1) * 0x10);
      } else {
        cells[i * 2] = uint8_t(0xB0 + (i + frames) % 48);  // box and block glyphs
        cells[i * 2 + 1] = uint8_t((i + frames * 7) % 256);
      }
    }
    m.screen().touch();
    // Output the reader has counted before the first timed repaint is left out of the average.
    if (frames == 0) start_bytes = bytes;
    state.ResumeTiming();
    benchmark::DoNotOptimize(renderer.paint());
    ++frames;
  }
  // Gives the reader time to count the last repaint before the total is taken.
  usleep(50000);
  state.counters["bytes_per_repaint"] = double(bytes - start_bytes) / double(frames);
  done = true;
  // The reader must end before master is closed, as it still polls that descriptor.
  reader.join();
  endwin();
  delscreen(scr);
  fclose(out);
  close(slave);
  close(master);
}
BENCHMARK(BM_FullRepaint80x50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
