// The peer of the WordPerfect readers: libwpd's wpd2text (Debian package
// libwpd-tools), and the one form in which its text and ours are compared:
// words, with letters folded to plain ASCII.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/tests/test_support.h"
#include "platform/bios/cp437.h"
#include "tests/support/spawn.h"

namespace vxr::wp::test {

inline constexpr const char* PEER_PACKAGE = "libwpd-tools";

// wpd2text's path, or empty when it is not installed.
inline std::string wpd2textPath() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
    const std::string p = std::string(dir) + "/wpd2text";
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

struct PeerRun {
  int status = -1;
  std::string text;
};

// Runs a program (no shell) and reads its standard output.
inline PeerRun runCapturing(const std::vector<std::string>& args) {
  test_support::Spawn spawn;
  spawn.argv = args;
  spawn.stdin_null = false;
  spawn.err = test_support::Stream::DISCARD;
  const test_support::SpawnRun run = test_support::spawn_program(spawn);
  return {run.exited ? run.status : -1, run.out};
}

inline PeerRun runWpd2text(const std::string& document) { return runCapturing({wpd2textPath(), document}); }

namespace detail {
// U+00C0-U+017F: the plain letter, or a blank for a character that is none.
inline constexpr std::string_view LATIN_LETTERS =
    "AAAAAA CEEEEIIII NOOOOO  UUUUY  aaaaaa ceeeeiiii nooooo  uuuuy y"
    "AaAaAaCcCcCcCcDd  EeEeEeEeEeGgGgGgGgHh  IiIiIiIiI IiJjKk LlLlLlLl  NnNnNnn  OoOoOo  RrRrRrSsSsSsSsTtTt  "
    "UuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(LATIN_LETTERS.size() == 0x180 - 0xC0);

inline char foldCodePoint(uint32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? char(c) : ' ';
  if (c >= 0xC0 && c < 0x180) return LATIN_LETTERS[c - 0xC0];
  return ' ';
}

inline std::vector<std::string> wordsOf(const std::vector<uint32_t>& codePoints) {
  std::vector<std::string> words;
  std::string word;
  for (uint32_t c : codePoints) {
    const char f = foldCodePoint(c);
    if (f != ' ') {
      word.push_back(f);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}
}  // namespace detail

// Words of smart ASCII text (code page 437).
inline std::vector<std::string> wordsOfCp437(std::string_view text) {
  std::vector<uint32_t> cps;
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    cps.push_back(b < 0x80 ? b : uint32_t(bios::CP437_TO_UNICODE[b]));
  }
  return detail::wordsOf(cps);
}

// Words of UTF-8 text.
inline std::vector<std::string> wordsOfUtf8(std::string_view text) {
  std::vector<uint32_t> cps;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n && i + k < text.size(); ++k) c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    cps.push_back(c);
    i += static_cast<size_t>(n);
  }
  return detail::wordsOf(cps);
}

inline std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace vxr::wp::test
