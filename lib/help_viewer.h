// The viewer family's full-screen help: pages of a help file, each a window
// record whose items are links; a link's commands jump to a topic (topic
// "FF" goes back), switch to another help file, set the topic word, or do
// nothing. The file is stored as it stands: no scrambling.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/host_services.h"
#include "lib/window_record.h"

namespace vxr::lib {

inline constexpr size_t HELP_HEADER_SIZE = 104;
inline constexpr size_t HELP_HISTORY_SIZE = 50;
inline constexpr size_t HELP_COLOR_SET = 0x52;
inline constexpr std::string_view HELP_LOAD_FAILED = " Can't load file: ";
inline constexpr std::string_view HELP_PRESS_KEY = "  Press any key...";

// 0, or -1 when the header is short or its marks are wrong.
int check_help_header(std::span<const uint8_t> file);
// 0, or 1 cannot open, 2 read error, 3 close error, 4 bad or short header.
int load_help_file(host::HostServices& h, const std::string& path, std::vector<uint8_t>* file);

enum class HelpCommandKind : uint8_t { JUMP, FILE, SETVAR, REM };
struct HelpCommand {
  HelpCommandKind kind;
  std::string argument;
};
// The commands of a link ("[jump]D2[rem]"); a command not known ends the list.
std::vector<HelpCommand> help_link_commands(std::string_view text);

// Topics visited, newest first; the newest is never pushed twice.
struct HelpTopicHistory {
  std::deque<std::string> topics;
  void push(const std::string& topic);
  std::optional<std::string> back();  // the previous topic (the current one is dropped)
};

// The full-screen help until Esc. dir + "\" + name + the topic's first
// character + "0" is the file.
void show_help(host::HostServices& h, std::string_view dir, std::string_view name, std::string topic);

}  // namespace vxr::lib
