/*
 * Maps characters between 8-bit code pages, measures text in three font families and compares text
 * without regard to ASCII case. A page mapping turns the page into a column, finds the row that
 * really has the character there, and reads the target page's column of that row. pcFallback
 * builds on the row lookup to decide what writeChar shows for a character of another page.
 * FontSelection carries state: selectFont sets the widths, second value and size that later
 * measuring uses, and finds its family with findTextNoCase.
 */
#include "convert/engine/characters.h"

#include <string>

#include "convert/engine/engine.h"

namespace vxr::conv {

namespace {
#include "convert/engine/font_widths.inc"
#include "convert/engine/code_page_rows.inc"

constexpr int SYMBOL_PAGE = 9998;  // the only page whose 20h-7Fh are not ASCII

// The glyphs of 437 below 20h that a text file cannot hold as they are.
struct GlyphStandIn {
  uint8_t character, shown;
};
constexpr GlyphStandIn TEXT_GLYPHS[] = {
    {0x09, 'o'},  // white circle
    {0x0A, 'o'},  // inverse white circle
    {0x0C, '+'},  // female sign
    {0x0D, '*'},  // eighth note
    {0x1B, '<'},  // leftwards arrow
};

constexpr uint16_t COURIER = 135, COURIER_BOLD = 165, COURIER_ITALIC = 240, COURIER_BOLD_ITALIC = 270;
constexpr uint16_t PROPORTIONAL_SPACING = 12;

int foldCase(char c) { return toUpperAscii(static_cast<unsigned char>(c)); }
}  // namespace

const CodePageRow CODE_PAGE_TABLE[CODE_PAGE_ROWS] = {
#include "convert/engine/code_page_table.inc"
};

// The order matters, as selectFont takes the first row with a matching name and falls back to row
// 0. The last row has no width tables because its second values are 100 or more and so are the
// widths themselves.
const FontWidthRow FONT_WIDTH_ROWS[3] = {
    {{"Times", "Tms", "Roman", nullptr},
     {TIMES_WIDTHS, TIMES_BOLD_WIDTHS, TIMES_ITALIC_WIDTHS, TIMES_BOLD_ITALIC_WIDTHS},
     {PROPORTIONAL_SPACING, PROPORTIONAL_SPACING, PROPORTIONAL_SPACING, PROPORTIONAL_SPACING}},
    {{"Helv", "Arial", "Swiss", "Modern"},
     {HELVETICA_WIDTHS, HELVETICA_BOLD_WIDTHS, HELVETICA_ITALIC_WIDTHS, HELVETICA_BOLD_ITALIC_WIDTHS},
     {PROPORTIONAL_SPACING, PROPORTIONAL_SPACING, PROPORTIONAL_SPACING, PROPORTIONAL_SPACING}},
    {{"Courier", "Pica", nullptr, nullptr},
     {nullptr, nullptr, nullptr, nullptr},
     {COURIER, COURIER_BOLD, COURIER_ITALIC, COURIER_BOLD_ITALIC}},
};

// ---- code pages

int codePageColumn(int codePage) {
  for (int k = 0; k < 7; ++k)
    if (CODE_PAGES[k] == codePage) return k;
  return -1;
}

int codePageRow(int codePage, int character) {
  const int from = codePageColumn(codePage);
  if (from < 0 || character < 0 || character > 0xFF) return -1;
  for (size_t i = 0; i < CODE_PAGE_ROWS; ++i) {
    const CodePageRow& row = CODE_PAGE_TABLE[i];
    // The flag test is needed because a column may hold just a near substitute. Without it, a
    // character could be found in a row that merely borrows it.
    if (row.code[from] == character && (row.flags & (1 << from)) != 0) return static_cast<int>(i);
  }
  return -1;
}

int mapCodePageChar(int fromPage, int toPage, int character) {
  const int to = codePageColumn(toPage);
  const int row = codePageRow(fromPage, character);
  // The target column is read without its flag, so a near substitute is accepted, and a column
  // holding 0 comes back as 0.
  return to < 0 || row < 0 ? -1 : CODE_PAGE_TABLE[row].code[to];
}

uint16_t codePageRowUnicode(size_t row) { return row < CODE_PAGE_ROWS ? CODE_PAGE_ROW_UNICODE[row] : 0; }

const char* standInText(int row) {
  for (const StandInText& s : STAND_IN_TEXTS)
    if (s.row == row) return s.text;
  return nullptr;
}

PcFallback pcFallback(int codePage, int character, bool olderBuild) {
  if (olderBuild) return {mapCodePageCharV39(codePage, CODE_PAGE_PC, character), nullptr};
  // The table has rows for 80h-FFh only; below, a text page is ASCII.
  if (character >= 0x20 && character < 0x80 && codePage != SYMBOL_PAGE && codePageColumn(codePage) >= 0)
    return {character, nullptr};
  const int row = codePageRow(codePage, character);
  if (row < 0) return {-1, nullptr};
  const int mapped = CODE_PAGE_TABLE[row].code[0];
  if (mapped != 0) return {mapped, nullptr};
  const char* text = standInText(row);
  return {-1, text};
}

uint8_t textGlyph(uint8_t character) {
  for (const GlyphStandIn& g : TEXT_GLYPHS)
    if (g.character == character) return g.shown;
  return character;
}

int mapCodePageCharV39(int fromPage, int toPage, int character) {
  // With unknown pages handled here, a negative result below can only mean that no row has the
  // character.
  if (codePageColumn(fromPage) < 0 || codePageColumn(toPage) < 0) return character;
  const int mapped = mapCodePageChar(fromPage, toPage, character);
  return mapped < 0 ? 0 : mapped;
}

int getCodePage() { return CODE_PAGE_PC; }

void writeChar(Engine& engine, int character, int codePage) {
  writeChar(engine.io, character, codePage, engine.profile().codePageKeepsUnknown);
}

// ---- font widths

FontSelection::FontSelection() { selectFont("", BASE_SIZE, 0); }

int FontSelection::selectFont(std::string_view fontName, uint16_t pointSize, int style) {
  const FontWidthRow* chosen = &FONT_WIDTH_ROWS[0];
  // The cache compares the exact name, case included. lastRow_ is null only until the first
  // lookup, which the constructor makes, so the empty name is searched once as well.
  if (lastRow_ != nullptr && fontName == lastName_) {
    chosen = lastRow_;
  } else {
    std::string name(fontName);
    for (const FontWidthRow& row : FONT_WIDTH_ROWS) {
      bool found = false;
      for (const char* n : row.names)
        if (n != nullptr && findTextNoCase(name.c_str(), n) != nullptr) found = true;
      if (found) {
        chosen = &row;
        break;
      }
    }
    // A name that matched nothing is remembered too, with the first row.
    lastName_ = std::move(name);
    lastRow_ = chosen;
  }
  // Other style bits are masked off, leaving an index from 0 to 3: plain, bold, italic, bold
  // italic.
  const int s = style & (FONT_BOLD | FONT_ITALIC);
  widths = chosen->widths[s];
  second = chosen->second[s];
  size = pointSize;
  return 0;
}

uint32_t FontSelection::getTextWidth(std::string_view text) const {
  uint32_t sum = 0;
  for (char c : text) sum += unscaled(static_cast<unsigned char>(c));
  // Scaling the sum rounds down once, where adding up getCharWidth results rounds for every
  // character. Ten plain Courier characters at 10 points give 1350 * 10 / 12 = 1125, against 10 *
  // 112 = 1120.
  if (size != BASE_SIZE) sum = sum * size / BASE_SIZE;
  // Spacing is added after scaling, so it does not change with the point size. Fixed widths get
  // none.
  if (second < FIXED_WIDTH_FROM) sum += second * static_cast<uint32_t>(text.size());
  return sum;
}

// ---- case

const char* findTextNoCase(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  const size_t n = std::strlen(pattern);
  for (const char* t = text;; ++t) {
    size_t i = 0;
    while (i < n && t[i] != '\0' && foldCase(t[i]) == foldCase(pattern[i])) ++i;
    // Tested before the end of the text, so an empty pattern matches at once, even in an empty
    // text.
    if (i == n) return t;
    if (*t == '\0') return nullptr;
  }
}

int matchPrefixNoCase(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return 0;
  // The text ending before the pattern is a mismatch, while an empty pattern matches any text that
  // is not null.
  for (; *pattern != '\0'; ++text, ++pattern)
    if (*text == '\0' || foldCase(*text) != foldCase(*pattern)) return 0;
  return 1;
}

}  // namespace vxr::conv
