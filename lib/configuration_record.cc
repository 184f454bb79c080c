/*
 * Reads and writes fixed-size text fields inside the settings record and builds the default
 * record. The defaults start from all zeros, receive both attribute sets, the version marks,
 * directories and option bytes, and are then shared as one constant object.
 */
#include "lib/configuration_record.h"

#include <algorithm>
#include <cstring>

namespace vxr::lib {

// The view points into the record, so it is valid only while the record lives and changes when the
// field is rewritten.
std::string_view ConfigurationRecord::text(size_t off, size_t size) const {
  const char* p = reinterpret_cast<const char*>(bytes.data() + off);
  return std::string_view(p, strnlen(p, size));
}

// A 51-byte field takes 50 characters, as the last byte stays NUL. The size must be at least 1,
// and s must not view the same field, since that is cleared before the copy.
bool ConfigurationRecord::set_text(size_t off, size_t size, std::string_view s) {
  size_t n = std::min(s.size(), size - 1);
  std::memset(bytes.data() + off, 0, size);
  std::memcpy(bytes.data() + off, s.data(), n);
  return n == s.size();
}

// An empty directory yields a lone backslash.
std::string ConfigurationRecord::program_directory_prefix() const {
  std::string dir(program_directory());
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

namespace {

ConfigurationRecord make_factory_record() {
  static constexpr uint8_t mono[32] = {0x0F, 0x07, 0x70, 0x00, 0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07, 0x70,
                                       0x07, 0x0F, 0x07, 0x70, 0x07, 0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07,
                                       0x70, 0x8F, 0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07, 0x70, 0x8F};
  static constexpr uint8_t color[32] = {0x1F, 0x1B, 0x70, 0x00, 0x1E, 0x1B, 0x70, 0x8E, 0x3E, 0x31, 0x7F,
                                        0x30, 0x3E, 0x31, 0x7F, 0x30, 0x0F, 0x07, 0x70, 0x8F, 0x0E, 0x03,
                                        0x70, 0x8E, 0x0E, 0x03, 0x70, 0x8E, 0x0F, 0x07, 0x70, 0x8F};
  // The option bytes from +ECh on, in record order.
  static constexpr struct { uint16_t off; uint8_t value; } options[] = {
      {0xEC, 0x20}, {0xED, 0x20}, {0xEE, 0xFF}, {0xF5, 0xFF}, {0xF2, 0x2E}, {0xF8, 0x37},
      {0xFA, 0x08}, {0xFB, 0x06}, {0xFD, 0x06}, {0xFE, 0x04}, {0x100, 0x03}, {0x101, 0x10},
      {0x102, 0x08}, {0x103, 0x84}, {0x105, 0xFF}, {0x106, 0xFF}, {0x107, 0x07}, {0x108, 0x07},
      {0x109, 0x06},
  };
  ConfigurationRecord r;
  std::memcpy(r.bytes.data() + CFG_MONO_ATTRIBUTES, mono, sizeof mono);
  std::memcpy(r.bytes.data() + CFG_COLOR_ATTRIBUTES, color, sizeof color);
  r.set_word(CFG_VERSION_MARK1, CFG_MARK1_VALUE);
  r.set_word(CFG_VERSION_MARK2, CFG_MARK2_VALUE);
  r.set_text(CFG_PROGRAM_DIR, CFG_PROGRAM_DIR_SIZE, "C:\\VEXRUM");
  r.set_text(CFG_WORK_DIR, CFG_WORK_DIR_SIZE, "C:\\VEXRUM");
  // Bytes not listed stay 0, so the initial sort is by name. The pair at 108h reads as the word
  // 0607h, low byte first.
  for (const auto& o : options) r.set_byte(o.off, o.value);
  return r;
}

}  // namespace

// Built on the first call; callers who want changes must copy it.
const ConfigurationRecord& factory_configuration_record() {
  static const ConfigurationRecord record = make_factory_record();
  return record;
}

}  // namespace vxr::lib
