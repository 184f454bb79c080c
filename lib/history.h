// The input history the host shares between modules: one 4 KB image of
// entries, oldest first, each a list key ending with "=" (upper case when
// the entry is locked), the entry's text and a NUL; an empty string ends the
// sequence. The first 4094 bytes are the file VEXRUM.HST; past 1010h the
// block holds the list window's saved screen lines.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/configuration_record.h"
#include "lib/host_services.h"

namespace vxr::lib {

inline constexpr size_t HISTORY_FILE_SIZE = 0x0FFE;
inline constexpr size_t HISTORY_AREA_SIZE = 0x1000;
inline constexpr size_t HISTORY_SCRATCH = 0x1010;  // 19 lines of 80 cells saved by the list window
inline constexpr size_t HISTORY_BLOCK_SIZE = 0x1C0 * 16;
inline constexpr size_t HISTORY_LIST_MAX = 16;
inline constexpr size_t HISTORY_LOCKED_MAX = 14;
inline constexpr int HISTORY_MAX_REMOVALS = 64;
inline constexpr uint8_t HISTORY_DROP_KEY = 0x11;  // entries dropped at load
inline constexpr std::string_view HISTORY_FILE_NAME = "VEXRUM.HST";

// One entry: where it starts, its key's length (with the "=") and its text.
struct HistoryEntry {
  uint16_t offset = 0;
  uint16_t key_length = 0;
  std::string_view key, text;
  bool locked = false;
};

class History {
 public:
  // block: the history block, at least HISTORY_AREA_SIZE bytes.
  explicit History(std::span<uint8_t> block) : b_(block) {}

  std::span<uint8_t> block() const { return b_; }
  // Every entry in buffer order, or those of one list (key compared
  // without regard to case).
  std::vector<HistoryEntry> entries() const;
  std::vector<HistoryEntry> list(std::string_view key) const;
  size_t locked_count(std::string_view key) const;

  // Nothing for an empty text or key. A text already in the list moves to
  // the newest place keeping its lock; a 17th entry evicts the list's oldest
  // unlocked one; room is made from the oldest unlocked entries of any list.
  // False when no room could be made.
  bool history_add(std::string_view text, std::string_view key);
  std::optional<std::string> history_newest(std::string_view key) const;
  void remove(uint16_t offset);
  // Locks or unlocks the entry at offset (the key's letters change case).
  void set_locked(uint16_t offset, bool locked);

  // Makes a loaded image sound: the last two bytes NUL, entries without "="
  // or with the key 11h dropped, at most 16 a list (the newest kept).
  void sanitize_loaded();
  uint16_t end() const;  // offset of the terminating empty string

 private:
  std::optional<HistoryEntry> entry_at(uint16_t off) const;
  bool remove_oldest_unlocked(std::string_view key);  // key "": any list

  std::span<uint8_t> b_;
};

// VEXRUM.HST in the work directory (configuration +B7h when set, else the
// program directory), through host file services; a missing file is
// created. Return 0 or the DOS error of the service that failed.
std::string history_file_path(const ConfigurationRecord& config);
uint16_t history_load(host::HostServices& h, const ConfigurationRecord& config, History& history);
uint16_t history_save(host::HostServices& h, const ConfigurationRecord& config, const History& history);

}  // namespace vxr::lib
