// Builds PFS (First Choice, Professional Write, Type 3) and IBM Writing
// Assistant documents for the tests, the fuzz seeds and pfsfixtures. No
// program of today writes these formats, so the layouts here are the
// readers' own reading of them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxr::conv::doswp::test {

// The document kinds, numbered as the PFS reader's kinds; IBM is the
// Writing Assistant.
enum class PfsForm { PRO_WRITE = 0, TYPE3 = 1, FIRST0 = 2, FIRST1 = 3, TYPE4 = 4, FIRST2 = 5, FIRST3 = 6, IBM = 7 };

struct PfsTab {
  int column;
  bool decimal = false;
};

class PfsBuilder {
 public:
  explicit PfsBuilder(PfsForm form);

  PfsBuilder& margins(int left, int right);
  PfsBuilder& page(int length, int top, int bottom);
  PfsBuilder& tabs(const std::vector<PfsTab>& stops);
  // Head or foot line 1 or 2.
  PfsBuilder& head(int line, const std::string& text);
  PfsBuilder& foot(int line, const std::string& text);
  // Header bytes set at their offsets (after everything else).
  PfsBuilder& field(size_t at, const std::string& bytes);
  // The first line-type byte after 0Ch (Professional Write, Type 3, IBM).
  PfsBuilder& firstType(uint8_t type);
  // Raw text bytes, or a text line ended by its line-type byte.
  PfsBuilder& text(const std::string& bytes);
  PfsBuilder& line(const std::string& text, uint8_t type);
  // First Choice 2 and 3: a flag byte (and those that follow it) and the
  // line's text, ended by CR.
  PfsBuilder& flagLine(const std::string& flags, const std::string& text);

  // The header, the first bytes, the text and the end-of-text byte; padded
  // behind it to 1024 bytes where the header is shorter.
  std::string build() const;

 private:
  PfsForm form_;
  std::string header_;
  std::string body_;
  uint8_t firstType_;
  std::vector<std::pair<size_t, std::string>> fields_;
};

// A large document of many indented paragraphs with soft line ends only.
std::string largePfsDocument(size_t size);
// Type 3 version 1 paragraphs whose soft lines each go one column deeper
// between two stops, a record setting the stops back before each: every
// line puts a stop in and rewrites the tab stops back to the paragraph's start.
std::string largeType4Document(size_t size);

struct PfsFixture {
  const char* name;
  std::string (*make)();
  // What a reader sees: the head and foot lines (on every page), and the
  // words of the text, blanks folded.
  std::vector<const char*> heads;
  const char* words;
};
const std::vector<PfsFixture>& pfsFixtures();

}  // namespace vxr::conv::doswp::test
