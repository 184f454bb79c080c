// The destination prompt of the extract commands (history "dp=", the
// host's directory picker on F2, the offer to make a missing directory),
// the DOS path helpers the commands share, and the whole-screen copy
// around prompts.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_line.h"
#include "lib/critical_error.h"
#include "lib/key_ring.h"
#include "lib/line_editor.h"
#include "lib/script_image.h"
#include "zip/manager/archive_tree.h"

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

// ---- Path helpers (DOS paths)
std::string append_path(std::string_view base, std::string_view tail);
// "\" before every other character.
int compare_paths_backslash_first(std::string_view a, std::string_view b);
// Equal apart from case and a trailing "\".
int compare_paths(host::HostServices& host, std::string_view a, std::string_view b);
void replace_char(std::string& text, char from, char to);
void append_char_once(std::string& text, char c);
void remove_trailing_char(std::string& text, char c);
// Enters the directory; true and the text rewritten as "X:\" and DOS's
// current directory of that drive, or false when it cannot be entered.
bool canonical_directory(dos::Dos& dos, std::string& text);
bool return_to_host_directory(dos::Dos& dos, std::string_view host_directory);
// Name, extension, date, time, size and attribute equal.
bool same_member(const ArchiveTree& t, uint16_t a, uint16_t b);
// The node of path on every logged drive tree whose path text holds it.
void for_each_logged_copy(host::HostServices& host, const ArchiveTree& t, std::string_view path,
                          const std::function<void(uint16_t node)>& visit);
void find_member_everywhere(host::HostServices& host, const ArchiveTree& t, uint16_t member,
                            const std::function<void(uint16_t record)>& visit);

// ---- The whole screen around a prompt (at most 51 lines)
class ScreenCopy {
 public:
  explicit ScreenCopy(host::HostServices& host) : host_(host) {}
  void save_screen();
  void restore_screen();
  void restore_command_lines();  // the last 240 cells

 private:
  host::HostServices& host_;
  std::vector<uint8_t> cells_;
};

inline constexpr size_t DESTINATION_MAX = 50;
inline constexpr std::string_view DESTINATION_HISTORY = "dp=";
inline constexpr std::string_view MAKE_PATH_QUESTION = "Directory does not exist.  Make new path?";

enum class DestinationStatus : uint8_t { USABLE, CANCELLED, UNUSABLE };

class DestinationPrompt {
 public:
  DestinationPrompt(host::HostServices& host, dos::Dos& dos, lib::KeyInput& keys, lib::LineEditor& editor,
                    lib::CommandLine& command_line, std::string host_directory,
                    lib::CriticalErrorHandler* critical = nullptr);

  // The field at (row, col) of width cells; the buffer keeps the last text.
  DestinationStatus ask_destination_path(uint8_t row, uint8_t col, uint8_t width);
  std::string destination;  // the full path after USABLE
  bool created_path = false;

  // The editor's key routine: upper case, "/" as "\", characters a path
  // cannot hold swallowed, F2 as Esc with the picker asked for.
  std::optional<uint16_t> filter_key();

 private:
  DestinationStatus offer_to_make(std::string& path);

  host::HostServices& host_;
  dos::Dos& dos_;
  lib::KeyInput& keys_;
  lib::LineEditor& editor_;
  lib::CommandLine& command_line_;
  std::string host_directory_;
  lib::CriticalErrorHandler* critical_;
  ScreenCopy screen_;
  lib::ScriptImage zones_;
  bool pick_requested_ = false;
};

}  // namespace vxr::zip
