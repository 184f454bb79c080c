// Code page 437, the screen's character set, as Unicode. The snapshot writer
// and the terminal both draw through this one table.
#pragma once
#include <cstdint>
#include <string>

namespace vxr::bios {

// Unicode of each CP437 byte. 00h and FFh are blanks: fields cleared with NULs
// and the no-break space both show as nothing.
extern const char32_t CP437_TO_UNICODE[256];

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t cp);

// Appends the UTF-8 form of a CP437 byte as it shows on the screen.
inline void append_cp437(std::string& out, uint8_t ch) { append_utf8(out, CP437_TO_UNICODE[ch]); }

// The CP437 byte that shows a code point, or -1 when none does. ASCII maps to
// itself; U+0020 is 20h, never 00h or FFh.
int unicode_to_cp437(char32_t cp);

// Decodes one UTF-8 sequence at s[i], advancing i; a malformed byte is
// returned as itself (so Latin-1 text still goes somewhere).
char32_t next_utf8(const std::string& s, size_t& i);

}  // namespace vxr::bios
