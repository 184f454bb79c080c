#include "platform/terminal/front_end.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/terminal/curses.h"
#include "platform/terminal/disk_prompt.h"

namespace vxr::terminal {

using namespace vxr::bios;

namespace {

constexpr int FRAME_MS = 16;     // input wait between repaints
// A picture is the whole screen anew each time: while a program draws it
// row by row, it is sent at most this often.
constexpr auto GRAPHICS_FRAME = std::chrono::milliseconds(40);
constexpr int ALT_WAIT_MS = 30;  // a key this soon after ESC is Alt+key
constexpr char MOUSE_ANY_ON[] = "\033[?1003h";
constexpr char MOUSE_ANY_OFF[] = "\033[?1003l";

// The front end that has the terminal now, for the exit and signal paths,
// and how to give the terminal its own cursor style back: this module's own
// record.
struct TerminalRecord {
  std::atomic<FrontEnd*> active{nullptr};
  std::atomic<bool> curses_open{false};
  char cursor_reset[32] = {};  // terminfo Se, when the renderer may set a style
};
TerminalRecord g_terminal;

// What the front end set outside curses: any-motion mouse reports, the
// cursor's style. Written straight to the terminal, also from a signal.
void undo_terminal_modes() {
  ssize_t n = write(STDOUT_FILENO, MOUSE_ANY_OFF, sizeof MOUSE_ANY_OFF - 1);
  if (g_terminal.cursor_reset[0]) n = write(STDOUT_FILENO, g_terminal.cursor_reset, std::strlen(g_terminal.cursor_reset));
  (void)n;
}

void put_terminal_back() {
  if (!g_terminal.curses_open.exchange(false)) return;
  undo_terminal_modes();
  endwin();
}

// Se where the terminal has both Ss and a short enough Se.
void learn_cursor_reset() {
  g_terminal.cursor_reset[0] = 0;
  const char* ss = tigetstr("Ss");
  const char* se = tigetstr("Se");
  const char* none = reinterpret_cast<const char*>(-1);
  if (ss && ss != none && se && se != none && std::strlen(se) < sizeof g_terminal.cursor_reset)
    std::strcpy(g_terminal.cursor_reset, se);
}

// Terminal types whose entries are missing on many hosts (xterm-kitty,
// alacritty, foot, wezterm...) speak xterm: these stand in, the first the
// terminfo database has.
constexpr const char* FALLBACK_TYPES[] = {"xterm-256color", "xterm"};

// Curses on the terminal of TERM, or on a fallback (said once on stderr
// before the screen is taken, so it stays readable). A type that cannot
// move the cursor draws frames as a stream of text: that is no terminal.
SCREEN* open_terminal(NoTerminal* why) {
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "dumb") == 0) {
    *why = NoTerminal::NO_CURSOR;
    return nullptr;
  }
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  for (size_t i = 0; !screen && i < std::size(FALLBACK_TYPES); ++i) {
    screen = newterm(FALLBACK_TYPES[i], stdout, stdin);
    if (screen)
      std::fprintf(stderr, "%s: no terminfo entry for TERM=%s; using %s\n", program_invocation_short_name, term,
                   FALLBACK_TYPES[i]);
  }
  if (!screen) {
    *why = NoTerminal::CANNOT_START;
    return nullptr;
  }
  const char* cup = tigetstr("cup");
  if (!cup || cup == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(screen);
    *why = NoTerminal::NO_CURSOR;
    return nullptr;
  }
  return screen;
}

void on_fatal_signal(int sig) {
  put_terminal_back();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void at_exit() {
  if (FrontEnd* fe = g_terminal.active.load()) fe->stop();
  put_terminal_back();
}

constexpr int FATAL_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

}  // namespace

FrontEnd::FrontEnd(Machine& m, const display::DisplayState& graphics) : m_(m), graphics_(graphics) {}

FrontEnd::~FrontEnd() { stop(); }

bool FrontEnd::start() {
  if (running_) return true;
  failure_ = NoTerminal::NONE;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    failure_ = NoTerminal::NOT_A_TERMINAL;
    return false;
  }
  std::setlocale(LC_ALL, "");
  const char* cs = nl_langinfo(CODESET);
  bool utf8 = cs && std::strcmp(cs, "UTF-8") == 0;
  set_escdelay(25);
  if (!open_terminal(&failure_)) return false;
  learn_cursor_reset();
  g_terminal.curses_open = true;
  static bool hooks = false;
  if (!hooks) {
    hooks = true;
    std::atexit(at_exit);
    for (int sig : FATAL_SIGNALS) std::signal(sig, on_fatal_signal);
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  mouseinterval(0);
  std::fputs(MOUSE_ANY_ON, stdout);
  std::fflush(stdout);
  keys_.learn_terminal_keys();
  renderer_ = std::make_unique<Renderer>(m_, utf8, stdout, graphics_);
  renderer_->invalidate();
  renderer_->paint();
  painted_generation_ = m_.screen().generation();
  beeps_ = m_.speaker().beeps();
  stop_ = false;
  running_ = true;
  g_terminal.active = this;
  thread_ = std::thread([this] { loop(); });
  return true;
}

void FrontEnd::stop() {
  if (!running_) return;
  stop_ = true;
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  running_ = false;
  FrontEnd* self = this;
  g_terminal.active.compare_exchange_strong(self, nullptr);
  put_terminal_back();
}

void FrontEnd::suspend() {
  // The thread takes curses_ again at once after each read; it steps aside
  // while someone waits, or a suspend could wait for ever.
  ++waiting_;
  std::lock_guard<std::mutex> lock(curses_);
  --waiting_;
  if (suspended_ || !running_) return;
  suspended_ = true;
  std::fflush(stdout);
  undo_terminal_modes();
  def_prog_mode();
  endwin();
}

void FrontEnd::resume() {
  ++waiting_;
  std::lock_guard<std::mutex> lock(curses_);
  --waiting_;
  if (!suspended_) return;
  reset_prog_mode();
  std::fputs(MOUSE_ANY_ON, stdout);
  std::fflush(stdout);
  clearok(curscr, TRUE);
  renderer_->invalidate();
  suspended_ = false;
}

void FrontEnd::take_key(KeyWord k) {
  if (k) type_ahead_.offer(m_.keyboard(), k);
}

void FrontEnd::take_mouse() {
  MEVENT ev;
  if (getmouse(&ev) != OK) return;
  m_.mouse().move_to_cell(ev.y, ev.x);
  struct Edge {
    mmask_t mask;
    MouseButton button;
    bool down;
  } edges[] = {
      {BUTTON1_PRESSED, MOUSE_LEFT, true},  {BUTTON1_RELEASED, MOUSE_LEFT, false},
      {BUTTON3_PRESSED, MOUSE_RIGHT, true}, {BUTTON3_RELEASED, MOUSE_RIGHT, false},
  };
  for (const auto& e : edges)
    if (ev.bstate & e.mask) m_.mouse().set_button(e.button, e.down);
  // A click reported whole still counts one press and ends released.
  if (ev.bstate & BUTTON1_CLICKED) m_.mouse().set_button(MOUSE_LEFT, true), m_.mouse().set_button(MOUSE_LEFT, false);
  if (ev.bstate & BUTTON3_CLICKED) m_.mouse().set_button(MOUSE_RIGHT, true), m_.mouse().set_button(MOUSE_RIGHT, false);
}

// One key, or ESC and the key after it (Alt), from the terminal.
void FrontEnd::read_input() {
  wint_t ch;
  wtimeout(stdscr, FRAME_MS);
  int r = wget_wch(stdscr, &ch);
  bool alt = false;
  while (r != ERR) {
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        renderer_->invalidate();
      } else if (ch == KEY_MOUSE) {
        take_mouse();
      } else {
        take_key(keys_.from_code(int(ch), alt));
      }
      return;
    }
    if (ch == 0x1B && !alt) {
      // ESC alone is Esc; with a key right behind it, Alt+key.
      wtimeout(stdscr, ALT_WAIT_MS);
      r = wget_wch(stdscr, &ch);
      if (r == ERR) {
        take_key(KW_ESC);
        return;
      }
      if (r == OK && ch == 0x1B) {
        take_key(KW_ESC);
        continue;  // the second ESC may itself prefix a key
      }
      alt = true;
      continue;
    }
    if (ch == DISK_PROMPT_CHAR && !alt) {
      ask_for_disk(m_);
      renderer_->invalidate();
      return;
    }
    take_key(KeyDecoder::from_char(uint32_t(ch), alt));
    return;
  }
}

void FrontEnd::serve_terminal_loan() {
  bool wanted = m_.terminal_wanted();
  if (wanted && !lent_) {
    suspend();
    lent_ = true;
    m_.terminal_lent(true);
  } else if (!wanted && lent_) {
    resume();
    lent_ = false;
    m_.terminal_lent(false);
  }
}

void FrontEnd::loop() {
  while (!stop_) {
    serve_terminal_loan();
    if (suspended_ || waiting_) {
      usleep(waiting_ ? 1000 : FRAME_MS * 1000);
      continue;
    }
    std::lock_guard<std::mutex> lock(curses_);
    if (suspended_) continue;
    type_ahead_.drain(m_.keyboard());
    read_input();
    uint32_t b = m_.speaker().beeps();
    if (b != beeps_) {
      beeps_ = b;
      beep();
    }
    uint32_t g = m_.screen().generation();
    bool held = load_shared(m_.state().video.update_hold) != 0;
    if (!held && (g != painted_generation_ || renderer_->stale())) {
      auto now = std::chrono::steady_clock::now();
      bool graphics = renderer_->showing_graphics();
      if (graphics && now - graphics_painted_ < GRAPHICS_FRAME) continue;
      painted_generation_ = g;
      renderer_->paint();
      if (graphics) graphics_painted_ = now;
    }
  }
}

std::unique_ptr<FrontEnd> start_front_end(Machine& m, const display::DisplayState& graphics) {
  if (m.headless() || !m.is_owner()) return nullptr;
  auto fe = std::make_unique<FrontEnd>(m, graphics);
  if (!fe->start()) {
    m.lose_terminal(fe->failure());
    return nullptr;
  }
  return fe;
}

}  // namespace vxr::terminal
