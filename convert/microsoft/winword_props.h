// Word for Windows (and Macintosh) formatting: character, paragraph and
// section properties, the style sheet with its built-in styles, and the
// property modifiers that style sheets, property pages and pieces carry.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vxr::conv::ms {

// Character flags by number (bit n of WordCharProps::flags).
inline constexpr int FLAG_BOLD = 0, FLAG_ITALIC = 1, FLAG_STRIKE = 2, FLAG_OUTLINE = 3, FLAG_SHADOW = 4,
                     FLAG_SMALL_CAPS = 5, FLAG_CAPS = 6, FLAG_HIDDEN = 7, FLAG_REVISION = 8, FLAG_DELETED = 21;

struct WordCharProps {
  uint32_t flags = 0;
  uint16_t font = 0;
  uint16_t size = 20;     // half-points
  uint8_t position = 0;   // half-points: 1-127 raised, 128-255 lowered
  uint8_t spacing = 0;    // 6 bits
  uint8_t colour = 0;     // 0-16
  uint8_t underline = 0;  // 0 none, 1 single, 2 words, 3 double, 4 dotted
  uint16_t language = 0;
  uint32_t picture = 0;
  bool flag(int n) const { return (flags >> n & 1) != 0; }
  void setFlag(int n, bool on) { flags = on ? flags | 1u << n : flags & ~(1u << n); }
  bool operator==(const WordCharProps&) const = default;
};

struct WordTab {
  int16_t position = 0;  // twips from the left margin
  uint8_t kind = 0;      // 0 left, 1 centre, 2 right, 3 decimal
  uint8_t leader = 0;    // 0 none, 1 ".", 2 "-", 3 "_", 4 "="
  bool operator==(const WordTab&) const = default;
};
inline constexpr size_t WORD_MAX_TABS = 50, WORD_MAX_CELLS = 32;

// A border word's kind as the border codes number them: 2 double (any of
// bits 0-2), 8 shadowed (bit 14), 6 for a line width (bits 6-8) above 5,
// 5 thick (bit 8), 1 single (a width above 1), 7 hairline, 0 none.
uint8_t borderKind(uint16_t border);
// Four border words (top, left, bottom, right) as one word, a kind a nibble.
uint16_t borderKinds(std::span<const uint16_t> four);

struct WordParaProps {
  uint8_t style = 0;
  uint8_t justification = 0;  // 0 left, 1 centre, 2 right, 3 both
  uint8_t sideBySide = 0, keepTogether = 0, keepNext = 0, pageBreakBefore = 0;
  uint8_t borderKind = 0, borderLine = 0, noLineNumbers = 0;
  int16_t right = 0, left = 0, firstLine = 0;  // twips
  int16_t lineSpacing = 0;                     // 0 automatic, negative exact
  int16_t before = 0, after = 0;
  uint8_t inTable = 0, rowEnd = 0;
  int16_t frameX = 0, frameY = 0, frameWidth = 0;
  uint8_t anchor = 0, wrap = 0;
  std::array<uint16_t, 6> borders{};  // top, left, bottom, right, between, bar
  std::array<int16_t, 5> frameWords{};
  int16_t rowHeight = 0;        // negative: exact
  int16_t rowGap = 0;           // half the gap between cells
  std::vector<int16_t> cellEdges;     // a row's cell boundaries (count + 1), from the left margin
  std::vector<uint8_t> cellMerges;    // bit 0 first of a merge, bit 1 merged into the one before
  std::vector<uint16_t> cellBorders;  // a nibble a side: top, left, bottom, right
  std::vector<WordTab> tabs;  // sorted by position
  bool operator==(const WordParaProps&) const = default;
};

struct WordSectionProps {
  uint8_t breakKind = 2;
  uint16_t columns = 0;  // count - 1
  uint16_t gap = 720;
  uint16_t width = 12240, height = 15840, top = 1440, bottom = 1440, left = 1800, right = 1800;
  uint16_t headerDistance = 720, footerDistance = 720;
  uint8_t facing = 0, titlePage = 0;
  uint16_t firstPage = 1;
  uint8_t restart = 0;  // page numbers start again
  uint8_t headerFlags = 0;  // bit 0 even header ... bit 5 first-page footer
  bool operator==(const WordSectionProps&) const = default;
};

// What a group of modifiers can change.
struct WordProps {
  WordCharProps ch;
  WordParaProps pa;
  WordSectionProps se;
};

struct WordStyle {
  bool defined = false;
  std::string name;
  std::vector<uint8_t> characters;  // the character property bytes (after their length)
  std::vector<uint8_t> paragraph;   // the paragraph group: number, 6 bytes, modifiers
  uint8_t base = 0;
};

// The built-in name of a style number, or nullptr.
const char* builtInStyleName(uint8_t number);

// Whose files: byte order, character property layout, modifier numbering.
struct WordProfile {
  bool mac = false;
  int version = 2;  // Windows 1 or 2, Macintosh 3, 4 or 5
};

class WordStyleSheet {
 public:
  explicit WordStyleSheet(WordProfile profile = {}) : profile_(profile) {}
  // The style sheet table; a table that does not parse leaves the built-in styles.
  void read(std::span<const uint8_t> table);

  // The style's properties (its bases first); false when the bases nest
  // deeper than 10 or go round.
  bool apply(uint8_t number, WordProps& into, int depth = 0) const;
  // A style number as the document uses it: one beyond the sheet and below
  // 222 is Normal.
  uint8_t effective(uint8_t number) const;
  const WordStyle* find(uint8_t number) const;
  std::string name(uint8_t number) const;
  // The styles the file defines, by number.
  std::vector<uint8_t> definedNumbers() const;

  // Character property bytes over the style's values.
  void applyCharacterBytes(std::span<const uint8_t> bytes, const WordCharProps& style, WordCharProps& into) const;
  // One modifier; its length, or -1 for a number not known.
  int applyModifier(std::span<const uint8_t> m, WordProps& into, const WordCharProps& style, bool section) const;
  // A whole group of modifiers, stopping at one not known.
  void applyModifiers(std::span<const uint8_t> group, WordProps& into, const WordCharProps& style,
                      bool section = false) const;

  const WordProfile& profile() const { return profile_; }

 private:
  uint16_t word(std::span<const uint8_t> b, size_t at) const;
  void builtInDefaults(uint8_t number, WordProps& into) const;

  WordProfile profile_;
  uint16_t builtIn_ = 0;
  std::vector<WordStyle> styles_;
};

// The default stops of a paragraph: every `step` twips from `from` up to `limit`.
void addDefaultTabs(std::vector<WordTab>& tabs, int from, int step, int limit);

}  // namespace vxr::conv::ms
