// The machine: the per-process record that holds this process's view of the
// run's arena and the BIOS pieces over it. Every program gets it from its
// run context (Machine::for_program); it joins the run named in the environment, or, for a
// program started on its own, sets up a new run (headless when a key script
// is given or there is no terminal).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/clock.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/machine_state.h"
#include "platform/bios/mouse.h"
#include "platform/bios/script.h"
#include "platform/bios/speaker.h"
#include "platform/bios/text_screen.h"
#include "platform/memory/arena.h"

namespace vxr::bios {

inline constexpr int EXIT_NO_TERMINAL = 75;
inline constexpr int EXIT_SCRIPT_EXHAUSTED = 77;
inline constexpr int EXIT_SCRIPT_BAD = 70;  // as vxr ends on a bad script; 78 is only ever a crash

// Why a run that was not asked to be headless has no terminal to serve it.
// Such a run goes on headless; a program that then waits for a key ends with
// EXIT_NO_TERMINAL and one line on standard error, not a screen dump.
enum class NoTerminal : uint8_t {
  NONE = 0,
  NOT_A_TERMINAL = 1,   // standard input or output is not a terminal
  NO_CURSOR = 2,        // the terminal type cannot address the cursor (TERM=dumb)
  CANNOT_START = 3,     // the terminal could not be set up
};
// The one line that says so, without the program's name.
const char* no_terminal_text(NoTerminal why);

// The text rows a run takes by default: the largest of 50 (VGA) and 43 (EGA)
// that a terminal of this many lines shows whole, else 25. Sixty rows only on
// request: modules lay out at most 51 lines of them.
int fitting_rows(int terminal_lines);

struct RunOptions {
  bool interactive = false;  // the terminal owner serves keys and screen
  int rows = 0;              // 25, 43, 50 or 60; 0: as the terminal allows (fitting_rows)
  bool mono = false;         // a monochrome adapter: mode 7 at B000h
  bool ega = true;           // int 10h 12h/BL=10h reports EGA/VGA
  bool ega_only = false;     // an EGA, not a VGA (VXR_EGA=ega)
  MouseVector mouse = MouseVector::DRIVER;
  uint32_t start_ticks = 0;  // tick count at the start (interactive: local time)
  std::string script;        // key script text
  NoTerminal no_terminal = NoTerminal::NONE;  // headless for want of a terminal
};

class Machine {
 public:
  explicit Machine(mem::Arena& arena);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // A program's machine over its arena (the run context keeps it): joins the
  // run the arena holds, or sets up the program's own run from the
  // environment. Null, with *error set, on a bad key script.
  static std::unique_ptr<Machine> for_program(mem::Arena& arena, std::string* error);

  // The options a program started on its own runs with: VXR_KEYS (script
  // text) or VXR_KEYS_FILE, VXR_ROWS (else as the terminal allows), VXR_MONO=1, VXR_MOUSE=none|iret|on,
  // VXR_EGA=0 (no EGA/VGA) or VXR_EGA=ega (an EGA without VGA); interactive when no script is given and stdin and stdout are
  // terminals. Without a script, VXR_HEADLESS or terminals the run is
  // headless with NoTerminal::NOT_A_TERMINAL.
  static RunOptions options_from_environment(std::string* error);

  // Joins the machine the arena already holds; false when it holds none.
  bool join();
  // Sets the machine up for a new run in this arena (the top program).
  // Returns false with a message when the script does not parse.
  bool start_run(const RunOptions& options, std::string* error);

  mem::Arena& arena() { return arena_; }
  MachineState& state() { return *state_; }
  const MachineState& state() const { return *state_; }
  bool headless() const { return !state_->interactive; }
  // The terminal owner could not serve the run after all: it goes on
  // headless, and the first wait for a key ends the program.
  void lose_terminal(NoTerminal why);
  // This process set the run up (and, interactive, owns the terminal).
  bool is_owner() const { return owner_; }

  TextScreen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  Clock& clock() { return clock_; }
  Speaker& speaker() { return speaker_; }

  // One poll: headless it costs POLL_COST_US and applies the script events
  // that are due; interactive it gives the CPU away now and then.
  void poll();
  // Nothing to do until input arrives. Headless: the clock jumps to the next
  // script event and applies it, or, with the script used up, a snapshot is
  // written and the program exits 77. Interactive: sleeps until input or a
  // short timeout. Callers loop: while (!condition) idle_wait();
  void idle_wait();
  [[noreturn]] void script_exhausted();
  // Run before the program exits on a used-up script (or for want of a
  // terminal), since nothing of the program's own clean-up runs then: the
  // DOS layer removes the temporary files the program still has open.
  void on_script_exit(std::function<void()> hook) { exit_hooks_.push_back(std::move(hook)); }

  // Writes $VXR_SNAP_DIR/NAME.txt (or NAME.png through the graphics hook in a
  // graphics mode). Returns 0, -1 without VXR_SNAP_DIR, or errno.
  int snapshot(const std::string& name);
  // The display layer's writer for graphics modes: path without extension.
  void set_graphics_snapshot(std::function<int(const std::string& path)> hook) { graphics_snap_ = std::move(hook); }

  // Host-only script events. The host's command poll (a poll): the answer a
  // `hostcmd` left, once, else 0. The host's pick-directory question: the
  // answer of a `pickdir` that was applied or is the next event (the clock
  // moves on to it, as a blocking read's does); false when the user gave none.
  uint16_t take_host_command();
  bool take_pick_directory(std::string* path);
  // The disk the user put in a drive (0 = A): at the terminal's prompt, or
  // by an applied `insert` or `eject` of the script. Once; false when
  // nothing changed there since the last call.
  bool take_media_change(uint8_t drive, std::string* disk);
  // The terminal's prompt answer; false for a path too long to keep.
  bool request_media_change(uint8_t drive, const std::string& disk);

  // DOS standard output in a run whose terminal another process owns: the
  // text goes onto the run's screen at the cursor, as DOS puts it there, and
  // into the console log. console_log() gives the log (code page 437), which
  // the owner prints once the screen is gone, so the words stay readable.
  bool console_on_screen() const { return !headless() && !owner_; }
  void console_write(const uint8_t* p, size_t n);
  std::string console_log() const;

  // A program that starts a Linux program on the terminal while another
  // process owns it: borrow_terminal() asks the owner to give the terminal
  // up and waits until it has (at most a few seconds), give_back_terminal()
  // lets the owner take it again and repaint (the owner calls it too, after a
  // program that may have ended with the terminal borrowed). The owner's side:
  // terminal_wanted() and terminal_lent(bool) once it has done as asked.
  void borrow_terminal();
  void give_back_terminal();
  bool terminal_wanted() const;
  void terminal_lent(bool lent);

  // Wakes anyone waiting on input (the key ring or the mouse changed).
  void notify_input();
  // Called when a key was taken from the buffer: lets the script go on.
  void key_taken();

 private:
  void load_script();
  void pump();
  bool script_done() const;

  mem::Arena& arena_;
  MachineState* state_;
  bool owner_ = false;
  uint32_t polls_ = 0;
  std::vector<ScriptEvent> events_;
  std::function<int(const std::string&)> graphics_snap_;
  std::vector<std::function<void()>> exit_hooks_;
  TextScreen screen_;
  Keyboard keyboard_;
  Mouse mouse_;
  Clock clock_;
  Speaker speaker_;
};

// Atomic access to fields the terminal owner and a child share.
template <class T> inline T load_shared(const T& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }
template <class T> inline void store_shared(T& v, T x) { __atomic_store_n(&v, x, __ATOMIC_RELEASE); }
template <class T> inline T bump_shared(T& v) { return __atomic_add_fetch(&v, T(1), __ATOMIC_ACQ_REL); }

}  // namespace vxr::bios
