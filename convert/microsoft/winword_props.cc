// The style sheet, the character property bytes and the property modifiers
// of Word for Windows and Word for the Macintosh documents.
#include "convert/microsoft/winword_props.h"

#include <algorithm>

namespace vxr::conv::ms {
namespace {

// Ends a chain of base styles. apply() never looks this number up in the sheet but takes its
// built-in values, so a sheet entry under 222 has no effect there.
constexpr uint8_t NULL_STYLE = 222;
// A style's base comes straight from the file and may lead back to the style itself. The limit
// ends such a loop: apply() refuses depth 11.
constexpr int MAX_STYLE_DEPTH = 10;

// Pairs a style number with its fixed name, which WordStyleSheet::name() prefers to the name
// stored in the document.
struct BuiltInName {
  uint8_t number;
  const char* name;
};
// Searched from the front by number, so the order of the rows carries no meaning. Numbers from 222
// up, and 0, stay valid even when the sheet does not define them.
constexpr BuiltInName BUILT_IN_NAMES[] = {
    {255, "normal indent"}, {254, "heading 1"}, {253, "heading 2"}, {252, "heading 3"}, {251, "heading 4"},
    {250, "heading 5"},     {249, "heading 6"}, {248, "heading 7"}, {247, "heading 8"}, {246, "heading 9"},
    {245, "fnote text"},    {244, "fnote reference"}, {243, "header"}, {242, "footer"}, {241, "index heading"},
    {240, "line number"},   {239, "index 1"},   {238, "index 2"},   {237, "index 3"},   {236, "index 4"},
    {235, "index 5"},       {234, "index 6"},   {233, "index 7"},   {232, "toc1"},      {231, "toc2"},
    {230, "toc3"},          {229, "toc4"},      {228, "toc5"},      {227, "toc6"},      {226, "toc7"},
    {225, "toc8"},          {224, "ann text"},  {223, "ann ref"},   {222, "null"},      {0, "Normal"},
};

// What a simple modifier stores.
enum class Target : uint8_t {
  // NONE is for a modifier whose operand is stepped over and not kept. Its row is still needed,
  // because the row's kind gives the length that leads to the next modifier.
  NONE, JUSTIFICATION, SIDE_BY_SIDE, KEEP_TOGETHER, KEEP_NEXT, PAGE_BREAK, BORDER_LINE, BORDER_KIND, NO_LINE_NUMBERS,
  RIGHT, LEFT, FIRST_LINE, LINE_SPACING, BEFORE, AFTER, IN_TABLE, ROW_END, FRAME_X, FRAME_Y, FRAME_WIDTH,
  BORDER_TOP, BORDER_LEFT, BORDER_BOTTOM, BORDER_RIGHT, BORDER_BETWEEN, BORDER_BAR,
  FRAME_WORD_0, FRAME_WORD_1, FRAME_WORD_2, FRAME_WORD_3, FRAME_WORD_4, FRAME_ANCHOR, FRAME_WRAP,
  FLAG_21, FLAG_8, FLAG_4, FONT, UNDERLINE, SPACING, COLOUR, SIZE, POSITION, LANGUAGE,
  S_BREAK, S_TITLE_PAGE, S_COLUMNS, S_GAP, S_HEADER_FLAGS, S_HEADER_DISTANCE, S_FOOTER_DISTANCE, S_FIRST_PAGE,
  S_WIDTH, S_HEIGHT, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM, S_FACING, S_RESTART, ROW_HEIGHT,
};

// kind 1 a byte, 2 a word, 3 a toggle.
struct ModifierRow {
  uint8_t number;
  // Also fixes the whole length, number included: kinds 1 and 3 take two bytes, kind 2 takes
  // three.
  uint8_t kind;
  Target target;
};

// A number missing here falls through to the switch in applyModifier(), and one unknown there too
// ends the whole group. Numbers 30-35 and 38-43 reach the same six borders. Removing a NONE row
// would lose the modifiers that follow it.
constexpr ModifierRow WINDOWS_MODIFIERS[] = {
    {5, 1, Target::JUSTIFICATION},   {6, 1, Target::SIDE_BY_SIDE},   {7, 1, Target::KEEP_TOGETHER},
    {8, 1, Target::KEEP_NEXT},       {9, 1, Target::PAGE_BREAK},     {10, 1, Target::BORDER_LINE},
    {11, 1, Target::BORDER_KIND},    {14, 1, Target::NO_LINE_NUMBERS}, {16, 2, Target::RIGHT},
    {17, 2, Target::LEFT},           {19, 2, Target::FIRST_LINE},    {20, 2, Target::LINE_SPACING},
    {21, 2, Target::BEFORE},         {22, 2, Target::AFTER},         {26, 2, Target::FRAME_X},
    {27, 2, Target::FRAME_Y},        {28, 2, Target::FRAME_WIDTH},   {30, 2, Target::BORDER_TOP},
    {31, 2, Target::BORDER_LEFT},    {32, 2, Target::BORDER_BOTTOM}, {33, 2, Target::BORDER_RIGHT},
    {34, 2, Target::BORDER_BETWEEN}, {35, 2, Target::BORDER_BAR},    {36, 2, Target::FRAME_WORD_0},
    {38, 2, Target::BORDER_TOP},     {39, 2, Target::BORDER_LEFT},   {40, 2, Target::BORDER_BOTTOM},
    {41, 2, Target::BORDER_RIGHT},   {42, 2, Target::BORDER_BETWEEN}, {43, 2, Target::BORDER_BAR},
    {44, 1, Target::NONE},           {45, 2, Target::FRAME_WORD_1},  {46, 2, Target::NONE},
    {47, 2, Target::FRAME_WORD_2},   {48, 2, Target::FRAME_WORD_3},  {49, 2, Target::FRAME_WORD_4},
    {50, 1, Target::NONE},           {51, 1, Target::NONE},          {53, 3, Target::FLAG_21},
    {54, 3, Target::FLAG_8},         {55, 3, Target::FLAG_4},        {68, 2, Target::FONT},
    {69, 1, Target::UNDERLINE},      {71, 2, Target::SPACING},       {72, 2, Target::LANGUAGE},
    {73, 1, Target::COLOUR},         {74, 2, Target::SIZE},          {76, 1, Target::POSITION},
    {77, 1, Target::POSITION},       {94, 1, Target::S_BREAK},       {96, 2, Target::S_COLUMNS},
    {97, 2, Target::S_GAP},          {98, 1, Target::NONE},          {99, 1, Target::NONE},
    {115, 1, Target::NONE},          {116, 1, Target::NONE},         {117, 1, Target::S_BREAK},
    {118, 1, Target::S_TITLE_PAGE},  {119, 2, Target::S_COLUMNS},    {120, 2, Target::S_GAP},
    {121, 1, Target::NONE},          {122, 1, Target::NONE},         {123, 2, Target::NONE},
    {124, 2, Target::NONE},          {125, 1, Target::S_RESTART},    {126, 1, Target::NONE},
    {127, 1, Target::NONE},          {128, 1, Target::S_HEADER_FLAGS}, {129, 2, Target::NONE},
    {130, 2, Target::NONE},          {131, 2, Target::S_HEADER_DISTANCE}, {132, 2, Target::S_FOOTER_DISTANCE},
    {133, 1, Target::NONE},          {134, 1, Target::NONE},         {135, 2, Target::NONE},
    {136, 2, Target::S_FIRST_PAGE},  {137, 1, Target::S_FACING},     {138, 1, Target::NONE},
    {139, 2, Target::S_WIDTH},       {140, 2, Target::S_HEIGHT},     {141, 2, Target::S_LEFT},
    {142, 2, Target::S_RIGHT},       {143, 2, Target::S_TOP},        {144, 2, Target::S_BOTTOM},
    {145, 2, Target::NONE},          {153, 2, Target::ROW_HEIGHT},
};

// Looked up after the renumbering in applyModifier(). Numbers 5, 6, 9, 16, 17, 19 and 23 are
// answered there before the lookup, so a row for one of them would never be reached.
constexpr ModifierRow MAC_MODIFIERS[] = {
    {7, 1, Target::KEEP_TOGETHER},   {8, 1, Target::KEEP_NEXT},       {10, 1, Target::BORDER_LINE},
    {11, 1, Target::BORDER_KIND},    {14, 1, Target::NO_LINE_NUMBERS}, {20, 2, Target::LINE_SPACING},
    {21, 2, Target::BEFORE},         {22, 2, Target::AFTER},          {26, 2, Target::FRAME_X},
    {27, 2, Target::FRAME_Y},        {28, 2, Target::FRAME_WIDTH},    {30, 2, Target::BORDER_TOP},
    {31, 2, Target::BORDER_LEFT},    {32, 2, Target::BORDER_BOTTOM},  {33, 2, Target::BORDER_RIGHT},
    {34, 2, Target::BORDER_BETWEEN}, {35, 2, Target::BORDER_BAR},     {36, 2, Target::FRAME_WORD_0},
    {68, 2, Target::FONT},           {69, 1, Target::UNDERLINE},      {71, 2, Target::SPACING},
    {73, 1, Target::COLOUR},         {74, 2, Target::SIZE},           {117, 1, Target::S_BREAK},
    {118, 1, Target::S_TITLE_PAGE},  {119, 2, Target::S_COLUMNS},     {120, 2, Target::S_GAP},
    {121, 1, Target::NONE},          {122, 1, Target::NONE},          {123, 2, Target::NONE},
    {124, 2, Target::NONE},          {125, 1, Target::S_RESTART},     {126, 1, Target::NONE},
    {127, 1, Target::NONE},          {129, 2, Target::NONE},          {130, 2, Target::NONE},
    {131, 2, Target::S_HEADER_DISTANCE}, {132, 2, Target::S_FOOTER_DISTANCE}, {153, 2, Target::ROW_HEIGHT},
};

// A null result is no error: the caller goes on to the modifiers that have code of their own.
const ModifierRow* findRow(std::span<const ModifierRow> rows, uint8_t number) {
  for (const ModifierRow& r : rows)
    if (r.number == number) return &r;
  return nullptr;
}

// Narrows the operand to the field's type. Word operands arrive sign-extended, which loses nothing
// for unsigned fields: 0xFFFE comes in as -2 and is stored as 65534 again.
void store(Target t, int value, WordProps& p) {
  WordParaProps& a = p.pa;
  WordSectionProps& s = p.se;
  const auto u8 = static_cast<uint8_t>(value);
  const auto i16 = static_cast<int16_t>(value);
  const auto u16 = static_cast<uint16_t>(value);
  switch (t) {
    case Target::NONE: break;
    case Target::JUSTIFICATION: a.justification = u8 & 3; break;
    case Target::SIDE_BY_SIDE: a.sideBySide = u8; break;
    case Target::KEEP_TOGETHER: a.keepTogether = u8; break;
    case Target::KEEP_NEXT: a.keepNext = u8; break;
    case Target::PAGE_BREAK: a.pageBreakBefore = u8; break;
    case Target::BORDER_LINE: a.borderLine = u8; break;
    case Target::BORDER_KIND: a.borderKind = u8; break;
    case Target::NO_LINE_NUMBERS: a.noLineNumbers = u8; break;
    case Target::RIGHT: a.right = i16; break;
    case Target::LEFT: a.left = i16; break;
    case Target::FIRST_LINE: a.firstLine = i16; break;
    case Target::LINE_SPACING: a.lineSpacing = i16; break;
    case Target::BEFORE: a.before = i16; break;
    case Target::AFTER: a.after = i16; break;
    case Target::IN_TABLE: a.inTable = u8; break;
    case Target::ROW_END: a.rowEnd = u8; break;
    case Target::FRAME_X: a.frameX = i16; break;
    case Target::FRAME_Y: a.frameY = i16; break;
    case Target::FRAME_WIDTH: a.frameWidth = i16; break;
    // The six borders keep the fixed order top, left, bottom, right, between, bar.
    case Target::BORDER_TOP: a.borders[0] = u16; break;
    case Target::BORDER_LEFT: a.borders[1] = u16; break;
    case Target::BORDER_BOTTOM: a.borders[2] = u16; break;
    case Target::BORDER_RIGHT: a.borders[3] = u16; break;
    case Target::BORDER_BETWEEN: a.borders[4] = u16; break;
    case Target::BORDER_BAR: a.borders[5] = u16; break;
    case Target::FRAME_WORD_0: a.frameWords[0] = i16; break;
    case Target::FRAME_WORD_1: a.frameWords[1] = i16; break;
    case Target::FRAME_WORD_2: a.frameWords[2] = i16; break;
    case Target::FRAME_WORD_3: a.frameWords[3] = i16; break;
    case Target::FRAME_WORD_4: a.frameWords[4] = i16; break;
    case Target::FRAME_ANCHOR: a.anchor = u8; break;
    case Target::FRAME_WRAP: a.wrap = u8; break;
    case Target::FLAG_21: p.ch.setFlag(FLAG_DELETED, value != 0); break;
    case Target::FLAG_8: p.ch.setFlag(FLAG_REVISION, value != 0); break;
    case Target::FLAG_4: p.ch.setFlag(FLAG_SHADOW, value != 0); break;
    case Target::FONT: p.ch.font = u16; break;
    // An underline kind above 4 still means underlined, so it becomes kind 1 and not 0.
    case Target::UNDERLINE: p.ch.underline = u8 > 4 ? 1 : u8; break;
    case Target::SPACING: p.ch.spacing = u8 & 63; break;
    // Colours run from 0 to 16; a higher one falls back to 0.
    case Target::COLOUR: p.ch.colour = u8 > 16 ? 0 : u8; break;
    case Target::SIZE: p.ch.size = u16; break;
    case Target::POSITION: p.ch.position = u8; break;
    case Target::LANGUAGE: p.ch.language = u16; break;
    case Target::S_BREAK: s.breakKind = u8; break;
    case Target::S_TITLE_PAGE: s.titlePage = u8; break;
    case Target::S_COLUMNS: s.columns = u16; break;
    case Target::S_GAP: s.gap = u16; break;
    case Target::S_HEADER_FLAGS: s.headerFlags = u8; break;
    case Target::S_HEADER_DISTANCE: s.headerDistance = u16; break;
    case Target::S_FOOTER_DISTANCE: s.footerDistance = u16; break;
    case Target::S_FIRST_PAGE: s.firstPage = u16; break;
    case Target::S_WIDTH: s.width = u16; break;
    case Target::S_HEIGHT: s.height = u16; break;
    case Target::S_LEFT: s.left = u16; break;
    case Target::S_RIGHT: s.right = u16; break;
    // A negative top or bottom margin counts as 0. The sign has to be tested on the signed copy,
    // as the field itself is unsigned.
    case Target::S_TOP: s.top = i16 < 0 ? 0 : u16; break;
    case Target::S_BOTTOM: s.bottom = i16 < 0 ? 0 : u16; break;
    case Target::S_FACING: s.facing = u8; break;
    case Target::S_RESTART: s.restart = u8; break;
    case Target::ROW_HEIGHT: a.rowHeight = i16; break;
  }
}

// Toggle operands: 0 or 1 themselves, 128 the style's value, 129 its opposite.
bool toggled(uint8_t operand, bool style, bool current) {
  // With a style that has the flag set, 128 gives true and 129 gives false, whatever was in force
  // before.
  if (operand <= 1) return operand == 1;
  if (operand == 128) return style;
  if (operand == 129) return !style;
  // An operand outside the four known values leaves the property as it is.
  return current;
}

// Meant for the kind 3 rows only, which hold just these three targets; any other target would come
// out as the shadow flag.
constexpr int toggleFlag(Target t) {
  return t == Target::FLAG_21 ? FLAG_DELETED : t == Target::FLAG_8 ? FLAG_REVISION : FLAG_SHADOW;
}

// Leaves the tabs ascending, one to a position, at most WORD_MAX_TABS. Of two tabs at one position
// the earlier in the list stays, since the sort is stable; past the maximum the rightmost are
// dropped.
void sortTabs(std::vector<WordTab>& tabs) {
  std::stable_sort(tabs.begin(), tabs.end(), [](const WordTab& a, const WordTab& b) { return a.position < b.position; });
  tabs.erase(std::unique(tabs.begin(), tabs.end(),
                         [](const WordTab& a, const WordTab& b) { return a.position == b.position; }),
             tabs.end());
  if (tabs.size() > WORD_MAX_TABS) tabs.resize(WORD_MAX_TABS);
}

}  // namespace

// The order of the tests decides. Low three bits set give 2 and bit 14 gives 8, whatever the width
// in bits 6-8. Otherwise width 6 or 7 gives 6, 4 or 5 gives 5, 2 or 3 gives 1, 1 gives 7 and 0
// gives 0. For example 0x0080 has width 2 and gives 1.
uint8_t borderKind(uint16_t b) {
  const int width = b >> 6 & 7;
  if (b & 7) return 2;
  if (b & 0x4000) return 8;
  if (width > 5) return 6;
  // Bit 8 is the top bit of the width, so after the test above only widths 4 and 5 get here.
  if (b & 0x100) return 5;
  if (width > 1) return 1;
  return width != 0 ? 7 : 0;
}

// Packs four kinds into one word, four bits each, the first side highest: kinds 1, 0, 2, 7 become
// 0x1027. Sides beyond the end of the span count as 0.
uint16_t borderKinds(std::span<const uint16_t> four) {
  uint16_t kinds = 0;
  for (size_t side = 0; side < 4; ++side)
    kinds = static_cast<uint16_t>(kinds << 4 | (side < four.size() ? borderKind(four[side]) : 0));
  return kinds;
}

// Returns null for a number that is not built in, which callers must test for.
const char* builtInStyleName(uint8_t number) {
  for (const BuiltInName& b : BUILT_IN_NAMES)
    if (b.number == number) return b.name;
  return nullptr;
}

// Adds evenly spaced stops after the last tab present, so the list must be sorted already. Stops
// stay on the grid that starts at from: with from 0, step 720 and a last tab at 1000 the next is
// (1000 / 720 + 1) * 720 = 1440. None is set at limit itself.
void addDefaultTabs(std::vector<WordTab>& tabs, int from, int step, int limit) {
  // A step of zero or less would keep the loop below from moving towards the limit.
  if (step <= 0) return;
  int at = tabs.empty() ? from : tabs.back().position + step;
  if (!tabs.empty()) at = from + ((tabs.back().position - from) / step + 1) * step;
  for (; at < limit && tabs.size() < WORD_MAX_TABS; at += step) tabs.push_back({static_cast<int16_t>(at), 0, 0});
}

// Macintosh files store the high byte first, Windows files the low byte. A word that does not fit
// wholly in the span reads as 0, so callers need no bounds test of their own.
uint16_t WordStyleSheet::word(std::span<const uint8_t> b, size_t at) const {
  if (at + 2 > b.size()) return 0;
  return static_cast<uint16_t>(profile_.mac ? b[at] << 8 | b[at + 1] : b[at] | b[at + 1] << 8);
}

// A count of built-in styles; names, character groups and paragraph groups,
// each block behind a length that counts itself; the style count and one
// word a style.
void WordStyleSheet::read(std::span<const uint8_t> t) {
  // A second read() starts afresh. Pointers that find() gave out earlier are no longer valid after
  // it.
  styles_.clear();
  builtIn_ = word(t, 0);
  size_t at = 2;
  // Index 0 holds the names, 1 the character groups, 2 the paragraph groups; entry i of each
  // belongs to style i.
  std::vector<std::vector<std::vector<uint8_t>>> blocks(3);
  std::vector<std::vector<bool>> present(3);
  for (int block = 0; block < 3; ++block) {
    const size_t length = word(t, at);
    // The length includes its own two bytes, so less than 2 is impossible. A block that is too
    // short or runs past the data empties the whole sheet, and every style then resolves to
    // built-in values.
    if (length < 2 || at + length > t.size()) {
      styles_.clear();
      return;
    }
    const size_t end = at + length;
    for (size_t p = at + 2; p < end;) {
      const uint8_t n = t[p];
      // 0xFF marks an entry that is absent. It still takes a place, so that later entries keep
      // their index, and differs from a length of 0, which is present but empty and still makes
      // the style defined.
      if (n == 0xFF) {
        blocks[block].emplace_back();
        present[block].push_back(false);
        ++p;
        continue;
      }
      // An entry longer than the rest of its block is cut at the block's end; p then passes end
      // and the loop stops.
      const size_t stop = std::min(end, p + 1 + n);
      blocks[block].emplace_back(t.begin() + static_cast<long>(p + 1), t.begin() + static_cast<long>(stop));
      present[block].push_back(true);
      p = p + 1 + n;
    }
    // The next block is found from the declared length, not from where the entries stopped.
    at = end;
  }
  // Style numbers are one byte, so more than 256 entries could not be addressed. A count missing
  // from the data reads as 0.
  const size_t count = std::min<size_t>(word(t, at), 256);
  styles_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    WordStyle& s = styles_[i];
    // The blocks may hold fewer entries than the style count, so the index is tested before the
    // mark.
    const auto has = [&](int b) { return i < present[b].size() && present[b][i]; };
    if (has(0)) s.name.assign(blocks[0][i].begin(), blocks[0][i].end());
    if (has(1)) s.characters = blocks[1][i];
    if (has(2)) s.paragraph = blocks[2][i];
    // A name alone does not define a style.
    s.defined = has(1) || has(2);
    // The base is the word's second byte (its high byte on Windows).
    s.base = at + 4 + 2 * i <= t.size() ? t[at + 3 + 2 * i] : 0;
  }
}

// Numbers from 222 up and 0 stand, since built-in values exist for them. Any other number that the
// sheet does not define becomes 0, the Normal style.
uint8_t WordStyleSheet::effective(uint8_t number) const {
  if (number >= NULL_STYLE || number == 0) return number;
  // The sheet lists the built-in styles first, and the sum wraps at 256. With a builtIn_ of 34,
  // style 222 is at index 0, style 255 at 33, style 0 at 34 and style 1 at 35.
  const size_t index = (number + builtIn_) & 0xFF;
  return index < styles_.size() && styles_[index].defined ? number : 0;
}

// Returns null when the index is beyond the sheet or its entry is not defined. The pointer leads
// into styles_ and lasts until the next read().
const WordStyle* WordStyleSheet::find(uint8_t number) const {
  const size_t index = (number + builtIn_) & 0xFF;
  return index < styles_.size() && styles_[index].defined ? &styles_[index] : nullptr;
}

// A built-in number keeps its fixed name even if the sheet stores another. A number known to
// neither gives an empty string.
std::string WordStyleSheet::name(uint8_t number) const {
  if (const char* b = builtInStyleName(number)) return b;
  const WordStyle* s = find(number);
  return s != nullptr ? s->name : std::string();
}

// Turns the index back into a style number, the reverse of find(): with a builtIn_ of 34, index 0
// gives (0 + 256 - 34) & 0xFF = 222. The wrap puts the highest numbers first, hence the sort.
std::vector<uint8_t> WordStyleSheet::definedNumbers() const {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < styles_.size(); ++i)
    if (styles_[i].defined) out.push_back(static_cast<uint8_t>((i + 256 - builtIn_) & 0xFF));
  std::sort(out.begin(), out.end());
  return out;
}

// Overwrites all character and paragraph properties, so it must come before any change from a
// sheet. Only the section properties survive, as they do not belong to a style.
void WordStyleSheet::builtInDefaults(uint8_t n, WordProps& p) const {
  const WordSectionProps section = p.se;
  p = WordProps{};
  p.se = section;
  p.pa.style = n;
  WordCharProps& c = p.ch;
  WordParaProps& a = p.pa;
  // The size for every style that sets none of its own below.
  c.size = 20;
  const auto stops = [&](std::initializer_list<WordTab> tabs) { a.tabs.assign(tabs); };
  if (n == NULL_STYLE) {
    c.size = 24;
    c.font = 2;
  } else if (n == 223 || n == 244) {
    c.size = 16;
    if (n == 244) c.position = 6;
  } else if (n >= 225 && n <= 232) {
    a.right = 720;
    // Each level is indented 720 further: 232 stays at 0 and 225 reaches 5040.
    a.left = static_cast<int16_t>((232 - n) * 720);
    stops({{8280, 0, 1}, {8640, 2, 0}});
  } else if (n >= 233 && n <= 239) {
    // Each level is indented 360 further, from 0 for 239 to 2160 for 233.
    a.left = static_cast<int16_t>((239 - n) * 360);
  } else if (n == 242 || n == 243) {
    stops({{4320, 1, 0}, {8640, 1, 0}});
  } else if (n >= 246 && n <= 250) {
    a.left = 720;
    // 250 gets bold, and 246 to 248 get italic. For 249 the call only clears a flag that is
    // already clear, and the underline below marks it instead.
    c.setFlag(n == 250 ? FLAG_BOLD : FLAG_ITALIC, n != 249);
    if (n == 249) c.underline = 1;
  } else if (n == 251 || n == 252) {
    a.left = 360;
    c.size = 24;
    if (n == 251) c.underline = 1;
    else c.setFlag(FLAG_BOLD, true);
  } else if (n == 253 || n == 254) {
    a.before = n == 253 ? 120 : 240;
    c.setFlag(FLAG_BOLD, true);
    if (n == 254) c.underline = 1;
    c.size = 24;
    c.font = 2;
  } else if (n == 255) {
    a.left = 720;
  }
}

// Builds a style from the far end of its chain of bases: the recursion fills in the base first,
// then this style's own differences go on top. On false nothing in into has changed, because the
// depth is refused before the first write.
bool WordStyleSheet::apply(uint8_t number, WordProps& into, int depth) const {
  if (depth > MAX_STYLE_DEPTH) return false;
  number = effective(number);
  const WordStyle* s = number == NULL_STYLE ? nullptr : find(number);
  // The chain ends at a style the sheet does not define, or at the null style. A built-in number
  // that the sheet does define uses the sheet's entry and its base instead.
  if (s == nullptr) {
    builtInDefaults(number, into);
    return true;
  }
  if (!apply(s->base, into, depth + 1)) return false;
  // Set after the recursion, which leaves the base's number here.
  into.pa.style = number;
  // A copy is needed: into.ch changes below, while the toggle operands 128 and 129 must still
  // refer to the base's values.
  const WordCharProps base = into.ch;
  applyCharacterBytes(s->characters, base, into.ch);
  // The modifiers start after the first seven bytes of the paragraph group; a group of seven or
  // fewer has none.
  if (s->paragraph.size() > 7)
    applyModifiers(std::span(s->paragraph).subspan(7), into, base);
  return true;
}

// Bytes 1.. of a character property (after its length byte). Flags are
// differences from the style; a field whose mark is clear keeps the style's.
void WordStyleSheet::applyCharacterBytes(std::span<const uint8_t> b, const WordCharProps& style,
                                         WordCharProps& c) const {
  // Starting from the style makes an empty group mean the style unchanged, and leaves each field
  // not touched below at the style's value.
  c = style;
  const size_t n = b.size();
  // Positions count from 1. Those past the end read as 0, and a word with only its first byte
  // present is read as that byte alone.
  const auto at = [&](size_t i) -> uint8_t { return i <= n ? b[i - 1] : 0; };
  const auto w = [&](size_t i) -> uint16_t { return i + 1 <= n ? word(b, i - 1) : at(i); };
  if (n == 0) return;
  uint32_t flags = 0;
  if (profile_.mac) {
    // The Macintosh numbers its flags from the high bit down: 0x80 is flag 0 and 0x01 is flag 7,
    // where Windows has 0x01 for flag 0.
    for (int k = 0; k < 8; ++k)
      if (at(1) & 0x80 >> k) flags |= 1u << k;
    if (n >= 2 && (at(2) & 0x80)) flags |= 1u << FLAG_REVISION;
    // A set bit turns the style's flag over. Bold set here within a bold style therefore gives
    // text that is not bold.
    c.flags = style.flags ^ flags;
    // Marks in the second byte: bit 4 the font, 3 the size, 2 the word at
    // 7-8, 1 the position.
    const uint8_t marks = at(2);
    if ((marks & 0x10) && n >= 3) c.font = n >= 4 ? w(3) : at(3);
    if ((marks & 0x08) && n >= 5) c.size = at(5);
    if ((marks & 0x02) && n >= 6) c.position = at(6);
    // Needs no mark, only the length. Only bytes 10 to 12 are kept, the high byte first.
    if (n >= 12) c.picture = (uint32_t{w(9)} << 16 | w(11)) & 0xFFFFFFu;
    if ((marks & 0x04) && n >= 8) {
      // One word holds three fields: spacing in bits 10-15, colour in bits 4-7, underline in bits
      // 1-3. 0x0812 gives spacing 2, colour 1 and underline 1.
      const uint16_t v = w(7);
      c.spacing = static_cast<uint8_t>(v >> 10 & 63);
      c.colour = static_cast<uint8_t>(v >> 4 & 15);
      c.underline = static_cast<uint8_t>(std::min(v >> 1 & 7, 4));
    }
    return;
  }
  if (profile_.version == 1) {
    flags = at(1);
    if (at(2) & 1) flags |= 1u << FLAG_REVISION;
    c.flags = style.flags ^ flags;
    // The two low bits of the byte are not marks, so they are shifted out: 0x08 becomes 2, the
    // mark for the font.
    const uint8_t marks = at(2) >> 2;  // colour, font, size, underline, position, spacing
    if ((marks & 2) && n >= 3) c.font = n > 3 ? w(3) : at(3);
    if ((marks & 4) && n >= 5) c.size = at(5);
    if ((marks & 16) && n >= 6) c.position = at(6);
    // The word is shared, and each part has its own mark: spacing in bits 0-5, colour in bits
    // 8-11, underline in bits 12-14.
    if (n >= 8) {
      const uint16_t v = w(7);
      if (marks & 32) c.spacing = v & 63;
      if (marks & 1) c.colour = static_cast<uint8_t>(std::min(v >> 8 & 15, 16));
      if (marks & 8) c.underline = static_cast<uint8_t>(std::min(v >> 12 & 7, 4));
    }
    if (n >= 12) c.picture = uint32_t{w(9)} | uint32_t{w(11)} << 16;
    return;
  }
  // Version 2: bit 2 of the first byte is flag 21, flag 2 moved to byte 2.
  flags = at(1) & ~4u;
  if (at(1) & 4) flags |= 1u << FLAG_DELETED;
  if (at(2) & 1) flags |= 1u << FLAG_REVISION;
  if (at(2) & 4) flags |= 1u << FLAG_STRIKE;
  c.flags = style.flags ^ flags;
  // Version 2 gives the marks a byte of their own, which moves the fields after it.
  const uint8_t marks = at(3);  // colour, font, size, underline, position, spacing, language
  if ((marks & 2) && n >= 5) c.font = n > 5 ? w(5) : at(5);
  // The size is a word here; a group that ends at byte 7 supplies only its low byte.
  if ((marks & 4) && n >= 7) c.size = n > 7 ? w(7) : at(7);
  if ((marks & 32) && n >= 9) c.spacing = at(9) & 63;
  // Colour and underline share byte 10: 0x26 gives colour 6 from the low five bits and underline 1
  // from the next two.
  if (n >= 10) {
    if (marks & 1) c.colour = static_cast<uint8_t>(std::min(at(10) & 31, 16));
    if (marks & 8) c.underline = static_cast<uint8_t>(at(10) >> 5 & 3);
  }
  if ((marks & 16) && n >= 11) c.position = at(11);
  if ((marks & 64) && n >= 13) c.language = n > 13 ? w(13) : at(13);
  if (n >= 18) c.picture = uint32_t{w(15)} | uint32_t{w(17)} << 16;
}

// Applies the one modifier at the start of m and returns its length in bytes, the number included.
// It returns -1 when the number is unknown or its operands are cut off; the next modifier cannot
// be found then.
int WordStyleSheet::applyModifier(std::span<const uint8_t> m, WordProps& p, const WordCharProps& style,
                                  bool section) const {
  if (m.empty()) return -1;
  uint8_t number = m[0];
  if (profile_.mac && profile_.version == 3) {
    // Brings the numbers of Macintosh version 3 to the common ones: in a section group 54 becomes
    // 117, elsewhere 30 becomes 60. The span alone does not tell the two kinds of group apart, so
    // section must be right.
    if (section) number = static_cast<uint8_t>(number + 63);
    else if (number >= 27 && number <= 49) number = static_cast<uint8_t>(number + 30);
  }
  const auto op = [&](size_t i) -> uint8_t { return i < m.size() ? m[i] : 0; };
  const auto opWord = [&](size_t i) -> uint16_t { return word(m, i); };
  // Variable operands begin with their length byte.
  const auto variable = [&]() { return m.size() >= 2 ? 2 + m[1] : -1; };
  // Passes a length on only if the modifier lies wholly within m. The -1 of variable() stays -1.
  const auto fits = [&](int length) { return length > 0 && static_cast<size_t>(length) <= m.size() ? length : -1; };
  const std::span<const ModifierRow> rows =
      profile_.mac ? std::span<const ModifierRow>(MAC_MODIFIERS) : std::span<const ModifierRow>(WINDOWS_MODIFIERS);
  // The Macintosh moves a few numbers of its own.
  if (profile_.mac) {
    // Here 6 is the in-table mark, which has the number 24 in the common switch below.
    if (number == 6 && profile_.version == 3) number = 24;
    switch (number) {
      case 5: p.pa.justification = op(1) & 3; return fits(2);
      case 6: p.pa.inTable = op(1); return fits(2);
      case 9: p.pa.pageBreakBefore = op(1); return fits(2);
      case 16: p.pa.right = static_cast<int16_t>(opWord(1)); return fits(3);
      case 17: p.pa.left = static_cast<int16_t>(opWord(1)); return fits(3);
      case 19: p.pa.firstLine = static_cast<int16_t>(opWord(1)); return fits(3);
      // Stepped over without effect. On the Macintosh 23 has a one-byte operand, so it must not
      // reach the variable-length case below.
      case 23: case 128: return fits(2);
      default: break;
    }
  }
  if (const ModifierRow* r = findRow(rows, number)) {
    const int length = r->kind == 2 ? 3 : 2;
    // Tested before anything is stored, so that a cut-off modifier changes nothing.
    if (fits(length) < 0) return -1;
    if (r->kind == 1) {
      store(r->target, op(1), p);
    } else if (r->kind == 2) {
      store(r->target, static_cast<int16_t>(opWord(1)), p);
    } else {
      const int f = toggleFlag(r->target);
      p.ch.setFlag(f, toggled(op(1), style.flag(f), p.ch.flag(f)));
    }
    return length;
  }
  WordCharProps& c = p.ch;
  WordParaProps& a = p.pa;
  switch (number) {
    case 3: {  // style permutation
      const int length = fits(variable());
      // The operand is a table from old style number to new, starting with the entry for style 1.
      // With m = 3, 3, 5, 4, 9, style 2 becomes m[3] = 4. Style 0 and numbers beyond the table
      // stay.
      if (length > 0 && a.style > 0 && a.style <= m[1]) a.style = m[1 + a.style];
      return length;
    }
    // The sum wraps at 256, so adding 255 lowers the style number by one.
    case 4: a.style = static_cast<uint8_t>(a.style + op(1)); return fits(2);
    case 15: {  // deletions, then additions with their kinds; relative to the margin
      const int length = fits(variable());
      if (length < 0) return -1;
      const std::span<const uint8_t> g = m.subspan(2, m[1]);
      size_t i = 0;
      const size_t dels = i < g.size() ? g[i++] : 0;
      for (size_t k = 0; k < dels && i + 2 <= g.size(); ++k, i += 2) {
        const auto pos = static_cast<int16_t>(word(g, i));
        std::erase_if(a.tabs, [&](const WordTab& t) { return t.position == pos; });
      }
      const size_t adds = i < g.size() ? g[i++] : 0;
      // All the added positions come first, then one kind byte for each.
      const size_t kinds = i + 2 * adds;
      for (size_t k = 0; k < adds && i + 2 * k + 2 <= g.size(); ++k) {
        const auto pos = static_cast<int16_t>(word(g, i + 2 * k));
        const uint8_t kl = kinds + k < g.size() ? g[kinds + k] : 0;
        // An added tab replaces one already at that position; otherwise sortTabs() would keep the
        // older.
        std::erase_if(a.tabs, [&](const WordTab& t) { return t.position == pos; });
        // The low three bits are the first kind, with values above 3 taken as 0, and the next
        // three bits the second: 0x0A gives 2 and 1.
        a.tabs.push_back({pos, static_cast<uint8_t>((kl & 7) > 3 ? 0 : kl & 7), static_cast<uint8_t>(kl >> 3 & 7)});
      }
      // New tabs were put at the end, and addDefaultTabs() relies on the last tab being the
      // rightmost.
      sortTabs(a.tabs);
      return length;
    }
    case 18: {
      if (fits(3) < 0) return -1;
      // A signed change to the left indent that stops at 0: 360 with -720 gives 0, not -360.
      a.left = static_cast<int16_t>(std::max(0, a.left + static_cast<int16_t>(opWord(1))));
      return 3;
    }
    case 23: {  // deletions within a tolerance, then additions
      const int length = fits(variable());
      if (length < 0 || profile_.mac) return length;
      const std::span<const uint8_t> g = m.subspan(2, m[1]);
      size_t i = 0;
      const size_t dels = i < g.size() ? g[i++] : 0;
      // The tolerances form a second list after all the positions to delete, one word for each in
      // the same order.
      const size_t tolerances = i + 2 * dels;
      for (size_t k = 0; k < dels && tolerances + 2 * k + 2 <= g.size(); ++k) {
        const int pos = static_cast<int16_t>(word(g, i + 2 * k)), tol = static_cast<int16_t>(word(g, tolerances + 2 * k));
        // Both ends are included: position 1440 with tolerance 25 removes tabs from 1415 to 1465.
        std::erase_if(a.tabs, [&](const WordTab& t) { return t.position >= pos - tol && t.position <= pos + tol; });
      }
      // The additions follow both lists. If these already overrun the operand, the count reads as
      // 0 and nothing is added.
      i = tolerances + 2 * dels;
      const size_t adds = i < g.size() ? g[i++] : 0;
      const size_t kinds = i + 2 * adds;
      for (size_t k = 0; k < adds && i + 2 * k + 2 <= g.size(); ++k) {
        const auto pos = static_cast<int16_t>(word(g, i + 2 * k));
        const uint8_t kl = kinds + k < g.size() ? g[kinds + k] : 0;
        std::erase_if(a.tabs, [&](const WordTab& t) { return t.position == pos; });
        a.tabs.push_back({pos, static_cast<uint8_t>((kl & 7) > 3 ? 0 : kl & 7), static_cast<uint8_t>(kl >> 3 & 7)});
      }
      sortTabs(a.tabs);
      return length;
    }
    case 24: a.inTable = op(1); return fits(2);
    case 25: a.rowEnd = op(1); return fits(2);
    case 29: a.anchor = op(1); return fits(2);
    case 37: a.wrap = op(1); return fits(2);
    case 57:  // flags 0-7, colour and underline cleared
      c.flags &= ~0xFFu;
      c.colour = 0;
      c.underline = 0;
      return 1;
    case 58: {
      // Everything goes back to the style except the picture, which belongs to this piece of text
      // and not to the style.
      const uint32_t picture = c.picture;
      c = style;
      c.picture = picture;
      return 1;
    }
    case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67: {
      if (fits(2) < 0) return -1;
      // The eight numbers follow the order of flags 0 to 7, so these flags must keep their values.
      const int f = number - 60;
      c.setFlag(f, toggled(op(1), style.flag(f), c.flag(f)));
      return 2;
    }
    case 70: {  // size, a size step and position
      if (fits(4) < 0) return -1;
      // 0 means no new size, and 0x80 below means no new position. The step counts from the new
      // size if there is one.
      if (op(1) != 0) c.size = op(1);
      // The shift left drops the top bit and makes bit 6 the sign: 0x7F gives -1, which lowers the
      // size by 2, and 0x82 gives 2, which raises it by 4.
      const int step = static_cast<int8_t>(op(2) << 1) >> 1;  // seven signed bits
      if (step != 0) c.size = static_cast<uint16_t>(std::clamp(c.size + 2 * step, 2, 254));
      if (op(3) != 0x80) c.position = op(3);
      return 4;
    }
    case 75: {
      if (fits(2) < 0) return -1;
      // The operand is a signed byte, and each step is two units of size: 24 with 0xFF becomes 22.
      // The result stays within 2 to 254.
      c.size = static_cast<uint16_t>(std::clamp(c.size + 2 * static_cast<int8_t>(op(1)), 2, 254));
      return 2;
    }
    case 78: {  // what equals the given properties goes back to the style's
      const int length = fits(variable());
      if (length < 0) return -1;
      WordCharProps given;
      // The given bytes are read over default properties and not over the style, so they stand for
      // absolute values.
      applyCharacterBytes(m.subspan(2, m[1]), WordCharProps{}, given);
      // A set bit marks a flag on which the text and the given properties agree. In four bits,
      // text 0011, given 0001 and style 0100 make same 1101 and the result 0110.
      const uint32_t same = ~(c.flags ^ given.flags);
      c.flags = (c.flags & ~same) | (style.flags & same);
      if (c.font == given.font) c.font = style.font;
      if (c.size == given.size) c.size = style.size;
      if (c.position == given.position) c.position = style.position;
      if (c.spacing == given.spacing) c.spacing = style.spacing;
      if (c.colour == given.colour) c.colour = style.colour;
      if (c.underline == given.underline) c.underline = style.underline;
      return length;
    }
    // Stepped over for its length only, like the other cases that just return fits().
    case 95: return fits(13);
    case 146: case 147: return fits(3);
    case 148:
      if (fits(3) < 0) return -1;
      a.rowGap = static_cast<int16_t>(opWord(1));
      return 3;
    case 152: case 154: {  // a row's definition: cell count, boundaries, 10 bytes a cell
      if (m.size() < 3) return -1;
      // The length is a word here, not a byte, and counts the data after it; the 3 covers the
      // number and the length word.
      const int length = fits(3 + word(m, 1));
      if (length < 0) return -1;
      const std::span<const uint8_t> g = m.subspan(3, word(m, 1));
      const size_t cells = g.empty() ? 0 : std::min<size_t>(g[0], WORD_MAX_CELLS);
      // The definition replaces that of an earlier row completely. Cells whose records are missing
      // keep 0 for merge and borders.
      a.cellEdges.clear();
      a.cellMerges.assign(cells, 0);
      a.cellBorders.assign(cells, 0);
      // A row of n cells has n + 1 boundaries, hence the <=.
      for (size_t i = 0; i <= cells && 3 + 2 * i <= g.size(); ++i) a.cellEdges.push_back(static_cast<int16_t>(word(g, 1 + 2 * i)));
      // The cell records follow the last boundary: with 2 cells the boundaries are at 1, 3 and 5,
      // and the records at 7 and 17.
      const size_t tcs = 1 + 2 * (cells + 1);
      for (size_t i = 0; i < cells && tcs + 10 * i + 10 <= g.size(); ++i) {
        const size_t at = tcs + 10 * i;
        a.cellMerges[i] = static_cast<uint8_t>(word(g, at) & 3);
        std::array<uint16_t, 4> sides{};
        // The record's first word holds the merge bits; the next four are the borders, reduced to
        // one word by borderKinds().
        for (size_t side = 0; side < 4; ++side) sides[side] = word(g, at + 2 + 2 * side);
        a.cellBorders[i] = borderKinds(sides);
      }
      // A single boundary encloses no cell, so it is dropped.
      if (a.cellEdges.size() < 2) a.cellEdges.clear();
      return length;
    }
    case 155: return fits(variable());
    case 156: case 158: case 160: case 164: return fits(5);
    case 157: case 163: return fits(6);
    case 159: case 161: case 162: return fits(3);
    // The length of an unknown number cannot be known, so applyModifiers() stops here.
    default: return -1;
  }
}

// Applies the modifiers in file order, so later ones override or build on earlier ones. The style
// stays fixed throughout and should not be into.ch itself, or the toggles would compare with
// values already changed.
void WordStyleSheet::applyModifiers(std::span<const uint8_t> group, WordProps& into, const WordCharProps& style,
                                    bool section) const {
  for (size_t at = 0; at < group.size();) {
    const int n = applyModifier(group.subspan(at), into, style, section);
    // Whatever was applied before the stop remains in force; the rest of the group is left out.
    // Stopping at 0 as well keeps the loop from standing still.
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

}  // namespace vxr::conv::ms
