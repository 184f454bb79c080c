// The program's fixed texts: failures with their exit codes, the usage, and
// the help pages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vxr::compare {

enum class Failure : uint8_t {
  NONE,
  CANT_OPEN_FILE1,      // name
  CANT_OPEN_FILE2,      // name as given, combined name
  CANNOT_FIND_FILE2,
  BACKUP_NOT_FOUND,     // file 1
  NO_TABLE_MEMORY,
  NO_STORAGE_MEMORY,
  CANT_OPEN_FILE,
  TOO_MANY_LINES,
  TOO_MANY_BLOCKS,
  AZ_PUT_FAILED,
  FREE_FAILED,
  INVALID_OPTION,       // the whole argument; usage follows
  TOO_MANY_NAMES,       // the argument; usage follows
  FILE2_SYNTAX,         // the argument; usage follows
};

struct FailureText {
  const char* format;
  int exit_code;
  bool usage_follows;   // printed as is, then the usage; else a line end follows
};
const FailureText& failure_text(Failure f);

// The text of a failure with its arguments filled in, line end included
// ("\n"; the console turns it into CR LF).
std::string failure_message(Failure f, const std::string& a = {}, const std::string& b = {});

// Banner, usage line and option block, one "\n"-ended line each.
std::string usage_text();
// The key list of help page 1 as the "?" help prints it after the usage.
std::string key_help_text();

// Help pages: lines written from row 1; a page ends at an empty line and an
// empty page ends the list. Byte strings in the screen's code page.
const std::vector<std::vector<std::string>>& help_pages();

extern const char* const BANNER_LINE1;
extern const char* const BANNER_LINE2;

}  // namespace vxr::compare
