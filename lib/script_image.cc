/*
 * Assembles a byte image whose parts refer to each other by label. ScriptBuilder's methods append
 * to one byte vector and return the builder, so calls chain in the order of the bytes. References
 * are noted as fixups, and build patches them in a copy, which lets a script use a label defined
 * after it.
 */
#include "lib/script_image.h"

#include "lib/text_script.h"

namespace vxr::lib {

host::ScriptRef ScriptImage::at(std::string_view label) const { return {bytes_, offset_of(label)}; }

uint16_t ScriptImage::offset_of(std::string_view label) const {
  auto it = labels_.find(label);
  return it == labels_.end() ? 0 : it->second;
}

// Takes offset 0 before any label can be set, so that offset stays free to mean "none".
ScriptBuilder::ScriptBuilder() { bytes_.push_back(SCRIPT_END); }

ScriptBuilder& ScriptBuilder::label(std::string_view name) {
  // Defining a name again moves it, also for references made earlier, since they are looked up
  // only in build.
  labels_[std::string(name)] = bytes_.size();
  return *this;
}

ScriptBuilder& ScriptBuilder::text(std::string_view s) { return byte(SCRIPT_TEXT).cstring(s); }
ScriptBuilder& ScriptBuilder::chr(char c) { return byte(SCRIPT_CHAR).byte(uint8_t(c)); }
ScriptBuilder& ScriptBuilder::blanks(uint8_t n) { return byte(SCRIPT_BLANKS).byte(n); }
ScriptBuilder& ScriptBuilder::go(uint8_t column, uint8_t row) { return byte(SCRIPT_GOTO).byte(column).byte(row); }
ScriptBuilder& ScriptBuilder::hot(char c) { return byte(SCRIPT_HOT).byte(uint8_t(c)); }
ScriptBuilder& ScriptBuilder::sub(std::string_view l) { return byte(SCRIPT_SUB).offset_word(l); }
ScriptBuilder& ScriptBuilder::key_color() { return byte(SCRIPT_KEY_COLOR); }
ScriptBuilder& ScriptBuilder::label_color() { return byte(SCRIPT_LABEL_COLOR); }
ScriptBuilder& ScriptBuilder::end() { return byte(SCRIPT_END); }

ScriptBuilder& ScriptBuilder::zones(std::initializer_list<HotZoneSpec> zones) {
  // The parameter zones hides the method, hence this->.
  return this->zones(std::span<const HotZoneSpec>(zones.begin(), zones.size()));
}

ScriptBuilder& ScriptBuilder::zones(std::span<const HotZoneSpec> zones) {
  for (const HotZoneSpec& z : zones) byte(z.row_code).byte(z.first).byte(z.last).word(z.key);
  return word(0);
}

ScriptBuilder& ScriptBuilder::fields(std::initializer_list<FieldSpec> fields) {
  // The count is a single byte, so a table can describe at most 255 fields.
  byte(uint8_t(fields.size()));
  for (const FieldSpec& f : fields) byte(f.column).byte(f.row).byte(f.width);
  return *this;
}

ScriptBuilder& ScriptBuilder::cstring(std::string_view s) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  return byte(0);
}

ScriptBuilder& ScriptBuilder::byte(uint8_t b) {
  bytes_.push_back(b);
  return *this;
}

ScriptBuilder& ScriptBuilder::word(uint16_t w) { return byte(uint8_t(w)).byte(uint8_t(w >> 8)); }

ScriptBuilder& ScriptBuilder::offset_word(std::string_view l) {
  // The position is noted before the two zero bytes are appended, so it points at the low byte to
  // patch.
  fixups_.emplace_back(bytes_.size(), std::string(l));
  return word(0);
}

// Leaves the builder unchanged, so more can be appended and another image built.
ScriptImage ScriptBuilder::build() const {
  ScriptImage img;
  img.bytes_ = bytes_;
  // Exactly 10000h bytes still pass, as the last byte then has offset FFFFh. In a larger image
  // offsets may be cut to 16 bits, so test ok() before use.
  img.too_large_ = bytes_.size() > 0x10000;
  for (const auto& [name, at] : labels_) img.labels_[name] = uint16_t(at);
  for (const auto& [pos, name] : fixups_) {
    auto it = labels_.find(name);
    if (it == labels_.end()) {
      // The word stays 0, the empty script, and the name is listed once for each use.
      img.unresolved_.push_back(name);
      continue;
    }
    // Low byte first: a label at 1234h is patched in as 34h, 12h.
    img.bytes_[pos] = uint8_t(it->second);
    img.bytes_[pos + 1] = uint8_t(it->second >> 8);
  }
  return img;
}

}  // namespace vxr::lib
