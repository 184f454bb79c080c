// The archive manager's keys: the tree and file key tables, the lookup with
// the keypad normalisation, the sticky Ctrl/Alt modifier, and the command
// hint lines (exactly 240 cells each) with their mouse zones.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lib/script_image.h"

namespace vxr::zip {

enum class ZipCommand : uint8_t {
  CONTEXT_HELP, SIBLING, FOLD_LEVELS, FOLD_BRANCH, TREE_UP, TREE_DOWN, TREE_PARENT, TREE_CHILD,
  TREE_HOME, TREE_END, TREE_PAGE_UP, TREE_PAGE_DOWN, TREE_ENTER, MENU_BAR, FILESPEC, QUIT, ESCAPE,
  SHOWALL, BRANCH, TAG_DIRECTORY, UNTAG_DIRECTORY, PRINT, ALL_TAGGED, BRANCH_TAGGED, TAG_ARCHIVE,
  UNTAG_ARCHIVE, FILE_COLUMNS, SORT_CRITERIA, LOG_MORE,
  FILE_UP, FILE_DOWN, FILE_LEFT, FILE_RIGHT, FILE_PAGE_UP, FILE_PAGE_DOWN, FILE_HOME, FILE_END,
  BACK_TO_TREE, FILE_ENTER, VIEW, DELETE, EXTRACT, TAG_FILE, UNTAG_FILE, INVERT_FILE, DELETE_TAGGED,
  EXTRACT_TAGGED, TAG_WINDOW, UNTAG_WINDOW, INVERT_WINDOW, ALT_LIST_VIEW, EXTRACT_PATHS, LIST_VIEW,
};

// Kind: the run rule (0-3) in the low bits; KIND_NEEDS_LIST needs a file
// list with an entry.
inline constexpr uint8_t KIND_NEEDS_LIST = 0x80;

struct KeyTableRecord {
  uint8_t key_first, key_second;
  ZipCommand command;
  char help[2];
  uint8_t kind, zones;
};

std::span<const KeyTableRecord> tree_key_table();
std::span<const KeyTableRecord> file_key_table();

// The record a key runs in a table; none for key 0 or a key no record has.
const KeyTableRecord* find_key_command(std::span<const KeyTableRecord> table, uint16_t key);
// A keypad key with Num Lock (and a few others) looked up by its scan code.
uint16_t normalise_keypad(uint16_t key);

inline constexpr uint8_t MODIFIER_NONE = 0, MODIFIER_CTRL = 4, MODIFIER_ALT = 8;
uint16_t apply_sticky_modifier(uint16_t key, uint8_t modifier);
// F4: none, Ctrl, Alt, none; a shift key held (BIOS bits 0-3) clears it.
uint8_t cycle_modifier(uint8_t modifier, uint8_t shift_state);

enum class HintLine : uint8_t {
  ZIP_DIR, CTRL_DIR, ALT_DIR_MORE, ALT_DIR_AGAIN, ZIP_FILE, ZIP_FILE_NO_PATHS, CTRL_FILE,
  ALT_FILE_PATHS_MORE, ALT_FILE_PATHS_AGAIN, ALT_FILE_MORE, ALT_FILE_AGAIN, ABOUT,
};
// Which line shows: tree or file window, the modifier shown (Ctrl and Alt
// together: the about line), the archive's paths and its logging state.
HintLine choose_hint_line(bool tree_screen, uint8_t modifier, bool has_paths, bool fully_logged);

// The scripts of every hint line ("script:N") and their zone tables
// ("zones:N"), N the line's number.
const lib::ScriptImage& hint_line_image();
host::ScriptRef hint_script(HintLine line);
host::ScriptRef hint_zones(HintLine line);

}  // namespace vxr::zip
