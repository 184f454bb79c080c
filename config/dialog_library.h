// Dialogs as data: a dialog library (the 68h-byte header, then dialog
// records; built from a text source by vxr_dlgc) and the engine that finds
// a dialog by name, draws it with the screen library, moves its selection
// with the keys, recognises hot keys and runs it; the one-line field
// editor; screen scripts that paint fixed pictures.
//
// A dialog record has the window record's layout (lib/window_record.h)
// except that it stores its width and height less one.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/screen_library.h"
#include "lib/window_record.h"

namespace vxr::config {

// Key words of items (besides configuration items' own keys).
inline constexpr uint16_t DLG_KEY_PAGE_LINK = 0xFF00, DLG_KEY_YES = 0xF001, DLG_KEY_NO = 0xF002;
// What run_dialog answers for F1.
inline constexpr uint16_t DLG_HELP = 0xFE01;

bool check_dialog_library(std::span<const uint8_t> library);
std::optional<lib::WindowRecord> dialog_by_number(std::span<uint8_t> library, uint16_t n);
// Names compare without regard to the case of a-z.
std::optional<lib::WindowRecord> find_dialog(std::span<uint8_t> library, std::string_view name);

// The real size of a dialog (its record keeps both less one).
inline int dialog_width(const lib::WindowRecord& d) { return d.width() + 1; }
inline int dialog_height(const lib::WindowRecord& d) { return d.height() + 1; }

// The hot key of an item: its position in the shown label and its length
// (1, or 2 for "F1"-"F9", 3 for "F10").
struct HotKey {
  size_t at, length;
};
std::optional<HotKey> find_hot_key(const lib::WindowRecord& d, uint8_t item);

class DialogEngine {
 public:
  explicit DialogEngine(ScreenLibrary& screen) : s_(screen) {}

  void draw_dialog(const lib::WindowRecord& d);
  void draw_dialog_item(const lib::WindowRecord& d, uint8_t item);
  // One key: moves the selection or chooses (change bits 01h done, 02h moved).
  uint16_t dialog_handle_key(lib::WindowRecord& d, uint16_t key);
  // The chosen item's key word; 0 for Esc (and the exit hot key, which sets
  // exit_flag); DLG_HELP for F1.
  uint16_t run_dialog(lib::WindowRecord& d);
  // Draws and runs the named dialog of a library; nullopt when not found.
  std::optional<uint16_t> show_dialog(std::span<uint8_t> library, std::string_view name);

  // The field editor at the output position: 0 Enter, 1 Esc; with mode 1
  // or 2 also 2 Tab and 3 Shift+Tab; with mode 2 the key word of Up, Down,
  // PgUp or PgDn. `room`: the most characters; `width`: the columns shown.
  // The hook, when set, gives the keys (none ends the edit as Esc).
  int edit_field(std::string& text, size_t room, int width, int mode);
  std::function<std::optional<uint16_t>()> key_hook;
  bool insert = true;

  // Paints a screen script; false at a byte it does not know (or a script
  // that runs past its end or nests too deep).
  bool draw_screen_script(std::span<const uint8_t> image, size_t at = 0);

  // Called after an item is drawn (the item pages write values into lines).
  std::function<void(const lib::WindowRecord&, uint8_t)> after_item;
  // The colour index an item is drawn in: current, selectable or not.
  static uint8_t item_colour(const lib::WindowRecord& d, uint8_t item);

  uint16_t exit_hot_key = 0;  // 0: none
  bool exit_flag = false;

 private:
  uint16_t next_key();
  bool mouse_choice(lib::WindowRecord& d);
  bool script_at(std::span<const uint8_t> image, size_t at, int depth);
  void draw_label(std::string_view label, int width);

  ScreenLibrary& s_;
};

}  // namespace vxr::config
