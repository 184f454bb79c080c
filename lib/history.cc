/*
 * Keeps several history lists in one byte block and moves that block to and from a file. Entries
 * are NUL-ended strings of a key and a text, oldest first, with an empty string after the last
 * one. No index is stored: the lookups and edits walk the block through entry_at, and the case of
 * an entry's key tells whether it is locked. Adding appends at the end and drops older unlocked
 * entries when room is short. Loaded bytes must pass through sanitize_loaded, as history_load
 * does, before the lists are used.
 */
#include "lib/history.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace vxr::lib {

namespace {

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; }
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; }

bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(uint8_t(a[i])) != lower(uint8_t(b[i]))) return false;
  return true;
}

// Locked entries carry their key in upper case; a key without letters is
// never locked.
bool key_locked(std::string_view key) {
  bool letter = false;
  for (char ch : key) {
    uint8_t c = uint8_t(ch);
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') letter = true;
  }
  // dp= and Dp= are unlocked, DP= is locked.
  return letter;
}

}  // namespace

std::optional<HistoryEntry> History::entry_at(uint16_t off) const {
  size_t limit = std::min(b_.size(), HISTORY_AREA_SIZE);
  if (off >= limit || b_[off] == 0) return std::nullopt;
  const char* p = reinterpret_cast<const char*>(b_.data());
  // The scan stops at the limit, so an entry without a NUL ends there instead of running on.
  size_t nul = off;
  while (nul < limit && b_[nul]) ++nul;
  std::string_view whole(p + off, nul - off);
  HistoryEntry e;
  e.offset = off;
  size_t eq = whole.find('=');
  if (eq == std::string_view::npos) {
    // Without an equals sign the whole string is text under an empty key, unless it starts with
    // the drop key, which then is a key of one character.
    e.key_length = b_[off] == HISTORY_DROP_KEY ? 1 : 0;
  } else {
    // The key includes the equals sign: dp=C:\X has a key of 3 characters and a text of 4.
    e.key_length = uint16_t(eq + 1);
  }
  e.key = whole.substr(0, e.key_length);
  e.text = whole.substr(e.key_length);
  e.locked = key_locked(e.key);
  return e;
}

std::vector<HistoryEntry> History::entries() const {
  std::vector<HistoryEntry> out;
  size_t limit = std::min(b_.size(), HISTORY_AREA_SIZE);
  for (size_t off = 0; off < limit;) {
    auto e = entry_at(uint16_t(off));
    if (!e) break;
    out.push_back(*e);
    // The extra 1 is the NUL: dp=C:\X at offset 0 takes 8 bytes, so the next entry starts at 8.
    off += e->key.size() + e->text.size() + 1;
  }
  return out;
}

uint16_t History::end() const {
  auto all = entries();
  if (all.empty()) return 0;
  const HistoryEntry& last = all.back();
  // This is the offset just past the last entry's NUL, where the next entry goes.
  return uint16_t(last.offset + last.key.size() + last.text.size() + 1);
}

std::vector<HistoryEntry> History::list(std::string_view key) const {
  std::vector<HistoryEntry> out;
  if (key.empty()) return out;
  for (const HistoryEntry& e : entries())
    if (keys_equal(e.key, key)) out.push_back(e);
  return out;
}

size_t History::locked_count(std::string_view key) const {
  auto l = list(key);
  return size_t(std::count_if(l.begin(), l.end(), [](const HistoryEntry& e) { return e.locked; }));
}

void History::remove(uint16_t offset) {
  auto e = entry_at(offset);
  if (!e) return;
  size_t len = e->key.size() + e->text.size() + 1;
  // One byte past end() takes in the empty string that closes the block. With entries of 8 and 6
  // bytes, end() is 14 and stop is 15; removing the first moves 7 bytes down to 0 and clears bytes
  // 7 to 14. Offsets of later entries taken before a removal no longer hold.
  size_t stop = std::min<size_t>(end() + 1u, std::min(b_.size(), HISTORY_AREA_SIZE));
  std::memmove(&b_[offset], &b_[offset + len], stop - offset - len);
  std::fill(b_.begin() + long(stop - len), b_.begin() + long(stop), uint8_t(0));
}

void History::set_locked(uint16_t offset, bool locked) {
  auto e = entry_at(offset);
  if (!e) return;
  // Only the case of the key changes, so no entry moves and offsets stay valid. A key without
  // letters stays unlocked.
  for (size_t i = 0; i < e->key.size(); ++i)
    b_[offset + i] = locked ? upper(b_[offset + i]) : lower(b_[offset + i]);
}

bool History::remove_oldest_unlocked(std::string_view key) {
  // Entries come oldest first, so the first match is the oldest. An empty key matches entries of
  // every list. The loop returns straight after the removal because the remaining offsets are then
  // out of date.
  for (const HistoryEntry& e : entries()) {
    if (e.locked || (!key.empty() && !keys_equal(e.key, key))) continue;
    remove(e.offset);
    return true;
  }
  return false;
}

bool History::history_add(std::string_view text, std::string_view key) {
  if (text.empty() || key.empty()) return false;
  bool locked = false, found = false;
  for (const HistoryEntry& e : list(key)) {
    // Adding a text that is already in the list moves it to the newest place. Its lock is noted
    // before the removal, so that the new entry can carry it on.
    if (keys_equal(e.text, text)) {  // the host's name comparison: case does not count
      locked = e.locked;
      remove(e.offset);
      found = true;
      break;
    }
  }
  if (!found && list(key).size() >= HISTORY_LIST_MAX) remove_oldest_unlocked(key);
  // The 2 covers the entry's own NUL and the empty string closing the block: a key of 3 and a text
  // of 4 need 9 bytes.
  size_t needed = key.size() + text.size() + 2;
  // end() is worked out anew after each removal. Any list may lose its oldest unlocked entry here;
  // the add fails when only locked ones remain or the removal limit is reached.
  for (int removals = 0; HISTORY_AREA_SIZE - end() < needed; ++removals)
    if (removals >= HISTORY_MAX_REMOVALS || !remove_oldest_unlocked("")) return false;
  if (b_.size() < HISTORY_AREA_SIZE) return false;
  // Taken only now, since the removals above have moved the end.
  uint16_t at = end();
  for (size_t i = 0; i < key.size(); ++i)
    b_[at + i] = locked ? upper(uint8_t(key[i])) : lower(uint8_t(key[i]));
  std::memcpy(&b_[at + key.size()], text.data(), text.size());
  b_[at + key.size() + text.size()] = 0;
  b_[at + key.size() + text.size() + 1] = 0;
  return true;
}

std::optional<std::string> History::history_newest(std::string_view key) const {
  auto l = list(key);
  if (l.empty()) return std::nullopt;
  // New entries are appended, so the last one of a list is its newest.
  return std::string(l.back().text);
}

void History::sanitize_loaded() {
  if (b_.size() < HISTORY_AREA_SIZE) return;
  // These bytes lie just past the file image, so a last string that fills the image still gets its
  // NUL.
  b_[HISTORY_FILE_SIZE] = b_[HISTORY_FILE_SIZE + 1] = 0;
  std::vector<uint8_t> out(HISTORY_AREA_SIZE, 0);
  auto all = entries();
  // Keep the newest 16 of each list: count from the end.
  std::map<std::string, size_t> kept;
  std::vector<bool> keep(all.size(), false);
  for (size_t i = all.size(); i-- > 0;) {
    const HistoryEntry& e = all[i];
    // Entries without a key and those marked with the drop key are left out of the rebuilt block.
    if (e.key.empty() || uint8_t(e.key[0]) == HISTORY_DROP_KEY) continue;
    std::string k;
    // Folding the case makes DP= and dp= count as one list, so locked entries use up its places
    // too.
    for (char c : e.key) k += char(lower(uint8_t(c)));
    if (kept[k]++ < HISTORY_LIST_MAX) keep[i] = true;
  }
  size_t at = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (!keep[i]) continue;
    size_t len = all[i].key.size() + all[i].text.size();
    std::memcpy(&out[at], &b_[all[i].offset], len);
    // The buffer started out zeroed, so stepping over one byte leaves the NUL in place. Kept
    // entries stay in their old order.
    at += len + 1;
  }
  std::copy(out.begin(), out.end(), b_.begin());
}

std::string history_file_path(const ConfigurationRecord& config) {
  // The work directory comes first, then the program directory; with both empty the bare file name
  // is used.
  std::string dir(config.work_directory());
  if (dir.empty()) dir = std::string(config.program_directory());
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + std::string(HISTORY_FILE_NAME);
}

namespace {

// Opens for reading and writing, creating the file when it is missing.
host::HostResult<uint16_t> open_history(host::HostServices& h, const std::string& path) {
  // Creating comes second because it would empty a file that exists. If both fail, the error
  // returned is that of the create.
  auto f = h.host_open_file_rw(path);
  if (!f.ok()) f = h.host_create_file(path);
  return f;
}

}  // namespace

uint16_t history_load(host::HostServices& h, const ConfigurationRecord& config, History& history) {
  auto f = open_history(h, history_file_path(config));
  if (!f.ok()) return f.error;
  std::span<uint8_t> image = history.block().first(std::min(history.block().size(), HISTORY_FILE_SIZE));
  auto r = h.host_read_file(f.value, image);
  // Closed before the read result is tested, so the handle is released on either path.
  h.host_close_file(f.value);
  if (!r.ok()) return r.error;
  // A short file is an image whose tail is empty.
  std::fill(image.begin() + r.value, image.end(), uint8_t(0));
  // Must follow the fill: a newly created file reads 0 bytes, and the zeroed image then gives an
  // empty history.
  history.sanitize_loaded();
  return 0;
}

uint16_t history_save(host::HostServices& h, const ConfigurationRecord& config, const History& history) {
  auto f = open_history(h, history_file_path(config));
  if (!f.ok()) return f.error;
  auto w = h.host_write_file(f.value, history.block().first(std::min(history.block().size(), HISTORY_FILE_SIZE)));
  auto c = h.host_close_file(f.value);
  // The earliest failure wins: a write error, then a short write, then a close error.
  if (!w.ok()) return w.error;
  if (w.value != HISTORY_FILE_SIZE) return 0x1D;  // write fault: the disk took less
  return c.ok() ? 0 : c.error;
}

}  // namespace vxr::lib
