// DOS file names: the 11-byte fixed form (8 + 3, blank-filled, upper case),
// the legal characters, FCB-style wildcard matching, device names and the
// VFAT-style aliases that Linux names outside 8.3 are shown under.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxr::dos {

using FcbName = std::array<char, 11>;

inline uint8_t dos_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// A byte that may stand in a DOS name (wildcards and the dot excluded).
bool dos_name_char(uint8_t c);

// A path component typed by a program, to the fixed form. Upper-cases; cuts
// a name part over 8 and an extension over 3 as DOS does; "*" fills the
// rest of its part with "?" when wildcards are allowed. False for an empty
// name part, a second dot, or a byte DOS refuses.
bool parse_component(std::string_view comp, bool allow_wild, FcbName& out);

// "NAME.EXT" with trailing blanks of each part dropped ("NAME" when the
// extension is blank).
std::string fcb_to_display(const FcbName& f);

// Bytes as they stand, blank-filled: "." and ".." as a directory holds them.
inline FcbName fcb_of(std::string_view s) {
  FcbName f;
  f.fill(' ');
  for (size_t i = 0; i < s.size() && i < f.size(); ++i) f[i] = s[i];
  return f;
}

bool fcb_has_wild(const FcbName& f);
// "?" matches any byte, blank padding included; other bytes must be equal.
bool fcb_match(const FcbName& pattern, const FcbName& name);

// Names between Linux and DOS: Linux names are UTF-8, DOS names code page
// 437. A Linux name has a DOS form when it is valid UTF-8 and every character
// has a 437 byte from 20h up (ASCII names are their own form); one without is
// reached only by its alias. out is left empty on false.
bool linux_name_to_dos(std::string_view linux_name, std::string& out);
// A DOS name (or path) as the UTF-8 Linux name it stands for.
std::string dos_name_to_linux(std::string_view dos_name);
// The upper-cased DOS form a lookup by name compares with; empty when the
// name has no DOS form.
std::string dos_lookup_key(std::string_view linux_name);

// A Linux name that DOS can show as it is: a valid 8.3 name (either case),
// no trailing dot, not a device name. Fills the fixed form.
bool linux_name_is_83(std::string_view name, FcbName& out);

// Character devices, by the name part of a component in any directory.
enum class Device : uint8_t { NONE, CON, PRN, AUX, NUL, LPT1, LPT2, LPT3, COM1, COM2, COM3, COM4 };
Device device_of(std::string_view comp);
// The 8-byte device header name ("PRN     ").
void device_header_name(Device d, char out[8]);

// VFAT-style basis of a Linux name: blanks and leading dots dropped,
// characters 437 lacks and bytes DOS refuses made "_", upper case; up to 8 name bytes and 3 extension bytes.
struct AliasBasis {
  std::string name;  // 1-8 bytes
  std::string ext;   // 0-3 bytes
};
AliasBasis alias_basis(std::string_view linux_name);
// BASIS~N.EXT in the fixed form; the name part shrinks to leave room for "~N".
FcbName make_alias(const AliasBasis& b, unsigned n);

}  // namespace vxr::dos
