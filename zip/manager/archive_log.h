// Logging: the archive's central directory read entry by entry through the
// ZIP engine and filed into the archive tree, from the start or, after a
// log that stopped early, on from where it stopped; the volumes of a
// spanned set asked for by their labels; and a file record turned back
// into a central directory entry for the engine.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/trap_frame.h"
#include "zip/engine/zip_engine.h"
#include "zip/manager/archive_tree.h"

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

inline constexpr uint16_t LOG_OK = 0, LOG_FAILED = 0xFFFF;
inline constexpr size_t ENTRY_BUFFER_SIZE = 347;
inline constexpr uint16_t MSG_CANNOT_FIND_ZIP = 48, MSG_OUT_OF_MEMORY_LOG = 46, MSG_OUT_OF_MEMORY_2 = 49;

struct ArchiveLogState {
  std::string archive_path;          // drive letter first
  uint16_t archive_handle = 0;       // 0: not open
  uint32_t archive_size = 0;
  std::string display_name;          // "NAME    .EXT"
  uint8_t end_record[END_RECORD_RESULT] = {};
  uint16_t logged_count = 0, member_ordinal = 0, refused_count = 0;
  uint32_t resume_position = 0;
  uint16_t resume_disk = 0, current_disk = 0, last_disk = 0, directory_start_disk = 0;
  bool spanned = false, first_pass = false, complete = false, complete_in_one_pass = false;
  bool has_paths = false;
};

// What logging shows and asks; each may be left unset (nothing shown, the
// question answered No).
struct LogHooks {
  std::function<void(uint16_t number)> show_message;
  std::function<void(const ArchiveLogState&)> show_status;    // the logging line, at start
  std::function<void(uint16_t count)> show_count;
  std::function<bool()> escape_waiting;                       // looked at every 16 members
  std::function<bool()> retry_last_disk;                      // "Please install last disk ..."
  std::function<bool(uint16_t disk)> insert_disk;             // "Please insert ZIP disk #": Enter
  std::function<bool()> retry_wrong_disk;                     // "Wrong or bad ZIP disk present!"
};

class ArchiveLogger {
 public:
  ArchiveLogger(ArchiveTree& tree, ZipEngine& engine, ZipIo& io, dos::Dos& dos, lib::TrapFrames& frames,
                LogHooks hooks = {});

  // 0 logged; FFFFh not logged; 73 cancelled in the engine's scan (the tree
  // keeps what was filed).
  uint16_t log_archive();
  // Log more: on from the resume position; false on failure.
  bool resume_log();

  bool open_archive();
  void close_archive();
  bool is_spanned_archive();
  std::optional<uint16_t> spanned_disk_number();
  uint16_t request_volume_disk(uint16_t disk, uint16_t* handle);
  // A central directory entry for the record; none when its path does not
  // fit the entry buffer or the record has no member record.
  std::optional<std::vector<uint8_t>> build_directory_entry(uint16_t record);

  ArchiveLogState state;
  bool list_view_only = false;

 private:
  uint16_t scan_archive_directory();
  uint16_t run_scan(bool reset);
  void show(uint16_t number) {
    if (hooks_.show_message) hooks_.show_message(number);
  }
  void show_count() {
    if (hooks_.show_count) hooks_.show_count(state.logged_count);
  }
  uint16_t finish(uint16_t status);

  ArchiveTree& tree_;
  ZipEngine& engine_;
  ZipIo& io_;
  dos::Dos& dos_;
  lib::TrapFrames& frames_;
  LogHooks hooks_;
  bool volume_cancelled_ = false;
};

}  // namespace vxr::zip
