// The key script that drives a headless run. Statements are separated by
// lines or ';', or simply follow each other ("snap pic key Esc": a statement
// ends at the next statement word that cannot be one of its own words; in a
// key list "up" and "down" are the arrow keys). '#' starts a comment:
//
//   type "abc"            characters with their US-keyboard scan codes
//   key Enter F1 Alt+X 0x4F31
//   ahead Esc "x"         typeahead: the keys reach the buffer together
//   mouse 24 73           pointer to row 24, column 73 (1-based)
//   click 24 73 left      move there, press and release (left by default)
//   down left / up right  a button goes down or up
//   shift ctrl alt        the shift flags from now on (shift alone: none)
//   wait 7                7 ticks of idle time before the next event (at the
//                         end: before the script counts as used up)
//   snap NAME             write the screen to $VXR_SNAP_DIR/NAME.txt
//   pickdir C:\OUT        the user's answer when the host asks for a directory
//   hostcmd stop          the host's command poll answers FFFFh, once
//   insert A disk2.img    another disk in drive A: (a FAT image or a directory,
//                         relative to where the run started); DOS sees it at
//                         its next call on the drive. "insert" is a key name
//                         too: after a key list it starts a line or follows ';'
//   eject A               drive A: is left empty
//
// Each input event becomes available 20 ms of virtual time after the one
// before it was taken, so drain loops see single keys one per wait and only
// an ahead group arrives at once. A host command, as a mouse event, is
// applied when it falls due and waits until polled; the next event follows
// a step later. A pickdir answers the host's question when it is already
// applied or is the next event (the question waits for it, as a read does).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/keys.h"

namespace vxr::bios {

inline constexpr uint64_t SCRIPT_STEP_US = 20000;
// After the script ran out, this much virtual time of polling with nothing
// to read ends the program as a blocked read would (a poll loop never blocks).
inline constexpr uint64_t SCRIPT_IDLE_LIMIT_US = 30000000;

enum class ScriptOp : uint8_t { KEY, AHEAD, MOVE, DOWN, UP, SHIFT, WAIT, SNAP, PICKDIR, HOSTCMD, MEDIA };

inline constexpr uint16_t HOST_COMMAND_STOP = 0xFFFF;
// The longest pickdir answer (bytes of code page 437).
inline constexpr size_t PICKDIR_MAX = 127;

struct ScriptEvent {
  ScriptOp op;
  uint8_t button = 0;        // DOWN, UP: MouseButton
  uint8_t row = 0, col = 0;  // MOVE: 0-based cell; MEDIA: row is the drive (0 = A)
  uint32_t value = 0;        // KEY: the word; SHIFT: flags; WAIT: ticks; HOSTCMD: the answer
  std::vector<KeyWord> keys; // AHEAD
  std::string name;          // SNAP; PICKDIR: the path in code page 437; MEDIA: the disk ("" = none)
  int line = 0;
};

// Parses a whole script. On a fault returns false with "line N: ..." in *error.
bool parse_script(std::string_view text, std::vector<ScriptEvent>* out, std::string* error);

// A snapshot name: letters, digits, '_', '-', '.', not starting with '.'.
bool valid_snapshot_name(std::string_view name);

}  // namespace vxr::bios
