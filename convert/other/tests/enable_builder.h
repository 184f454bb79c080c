// Enable documents for the tests, the fuzz seeds and otherfixtures: the
// 56-byte header with ABCDh, text lines (length, bytes), typed records
// (type, FFh, count, bytes) and the lines of a record (length, type, bytes,
// up to C0h FFh), in the layout convert/other/enable_reader.h fixes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxr::conv::other::test {

class EnableBuilder {
 public:
  EnableBuilder();
  // A header byte (or a little-endian word at `at` and `at` + 1).
  EnableBuilder& set(size_t at, uint8_t value);
  EnableBuilder& setWord(size_t at, uint16_t value);
  // Bytes after the 56 (the header length grows with them).
  EnableBuilder& extension(std::string_view bytes);

  // A text line: its length, then its bytes.
  EnableBuilder& line(std::string_view bytes);
  // A record of a plain line type; types 0 and 4 carry the next line.
  EnableBuilder& lineType(uint8_t type);
  EnableBuilder& typedLine(uint8_t type, std::string_view bytes);
  // A record with a kind: d, d + 10 data bytes, the kind, its bytes.
  EnableBuilder& record(uint8_t type, std::string_view data, uint8_t kind, std::string_view kindBytes = {});
  // A ruler record: the ruler letters (from "L") and the bytes g, h, l.
  EnableBuilder& ruler(std::string_view letters, uint8_t g, uint8_t h, uint8_t l = 0);
  // A record's lines: each a length, a line type and its bytes; then C0h FFh.
  EnableBuilder& recordLine(std::string_view bytes, uint8_t type = 0);
  EnableBuilder& endLines();
  // Bytes as they are.
  EnableBuilder& raw(std::string_view bytes);

  // The header, the items and the end (FFh FFh) unless `end` is false.
  std::string build(bool end = true) const;

 private:
  std::array<uint8_t, 56> header_{};
  std::string extension_, body_;
};

// Escapes inside a line.
inline std::string repeatChar(uint8_t count, char c) { return std::string{'\xF4', static_cast<char>(count), c}; }
inline std::string blankRun(uint8_t count) { return std::string{'\xF5', static_cast<char>(count)}; }
inline std::string attribute(uint8_t value) { return std::string{'\xF8', static_cast<char>(value)}; }

}  // namespace vxr::conv::other::test
