/*
 * Cuts a DOS path into the parts a mask can name, then walks the mask once from left to right,
 * copying plain text and replacing codes. Substituted text goes straight to the output, so it is
 * not scanned for codes again. Backslash runs are collapsed last, over the finished text, because
 * they can arise where a part meets the mask.
 */
#include "tools/batch_mask.h"

namespace vxr::tools {

namespace {

constexpr std::string_view ROOT_NAME = "ROOTDIR";
constexpr std::string_view LINE_END = "\r\n";

// Null means the digit is no code, and the caller then copies the pair unchanged; otherwise the
// pointer refers into p.
const std::string* code_text(char digit, const TaggedPathParts& p) {
  switch (digit) {
    case '1': return &p.full;
    case '2': return &p.drive;
    case '3': return &p.directory;
    case '4': return &p.name;
    case '5': return &p.extension;
    case '6': return &p.last_directory;
    default: return nullptr;
  }
}

// So that "%3\%4" is one separator in the root as elsewhere.
std::string collapse_backslashes(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (c != '\\' || out.empty() || out.back() != '\\') out += c;
  return out;
}

}  // namespace

TaggedPathParts tagged_path_parts(std::string_view full_path) {
  TaggedPathParts p;
  p.full = std::string(full_path);
  if (!full_path.empty()) p.drive = std::string(1, full_path[0]);
  size_t first = full_path.find('\\');
  size_t last = full_path.rfind('\\');
  std::string_view leaf = last == std::string_view::npos ? full_path.substr(full_path.find(':') + 1)
                                                          : full_path.substr(last + 1);
  if (first == std::string_view::npos || first == last) {
    p.directory = "\\";
    p.last_directory = ROOT_NAME;
  } else {
    // For "C:\WORK\SUB\FILE.TXT" the first backslash is at 2 and the last at 11, so 9 characters
    // from 2 give "\WORK\SUB"; the backslash before the last, at 7, leaves "SUB".
    p.directory = std::string(full_path.substr(first, last - first));
    p.last_directory = std::string(full_path.substr(full_path.rfind('\\', last - 1) + 1,
                                                    last - full_path.rfind('\\', last - 1) - 1));
  }
  size_t dot = leaf.rfind('.');
  p.name = std::string(leaf.substr(0, dot));
  if (dot != std::string_view::npos) p.extension = std::string(leaf.substr(dot + 1));
  return p;
}

std::string expand_batch_mask(std::string_view mask, const TaggedPathParts& parts) {
  std::string out;
  for (size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    char next = i + 1 < mask.size() ? mask[i + 1] : '\0';
    if (c == '%' && next == '%') {
      out += '%';
      i += 1;
      if (i + 1 < mask.size()) out += mask[++i];  // "%%1" is "%1"
    } else if (c == '%' && code_text(next, parts)) {
      out += *code_text(next, parts);
      ++i;
    } else if (c == '!' && next == '!') {
      out += LINE_END;
      ++i;
    } else if ((c == '%' || c == '!') && next) {
      // Copying both characters keeps the second from starting a code: in "!%1" the "%" is used up
      // here and the "1" follows as plain text.
      out += c;
      out += next;
      ++i;
    } else {
      out += c;
    }
  }
  out += LINE_END;
  return collapse_backslashes(out);
}

}  // namespace vxr::tools
