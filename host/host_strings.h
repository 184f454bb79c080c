// The host's string and name services, as plain functions over texts. A
// text ends at its first NUL or at the end of its view, whichever is first.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vxr::host {

std::string_view until_nul(std::string_view s);
uint8_t ascii_lower(uint8_t c);
uint8_t ascii_upper(uint8_t c);

bool names_equal(std::string_view a, std::string_view b);              // 8Ah: without regard to case
int compare_bytes(std::string_view a, std::string_view b);             // 8Ch: unsigned, -1/0/1
int order_names(std::string_view a, std::string_view b);               // A2h: as 8Ch, case folded
bool prefix_matches(std::string_view prefix, std::string_view text);   // A4h: case folded
// 8Eh: copies with its NUL, cut to fit; returns the bytes stored, NUL included.
size_t copy_text(std::string_view from, std::span<char> to);
// 90h/96h: "NAME.EXT" and the 11-byte blank-padded form; "." and ".." stay names.
std::array<char, 11> name_to_fixed(std::string_view name);
std::string fixed_to_name(std::span<const char, 11> fixed);

}  // namespace vxr::host
