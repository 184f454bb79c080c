// Builds Word for DOS documents for the tests: the 128-byte header, the
// text, then the character, paragraph and footnote pages behind it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxr::conv::ms::test {

using DosBytes = std::vector<uint8_t>;

// A run with its property (the bytes after the length byte), or none for
// the default. `end` counts from the start of the text.
struct DosRun {
  uint32_t end;
  std::optional<DosBytes> property;
};

// Property pages for runs whose ends count from `base` (the text start).
std::string dosPropertyPages(const std::vector<DosRun>& runs, uint32_t base);

struct DosCharacter {
  bool bold = false, italic = false, underline = false, strike = false, hidden = false, special = false;
  int font = 0;
  int halfPoints = 24;
  int vertical = 0;  // above 0 superscript, below 0 subscript
};
DosBytes dosChp(const DosCharacter& c);

struct DosTabStop {
  int twips;
  int kind = 0;    // 0 left, 1 centred, 2 right, 3 decimal
  int leader = 0;  // 1 '.', 2 '-', 3 '_'
};

struct DosParagraph {
  int alignment = 0;  // 0 left, 1 centred, 2 flush right, 3 justified
  bool keepTogether = false, keepWithNext = false, sideBySide = false;
  int rightIndent = 0, leftIndent = 0, firstLine = 0;  // twips
  int lineSpacing = 240, spaceBefore = 0, spaceAfter = 0;
  uint8_t runningHead = 0;
  bool box = false;
  std::vector<DosTabStop> tabs = {};
  int frameWidth = 0;  // a positioned paragraph when not 0
};
DosBytes dosPap(const DosParagraph& p);

struct DosNote {
  uint32_t reference;  // both from the start of the text
  uint32_t text;
};

// A section's page layout (twips); `end` counts from the text start and
// lies just after the section's last byte.
struct DosSectionLayout {
  uint32_t end;
  int breakKind = 1;  // 0 continuous
  int pageNumberStyle = 0;
  int pageLength = 15840, pageWidth = 12240, firstPage = 0xFFFF, top = 1440, textHeight = 12960, left = 1800,
      textWidth = 8640, columns = 1, gap = 720;
};
DosBytes dosSep(const DosSectionLayout& s);

struct WordDosFixture {
  std::string text;
  std::vector<DosRun> characters;  // none: one default run over the text
  std::vector<DosRun> paragraphs;
  std::vector<DosNote> notes;
  std::vector<DosSectionLayout> sections;  // none: no section table
  std::string summary;                     // the summary block's bytes (versions 4 and 5)
  std::string styleSheet = "NORMAL.STY";
  std::string printer = "HPLASMS";
  int version = 4;  // 3 (no page count A), 4 or 5
};

std::string buildWordDos(const WordDosFixture& f);

// A style of a .STY sheet: codes 0-29 character styles, from 30 paragraph
// styles. No peer reads these files.
struct DosStyleEntry {
  uint8_t code;
  std::string key;   // two letters
  std::string name;  // up to 28
  DosBytes property;
};
std::string buildStyleSheet(const std::vector<DosStyleEntry>& styles);

}  // namespace vxr::conv::ms::test
