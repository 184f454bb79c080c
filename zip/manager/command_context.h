// What the archive manager's commands (extract, view, list, delete, sort,
// print) reach of the module: its services, the logged tree and engine, the
// window list and the screen state, and the two ways back into the main
// loop (a redraw asked for, the window list rebuilt).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lib/command_line.h"
#include "lib/key_ring.h"
#include "lib/line_editor.h"
#include "lib/module_link.h"
#include "lib/scroll_list.h"
#include "lib/trap_frame.h"
#include "zip/engine/zip_engine.h"
#include "zip/manager/archive_log.h"
#include "zip/manager/archive_tree.h"
#include "zip/manager/message_box.h"

#include "platform/dos/dos_types.h"

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

// screen_state
inline constexpr uint16_t SCREEN_TREE = 0x8000, SCREEN_DIRECTORY_FILES = 0x2000, SCREEN_FILE_WINDOW = 0x1000,
                          SCREEN_ALL_FILES = 0x0800, SCREEN_TAGGED_ONLY = 0x0200;
inline constexpr uint16_t FILE_WINDOW_MASK = 0x3C00, TREE_SHOWN_MASK = 0xE000;
// pending_redraw
inline constexpr uint16_t REDRAW_TREE = 0x8000, REDRAW_FILE_LIST = 0x4000, REDRAW_PATH_LINE = 0x2000,
                          REDRAW_STATISTICS = 0x0800, REDRAW_REBUILD_LIST = 0x0400, REDRAW_HINT_LINES = 0x0100,
                          REDRAW_STATS_TITLE = 0x0080, REDRAW_CURRENT_FILE = 0x0020, REDRAW_FRAME = 0x0010;
inline constexpr uint16_t REDRAW_UNINTERRUPTED = 0x0200;
inline constexpr uint16_t REDRAW_FULL_FRAME = 0x0990, REDRAW_TREE_MOVE = 0xE000;
inline constexpr uint16_t REDRAW_EVERYTHING = 0xFDFF;  // every drawing bit

inline constexpr uint8_t COLOR_TEXT = 0, COLOR_FRAME = 1, COLOR_HIGHLIGHT = 2;

// Configuration bytes the commands read.
inline constexpr size_t CFG_OPTIONS = 0xFA, CFG_INTERNATIONAL = 0x10A, CFG_CHILD_OPTIONS = 0xFD;

struct CommandContext {
  lib::ModuleLink& link;
  host::HostServices& host;
  dos::Dos& dos;
  lib::KeyInput& keys;
  lib::LineEditor& editor;
  lib::CommandLine& command_line;
  lib::TrapFrames& frames;
  ArchiveTree& tree;
  ZipEngine& engine;
  ArchiveLogger& logger;
  MessageBox& box;
  lib::ScrollList& list;
  const uint16_t& screen_state;
  const uint16_t& branch_root_length;  // the branch root's path length, 0 outside branch mode
  std::string& destination;            // the extract commands' last destination
  uint8_t lines = 25;
  char separator = '.';
  uint8_t international = 0;
  bool list_view_only = false;
  std::function<void(uint16_t bits)> request;
  std::function<void()> rebuild_list;
  std::function<void()> draw_now;  // the pending redraws, at once

  const lib::ConfigurationRecord& config() const { return link.config(); }
  // The current file record of the window list (0: none).
  uint16_t current_record() const { return list.item_count ? tree.pool.list_slot(list.current_item()) : 0; }
};

// The message lines: row 1 is the third from the bottom.
void clear_message_lines(host::HostServices& host, uint8_t lines);
void write_message_line(host::HostServices& host, uint8_t row, uint8_t col, std::string_view text,
                        uint8_t color = COLOR_FRAME);

// A new file only this run may use, in place of a stale one of the same
// name (a link there is removed, never followed).
dos::Result<uint16_t> create_private_file(dos::Dos& dos, const std::string& path);
// The work directory (the host's, else the configuration's second
// directory, else the program directory), a backslash and the name.
std::string work_directory_path(CommandContext& c, std::string_view name);

}  // namespace vxr::zip
