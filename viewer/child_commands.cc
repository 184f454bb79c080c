/*
 * Builds the command strings of both passes and cuts their tails back out. Each pass quotes its
 * paths, joins them behind the Z and hands the result to one shared length check, so a caller gets
 * the whole command or nothing.
 */
#include "viewer/child_commands.h"

namespace vxr::viewer {

namespace {

constexpr size_t TAIL_MAX = 126;

std::optional<std::string> checked(std::string command) {
  // The Z is not counted: 127 characters in all still pass, 128 are refused.
  if (command_tail_of(command).size() > TAIL_MAX) return std::nullopt;
  return command;
}

}  // namespace

std::string join_directory(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // An empty directory is tested first because back() needs a character.
  if (out.empty() || out.back() != '\\') out += '\\';
  out += name;
  return out;
}

std::string tail_argument(std::string_view path) {
  if (path.find_first_of(" \t") == std::string_view::npos) return std::string(path);
  return "\"" + std::string(path) + "\"";
}

std::optional<std::string> pass_one_command(std::string_view document, char version_digit,
                                            std::string_view intermediate) {
  // The quotes enclose /T= and its path together, keeping them one argument.
  return checked("Z " + tail_argument(document) + " /B /V" + version_digit + " " +
                 tail_argument("/T=" + std::string(intermediate)));
}

std::optional<std::string> pass_two_command(std::string_view text_file, std::string_view intermediate) {
  return checked("Z " + tail_argument(text_file) + " /B /V1 " + tail_argument("/T=" + std::string(intermediate)) +
                 " \n");
}

std::string_view command_tail_of(std::string_view command) {
  // substr(1) would throw on an empty command.
  return command.empty() ? command : command.substr(1);
}

}  // namespace vxr::viewer
