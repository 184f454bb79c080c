// What the host keeps between services and across the modules of a run: its
// drawing state, tags, texts and logs, all in the arena so every process of
// the run sees the same host.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/host_services.h"
#include "platform/memory/arena.h"

namespace vxr::host {

// At HOST_STATE. Fields only the host services touch.
struct HostStateHeader {
  char magic[4];            // "HOST" once the host program set the run up
  uint8_t attribute;        // attribute byte of the next write
  uint8_t color_index;      // last index chosen by 10h
  uint8_t color_set;        // 18h: 0, 4 or 8
  uint8_t shadow_attribute; // 44h
  uint8_t cursor_visible;   // 1Ch
  uint8_t pointer_hidden;   // 11h calls not yet undone by 23h
  uint8_t screen_nesting;   // 21h opens, 22h closes
  uint8_t has_work_dir;     // 0: QUERY_WORK_DIRECTORY answers none
  uint8_t mouse_info_ah;    // AH of host command 20h
  uint8_t help_line_on;     // QUERY_HELP_LINE
  uint16_t tag_count;
  uint16_t tag_current;     // FFFFh before the first
  uint16_t changed_count;   // host command 1Dh calls, also those past the log's end
  uint16_t refresh_count;   // host command 0Ah
  uint32_t last_tick;       // BIOS tick at the last host command 12h
  uint32_t progress_done, progress_total;
  uint16_t module_active;   // between 01h and 02h
  uint8_t past_end;         // the last write filled the screen's last cell
  uint8_t reserved;
  uint16_t cursor_shape;    // the shape to show when the cursor is made visible
};
static_assert(sizeof(HostStateHeader) <= 256);

inline constexpr size_t TAG_CAPACITY = (mem::TAG_LIST_END - mem::TAG_LIST) / TAG_RECORD_SIZE;
inline constexpr size_t CHANGED_ENTRY_SIZE = 256;
inline constexpr size_t CHANGED_CAPACITY = (mem::HOST_CHANGED_LOG_END - mem::HOST_CHANGED_LOG) / CHANGED_ENTRY_SIZE;
inline constexpr size_t HOST_TEXT_SIZE = 256;  // edit text and printer path
inline constexpr size_t HOST_DIR_SIZE = 128;   // work and current directory texts

class HostState {
 public:
  explicit HostState(mem::Arena& arena) : arena_(arena) {}

  // Fresh state for a new run (the host program calls it once).
  void reset();
  bool initialised() const;
  HostStateHeader& header() { return *reinterpret_cast<HostStateHeader*>(arena_.at(mem::HOST_STATE)); }
  const HostStateHeader& header() const {
    return *reinterpret_cast<const HostStateHeader*>(arena_.at(mem::HOST_STATE));
  }

  std::string edit_text() const { return text(mem::HOST_EDIT_TEXT, HOST_TEXT_SIZE); }
  void set_edit_text(std::string_view s) { set_text(mem::HOST_EDIT_TEXT, HOST_TEXT_SIZE, s); }
  std::optional<std::string> work_directory() const;
  void set_work_directory(std::optional<std::string_view> dir);
  std::string current_directory() const { return text(mem::HOST_CURRENT_DIR, HOST_DIR_SIZE); }
  void set_current_directory(std::string_view s) { set_text(mem::HOST_CURRENT_DIR, HOST_DIR_SIZE, s); }
  std::string printer() const { return text(mem::HOST_PRINTER, HOST_TEXT_SIZE); }
  void set_printer(std::string_view s) { set_text(mem::HOST_PRINTER, HOST_TEXT_SIZE, s); }

  // Tags: records in the layout of host commands 03h/04h.
  bool add_tag(const TagBuffer& record);  // false when the list is full
  size_t tag_count() const { return header().tag_count; }
  TagBuffer tag(size_t i) const;
  bool untagged(size_t i) const { return arena_.rd8(uint32_t(mem::HOST_UNTAGGED + i)) != 0; }
  // The first (or next) tag still tagged, copied into the buffer; false at
  // the end, and the buffer is then left alone.
  bool first_tagged(TagBuffer& out);
  bool next_tagged(TagBuffer& out);
  void untag_current();

  void log_changed_file(std::string_view path);
  // The log's entries; changed_total() counts the files told past its end too.
  std::vector<std::string> changed_files() const;
  size_t changed_total() const { return header().changed_count; }

 private:
  std::string text(uint32_t at, size_t size) const;
  void set_text(uint32_t at, size_t size, std::string_view s);
  bool tagged_from(size_t start, TagBuffer& out);

  mem::Arena& arena_;
};

// A tag record: the full path, NUL, and the file record after it.
struct TagFile {
  std::string full_path;   // DOS path, at most 255 bytes
  std::string name, ext;   // 8 and 3 characters at most
  uint16_t date = 0, time = 0;
  uint32_t size = 0;
  uint8_t attribute = 0;
};
TagBuffer make_tag_record(const TagFile& f);
TagFile parse_tag_record(const TagBuffer& b);

}  // namespace vxr::host
