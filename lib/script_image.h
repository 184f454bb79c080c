// A module's script data as one byte image, built with labels: text
// scripts, sub-scripts, hot-zone tables and field tables reach each other by
// 16-bit offsets within it, as in the module's data segment. Labels are
// resolved when the image is built, so every offset is real and every script
// can be measured. Offset 0 holds a lone 00h: the empty script, and "none"
// where a table is asked for.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/host_services.h"

namespace vxr::lib {

class ScriptImage {
 public:
  std::span<const uint8_t> bytes() const { return bytes_; }
  // The script or table at a label; an unknown label gives offset 0.
  host::ScriptRef at(std::string_view label) const;
  host::ScriptRef at_offset(uint16_t offset) const { return {bytes_, offset}; }
  bool has(std::string_view label) const { return labels_.count(std::string(label)) != 0; }
  uint16_t offset_of(std::string_view label) const;
  // Labels used but never defined, and whether the image outgrew 64 KiB.
  const std::vector<std::string>& unresolved() const { return unresolved_; }
  bool too_large() const { return too_large_; }
  bool ok() const { return unresolved_.empty() && !too_large_; }

 private:
  friend class ScriptBuilder;
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint16_t, std::less<>> labels_;
  std::vector<std::string> unresolved_;
  bool too_large_ = false;
};

struct HotZoneSpec {
  uint8_t row_code, first, last;
  uint16_t key;
};
struct FieldSpec {
  uint8_t column, row, width;
};

class ScriptBuilder {
 public:
  ScriptBuilder();

  ScriptBuilder& label(std::string_view name);  // names the next byte
  // Script commands.
  ScriptBuilder& text(std::string_view s);             // 01h s 00h
  ScriptBuilder& chr(char c);                           // 02h c
  ScriptBuilder& blanks(uint8_t n);                     // 05h n
  ScriptBuilder& go(uint8_t column, uint8_t row);       // 06h column row
  ScriptBuilder& hot(char c);                           // 07h c
  ScriptBuilder& sub(std::string_view label);           // 08h offset
  ScriptBuilder& key_color();                           // 20h
  ScriptBuilder& label_color();                         // 21h
  ScriptBuilder& end();                                 // 00h
  // Tables: zones (5 bytes each, then a zero word) and fields (count, then
  // column, row, width each).
  ScriptBuilder& zones(std::initializer_list<HotZoneSpec> zones);
  ScriptBuilder& zones(std::span<const HotZoneSpec> zones);
  ScriptBuilder& fields(std::initializer_list<FieldSpec> fields);
  // Raw data: a text with its NUL, bytes, and the offset of a label as a word.
  ScriptBuilder& cstring(std::string_view s);
  ScriptBuilder& byte(uint8_t b);
  ScriptBuilder& word(uint16_t w);
  ScriptBuilder& offset_word(std::string_view label);

  ScriptImage build() const;

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, size_t, std::less<>> labels_;
  std::vector<std::pair<size_t, std::string>> fixups_;
};

}  // namespace vxr::lib
