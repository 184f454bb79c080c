// A small PCL tokenizer for the tests: every escape of a stream, the text
// between them, and the first ESC that begins no escape.
#pragma once
#include <cctype>
#include <string>
#include <vector>

namespace vxr::conv::test {

// The escapes of a PCL stream, or the offset of the first ESC that is not
// one: a two-byte escape (ESC and 30h-7Eh) or a parameterised one (ESC, a
// character 21h-2Fh, a group letter 60h-7Eh or none, then values each ending
// in a letter, lower case going on and upper case ending it).
struct PclScan {
  std::vector<std::string> escapes;
  std::string text;  // every byte outside the escapes
  long stray = -1;
};

inline PclScan scanPcl(const std::string& s) {
  PclScan scan;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\x1b') {
      scan.text += s[i++];
      continue;
    }
    const size_t start = i++;
    auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    if (at(i) >= 0x30 && at(i) <= 0x7E) {
      scan.escapes.push_back(s.substr(start, 2));
      ++i;
      continue;
    }
    bool ok = at(i) >= 0x21 && at(i) <= 0x2F;
    ++i;
    if (at(i) >= 0x60 && at(i) <= 0x7E) ++i;
    while (ok) {
      if (at(i) == '+' || at(i) == '-') ++i;
      while (std::isdigit(static_cast<int>(at(i))) || at(i) == '.') ++i;
      const unsigned end = at(i++);
      if (end >= 0x60 && end <= 0x7E) continue;
      ok = end >= 0x40 && end <= 0x5E;
      break;
    }
    if (!ok) {
      scan.stray = static_cast<long>(start);
      return scan;
    }
    scan.escapes.push_back(s.substr(start, i - start));
  }
  return scan;
}

}  // namespace vxr::conv::test
