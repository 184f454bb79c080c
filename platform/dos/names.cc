/*
 * Converts file names between Linux UTF-8, code page 437 bytes and the blank-padded 8+3 form.
 * Linux names are decoded by take_utf8() and mapped by name_byte(); names that already fit go
 * through linux_name_is_83(), while alias_basis() and make_alias() build a short name from others.
 * parse_component() turns DOS text into the padded form that fcb_match() compares, and
 * dos_name_char() is the shared rule for legal bytes.
 */
#include "platform/dos/names.h"

#include <cstring>

#include "platform/bios/cp437.h"

namespace vxr::dos {

namespace {

// The dot and the space are refused because one separates name from extension and the other pads
// the fields.
constexpr std::string_view REFUSED = "\"*+,/:;<=>?[\\]|. ";

bool fill_part(std::string_view part, size_t width, bool allow_wild, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < part.size() && n < width; ++i) {
    uint8_t c = uint8_t(part[i]);
    if (c == '*' && allow_wild) {
      while (n < width) out[n++] = '?';
      break;
    }
    if (c == '?' && allow_wild) {
      out[n++] = '?';
      continue;
    }
    if (!dos_name_char(c)) return false;
    out[n++] = char(dos_upper(c));
  }
  // Bytes past the width are cut, but must still be legal.
  for (size_t i = 0; i < part.size(); ++i) {
    uint8_t c = uint8_t(part[i]);
    if (!dos_name_char(c) && !(allow_wild && (c == '*' || c == '?'))) return false;
  }
  while (n < width) out[n++] = ' ';
  return true;
}

struct DeviceRow {
  std::string_view name;
  Device dev;
};
constexpr DeviceRow DEVICES[] = {
    {"CON", Device::CON},   {"PRN", Device::PRN},   {"AUX", Device::AUX},   {"NUL", Device::NUL},
    {"LPT1", Device::LPT1}, {"LPT2", Device::LPT2}, {"LPT3", Device::LPT3}, {"COM1", Device::COM1},
    {"COM2", Device::COM2}, {"COM3", Device::COM3}, {"COM4", Device::COM4},
};

bool all_ascii(std::string_view s) {
  for (char c : s)
    if (uint8_t(c) >= 0x80) return false;
  return true;
}

// One code point of strict UTF-8 at s[i]; false for a malformed, overlong or
// surrogate sequence.
bool take_utf8(std::string_view s, size_t& i, char32_t& cp) {
  uint8_t b = uint8_t(s[i]);
  // The leading bits give the length: 110 for two bytes, 1110 for three, 11110 for four. A stray
  // continuation byte gets 0 and is refused.
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + size_t(len) > s.size()) return false;
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    uint8_t c = uint8_t(s[i + size_t(k)]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The least value each length may encode. The bytes C0 AF would decode to 2Fh, below 80h, so
  // that overlong slash is refused.
  static constexpr char32_t LEAST[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < LEAST[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  // i moves only on success; alias_basis() relies on this to step over a bad byte itself.
  i += size_t(len);
  return true;
}

// The 437 byte of a character in a name; -1 when there is none.
int name_byte(char32_t cp) {
  if (cp < 0x80) return int(cp);
  // The no-break space is paired with FFh by hand here, and dos_name_to_linux() reverses the same
  // pair, so such a name survives the round trip.
  if (cp == 0x00A0) return 0xFF;
  int b = bios::unicode_to_cp437(cp);
  return b >= 0x80 ? b : -1;  // the glyphs below 20h never stand in a name
}

}  // namespace

// Only the character set is converted: ASCII names pass unchanged, even with characters or lengths
// DOS refuses, so callers check those. On false, out is empty.
bool linux_name_to_dos(std::string_view linux_name, std::string& out) {
  out.clear();
  if (all_ascii(linux_name)) {
    out = linux_name;
    return true;
  }
  for (size_t i = 0; i < linux_name.size();) {
    char32_t cp;
    int b;
    if (!take_utf8(linux_name, i, cp) || (b = name_byte(cp)) < 0) {
      out.clear();
      return false;
    }
    out += char(b);
  }
  return true;
}

std::string dos_name_to_linux(std::string_view dos_name) {
  if (all_ascii(dos_name)) return std::string(dos_name);
  std::string out;
  for (char c : dos_name) {
    uint8_t b = uint8_t(c);
    if (b < 0x80) out += c;
    else bios::append_utf8(out, b == 0xFF ? char32_t(0x00A0) : bios::CP437_TO_UNICODE[b]);
  }
  return out;
}

// Upper-cased so that names differing only in case share a key. A name with a character outside
// the code page gets an empty key.
std::string dos_lookup_key(std::string_view linux_name) {
  std::string k;
  if (!linux_name_to_dos(linux_name, k)) return {};
  for (char& c : k) c = char(dos_upper(uint8_t(c)));
  return k;
}

// Bytes from 80h up are legal, which lets accented letters of the code page stand in names.
bool dos_name_char(uint8_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  return REFUSED.find(char(c)) == std::string_view::npos;
}

// Splits at the first dot and refuses a second, so "A.B.C" fails, as do "." and ".." for their
// empty name. "NAME." passes with a blank extension, and "*.*" becomes eleven '?' when wildcards
// are allowed.
bool parse_component(std::string_view comp, bool allow_wild, FcbName& out) {
  size_t dot = comp.find('.');
  std::string_view name = comp.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : comp.substr(dot + 1);
  if (name.empty() || ext.find('.') != std::string_view::npos) return false;
  return fill_part(name, 8, allow_wild, out.data()) && fill_part(ext, 3, allow_wild, out.data() + 8);
}

std::string fcb_to_display(const FcbName& f) {
  size_t n = 8, e = 3;
  while (n > 0 && f[n - 1] == ' ') --n;
  while (e > 0 && f[8 + e - 1] == ' ') --e;
  std::string s(f.data(), n);
  if (e) {
    s += '.';
    s.append(f.data() + 8, e);
  }
  return s;
}

bool fcb_has_wild(const FcbName& f) {
  for (char c : f)
    if (c == '?') return true;
  return false;
}

bool fcb_match(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// True when the name fits 8.3 as it stands, apart from case: "readme.txt" passes and out holds
// "README  TXT".
bool linux_name_is_83(std::string_view linux_name, FcbName& out) {
  std::string dos;
  if (!linux_name_to_dos(linux_name, dos)) return false;
  std::string_view name = dos;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // Lengths are tested here because parse_component() would silently cut a long name, and two
  // different files could then share one.
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is not what DOS shows
  for (char c : base)
    if (!dos_name_char(uint8_t(c))) return false;
  for (char c : ext)
    if (!dos_name_char(uint8_t(c))) return false;
  // A file called "con.txt" would be taken for the device, so it does not count as a usable DOS
  // name.
  if (device_of(name) != Device::NONE) return false;
  return parse_component(name, false, out);
}

// The extension is ignored, so "nul.txt" is still NUL. The length test also keeps the copy within
// up[4].
Device device_of(std::string_view comp) {
  std::string_view base = comp.substr(0, comp.find('.'));
  if (base.size() < 3 || base.size() > 4) return Device::NONE;
  char up[4];
  for (size_t i = 0; i < base.size(); ++i) up[i] = char(dos_upper(uint8_t(base[i])));
  std::string_view u(up, base.size());
  for (const auto& d : DEVICES)
    if (d.name == u) return d.dev;
  return Device::NONE;
}

// The name is padded with spaces and not terminated; Device::NONE has no row and leaves all
// blanks.
void device_header_name(Device d, char out[8]) {
  std::memset(out, ' ', 8);
  for (const auto& r : DEVICES)
    if (r.dev == d) std::memcpy(out, r.name.data(), r.name.size());
}

// Skips leading dots, then splits at the last one, so ".bashrc" gives BASHRC with no extension.
// Spaces and further dots are dropped: "my file.tar.gz" gives MYFILETA and GZ.
AliasBasis alias_basis(std::string_view linux_name) {
  size_t start = 0;
  while (start < linux_name.size() && linux_name[start] == '.') ++start;
  std::string_view rest = linux_name.substr(start);
  size_t dot = rest.rfind('.');
  std::string_view base = rest.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  auto take = [](std::string_view part, size_t width) {
    std::string s;
    for (size_t i = 0; i < part.size() && s.size() < width;) {
      char32_t cp;
      if (!take_utf8(part, i, cp)) {
        ++i;  // a byte that is no character at all
        s += '_';
        continue;
      }
      if (cp == ' ' || cp == '.') continue;
      int c = name_byte(cp);
      // A character that has no code page byte, or is illegal in DOS, becomes one underscore:
      // "a+b" gives "A_B".
      s += c >= 0 && dos_name_char(uint8_t(c)) ? char(dos_upper(uint8_t(c))) : '_';
    }
    return s;
  };
  AliasBasis b{take(base, 8), take(ext, 3)};
  // A name of nothing but dots and spaces leaves no characters, and an alias needs some base.
  if (b.name.empty()) b.name = "_";
  return b;
}

// The number's tail takes its room from the end of the base: MYFILETA becomes MYFILE~1 for 1 and
// MYFIL~12 for 12. Whether the alias is already taken is for the caller to find out, trying
// another n if so.
FcbName make_alias(const AliasBasis& b, unsigned n) {
  std::string tail = "~" + std::to_string(n);
  size_t keep = tail.size() >= 8 ? 0 : 8 - tail.size();
  std::string name = b.name.substr(0, keep) + tail;
  FcbName f;
  f.fill(' ');
  std::memcpy(f.data(), name.data(), name.size() > 8 ? 8 : name.size());
  std::memcpy(f.data() + 8, b.ext.data(), b.ext.size() > 3 ? 3 : b.ext.size());
  return f;
}

}  // namespace vxr::dos
