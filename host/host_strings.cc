/*
 * Compares, copies and converts DOS-style texts without touching any shared state. The
 * comparisons, the copy and name_to_fixed first cut their input with until_nul, so bytes after a
 * NUL never count. Case folding covers A to Z only; other bytes pass unchanged.
 */
#include "host/host_strings.h"

#include <algorithm>
#include <cstring>

namespace vxr::host {

std::string_view until_nul(std::string_view s) { return s.substr(0, s.find('\0')); }
uint8_t ascii_lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
uint8_t ascii_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

namespace {
// Bytes are compared unsigned, and an ended text supplies 0, so "AB" sorts before "ABC". Since the
// texts hold no NUL, two equal zeros mean both have ended.
int compare(std::string_view a, std::string_view b, uint8_t (*fold)(uint8_t)) {
  a = until_nul(a);
  b = until_nul(b);
  for (size_t i = 0;; ++i) {
    // The NUL of the shorter text takes part in the compare, as on DOS.
    uint8_t x = i < a.size() ? fold(uint8_t(a[i])) : 0, y = i < b.size() ? fold(uint8_t(b[i])) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}
uint8_t same(uint8_t c) { return c; }
}  // namespace

bool names_equal(std::string_view a, std::string_view b) { return compare(a, b, ascii_upper) == 0; }
int compare_bytes(std::string_view a, std::string_view b) { return compare(a, b, same); }
int order_names(std::string_view a, std::string_view b) { return compare(a, b, ascii_upper); }

// An empty prefix matches every text.
bool prefix_matches(std::string_view prefix, std::string_view text) {
  prefix = until_nul(prefix);
  text = until_nul(text);
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (ascii_upper(uint8_t(prefix[i])) != ascii_upper(uint8_t(text[i]))) return false;
  return true;
}

size_t copy_text(std::string_view from, std::span<char> to) {
  if (to.empty()) return 0;
  from = until_nul(from);
  // One byte is held back for the NUL: "README" into five bytes stores "READ" and returns 5.
  size_t n = std::min(from.size(), to.size() - 1);
  std::memcpy(to.data(), from.data(), n);
  to[n] = 0;
  return n + 1;
}

std::array<char, 11> name_to_fixed(std::string_view name) {
  std::array<char, 11> f;
  f.fill(' ');
  name = until_nul(name);
  // Splitting at the first dot would turn "." into all blanks and ".." into a lone dot in the
  // extension.
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), f.begin());
    return f;
  }
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::copy_n(base.begin(), std::min<size_t>(base.size(), 8), f.begin());
  std::copy_n(ext.begin(), std::min<size_t>(ext.size(), 3), f.begin() + 8);
  return f;
}

std::string fixed_to_name(std::span<const char, 11> fixed) {
  // For an all-blank field the search gives npos, and npos + 1 wraps to 0, leaving an empty text
  // and so no dot.
  auto trimmed = [](std::string_view s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
  std::string_view base = trimmed({fixed.data(), 8}), ext = trimmed({fixed.data() + 8, 3});
  std::string name(base);
  if (!ext.empty()) name += "." + std::string(ext);
  return name;
}

}  // namespace vxr::host
