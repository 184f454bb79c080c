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
// Code page 437 from 80h on.
inline constexpr uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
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
    cps.push_back(b < 0x80 ? b : detail::CP437_HIGH[b - 0x80]);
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
