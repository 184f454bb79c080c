/*
 * Keeps the host's drawing state, tags, texts and logs at fixed arena offsets, so a HostState
 * object itself holds only a reference to the arena. reset() prepares the area and stamps the
 * magic that initialised() looks for. Tags enter through add_tag; first_tagged and next_tagged
 * walk them with a position kept in the header, which untag_current also uses. The two functions
 * at the end convert between a TagFile and the packed bytes of a tag record.
 */
#include "host/host_state.h"

#include <algorithm>
#include <cstring>

namespace vxr::host {

namespace {
constexpr char HOST_MAGIC[4] = {'H', 'O', 'S', 'T'};
}

void HostState::reset() {
  std::memset(arena_.at(mem::HOST_STATE), 0, mem::HOST_STATE_END - mem::HOST_STATE);
  std::memset(arena_.at(mem::TAG_LIST), 0, mem::TAG_LIST_END - mem::TAG_LIST);
  HostStateHeader& h = header();
  std::memcpy(h.magic, HOST_MAGIC, sizeof h.magic);
  h.attribute = 0x07;
  h.cursor_visible = 1;
  // FFFFh makes next_tagged start at record 0; a plain zero would make it skip that record.
  h.tag_current = 0xFFFF;
}

bool HostState::initialised() const { return std::memcmp(header().magic, HOST_MAGIC, 4) == 0; }

// The slot size bounds the search for the NUL, so a slot filled to its last byte still reads
// safely within itself.
std::string HostState::text(uint32_t at, size_t size) const {
  const char* p = reinterpret_cast<const char*>(arena_.at(at));
  return std::string(p, strnlen(p, size));
}

// Zeroing first supplies the NUL and clears the old text's tail; a 256-byte slot keeps at most 255
// bytes.
void HostState::set_text(uint32_t at, size_t size, std::string_view s) {
  std::memset(arena_.at(at), 0, size);
  std::memcpy(arena_.at(at), s.data(), std::min(s.size(), size - 1));
}

std::optional<std::string> HostState::work_directory() const {
  if (!header().has_work_dir) return std::nullopt;
  return text(mem::HOST_WORK_DIR, HOST_DIR_SIZE);
}

// The flag, not the text, tells "none" from an empty directory, so both are written together.
void HostState::set_work_directory(std::optional<std::string_view> dir) {
  header().has_work_dir = dir.has_value();
  set_text(mem::HOST_WORK_DIR, HOST_DIR_SIZE, dir.value_or(""));
}

bool HostState::add_tag(const TagBuffer& record) {
  HostStateHeader& h = header();
  if (h.tag_count >= TAG_CAPACITY) return false;
  arena_.write(uint32_t(mem::TAG_LIST + h.tag_count * TAG_RECORD_SIZE), record.data(), record.size());
  arena_.wr8(uint32_t(mem::HOST_UNTAGGED + h.tag_count), 0);
  ++h.tag_count;
  return true;
}

TagBuffer HostState::tag(size_t i) const {
  TagBuffer b{};
  if (i < tag_count()) arena_.read(uint32_t(mem::TAG_LIST + i * TAG_RECORD_SIZE), b.data(), b.size());
  return b;
}

// Untagged records are stepped over: with record 1 of three untagged, a search from 1 returns
// record 2.
bool HostState::tagged_from(size_t start, TagBuffer& out) {
  size_t n = std::min<size_t>(tag_count(), TAG_CAPACITY);
  for (size_t i = start; i < n; ++i) {
    if (untagged(i)) continue;
    header().tag_current = uint16_t(i);
    out = tag(i);
    return true;
  }
  // Parked at the count, the position fails untag_current's range test, and a further next_tagged
  // finds nothing again.
  header().tag_current = uint16_t(n);
  return false;
}

bool HostState::first_tagged(TagBuffer& out) { return tagged_from(0, out); }

bool HostState::next_tagged(TagBuffer& out) {
  uint16_t cur = header().tag_current;
  return tagged_from(cur == 0xFFFF ? 0 : size_t(cur) + 1, out);
}

// Only a flag is set; the record stays, so the indexes of the others do not move.
void HostState::untag_current() {
  uint16_t cur = header().tag_current;
  if (cur < tag_count()) arena_.wr8(uint32_t(mem::HOST_UNTAGGED + cur), 1);
}

void HostState::log_changed_file(std::string_view path) {
  HostStateHeader& h = header();
  if (h.changed_count < CHANGED_CAPACITY)
    set_text(uint32_t(mem::HOST_CHANGED_LOG + h.changed_count * CHANGED_ENTRY_SIZE), CHANGED_ENTRY_SIZE,
             path);
  // Stops at FFFFh, since wrapping to 0 would send later paths over the first entries.
  if (h.changed_count < 0xFFFF) ++h.changed_count;
}

std::vector<std::string> HostState::changed_files() const {
  std::vector<std::string> v;
  size_t n = std::min<size_t>(header().changed_count, CHANGED_CAPACITY);
  for (size_t i = 0; i < n; ++i)
    v.push_back(text(uint32_t(mem::HOST_CHANGED_LOG + i * CHANGED_ENTRY_SIZE), CHANGED_ENTRY_SIZE));
  return v;
}

namespace {
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

TagBuffer make_tag_record(const TagFile& f) {
  TagBuffer b{};
  constexpr size_t max_path = TAG_RECORD_SIZE - 1 - TAG_FILE_RECORD_SIZE;
  size_t n = std::min(f.full_path.size(), max_path);
  std::memcpy(b.data(), f.full_path.data(), n);
  // The file record follows the path's NUL directly, so its place varies: a 12-byte path puts it
  // at offset 13.
  uint8_t* rec = b.data() + n + 1;
  std::memset(rec + TAG_NAME, ' ', 11);
  std::memcpy(rec + TAG_NAME, f.name.data(), std::min<size_t>(f.name.size(), 8));
  std::memcpy(rec + TAG_EXTENSION, f.ext.data(), std::min<size_t>(f.ext.size(), 3));
  put16(rec + TAG_DATE, f.date);
  put16(rec + TAG_TIME, f.time);
  // A size of 12345h is stored as the words 0001h, 2345h, each low byte first.
  put16(rec + TAG_SIZE, uint16_t(f.size >> 16));  // high word first
  put16(rec + TAG_SIZE + 2, uint16_t(f.size));
  rec[TAG_ATTRIBUTE] = f.attribute;
  return b;
}

TagFile parse_tag_record(const TagBuffer& b) {
  TagFile f;
  const char* p = reinterpret_cast<const char*>(b.data());
  // The same limit as in make_tag_record keeps the file record inside the buffer even when no NUL
  // is found.
  size_t n = strnlen(p, TAG_RECORD_SIZE - 1 - TAG_FILE_RECORD_SIZE);
  f.full_path.assign(p, n);
  const uint8_t* rec = b.data() + n + 1;
  auto trimmed = [](const uint8_t* s, size_t len) {
    std::string t(reinterpret_cast<const char*>(s), len);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  f.name = trimmed(rec + TAG_NAME, 8);
  f.ext = trimmed(rec + TAG_EXTENSION, 3);
  f.date = get16(rec + TAG_DATE);
  f.time = get16(rec + TAG_TIME);
  f.size = (uint32_t(get16(rec + TAG_SIZE)) << 16) | get16(rec + TAG_SIZE + 2);
  f.attribute = rec[TAG_ATTRIBUTE];
  return f;
}

}  // namespace vxr::host
