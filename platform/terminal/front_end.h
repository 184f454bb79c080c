// The terminal front end, for the one process that owns the terminal (the
// host stand-in, or a program started on its own in a terminal). A thread
// reads the terminal into the key ring and the mouse state and repaints the
// arena's screen whenever its generation changes; programs of the run only
// write the arena. The terminal is put back as it was when the front end
// stops, at exit(), and on fatal signals.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/bios/machine.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/type_ahead.h"

namespace vxr::terminal {

class FrontEnd {
 public:
  // graphics: the process's display, drawn while a graphics mode is on.
  FrontEnd(bios::Machine& m, const display::DisplayState& graphics);
  ~FrontEnd();
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // Takes over the terminal on stdin/stdout and starts the thread; false
  // when stdin or stdout is not a terminal, the terminal type cannot move
  // the cursor, or curses cannot start (failure() says which). A type
  // without a terminfo entry is opened as the built-in xterm fallback.
  bool start();
  bios::NoTerminal failure() const { return failure_; }
  // Stops the thread and restores the terminal.
  void stop();
  // Hands the terminal to a program outside the run (an editor, a shell)
  // and takes it back afterwards, repainting everything.
  void suspend();
  void resume();

 private:
  void loop();
  // Gives the terminal up while a program of the run has borrowed it, and
  // takes it back when that program is done.
  void serve_terminal_loan();
  void read_input();
  void take_key(bios::KeyWord k);
  void take_mouse();

  bios::Machine& m_;
  const display::DisplayState& graphics_;
  KeyDecoder keys_;
  TypeAhead type_ahead_;
  std::unique_ptr<Renderer> renderer_;
  std::thread thread_;
  std::mutex curses_;  // the thread and suspend/resume take turns with curses
  std::atomic<bool> stop_{false};
  std::atomic<bool> suspended_{false};
  std::atomic<int> waiting_{0};  // callers waiting for curses_: the thread lets them in
  bool running_ = false;
  bios::NoTerminal failure_ = bios::NoTerminal::NONE;
  uint32_t painted_generation_ = 0;
  std::chrono::steady_clock::time_point graphics_painted_{};
  uint32_t beeps_ = 0;
  bool lent_ = false;  // suspended for a program that borrowed the terminal
};

// Starts the front end when this process owns an interactive run; null when
// the run is headless, another process owns the terminal, or there is none.
// A run whose terminal cannot be served goes on headless (lose_terminal):
// its first wait for a key ends the program with a one-line message.
std::unique_ptr<FrontEnd> start_front_end(bios::Machine& m, const display::DisplayState& graphics);

}  // namespace vxr::terminal
