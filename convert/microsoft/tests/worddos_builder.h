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

struct DosCharacter {
  bool bold = false, italic = false, underline = false, strike = false, hidden = false, special = false;
  int font = 0;
  int halfPoints = 24;
  int vertical = 0;  // above 0 superscript, below 0 subscript
};
DosBytes dosChp(const DosCharacter& c);

struct DosParagraph {
  int alignment = 0;  // 0 left, 1 centred, 2 flush right, 3 justified
  uint8_t runningHead = 0;
};
DosBytes dosPap(const DosParagraph& p);

struct DosNote {
  uint32_t reference;  // both from the start of the text
  uint32_t text;
};

struct WordDosFixture {
  std::string text;
  std::vector<DosRun> characters;  // none: one default run over the text
  std::vector<DosRun> paragraphs;
  std::vector<DosNote> notes;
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
