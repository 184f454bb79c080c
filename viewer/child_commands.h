// The command lines the formatted view hands its two child programs, and
// the directory joins they are made of.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vxr::viewer {

// The directory, a backslash unless it already ends with one, and the name.
std::string join_directory(std::string_view directory, std::string_view name);

// A path as one argument of a command tail: in double quotes when it holds
// a blank or a tab.
std::string tail_argument(std::string_view path);

// "Z %s /B /V%c /T=%s" (pass one) and "Z %s /B /V1 /T=%s \n" (pass two).
// The Z stands where DOS keeps the tail's length byte; the tail itself is
// what follows it. None when that tail would pass the 126 characters DOS
// holds: such a command is refused, never cut.
std::optional<std::string> pass_one_command(std::string_view document, char version_digit,
                                            std::string_view intermediate);
std::optional<std::string> pass_two_command(std::string_view text_file, std::string_view intermediate);

// The tail EXEC passes: the command after its Z.
std::string_view command_tail_of(std::string_view command);

}  // namespace vxr::viewer
