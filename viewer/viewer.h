// The viewer module's own record: the file it shows, the settings it took
// from table 3, the screen geometry and the formatted view's state. One
// Viewer is the whole module state; the routines of the module take it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lib/key_ring.h"
#include "lib/module_link.h"
#include "viewer/file_view.h"
#include "viewer/picture_format.h"

namespace vxr::viewer {

// Table 3, the viewer's settings (16 bytes).
inline constexpr size_t T3_FLAGS = 0, T3_MODE = 1, T3_PREVIOUS = 2, T3_MASK = 3, T3_SPEED = 4,
                        T3_CARRIED = 5, T3_OFFSET = 8, T3_ASCII_TAB = 12, T3_WRAP_TAB = 13;
inline constexpr uint8_t T3_TAGGED = 0x01, T3_EMBEDDED = 0x02, T3_RECOGNISE = 0x04, T3_TITLED = 0x08;

// What the loop answers in the nested formatted view: the document's next
// mode, or QUIT_VIEW.
inline constexpr int QUIT_VIEW = -1;

inline constexpr uint16_t NO_HANDLE = 0xFFFF;

// The command bar for the shift keys held: the context's own, Shift's,
// Alt's, or none (Ctrl).
inline constexpr int SHIFT_BAR_CONTEXT = 0, SHIFT_BAR_SHIFT = 1, SHIFT_BAR_ALT = 2, SHIFT_BAR_NONE = 3;

struct Viewer {
  lib::ModuleLink& link;
  host::HostServices& host;
  std::unique_ptr<lib::HostKeySource> key_source;
  std::unique_ptr<lib::KeyInput> keys;

  std::string path;   // the file shown (table 1)
  std::string title;  // the path, or table 2's title
  std::string second_path;  // a formatted pair's second file
  int pair_state = 0;       // 0 none, 1 first file shown, 2 second file shown

  uint16_t handle = NO_HANDLE;
  std::unique_ptr<FileView> view;  // large: kept off the stack
  ViewMode previous_mode = VIEW_ASCII;
  int scroll_speed = 1;
  uint8_t carried = 0;
  uint64_t start_offset = 0;

  bool embedded = false;
  int first_row = 3, last_row = 21, status_row = 23, screen_rows = 25;
  int left_column = 1, right_column = 80;

  // The formatted view.
  int nesting = 0;
  bool conversion_ran = false;
  bool formatted_view = false;
  bool quit = false;
  std::string text_path, intermediate_path;

  // Stands for the first word of the data segment the reads are checked against.
  uint16_t data_word = 0;
  uint16_t guard_copy = 0;

  bool redraw = true;
  int shift_bar = 0;  // SHIFT_BAR_*: the bar drawn for the shift keys held
  bool menu_choice = false;
  bool scroll_down = true;  // the direction auto-scroll goes  // the command came from the pull-down menu
  std::string help_topic = "D1";  // of the boxes' F1

  // Search and bookmarks.
  std::string search_text;
  bool highlight = false;
  bool gather_mode = false;  // the text rows show gather marks
  uint64_t bookmarks[5] = {};

  // Tagged-files mode: the host's tagged files, walked one after the other.
  int tagged_count = 0, tagged_index = 0;
  bool tagged_first_call = true;

  // The picture hand-off: what the tests found, and the error to show.
  PictureFacts picture_facts;
  std::string picture_title;
  const char* picture_error = nullptr;

  Viewer(lib::ModuleLink& l);
  int rows() const { return last_row - first_row + 1; }
  int columns() const { return right_column - left_column + 1; }
  const lib::ConfigurationRecord& config() const { return link.config(); }
  ViewMode mode() const { return view->mode; }
  uint8_t mask() const { return view->settings.mask; }
};

// The module's work: start-up, the loop, the end. Returns the result word.
uint16_t view_main(lib::ModuleLink& link);

// The command loop on the open file: the result for the host (0, 3, 4, 5),
// or in the nested formatted view a view mode or QUIT_VIEW.
int view_loop(Viewer& v);

// Opens path as the file shown (the one before closed): its size, the
// window back at the start. False, nothing changed, when it does not open.
bool open_shown_file(Viewer& v, const std::string& path);

// Binds the file view's reads to the host's file services on v.handle.
void bind_reads(Viewer& v);
// Reads the window at the view's start and formats it; a read error ends
// the viewer with result 0.
void read_window(Viewer& v);

// The program directory joined with a name, and the work directory (the
// host's, else the record's, else the program directory) joined with one.
std::string program_file(const Viewer& v, std::string_view name);
std::string work_file(const Viewer& v, std::string_view name);

// Screen.
void draw_frame(Viewer& v);
void draw_title_row(Viewer& v);
void draw_screen(Viewer& v);
void draw_position_bar(Viewer& v);
void draw_command_bar(Viewer& v);

// The viewer's message box ("FORMATTED VIEW", "Error:", the text, " ok "),
// then a key wait in which F1 opens the help topic (help_topic, "D1").
void show_message_box(Viewer& v, std::string_view message);
// A box with only a text in it (the unknown-format error), then the same wait.
void show_error_box(Viewer& v, std::string_view text);

// The formatted view driver: -1 when the file goes to a data viewer (table
// 2 names it), else 0.
inline constexpr int FORMATTED_AUTOMATIC = 0, FORMATTED_USER = -1;
int sheet_handoff(Viewer& v, const std::string& path);
int run_formatted_view(Viewer& v, int mode);

// Pictures: 0 (not one), RESULT_PICTURE or RESULT_DRAWING with tables 1
// and 2 filled for the host; v.picture_error set when a program is missing.
int picture_handoff(Viewer& v);
// Shows the hand-off's error box: -1, or 0 when there was none.
int show_picture_error(Viewer& v);
void show_loading_box(Viewer& v);
// The embedded view's information panel about the picture.
void picture_panel(Viewer& v);

// Search (Part of the command loop's keys): the prompt, search again, the
// walk to the next page with a hit; the bookmarks F2-F6.
void start_search_text(Viewer& v);
void search_command(Viewer& v);
void search_again(Viewer& v);
void find_next(Viewer& v, bool again);
void set_bookmark(Viewer& v, int n);
void goto_bookmark(Viewer& v, int n);

// The pull-down menu of the current context (F10, a click on row 1): the
// key of the chosen item, or 0.
uint16_t view_menu(Viewer& v);

// The mouse between keys: a key the click stands for, or 0.
uint16_t take_mouse_command(Viewer& v);

// Gather (G): marks a run of display lines and appends them to a file.
void gather(Viewer& v);

// Tagged-files mode: the next tagged file (after the last, the first);
// false when none opens.
bool open_next_tagged_file(Viewer& v);
// At the start: the first tagged file into v.path.
bool fetch_first_tagged(Viewer& v);

}  // namespace vxr::viewer
