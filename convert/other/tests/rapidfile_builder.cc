/*
 * Builds RapidFile memos for tests: the signature of the variant, one settings record and the
 * text. The chained setters only store values, and settings() writes the blocks in a fixed order,
 * so the setters may be called in any order; text() alone appends. The free functions make records
 * to be placed inside that text.
 */
#include "convert/other/tests/rapidfile_builder.h"

#include <stdexcept>

namespace vxr::conv::other::test {

namespace {

// In the order of variants 16, 18 and 32, on which the index in build() relies.
const std::string SIGNATURES[] = {"\x6D\xB3\x35\x88", "\x05\xA2\x64\xB0", "\x40\xBB\x4D\xE6"};

// The length goes into a single byte, so a longer block is refused rather than written with a
// wrapped count.
std::string block(std::string_view bytes) {
  if (bytes.size() > 255) throw std::length_error("a settings block holds at most 255 bytes");
  return static_cast<char>(bytes.size()) + std::string(bytes);
}

std::string word(size_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }

}  // namespace

// The page block has 29 bytes for variant 32 and 22 otherwise. The vector is sized first because
// page() writes through at(), which throws on an offset past the end.
RapidBuilder::RapidBuilder(int variant) : variant_(variant), page_(variant == 32 ? 29 : 22, 0) {
  page(0, 60).page(8, 3).page(10, 54).page(12, 66).page(14, 10);
}

RapidBuilder& RapidBuilder::page(size_t at, uint16_t value) {
  page_.at(at) = static_cast<uint8_t>(value);
  page_.at(at + 1) = static_cast<uint8_t>(value >> 8);
  return *this;
}

RapidBuilder& RapidBuilder::pageByte(size_t at, uint8_t value) {
  page_.at(at) = value;
  return *this;
}

RapidBuilder& RapidBuilder::format(const ParagraphFormat& f) {
  format_ = f;
  return *this;
}
RapidBuilder& RapidBuilder::tabs(std::string_view bitmap) {
  tabs_ = bitmap;
  return *this;
}
RapidBuilder& RapidBuilder::foot(std::string_view text) {
  foot_ = text;
  return *this;
}
RapidBuilder& RapidBuilder::head(std::string_view text) {
  head_ = text;
  return *this;
}
RapidBuilder& RapidBuilder::printer(std::string_view codes) {
  printer_ = codes;
  return *this;
}
RapidBuilder& RapidBuilder::dataFile(std::string_view name, const std::vector<std::string>& fields) {
  dataFile_ = name;
  fields_ = fields;
  return *this;
}
RapidBuilder& RapidBuilder::settingsEnd(uint8_t last) {
  end_ = last;
  return *this;
}
RapidBuilder& RapidBuilder::text(std::string_view bytes) {
  text_ += bytes;
  return *this;
}

std::string RapidBuilder::settings() const {
  std::string data = std::string("\0\0", 2);
  data += block(std::string(format_.begin(), format_.end()));
  data += block(std::string(page_.begin(), page_.end()));
  data += block(tabs_);
  data += block(foot_);
  data += block(head_);
  data += block(printer_);
  // The length counts the name alone, not the two zero bytes before it; without a name, this zero
  // byte is all there is.
  data += static_cast<char>(dataFile_.size());
  if (!dataFile_.empty()) data += std::string("\0\0", 2) + dataFile_;
  data += static_cast<char>(fields_.size());
  for (const std::string& f : fields_) {
    // Each field name fills exactly 13 bytes, cut or padded with zeros.
    std::string name = f.substr(0, 13);
    name.resize(13, '\0');
    data += name;
  }
  data += static_cast<char>(end_);
  if (data.size() < 6) data.insert(0, 6 - data.size(), '\0');
  // The count leaves out six bytes of the data. A default memo of variant 16 has 45 bytes of data,
  // so it says 39; rapidRecord, by contrast, counts all its data.
  return "\x04" + word(data.size() - 6) + std::string("\0\0", 2) + "\x04" + data;
}

std::string RapidBuilder::build() const {
  const int index = variant_ == 16 ? 0 : variant_ == 18 ? 1 : 2;
  return SIGNATURES[index] + settings() + text_;
}

std::string rapidRecord(uint8_t type, uint8_t kind, std::string_view data) {
  return static_cast<char>(type) + word(data.size()) + '\0' + static_cast<char>(kind) + static_cast<char>(type) +
         std::string(data);
}

std::string rapidTrailer(uint8_t type) { return std::string("\x13\0\0\0\0", 5) + static_cast<char>(type); }

std::string paragraphRecord(const ParagraphFormat& f) {
  return rapidRecord(0x04, 32, std::string(f.begin(), f.end())) + rapidTrailer(0x04);
}

// The index lies outside the counted data: the record counts only the two bytes "ab", and six more
// bytes, the fifth being the index, stand between them and the trailer.
std::string fieldReference(uint8_t index) {
  return rapidRecord(0x12, 1, "ab") + std::string("\0\0\0\0", 4) + static_cast<char>(index) + '\0' +
         rapidTrailer(0x12);
}

}  // namespace vxr::conv::other::test
