// The terminal's media changer: Ctrl+] (as telnet's escape key) opens a
// prompt on the bottom line, and the answer puts another disk in a floppy
// drive, as a key script's insert does. DOS sees it at its next call there.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bios/machine.h"

namespace vxr::terminal {

inline constexpr uint32_t DISK_PROMPT_CHAR = 0x1D;  // Ctrl+]

// "A: /path/disk2.img", "b:disk.img" or "A:" alone (the drive left empty).
// False when the answer names no drive.
bool parse_disk_answer(std::string_view text, uint8_t* drive, std::string* disk);

// Asks on the last line and hands the answer to the machine; the caller
// holds curses and repaints afterwards.
void ask_for_disk(bios::Machine& m);

}  // namespace vxr::terminal
