/*
 * Holds the program's fixed wording and turns it into failure messages, usage text and help pages.
 * Failures are looked up by id in a table that pairs a format with an exit code, and
 * failure_message fills in the arguments. The printed help joins its lines with line ends, while
 * help_pages keeps each line as a string of its own. KEY_LINES and MORE_HELP serve both forms, so
 * a change to either shows in print and on the screen. A blank line inside a page has to be a
 * single space, because an empty string ends the page.
 */
#include "compare/messages.h"

#include <iterator>

#include "compare/format_output.h"
#include "compare/settings.h"

namespace vxr::compare {

// The banner lines have external linkage only because messages.h declares them extern; a const
// pointer at namespace scope is otherwise local to its file.
const char* const BANNER_LINE1 = "QDX 6.0  side-by-side text file compare with re-synchronisation";
const char* const BANNER_LINE2 = "Part of the vexrum file manager suite; free to copy, no warranty.";

namespace {

// Rows are found by id, so their order is free except that NONE must stay first: failure_text
// falls back to row 0.
struct FailureRow {
  Failure id;
  FailureText text;
};

// A missing backup ends with "can't find file" (2): 0 would tell a batch
// file that the files are equal.
const FailureRow FAILURES[] = {
    {Failure::NONE, {"", 0, false}},
    {Failure::CANT_OPEN_FILE1, {"QDX: Can't open file 1 (%s)", EXIT_NO_FILE, false}},
    {Failure::CANT_OPEN_FILE2, {"QDX: Can't open file 2: %s\n                    or: %s", EXIT_NO_FILE, false}},
    {Failure::CANNOT_FIND_FILE2, {"Cannot find file2", EXIT_NO_FILE, false}},
    {Failure::BACKUP_NOT_FOUND, {"%s (backup file not found) \n", EXIT_NO_FILE, false}},
    {Failure::NO_TABLE_MEMORY, {"QDX: Out of memory (can't allocate initial line control arrays)", EXIT_NO_MEMORY, false}},
    {Failure::NO_STORAGE_MEMORY, {"QDX: Out of memory (for file storage)", EXIT_NO_MEMORY, false}},
    {Failure::CANT_OPEN_FILE, {"QDX: Can't open file.", EXIT_NO_FILE, false}},
    {Failure::TOO_MANY_LINES, {"QDX: Out of memory (file has too many lines)", EXIT_NO_MEMORY, false}},
    {Failure::TOO_MANY_BLOCKS, {"QDX: Out of memory (too many az blocks)", EXIT_NO_MEMORY, false}},
    {Failure::AZ_PUT_FAILED, {"QDX: Memory corrupt (az put failed)", EXIT_NO_MEMORY, false}},
    {Failure::FREE_FAILED, {"\nQDX: Error freeing up DOS memory control blocks.", EXIT_NO_MEMORY, false}},
    {Failure::INVALID_OPTION, {"\nInvalid option found on the command line (%s)\n", EXIT_HELP_OR_SYNTAX, true}},
    {Failure::TOO_MANY_NAMES, {"\nToo many file names (%s)\n", EXIT_HELP_OR_SYNTAX, true}},
    {Failure::FILE2_SYNTAX, {"\nFile2 syntax is invalid (%s)\n", EXIT_HELP_OR_SYNTAX, true}},
};

// The defaults are plain text, not taken from settings, so a changed default needs its line here
// changed as well. Lines carry no line end; usage_text adds it.
const char* const USAGE_LINES[] = {
    "  usage: QDX    [-option(s)]  file1  [file2, or a different path] ",
    "options: ?      more help ",
    "         #      matching line count[1..9]   (default is 4       ) ",
    "         b      black and white colors      (default is color   ) ",
    "         c      case insensitive compare    (default is sensitiv) ",
    "         d      differential display mode   (default is off     ) ",
    "         h      horizontal split            (default is vertical) ",
    "         l      compress blank lines        (default is no      ) ",
    "         n      line numbers off            (default is on      ) ",
    "         s      sync scan +500 lines        (default is 100     ) ",
    "         t      tall ega/vga screen         (default is no      ) ",
    "         w      compress white space        (default is no      ) ",
    "         ~      oldest Korvo backup 1st     (default is newest  ) ",
};

// Twenty lines make help page 1 exactly 25 lines: 3 from page_start, these 20, a blank and
// MORE_HELP. One more line here pushes the closing line down.
const char* const KEY_LINES[] = {
    "         KEY    DESCRIPTION ",
    "         ESC    exit with errorlevel 3 (for stopping batch files) ",
    "         ENTER  exit with errorlevel 0 (for continuing batch files) ",
    "         ARROWS scroll up, down, left, right, etc ",
    "         SPACE  scroll to next difference, exit(0) if none found ",
    "         +      scroll to next difference ",
    "         -      scroll to previous difference ",
    "         ALT-Fn same as F2-F4 using Korvo multi-window syntax",
    "         F2     edit both files (EDITOR file1 file2) ",
    "         F3     edit file 1 (set EDITOR= or VXEDITOR=) ",
    "         F4     edit file 2 (set EDITOR= or VXEDITOR=) ",
    "         F5     command.com (set COMSPEC=) ",
    "         0..8   expand tabs to n columns (default is 8) ",
    "         C      case sensitivity on/off ",
    "         H      toggle vertical/horizontal split screen ",
    "         N      toggle line numbers on/off ",
    "         P      reverse the polarity of the file sync logic ",
    "         S      toggle re-sync scan from 100 to 500 lines ",
    "         T      tall ega screen toggle ",
    "         W      white space compression on/off ",
};

// Closes the pages that have another behind them; the mouse page is the last and carries its own
// closing line without F1.
const char* const MORE_HELP = "         ESC cancel  F1 more help";

// The numbers are literal text and must match the EXIT_ constants that FAILURES uses, for example
// 2 for a file that can't be found.
const char* const ERRORLEVEL_LINES[] = {
    "         ERRORLEVEL returned to DOS batch files",
    " ",
    "         0      no differences -or- ENTER was pressed ",
    "         1      help invoked -or- bad command line syntax ",
    "         2      can't find file ",
    "         3      ESC was pressed ",
    "         4      out of memory ",
};

// The mouse page: a double frame over columns 11-64 picturing the compare
// screen, with the click zones marked by shaded blocks (code page 437).
const char* const MOUSE_LINES[] = {
    "                           MOUSE USAGE",
    "          \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "          \xBA\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\xBA",
    "          \xBA\xB3\xB1    next diff <--- left-click ---> prev diff    \xB1\xB3\xBA",
    "          \xBA\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\xBA",
    "          \xBA\xB1 left-click to page up                             \xBA",
    "          \xBA                                                    \xBA",
    "          \xBA                \xB1 left-click to scroll up           \xBA",
    "          \xBA                                                    \xBA",
    "          \xBA                                                    \xBA",
    "          \xBA                \xB1 left click to scroll down         \xBA",
    "          \xBA                                                    \xBA",
    "          \xBA                                                    \xBA",
    "          \xBA\xB1 left-click to page down                           \xBA",
    "          \xBA                                                    \xBA",
    "          \xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
    "                        right-click to exit to dos",
    " ",
    " ",
    " ",
    "         ESC cancel",
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// update.
template <size_t N>
void append_lines(std::vector<std::string>& page, const char* const (&lines)[N]) {
  page.insert(page.end(), std::begin(lines), std::end(lines));
}

std::vector<std::string> page_start() { return {BANNER_LINE1, BANNER_LINE2, " "}; }

}  // namespace

const FailureText& failure_text(Failure f) {
  for (const FailureRow& r : FAILURES)
    if (r.id == f) return r.text;
  // An id without a row gets NONE's empty text and exit code 0, so a new Failure value needs its
  // row in FAILURES.
  return FAILURES[0].text;
}

std::string failure_message(Failure f, const std::string& a, const std::string& b) {
  const FailureText& t = failure_text(f);
  // Both arguments are passed whatever the format; only CANT_OPEN_FILE2 has two places to fill.
  std::string s = format_output(t.format, {a, b});
  // Formats with usage_follows end in their own line end; the others get one here, so
  // CANT_OPEN_FILE1 with a.txt gives "QDX: Can't open file 1 (a.txt)" and a line end.
  if (!t.usage_follows) s += '\n';
  return s;
}

std::string usage_text() {
  std::string s = std::string(BANNER_LINE1) + "\n" + BANNER_LINE2 + "\n";
  for (const char* line : USAGE_LINES) s += std::string(line) + "\n";
  return s;
}

// The first help page below the usage, with its closing line.
std::string key_help_text() {
  // No banner here, since usage_text supplies it; the blank line sets the keys apart from the
  // option list.
  std::string s = " \n";
  for (const char* line : KEY_LINES) s += std::string(line) + "\n";
  return s + " \n" + MORE_HELP + "\n";
}

const std::vector<std::vector<std::string>>& help_pages() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::vector<std::vector<std::string>> PAGES = [] {
    // Three filled pages and an empty one; another page needs this count raised so that the last
    // stays empty.
    std::vector<std::vector<std::string>> pages(4);
    pages[0] = page_start();
    append_lines(pages[0], KEY_LINES);
    pages[0].push_back(" ");
    pages[0].push_back(MORE_HELP);
    pages[1] = page_start();
    append_lines(pages[1], ERRORLEVEL_LINES);
    for (int i = 0; i < 14; ++i) pages[1].push_back(" ");
    pages[1].push_back(MORE_HELP);
    pages[2] = page_start();
    append_lines(pages[2], MOUSE_LINES);
    // pages[3] stays empty: it ends the list.
    return pages;
  }();
  return PAGES;
}

}  // namespace vxr::compare
