// What the four data viewers share around their grid: start and hand-back
// through the interface block, the command key reader with the mouse, the
// command bar and its zones, the pull-down menu, the message boxes (quiet
// while the file is pre-scanned, none when embedded), the search prompt, the
// gather boxes and the append of a gathered block to a text file.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/module_link.h"
#include "lib/script_image.h"

namespace vxr::dataview {

enum class Mark : uint8_t { NONE, ARMED, ACTIVE };

// One item of the pull-down menu: its drop-down (0 " Vexar ", 1 " Edit ",
// 2 " View "), text, hot letter and the key it gives.
struct MenuEntry {
  uint8_t menu;
  const char* text;
  uint8_t hot;
  uint16_t key;
};

// How a viewer's bar and menu differ: the words of the first bar line
// after "VIEW", the go-to text of the second, the menu's items.
struct ShellLook {
  std::vector<const char*> words;
  const char* go_to;
  bool version;  // "version 3.01 " at the end of the first line
  std::vector<MenuEntry> menu;
};

const ShellLook& worksheet_look();
const ShellLook& table_look();

// Where the mouse was read: 1-based row and column, the buttons.
struct MousePoint {
  int row = 0, column = 0;
  uint16_t buttons = 0;
};

class ViewerShell {
 public:
  static constexpr int RESULT_QUIT = -1, RESULT_REFUSED = -3, NO_FILE = -2;

  ViewerShell(lib::ModuleLink& link, const ShellLook& look);

  // Start: host commands 01h and 0Eh, the embedded flag and the mode from table 3.
  void begin();
  // The hand-back: 0Fh and 02h, then table 2 and the mode (or the host).
  uint16_t end();

  host::HostServices& host() { return h_; }
  lib::ModuleLink& link() { return link_; }
  const std::string& path() const { return path_; }
  std::string file_name() const;  // the part after the last backslash
  int lines() const { return lines_; }

  void help(const char* topic);
  void clear_bar();  // the last three lines blank, for the bar or a prompt
  void show_command_bar();
  // An error box with "ok" (help D1): none while quiet; embedded only 1Eh.
  void error_box(const std::string& message, const std::string& field = {});
  // A one-line message with "ok" ("End of search").
  void message(const std::string& text, const char* topic);

  // The key source of the command loop: keys, the bar's zones, the right
  // button as Esc, a click on the top row for the menu. The grid's mouse
  // hook gets a left press on the screen elsewhere and returns a key or 0.
  using GridMouse = std::function<uint16_t(const MousePoint&)>;
  int read_command_key(const GridMouse& grid_mouse);
  MousePoint mouse();
  bool mouse_present();
  uint16_t run_command_menu(bool by_mouse);

  // F9: the search dialog; the answer, upper-cased, becomes the search text.
  // False when cancelled or empty.
  bool ask_search();
  std::string search_text() const;
  // The "Searching for:" box with its place label ("Row:", "Record:").
  void show_searching(const char* label);
  void show_search_place(uint32_t number);

  // Line input on the bar (host command 1Ch), F1 showing help D2; the
  // ending key (Enter for an answer).
  uint16_t line_input(const char* prompt_label, std::span<char> answer, const char* history, uint16_t max);

  // The table viewers' structure view bar ("VIEW Structure").
  void show_structure_bar();
  // The framed "Please wait" box from row 5, column 20; it stays until drawn over.
  void show_wait_box(const std::vector<std::string>& lines);

  // The gather boxes: "begin", "finish", "release".
  void gather_box(const char* which);
  // Appends a gathered block: the estimate prompt above 262144 bytes, the
  // name, the open, the Ctrl-Z and separator rules, then `rows` writes the
  // block through its writer (false: a write failed), the close and 1Dh.
  using RowWriter = std::function<bool(std::string_view)>;
  void append_block(uint64_t estimate, const std::function<bool(const RowWriter&)>& rows);

  bool embedded = false;
  bool quiet = false;
  bool menu_allowed = false;
  int result = 0;
  Mark mark = Mark::NONE;
  const char* key_help = "D2";  // the topic F1 shows at the command loop's wait

 private:
  bool wait_ok(const char* topic);
  uint16_t released(uint16_t key);  // after the button is up
  std::string ask_gather_name();

  lib::ModuleLink& link_;
  host::HostServices& h_;
  const ShellLook& look_;
  lib::ScriptImage scripts_;
  std::array<char, 130> search_{};
  std::string path_;
  int lines_ = 25;
};

}  // namespace vxr::dataview

namespace vxr::dataview {

// Whether the search text (upper case, "*" for any run) occurs in a text
// whose a-z compare as capitals. Segment by segment, leftmost first, so any
// pattern takes time linear in the text.
bool search_matches(std::string_view pattern, std::string_view text);

}  // namespace vxr::dataview
