// The menu editor module vxr_menu.vxp: the menu as an outline, its keys
// and commands, the script editor, and running an item through the batch
// file the host runs (result 2).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "lib/history.h"
#include "lib/key_ring.h"
#include "lib/line_editor.h"
#include "lib/module_link.h"
#include "lib/pull_down_menu.h"
#include "menu/menu_file.h"
#include "menu/menu_tree.h"
#include "platform/bios/machine.h"

namespace vxr::menu {

// The module's own numbered messages (1-38).
std::string_view menu_message(uint16_t number);
inline constexpr uint16_t MSG_MISSING_OVERLAY = 18, MSG_OUT_OF_MEMORY = 19, MSG_INVALID_DATA = 24,
                          MSG_TOO_DEEP = 25, MSG_DELETE_FIRST = 26, MSG_MOVE_FIRST = 31, MSG_CREATE_FILE = 2,
                          MSG_WRITE_FAILURE = 12, MSG_DISK_FULL = 9, MSG_CANT_CREATE_MENU = 20,
                          MSG_INVALID_PATH = 16;

// The most script lines the script editor holds.
inline constexpr size_t SCRIPT_TABLE_LINES = 300;
inline constexpr size_t DESCRIPTION_FIELD = 52;
inline constexpr size_t COMMAND_FIELD = 127;

enum class MenuCommand : uint8_t;

// A pull-down item: its text, its highlighted letter and the key it stands for.
struct PullItem {
  const char* text;
  char hot;
  uint16_t key;
};

class MenuEditor {
 public:
  MenuEditor(lib::ModuleLink& link, dos::Dos& dos, bios::Machine& machine);
  ~MenuEditor();
  uint16_t run();

  // ---- Used by the script editor and the boxes (menu_boxes.cc)
  host::HostServices& host;
  lib::KeyInput& keys() { return keys_; }
  void show_message(uint16_t number);
  void show_text_box(std::string_view title, std::string_view text);
  // A box that stays while work goes on; the next redraw takes it away.
  void show_text_box_nowait(std::string_view text);
  // Yes, no (or Esc).
  bool ask_yes_no(std::string_view title, std::string_view question);
  // A one-line box; false on Esc. text in and out.
  bool ask_line(std::string_view title, std::string_view prompt, std::string& text, size_t capacity, size_t width,
                std::string_view history_key);

 private:
  friend class ScriptEditor;

  // Screen.
  void draw_screen();
  void draw_frame();
  void draw_command_lines();
  void draw_outline();
  void draw_clock(bool force);
  void draw_scroll_bar();
  uint8_t window_top() const { return 4; }
  uint8_t window_height() const { return uint8_t(rows_ - 8); }
  uint8_t window_left() const { return 12; }
  uint8_t window_width() const { return 58; }

  // Keys.
  uint16_t next_key();
  bool dispatch(uint16_t key);
  bool run_command(MenuCommand c, uint16_t key);
  std::optional<uint16_t> pull_down();
  std::optional<uint16_t> script_pull_down();
  std::optional<uint16_t> run_pull_down(const std::vector<std::pair<const char*, std::span<const PullItem>>>& bar,
                                        uint16_t help_section);
  // A press of a button (the key loop asks while no key waits): false
  // when there was none.
  bool handle_mouse();
  // The item on each window row (0: a blank row).
  std::vector<uint16_t> shown_items() const;

  // Commands.
  void add_item();
  void delete_item();
  void move_item();
  void rename_item();
  void undo_changes();
  void expand_level();
  void expand_branch();
  void collapse_branch();
  void import_menu();
  bool quit_to_dos();
  void context_help();
  bool run_item();
  bool run_dos_command();
  bool hand_over(const std::vector<std::string>& lines);
  void edit_script();

  // The menu file (menu_store.cc).
  bool read_menu();
  bool import_file(uint16_t into);
  void save_menu();
  bool write_whole(const std::vector<uint8_t>& bytes);
  bool write_header(const MenuFileHeader& h);
  void apply_header();

  lib::ModuleLink& link_;
  dos::Dos& dos_;
  bios::Machine& machine_;
  lib::BiosKeySource source_;
  lib::KeyInput keys_;
  std::vector<uint8_t> own_history_;
  std::unique_ptr<lib::History> history_;
  std::unique_ptr<lib::LineEditor> editor_;
  MenuTree tree_;
  OutlineView view_;
  MenuFileHeader header_;
  SaveState save_;
  std::string path_;
  bool may_edit_ = false, blank_lines_ = false, plain_scroll_ = false, fixed_bar_ = false;
  // A file that could not be read whole is not written over by itself.
  bool partial_load_ = false;
  bool alt_latch_ = false;
  bool pool_lost_ = false;
  bool mouse_present_ = false;
  std::string start_table2_;
  uint8_t rows_ = 25;
  uint8_t saved_mode_ = 0;
  uint16_t result_ = lib::RESULT_RETURN;
  std::string clock_text_;
  std::vector<std::string> scrap_;
};

uint16_t menu_editor_main(lib::ModuleLink& link);

}  // namespace vxr::menu
