// RapidFile memos for the tests, the fuzz seeds and otherfixtures: the
// signature of a variant, the settings record with its blocks, and the text
// with its embedded records, in the layout convert/other/rapidfile_reader.h
// fixes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::conv::other::test {

using ParagraphFormat = std::array<uint8_t, 12>;

class RapidBuilder {
 public:
  // Variant 16, 18 or 32. The page: 60 columns from column 10, top margin 3,
  // 54 text lines on a page of 66.
  explicit RapidBuilder(int variant = 16);

  // A 16-bit word or a byte of the page block.
  RapidBuilder& page(size_t at, uint16_t value);
  RapidBuilder& pageByte(size_t at, uint8_t value);
  RapidBuilder& width(uint16_t columns) { return page(0, columns); }
  RapidBuilder& format(const ParagraphFormat& f);
  // Bit i of byte k: a stop at column left + 1 + 8k + i.
  RapidBuilder& tabs(std::string_view bitmap);
  RapidBuilder& foot(std::string_view text);
  RapidBuilder& head(std::string_view text);
  RapidBuilder& printer(std::string_view codes);
  RapidBuilder& dataFile(std::string_view name, const std::vector<std::string>& fields);
  // The settings record's last byte (05h when it is whole).
  RapidBuilder& settingsEnd(uint8_t last);
  RapidBuilder& text(std::string_view bytes);

  // The settings record: its head bytes and its data.
  std::string settings() const;
  std::string build() const;

 private:
  int variant_;
  ParagraphFormat format_{};
  std::vector<uint8_t> page_;
  std::string tabs_, foot_, head_, printer_, dataFile_, text_;
  std::vector<std::string> fields_;
  uint8_t end_ = 0x05;
};

// A record in the text: type, count, a byte, kind, type, data.
std::string rapidRecord(uint8_t type, uint8_t kind, std::string_view data);
// The 6-byte trailer of records 04h and 10h (and of a field reference, which
// starts it with 13h).
std::string rapidTrailer(uint8_t type);
// A paragraph format in the text: record 04h of kind 32, then its trailer.
std::string paragraphRecord(const ParagraphFormat& f);
// A field reference to field `index`.
std::string fieldReference(uint8_t index);

}  // namespace vxr::conv::other::test
