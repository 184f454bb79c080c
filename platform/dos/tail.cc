/*
 * Converts between argument vectors and DOS command tails, carries raw bytes as printable text,
 * and builds and splits DOS environment blocks. The functions share no state, and two pairs mirror
 * each other: split_tail gives back the arguments that tail_from_args quoted, and unescape_bytes
 * reverses escape_bytes. A change to the quoting or escaping on one side needs the same change on
 * the other.
 */
#include "platform/dos/tail.h"

#include <cstdlib>
#include <cstring>

namespace vxr::dos {

std::vector<std::string> split_tail(std::string_view tail) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = tail.size();
  while (i < n) {
    while (i < n && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    // Without this, blanks at the end of the tail would add an empty last argument.
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    // A quote left open runs to the end of the tail. A bare "" still yields an empty argument,
    // since reaching this point is enough for the push.
    while (i < n && (quoted || (tail[i] != ' ' && tail[i] != '\t'))) {
      if (tail[i] == '\\') {
        size_t run = 0;
        while (i < n && tail[i] == '\\') ++run, ++i;
        if (i < n && tail[i] == '"') {
          arg.append(run / 2, '\\');
          // Three backslashes and a quote give one backslash and a literal quote. With two, the
          // quote stays unread and toggles quoting on the next pass.
          if (run % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(run, '\\');
        }
        continue;
      }
      if (tail[i] == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += tail[i++];
    }
    out.push_back(std::move(arg));
  }
  return out;
}

std::string tail_from_args(int argc, char** argv) {
  std::string t;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    t += ' ';
    if (a.find_first_of(" \t\"") == std::string_view::npos && !a.empty()) {
      t += a;
      continue;
    }
    t += '"';
    size_t slashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++slashes;
      } else {
        // The backslashes before the quote are already copied, so n + 1 more make 2n + 1: one
        // becomes three, which split_tail reads as a backslash and a quote.
        if (c == '"') t.append(slashes + 1, '\\');
        slashes = 0;
      }
      t += c;
    }
    // Doubled so that the closing quote still counts, as in "C:\MY DIR\\".
    t.append(slashes, '\\');
    t += '"';
  }
  return t;
}

std::string escape_bytes(std::string_view s) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // A signed char from 80h up would give a negative index into HEX.
    auto c = uint8_t(ch);
    if (c == '%' || c < 0x20 || c >= 0x7F) {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string unescape_bytes(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += char(hex(s[i + 1]) << 4 | hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string build_dos_environment(char** envp) {
  static constexpr const char* DOS_ONLY[] = {"COMSPEC", "PATH", "TEMP", "TMP", "EDITOR"};
  static constexpr const char* AS_IS[] = {"VEXRUM", "VXEDITOR", "VXRTEMP", "QDX"};
  auto find = [envp](std::string_view name) -> const char* {
    for (char** e = envp; e && *e; ++e)
      if (std::strncmp(*e, name.data(), name.size()) == 0 && (*e)[name.size()] == '=') return *e + name.size() + 1;
    return nullptr;
  };
  std::string block;
  auto add = [&block](std::string_view name, std::string_view value) {
    block.append(name);
    block += '=';
    block.append(value);
    block += '\0';
  };
  for (const char* name : DOS_ONLY) {
    const char* v = find(std::string("DOSENV_") + name);
    if (v) add(name, v);
    else if (std::strcmp(name, "COMSPEC") == 0) add(name, "C:\\COMMAND.COM");
  }
  for (const char* name : AS_IS)
    if (const char* v = find(name)) add(name, v);
  return block;
}

std::string user_shell() {
  for (const char* name : {"COMSPEC", "SHELL"})
    if (const char* v = std::getenv(name); v && v[0] == '/') return v;
  return "/bin/sh";
}

std::vector<std::string> environment_strings(std::string_view block) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < block.size() && block[pos] != '\0') {
    size_t end = block.find('\0', pos);
    // A last string without its NUL is taken up to the end of the block.
    if (end == std::string_view::npos) end = block.size();
    out.emplace_back(block.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace vxr::dos
