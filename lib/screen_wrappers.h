// The thin wrappers between the higher layers and the host services: cursor
// state records, screen rectangles saved and restored, numbers written at
// the cursor, and the file services in the stacked form that returns -1 for
// a failure (the carry of the service under it).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/host_services.h"
#include "lib/number_text.h"

namespace vxr::lib {

// The 7-byte record: the cursor as 1Eh gives it, the colour set and the
// colour index. The 5-byte form keeps the cursor alone.
struct CursorStateRecord {
  host::CursorState cursor;
  uint8_t color_set = 0, color_index = 0;
};
// Saving leaves colour set 0 and colour index 0 selected.
CursorStateRecord save_cursor_state(host::HostServices& h);
void restore_cursor_state(host::HostServices& h, const CursorStateRecord& r);
host::CursorState save_cursor(host::HostServices& h);
void restore_cursor(host::HostServices& h, const host::CursorState& c);

// Rectangles of cells (character, attribute), row by row, each row the
// rectangle's width; row and column count from 0, so (2, 5) is the cell at
// offset 330. A buffer shorter than the rectangle takes the rows that fit.
void c_save_rect(host::HostServices& h, std::span<uint8_t> buffer, uint8_t row, uint8_t col, uint8_t rows,
                 uint8_t cols);
void c_restore_rect(host::HostServices& h, std::span<const uint8_t> buffer, uint8_t row, uint8_t col,
                    uint8_t rows, uint8_t cols);

uint8_t c_get_screen_lines(host::HostServices& h);

// Numbers at the cursor (service 36h) in the formatter's current form;
// write_number_width with a width for this call only.
void write_number(host::HostServices& h, const NumberFormatter& f, uint16_t value);
void write_long(host::HostServices& h, const NumberFormatter& f, uint32_t value);
void write_long_grouped(host::HostServices& h, const NumberFormatter& f, uint32_t value);
void write_number_width(host::HostServices& h, const NumberFormatter& f, uint16_t value, uint8_t width);
// The text into a buffer, cut to fit and always ended by a NUL; returns its length.
size_t c_format_long(const NumberFormatter& f, uint32_t value, std::span<char> buffer);
size_t c_format_word(const NumberFormatter& f, uint16_t value, std::span<char> buffer);

// Files: -1 (or FFFFFFFFh) for a failure.
uint16_t c_open_file(host::HostServices& h, uint16_t* handle, std::string_view name);  // 0 (handle stored) or the DOS error
int32_t c_read_file(host::HostServices& h, uint16_t handle, std::span<uint8_t> buffer);
uint32_t c_seek_file(host::HostServices& h, uint16_t handle, uint32_t position);
uint32_t c_file_size(host::HostServices& h, uint16_t handle);
// -1 when equal, 0 when not.
int c_strings_equal(host::HostServices& h, std::string_view a, std::string_view b);
int c_key_waiting(host::HostServices& h);

}  // namespace vxr::lib
