// Builds Windows Write documents for the tests (no tool on this machine
// writes the format): the 128-byte header, the text, and the property,
// footnote, section and font pages after it, laid out as Write lays them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxr::conv::ms::test {

using Bytes = std::vector<uint8_t>;

// A run of text with one property: the bytes after the length byte, or none
// for the default properties. `end` counts from the start of the text.
struct PropertyRun {
  uint32_t end;
  std::optional<Bytes> property;
};

struct CharacterProperty {
  bool bold = false, italic = false, underline = false, pageNumber = false;
  int font = 0;
  int halfPoints = 24;
  int position = 0;  // 0 normal, else the vertical position byte (bit 7 set: subscript)
};
Bytes chp(const CharacterProperty& p);

struct TabStop {
  uint16_t position;  // twips from the left margin
  uint8_t kind = 0;   // 0 left, 1 centre, 2 right, 3 decimal
};
struct ParagraphProperty {
  int justification = 0;  // 0 left, 1 centre, 2 right, 3 both
  int rightIndent = 0, leftIndent = 0, firstIndent = 0;
  int spacing = 240;
  uint8_t runningHead = 0;  // bits 0-3 head (bit 0 footer), bit 4 picture
  std::vector<TabStop> tabs = {};
};
Bytes pap(const ParagraphProperty& p);

struct SectionProperty {
  uint16_t pageHeight = 15840, pageWidth = 12240, topMargin = 1440, textHeight = 12960, leftMargin = 1800,
           textWidth = 8640;
};
struct SectionEntry {
  uint32_t position;  // text position where the section ends
  uint8_t columns = 1;
  uint16_t gap = 0;
};
struct Footnote {
  uint32_t reference;  // both from the start of the text
  uint32_t text;
};

struct WriteFixture {
  std::string text;
  std::vector<PropertyRun> characters;  // none: no character pages at all
  std::vector<PropertyRun> paragraphs;  // none: no paragraph pages at all
  std::vector<std::string> fonts;
  std::optional<SectionProperty> section;
  std::vector<SectionEntry> sections;  // written after the two entries a reader skips
  std::vector<Footnote> footnotes;
  uint16_t identifier = 0xBE31;
  int runsPerPage = 20;                 // entries on a property page before the next one
  std::optional<uint16_t> pageCount;    // default: the real count
};

std::string buildWrite(const WriteFixture& f);

// The text of a picture paragraph holding an object stream: the picture
// header (mapping mode E4h), then version, format, the names and the data.
struct PictureObject {
  uint32_t format = 2;  // 2 embedded, 3 static
  std::string className = "PBrush";
  Bytes data = {};
  uint16_t width = 1440, height = 720;
  uint16_t scaleX = 1000, scaleY = 1000;
  uint16_t headerSize = 40;
  std::optional<uint32_t> declaredLength = {};  // of the data, when it should lie
  std::optional<uint32_t> declaredSize = {};  // of the whole stream, in the picture header
  std::string topic = {};                  // format 2 (or a linked object's file name)
};
std::string objectPicture(const PictureObject& s);

}  // namespace vxr::conv::ms::test
