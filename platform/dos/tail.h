// Command tails and environments as they pass between our processes: the
// split the DOS C start-up makes of a tail, and the byte-exact escaping that
// carries a tail or an environment block through a Linux environment value.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vxr::dos {

// Blanks and tabs separate arguments; double quotes group (and are dropped);
// 2n backslashes before a quote give n and the quote counts, 2n+1 give n and
// a literal quote; other backslashes are literal.
std::vector<std::string> split_tail(std::string_view tail);

// The tail DOS would have built from an argument vector: " " + the arguments
// joined by blanks, each one holding a blank, tab or quote in double quotes.
std::string tail_from_args(int argc, char** argv);

// "%", bytes below 20h, 7Fh and bytes from 80h become %XX; the rest stays.
std::string escape_bytes(std::string_view s);
// %XX back to bytes; a "%" not followed by two hex digits stays as it is.
std::string unescape_bytes(std::string_view s);

// The DOS environment a top program builds: VEXRUM, VXEDITOR, VXRTEMP and
// QDX as Linux has them; COMSPEC, PATH, TEMP, TMP, EDITOR only from
// DOSENV_<NAME> (their Linux values are Linux paths). COMSPEC defaults to
// C:\COMMAND.COM. Each string "NAME=value" NUL-ended.
std::string build_dos_environment(char** envp);
// The user's shell as a Linux path: COMSPEC when it names one, else SHELL,
// else /bin/sh. Programs that start "the command interpreter" start it.
std::string user_shell();
// The strings of an environment block, each NUL-ended, up to its empty string.
std::vector<std::string> environment_strings(std::string_view block);

}  // namespace vxr::dos
