// The small part of a batch file the host runs after the menu editor's
// result 2: echo off, a drive change, CD and a program with its arguments.
// Lines are taken apart here and run through the DOS layer, never a shell.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vxr::host {

struct BatchStep {
  enum Kind : uint8_t { ECHO_OFF, DRIVE, CHDIR, RUN, UNKNOWN } kind = UNKNOWN;
  std::string argument;  // the drive letter, the directory, the program
  std::string tail;      // a program's command tail (" ARGS", or "")
  std::string line;      // as written
};

// The batch text's lines (CR LF or LF), blank ones left out.
std::vector<BatchStep> parse_menu_batch(std::string_view text);

}  // namespace vxr::host
