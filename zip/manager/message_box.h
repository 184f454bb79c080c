// The archive manager's message box: one of the numbered messages on the
// bottom row, waiting for a key. While a command works through the tagged
// members the box offers Esc as well, and Esc (in either layout) ends the
// running command at its error trap frame.
#pragma once
#include <cstdint>
#include <string_view>

#include "lib/command_line.h"
#include "lib/critical_error.h"
#include "lib/key_ring.h"
#include "lib/script_image.h"
#include "lib/trap_frame.h"

namespace vxr::zip {

inline constexpr uint16_t SCOPE_CURRENT = 0, SCOPE_TAGGED = 0xFFFF;
inline constexpr uint16_t NO_MESSAGE = 0xFFFF;

class MessageBox {
 public:
  MessageBox(host::HostServices& host, lib::KeyInput& keys, lib::CommandLine& command_line,
             lib::TrapFrames& frames, lib::CriticalErrorHandler* critical = nullptr);

  // Shows message number (FFFFh: nothing). After a cancelled critical error
  // the box is not shown: the flag is cleared and failure set.
  void show_message(uint16_t number);
  // The box for a text of the caller's.
  void show_text(std::string_view text);

  uint16_t scope = SCOPE_CURRENT;
  bool failure = false;

 private:
  host::HostServices& host_;
  lib::KeyInput& keys_;
  lib::CommandLine& command_line_;
  lib::TrapFrames& frames_;
  lib::CriticalErrorHandler* critical_;
  lib::ScriptImage zones_;
};

}  // namespace vxr::zip
