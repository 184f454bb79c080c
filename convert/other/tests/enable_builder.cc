/*
 * Assembles an Enable document in memory from chained calls. The setters overwrite bytes of a
 * fixed 56-byte header, while the item methods append to one body string, so items stand in the
 * document in call order. build() joins header, extension, body and the end mark, and changes
 * nothing, so it can be called again. A record that has lines needs its recordLine() calls right
 * after it and then endLines(); that order is left to the caller.
 */
#include "convert/other/tests/enable_builder.h"

#include <stdexcept>

namespace vxr::conv::other::test {

EnableBuilder::EnableBuilder() {
  header_[0] = 0x81;               // the viewer looks for bit 0 or 7
  header_[1] = 0xCD, header_[2] = 0xAB;
  header_[3] = 56;
  header_[5] = 0x30;               // version
  header_[30] = 66, header_[31] = 10;  // 66 lines a page
  header_[32] = 85;                // page width
  header_[33] = 66;                // lines on a page
  header_[34] = 6, header_[35] = 6;
  header_[36] = 3, header_[37] = 3;
  header_[42] = 1;
}

EnableBuilder& EnableBuilder::set(size_t at, uint8_t value) {
  header_.at(at) = value;
  return *this;
}

EnableBuilder& EnableBuilder::setWord(size_t at, uint16_t value) {
  header_.at(at) = static_cast<uint8_t>(value);
  header_.at(at + 1) = static_cast<uint8_t>(value >> 8);
  return *this;
}

EnableBuilder& EnableBuilder::extension(std::string_view bytes) {
  extension_ = bytes;
  // The word at 3 covers the 56 bytes and the extension, so three bytes give 59. A second call
  // replaces the first extension.
  return setWord(3, static_cast<uint16_t>(56 + bytes.size()));
}

namespace {
char byteOf(size_t n) {
  // Cut to a byte, 256 would be written as 0 and the item's bytes would be read as new items.
  if (n > 255) throw std::length_error("an Enable item holds at most 255 bytes");
  return static_cast<char>(n);
}
}  // namespace

EnableBuilder& EnableBuilder::line(std::string_view bytes) {
  body_ += byteOf(bytes.size());
  body_ += bytes;
  return *this;
}

EnableBuilder& EnableBuilder::lineType(uint8_t type) {
  body_ += static_cast<char>(type);
  body_ += "\xFF";
  // Appended as a char, since a string literal holding just a NUL would add nothing.
  body_ += '\0';
  return *this;
}

EnableBuilder& EnableBuilder::typedLine(uint8_t type, std::string_view bytes) {
  body_ += static_cast<char>(type);
  body_ += "\xFF";
  body_ += byteOf(bytes.size());
  body_ += bytes;
  return *this;
}

EnableBuilder& EnableBuilder::record(uint8_t type, std::string_view data, uint8_t kind, std::string_view kindBytes) {
  std::string d(data);
  // The inner count holds just what exceeds ten bytes. A ruler of 11 letters gives count 1, 11
  // data bytes, the kind and g, h, l: an outer count of 16.
  if (d.size() < 10) d.resize(10, '\0');
  std::string bytes;
  bytes += byteOf(d.size() - 10);
  bytes += d;
  bytes += static_cast<char>(kind);
  bytes += kindBytes;
  body_ += static_cast<char>(type);
  body_ += "\xFF";
  body_ += byteOf(bytes.size());
  body_ += bytes;
  return *this;
}

EnableBuilder& EnableBuilder::ruler(std::string_view letters, uint8_t g, uint8_t h, uint8_t l) {
  return record(0x81, letters, 0, std::string{static_cast<char>(g), static_cast<char>(h), static_cast<char>(l)});
}

EnableBuilder& EnableBuilder::recordLine(std::string_view bytes, uint8_t type) {
  body_ += byteOf(bytes.size());
  body_ += static_cast<char>(type);
  body_ += bytes;
  return *this;
}

EnableBuilder& EnableBuilder::endLines() {
  body_ += "\xC0\xFF";
  return *this;
}

EnableBuilder& EnableBuilder::raw(std::string_view bytes) {
  body_ += bytes;
  return *this;
}

std::string EnableBuilder::build(bool end) const {
  std::string s(reinterpret_cast<const char*>(header_.data()), header_.size());
  s += extension_;
  s += body_;
  if (end) s += "\xFF\xFF";
  return s;
}

}  // namespace vxr::conv::other::test
