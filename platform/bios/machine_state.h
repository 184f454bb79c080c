// The machine's records in the arena at MACHINE_STATE: what the BIOS, the
// clock, the mouse driver and the key script keep between the processes of a
// run. Fields that the terminal owner and a running child both touch are
// read and written atomically (see Machine); the rest belong to whichever
// process runs.
#pragma once
#include <cstdint>

#include "platform/memory/memory_map.h"

namespace vxr::bios {

inline constexpr char MACHINE_MAGIC[8] = {'V', 'X', 'R', 'M', 'A', 'C', 'H', '1'};

struct VideoState {
  uint32_t generation;   // bumped on every write to the text screen
  uint32_t update_hold;  // while not 0 the front end does not repaint
  uint8_t rows;          // text rows in use
  uint8_t run_rows;      // the rows a text mode set returns to
  uint8_t blink;         // 1: attribute bit 7 blinks; 0: bright background
  uint8_t ega;           // int 10h 12h/BL=10h reports an EGA/VGA
  uint8_t mono;          // monochrome adapter: mode 7 only
  uint8_t ega_only;      // an EGA without VGA: 350 scan lines, no int 10h 1A00h
  uint8_t reserved[2];
  uint16_t scan_lines;   // of the text mode: rows = scan lines / character height
  uint16_t status_3da;   // last value read from the status port (retrace toggles)
};

struct KeyState {
  uint32_t input_seq;  // bumped on every key pushed and every mouse change (futex word)
  uint32_t dropped;    // keys lost to a full buffer
};

enum class MouseVector : uint8_t { NONE = 0, IRET = 1, DRIVER = 2 };

struct MouseState {
  uint8_t present;      // a driver answers reset
  uint8_t vector;       // MouseVector the int 33h slot was set up with
  int16_t show_count;   // pointer shown while 0; reset leaves -1
  uint16_t x, y;        // pointer in pixels (cell x 8)
  uint16_t buttons;     // bit 0 left, bit 1 right
  uint16_t press_count[2];
  uint16_t press_x[2], press_y[2];
  uint16_t min_x, max_x, min_y, max_y;
  uint16_t ratio_x, ratio_y;  // mickeys per 8 pixels (0Fh)
  uint16_t threshold;         // double-speed threshold (13h)
  uint8_t double_press;       // the last left press followed the one before on its cell, in time
  uint8_t reserved;
  uint32_t left_press_tick;   // BIOS tick of the last left press, plus one (0: none yet)
};

struct ClockState {
  uint64_t virtual_us;   // headless: the virtual clock
  int64_t origin_ns;     // interactive: CLOCK_MONOTONIC at the start of the run
  uint32_t start_ticks;  // tick count at time 0
  uint32_t days;         // midnights passed, to raise the rollover flag once each
};

struct SpeakerState {
  uint8_t port61;   // last value written to port 61h
  uint8_t reserved[3];
  uint32_t beeps;   // speaker on-edges and teletype bells
};

struct ScriptState {
  uint32_t loaded;        // 1 when SCRIPT_TEXT holds the run's script
  uint32_t length;        // bytes of script text
  uint32_t next;          // index of the next event
  uint32_t waiting_take;  // 1 while keys the script put in the buffer are unread
  uint64_t available_us;  // the next event applies at or after this virtual time
  uint64_t exhausted_us;  // when the script ran out with the buffer empty (0 = not yet)
  uint32_t host_command;  // the host command poll's pending answer (0 = none)
  uint32_t pick_event;    // 1 + index of the applied pickdir not yet asked for (0 = none)
  uint32_t media_event[26];  // per drive: 1 + index of the applied insert or eject DOS has not seen
};

// A disk the user named at the terminal's prompt, for DOS to put in a drive.
inline constexpr uint32_t MEDIA_PATH_MAX = 247;
struct MediaRequest {
  uint32_t pending;  // 1 until DOS takes it
  uint8_t drive;     // 0 = A
  char path[MEDIA_PATH_MAX + 1];  // UTF-8 Linux path, NUL-ended; "" = empty the drive
  uint8_t reserved[3];
};

// A program of the run that starts a Linux program on the terminal (an
// editor, a shell) borrows the terminal from its owner for that time.
struct TerminalLoan {
  uint32_t wanted;  // 1 while a program wants the terminal (futex word)
  uint32_t lent;    // 1 while the owner has given it up (futex word)
};

struct MachineState {
  char magic[8];        // MACHINE_MAGIC once a run has set the machine up
  uint32_t owner_pid;   // the process that set it up (owns the terminal when interactive)
  uint8_t interactive;  // 1 when the terminal owner serves keys and screen
  uint8_t no_terminal;  // NoTerminal: why a run that wanted a terminal went headless
  uint8_t reserved[2];
  VideoState video;
  KeyState keys;
  MouseState mouse;
  ClockState clock;
  SpeakerState speaker;
  ScriptState script;
  MediaRequest media;
  char run_dir[256];  // where the run started: a script's relative disk paths start there ("" = too long)
  TerminalLoan loan;
};
static_assert(sizeof(MachineState) <= mem::CONSOLE_LOG - mem::MACHINE_STATE);
static_assert(mem::MACHINE_STATE % 64 == 0);

}  // namespace vxr::bios
