// Window records: a framed window of 8-byte items that the viewer family
// draws itself and whose selection it moves with the keys; help pages are
// window records too. A record is bytes (in a module's data or a help file's
// page), read and changed in place through WindowRecord; every offset, count
// and text in it is checked against the bytes it has.
//
// Record layout (offsets in hex):
//   00 name (10 bytes; help pages)   09 value word of the current item
//   0B column, row of the top-left corner (1-based)
//   0D width, height                 0F frame style   10 frame kind
//   11 fill character                12 flags
//   13 colours: frame, fill, title and status, item, current item, item not
//      selectable, marker, hot letter
//   1B item count   1C current item (1-based)   1D change bits
//   1F record length (word)   21 colour set   22 window flags
//   26 items, 8 bytes each: flags, column, row, width, value word, text
//      offset word (from the record's start); then the title text.
// An item's text is the shown text and a status text, each ended by a NUL.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/host_services.h"

namespace vxr::lib {

inline constexpr size_t WIN_NAME = 0x00, WIN_NAME_SIZE = 10, WIN_VALUE = 0x09, WIN_POSITION = 0x0B,
                        WIN_SIZE = 0x0D, WIN_FRAME_STYLE = 0x0F, WIN_FRAME_KIND = 0x10, WIN_FILL = 0x11,
                        WIN_FLAGS = 0x12, WIN_COLORS = 0x13, WIN_COUNT = 0x1B, WIN_CURRENT = 0x1C,
                        WIN_CHANGE = 0x1D, WIN_LENGTH = 0x1F, WIN_COLOR_SET = 0x21, WIN_WINDOW_FLAGS = 0x22,
                        WIN_ITEMS = 0x26, WIN_ITEM_SIZE = 8;

// Flags (+12h).
inline constexpr uint8_t WF_MARKERS = 0x02, WF_HOT_LETTERS = 0x04, WF_TITLE_DIVIDER = 0x08,
                         WF_BOTTOM_DIVIDER = 0x10, WF_NO_STATUS = 0x20, WF_LITERAL = 0x40;
// Window flags (+22h).
inline constexpr uint8_t WW_BRACKETS = 0x01, WW_WRAP = 0x04;
// Change bits (+1Dh).
inline constexpr uint8_t WC_CHOSEN = 0x01, WC_MOVED = 0x02;
// Item flags.
inline constexpr uint8_t WI_SELECTABLE = 0x01, WI_KEYS_ONLY = 0x02, WI_START = 0x40;

enum WindowColor : uint8_t {
  WCOL_FRAME, WCOL_FILL, WCOL_STATUS, WCOL_ITEM, WCOL_CURRENT, WCOL_DISABLED, WCOL_MARKER, WCOL_HOT,
};

enum FrameKind : uint8_t { FRAME_PLAIN = 1, FRAME_INSET = 2, FRAME_INSET2 = 3, FRAME_NONE = 4 };

struct WindowItem {
  uint8_t flags = 0, column = 0, row = 0, width = 0;
  uint16_t value = 0;
  uint16_t text_offset = 0;
  bool selectable() const { return flags & (WI_SELECTABLE | WI_KEYS_ONLY); }
};

class WindowRecord {
 public:
  explicit WindowRecord(std::span<uint8_t> bytes) : b_(bytes) {}

  // The header is there and the items fit in the bytes.
  bool valid() const;
  std::span<uint8_t> bytes() const { return b_; }

  uint8_t byte(size_t off) const { return off < b_.size() ? b_[off] : 0; }
  uint16_t word(size_t off) const { return uint16_t(byte(off) | (byte(off + 1) << 8)); }
  void set_byte(size_t off, uint8_t v) {
    if (off < b_.size()) b_[off] = v;
  }
  void set_word(size_t off, uint16_t v) {
    set_byte(off, uint8_t(v));
    set_byte(off + 1, uint8_t(v >> 8));
  }

  std::string_view name() const;  // up to its NUL within the 10 bytes
  uint8_t left() const { return byte(WIN_POSITION); }
  uint8_t top() const { return byte(WIN_POSITION + 1); }
  uint8_t width() const { return byte(WIN_SIZE); }
  uint8_t height() const { return byte(WIN_SIZE + 1); }
  uint8_t flags() const { return byte(WIN_FLAGS); }
  uint8_t window_flags() const { return byte(WIN_WINDOW_FLAGS); }
  uint8_t color(WindowColor c) const { return byte(WIN_COLORS + c); }
  // Items that fit in the bytes (the count byte may claim more).
  uint8_t item_count() const;
  uint8_t current() const { return byte(WIN_CURRENT); }
  uint8_t change_bits() const { return byte(WIN_CHANGE); }
  uint16_t value() const { return word(WIN_VALUE); }
  WindowItem item(uint8_t index) const;  // 1-based; an empty item when out of range
  // Shown text (a leading "%" dropped unless the record takes texts
  // literally) and status text; bounded by the record's bytes.
  std::string_view item_text(uint8_t index) const;
  std::string_view item_status(uint8_t index) const;
  std::string_view raw_item_text(uint8_t index) const;
  // The third part of a help page's link: its commands.
  std::string_view item_commands(uint8_t index) const;
  std::string_view title() const;

  // Makes an item current: the value word follows it.
  void set_current(uint8_t index);

 private:
  std::string_view text_at(size_t off) const;

  std::span<uint8_t> b_;
};

// The hot letter of an item: its position from the item flags, else the
// first character of the shown text that is not a blank, "[", "]" or a
// lower-case letter ("%" or the end: none). Returns its index in the shown text.
std::optional<size_t> item_hot_letter(const WindowRecord& w, uint8_t index);
// The function key a hot "F1"-"F9" (or "F10") label answers to, else 0.
uint16_t item_function_key(const WindowRecord& w, uint8_t index);

void window_draw(host::HostServices& host, const WindowRecord& w);
void window_clear(host::HostServices& host, const WindowRecord& w);
void window_draw_item(host::HostServices& host, const WindowRecord& w, uint8_t index);
// Applies one key: moves the selection or chooses; sets the change bits.
void window_key(WindowRecord& w, uint16_t key);
// The selectable item under the mouse (0-based row and column), 0 when none.
uint8_t window_item_at(const WindowRecord& w, uint8_t mouse_row, uint8_t mouse_col);
// The item marked to take the selection at start becomes current.
void window_start(WindowRecord& w);

// A file of window records (a help file): the 104-byte header, then records
// that each carry their length at +1Fh. The index-th record (1-based), or
// the one whose name equals a name; none when the walk leaves the file or a
// record's length cannot hold its own items.
inline constexpr size_t RECORD_FILE_HEADER = 0x68;
inline constexpr size_t RECORD_FILE_COUNT = 0x45;
std::optional<WindowRecord> window_record_at(std::span<uint8_t> file, uint16_t index);
std::optional<WindowRecord> find_window_record(std::span<uint8_t> file, std::string_view name);

// Builds a record's bytes from a plain description (module data and tests).
struct WindowItemSpec {
  uint8_t flags = WI_SELECTABLE, column = 0, row = 0, width = 0;
  uint16_t value = 0;
  std::string text, status;
};
struct WindowSpec {
  std::string name;
  uint8_t left = 1, top = 1, width = 10, height = 5;
  uint8_t frame_style = 1, frame_kind = FRAME_PLAIN, fill = ' ', flags = 0;
  uint8_t colors[8] = {0, 1, 0, 1, 2, 1, 0, 0};
  uint8_t current = 1, color_set = 0, window_flags = 0;
  std::vector<WindowItemSpec> items;
  std::string title;
};
std::vector<uint8_t> build_window_record(const WindowSpec& spec);

}  // namespace vxr::lib
