/*
 * Edits one line of text at the bottom of the screen and turns it into a drive number and a path
 * for the machine. Esc or an answer without a drive letter and colon leaves the drives as they
 * were.
 */
#include "platform/terminal/disk_prompt.h"

#include <limits.h>
#include <stdlib.h>

#include <cctype>

#include "platform/bios/cp437.h"
#include "platform/terminal/curses.h"

namespace vxr::terminal {

namespace {

constexpr char QUESTION[] = "Disk for a drive (A: PATH, or A: alone to empty it; Esc cancels): ";

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void show(const std::string& line) {
  move(LINES - 1, 0);
  attrset(A_REVERSE);
  addstr(line.c_str());
  clrtoeol();
  attrset(A_NORMAL);
  refresh();
}

}  // namespace

bool parse_disk_answer(std::string_view text, uint8_t* drive, std::string* disk) {
  text = trim(text);
  // "b:disk.img" gives drive 1 and "disk.img"; the cast keeps bytes above 0x7F from reaching
  // isalpha as negative values.
  if (text.size() < 2 || text[1] != ':' || !std::isalpha(uint8_t(text[0]))) return false;
  *drive = uint8_t(std::toupper(uint8_t(text[0])) - 'A');
  *disk = std::string(trim(text.substr(2)));
  return true;
}

void ask_for_disk(bios::Machine& m) {
  std::string text;
  // Waits without limit; FrontEnd::read_input sets its own short timeout again at its next call.
  wtimeout(stdscr, -1);
  for (;;) {
    show(QUESTION + text);
    wint_t ch;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) continue;
    bool erase = (r == KEY_CODE_YES && ch == KEY_BACKSPACE) || (r == OK && (ch == 0x7F || ch == 0x08));
    if (erase) {
      // One whole UTF-8 character off the end.
      while (!text.empty() && (uint8_t(text.back()) & 0xC0) == 0x80) text.pop_back();
      if (!text.empty()) text.pop_back();
      continue;
    }
    if (r == KEY_CODE_YES) continue;
    if (ch == 0x1B) return;
    if (ch == '\r' || ch == '\n') break;
    if (ch >= 0x20) bios::append_utf8(text, char32_t(ch));
  }
  uint8_t drive = 0;
  std::string disk;
  if (!parse_disk_answer(text, &drive, &disk)) return;
  // The run's programs may stand in other directories: the path goes whole.
  char real[PATH_MAX];
  // A path realpath cannot resolve is passed on as typed, and an empty one, meaning no disk, skips
  // the lookup.
  if (!disk.empty() && ::realpath(disk.c_str(), real)) disk = real;
  m.request_media_change(drive, disk);
}

}  // namespace vxr::terminal
