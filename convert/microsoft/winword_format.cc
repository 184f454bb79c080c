// Character, paragraph and style codes of the Word reader, written for the
// differences between the properties in force and those written.
#include "convert/microsoft/winword_format.h"

#include <algorithm>
#include <cstdlib>

#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::ms {
namespace {

// Turns character, paragraph and style properties into formatting codes by comparing a wanted
// state with the state last written. char_ and para_ hold that last state. writeCharChanges and
// writeParaChanges emit the codes for the step from it to the new one and then store the new one,
// so they must see the changes in document order. A paragraph passes through its style first, then
// spacing, justification, margins, indents, tabs and alignment. Hidden text is a lazily opened
// code: text() opens it at the next byte, and code() and begin() close it before anything else is
// written.
constexpr int TWIPS_PER_COLUMN = 144;

struct MacFont {
  uint16_t number;
  const char* name;
};
// The numbers have gaps, so lookup goes by number and not by index. The first entry doubles as the
// fallback for numbers not listed.
constexpr MacFont MAC_FONT_NAMES[] = {
    {0, "Chicago"},     {1, "AppleFont"},  {2, "New York"},       {3, "Geneva"},       {4, "Monaco"},
    {5, "Venice"},      {6, "London"},     {7, "Athens"},         {8, "San Francisco"}, {9, "Toronto"},
    {11, "Cairo"},      {12, "Los Angeles"}, {13, "Zapf Dingbats"}, {14, "Bookman"},    {16, "Palatino"},
    {18, "Zapf Chancery"}, {20, "Times"},  {21, "Helvetica"},      {22, "Courier"},     {23, "Symbol"},
    {24, "Mobile"},     {33, "Avant Garde"}, {34, "New Century Schlbk"}, {97, "Avignon"}, {101, "Cartoon"},
    {128, "PC80"},      {129, "PC40"},     {150, "Manhattan"},     {151, "Hollywood"},  {168, "Eire"},
};

// Flags with a start and an end code; hidden text and flag 21 are apart.
struct FlagRow {
  int flag;
  Code start, end;
};
// The table order is the order in which changed flags are written.
constexpr FlagRow FLAG_ROWS[] = {
    {FLAG_BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {FLAG_ITALIC, roleCode("italic-start"), roleCode("italic-end")},
    {FLAG_STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {FLAG_OUTLINE, roleCode("outline-start"), roleCode("outline-end")},
    {FLAG_SHADOW, roleCode("shadow-start"), roleCode("shadow-end")},
    {FLAG_SMALL_CAPS, roleCode("small-capitals-start"), roleCode("small-capitals-end")},
    {FLAG_CAPS, roleCode("capitals-start"), roleCode("capitals-end")},
    {FLAG_REVISION, roleCode("revision-start"), roleCode("revision-end")},
};

// Colours 1-16: the colour code's flags; bits 4, 2, 1 red, green, blue, 8 bright.
constexpr uint8_t COLOUR_FLAGS[16] = {0, 9, 11, 10, 13, 12, 14, 15, 1, 3, 2, 5, 4, 6, 8, 7};
// Underline kinds 0-4 as the underline-mode code counts them.
constexpr uint8_t UNDERLINE_MODES[5] = {0, 2, 0, 3, 1};

// Rounds to the nearest column and takes negative positions as 0: 71 twips give 0, 72 give 1 and
// 1440 give 10.
int columns(int twips) { return (std::max(twips, 0) + 72) / TWIPS_PER_COLUMN; }

}  // namespace

const char* macFontName(uint16_t number) {
  for (const MacFont& f : MAC_FONT_NAMES)
    if (f.number == number) return f.name;
  return MAC_FONT_NAMES[0].name;
}

// Does nothing when no concealed text is open, so callers need not check. Properties in char_ stay
// as they are; if they still say hidden, the next text() opens a new code.
void WinWordFormat::closeConcealed() {
  if (concealOpen_ == 0) return;
  concealOpen_ = 0;
  out_.putByte(IDF_US);
  endCode(out_);
}

void WinWordFormat::code(Code c) {
  closeConcealed();
  writeCode(out_, c);
}

void WinWordFormat::begin(Code c) {
  closeConcealed();
  beginCode(out_, c);
}

// Closes a code without looking at concealed text, which begin() has already closed.
void WinWordFormat::endRaw() { endCode(out_); }

void WinWordFormat::text(uint8_t byte) {
  // Hidden wins when both flags are set, so the two kinds never nest. With markHidden_ set the
  // text stays in the open, and writeCharChanges puts start and end codes around it instead.
  const int want = markHidden_ ? 0 : char_.flag(FLAG_HIDDEN) ? 1 : char_.flag(FLAG_DELETED) ? 2 : 0;
  if (want != concealOpen_) {
    closeConcealed();
    if (want != 0) beginCode(out_, want == 1 ? roleCode("concealed-text") : roleCode("second concealed-text"));
    concealOpen_ = want;
  }
  out_.putByte(byte);
}

void WinWordFormat::dec(int v) {
  // The sign goes out as its own byte because the long parameter is written unsigned: -720 becomes
  // '-' and then 720.
  if (v < 0) out_.putByte('-');
  writeLongParam(out_, static_cast<uint32_t>(std::abs(v)));
}
void WinWordFormat::hex(uint8_t b) { writeHexByteParam(out_, b); }
void WinWordFormat::name(std::string_view s) { writeTextParam(out_, s); }

// Writes the old pitch and font, the new pitch and font, the new height in twips and the new name.
// Sizes are in half points: 24 gives pitch 240 / 24 = 10 and height 240, while 20 gives 12 and
// 200.
void WinWordFormat::fontChange(const WordCharProps& was, const WordCharProps& now) {
  // 0xFFFF: nothing written yet.
  const auto fontOf = [&](uint16_t f) -> uint16_t { return f != 0xFFFF && (mac_ || f < fonts_.size()) ? f : 0; };
  // A size of 0 counts as 24 half points, which also keeps the divisions below from dividing by
  // zero.
  const auto sizeOf = [](uint16_t s) -> int { return s == 0 ? 24 : s; };
  const uint16_t font = fontOf(now.font);
  begin(roleCode("font-change"));
  dec(240 / sizeOf(was.size));
  dec(fontOf(was.font));
  dec(240 / sizeOf(now.size));
  dec(font);
  dec(sizeOf(now.size) * 10);
  name(mac_ ? macFontName(font) : font < fonts_.size() ? fonts_[font] : "");
  end();
}

void WinWordFormat::colourCode(uint8_t colour) {
  if (colour == 0) {
    code(roleCode("colour-restore"));
    return;
  }
  // Colours count from 1, and the mask keeps the index inside the table for larger values: 17
  // lands on the entry of colour 1.
  const uint8_t flags = COLOUR_FLAGS[(colour - 1) & 15];
  const int on = flags & 8 ? 255 : 127;
  begin(roleCode("colour"));
  dec(flags);
  // Mac files get full-strength components whatever the bright bit says, and three more zeros.
  // Otherwise the bright bit picks 255 or 127: colour 6 has flags 12 and gives 255, 0, 0; colour
  // 13 has flags 4 and gives 127, 0, 0.
  if (mac_) {
    for (int bit : {4, 2, 1}) dec(flags & bit ? 255 : 0);
    for (int i = 0; i < 3; ++i) dec(0);
  } else {
    for (int bit : {4, 2, 1}) dec(flags & bit ? on : 0);
  }
  end();
}

// Writes the codes that lead from char_ to the wanted properties and leaves char_ equal to them.
// Properties that are equal on both sides write nothing.
void WinWordFormat::writeCharChanges(const WordCharProps& now) {
  const WordCharProps was = char_;
  // Hidden text and flag 21 end first and start last.
  if (was.flag(FLAG_HIDDEN) && !now.flag(FLAG_HIDDEN)) {
    // An open concealed code is ended by closing it. If another code has closed it already there
    // is nothing left to end, unless markHidden_ calls for an explicit end code.
    if (concealOpen_ == 1) closeConcealed();
    else if (markHidden_) code(roleCode("hidden-end"));
  }
  if (was.flag(FLAG_DELETED) && !now.flag(FLAG_DELETED)) {
    if (concealOpen_ == 2) closeConcealed();
    else if (markHidden_) code(roleCode("flag-21-end"));
  }
  char_.setFlag(FLAG_HIDDEN, was.flag(FLAG_HIDDEN) && now.flag(FLAG_HIDDEN));
  char_.setFlag(FLAG_DELETED, was.flag(FLAG_DELETED) && now.flag(FLAG_DELETED));
  for (const FlagRow& r : FLAG_ROWS)
    if (was.flag(r.flag) != now.flag(r.flag)) code(now.flag(r.flag) ? r.start : r.end);
  if (was.font != now.font || was.size != now.size) fontChange(was, now);
  if (was.position != now.position) {
    // Positions of 128 and up are negative values held in a byte, hence subscript. Going from one
    // to the other ends the old before the new starts.
    if (was.position != 0) code(was.position < 128 ? roleCode("superscript-end") : roleCode("subscript-end"));
    if (now.position != 0) code(now.position < 128 ? roleCode("superscript-start") : roleCode("subscript-start"));
  }
  if (was.language != now.language && !mac_) {
    begin(roleCode("language"));
    dec(now.language);
    end();
  }
  if (was.spacing != now.spacing) {
    if (now.spacing == 0) {
      code(roleCode("normal-spacing"));
    } else {
      begin(roleCode("spacing"));
      // Values up to 56 expand and larger ones condense, counted down from 64: 4 writes 1 and 12,
      // 60 writes 0 and 12.
      dec(now.spacing <= 56 ? 1 : 0);
      dec(now.spacing <= 56 ? now.spacing * 3 : (64 - now.spacing) * 3);
      end();
    }
  }
  if (was.colour != now.colour) colourCode(now.colour);
  if (was.underline != now.underline) {
    // A change of kind ends the old underline before the mode names both kinds. From 1 to 3 this
    // gives underline-end, modes 0 and 3, then double-underline-start.
    if (was.underline == 3) code(roleCode("double-underline-end"));
    else if (was.underline != 0) code(roleCode("underline-end"));
    if (now.underline != 0) {
      begin(roleCode("underline-mode"));
      hex(UNDERLINE_MODES[std::min<int>(was.underline, 4)]);
      hex(UNDERLINE_MODES[std::min<int>(now.underline, 4)]);
      end();
      code(now.underline == 3 ? roleCode("double-underline-start") : roleCode("underline-start"));
    }
  }
  // Font, size, bold and italic are what selectWidths passes on, so other changes leave the
  // selected font alone.
  if (was.font != now.font || was.size != now.size || was.flag(FLAG_BOLD) != now.flag(FLAG_BOLD) ||
      was.flag(FLAG_ITALIC) != now.flag(FLAG_ITALIC))
    selectWidths(now);
  const bool hiddenOn = !was.flag(FLAG_HIDDEN) && now.flag(FLAG_HIDDEN);
  const bool deletedOn = !was.flag(FLAG_DELETED) && now.flag(FLAG_DELETED);
  // Stored once the other codes are out, so text() sees the new hidden state. Text that stays
  // hidden across a font change has its code closed by that change and reopened by the next byte.
  char_ = now;
  // Outside fields and heads the hidden text opens with the next text byte.
  if (markHidden_ && hiddenOn) code(roleCode("hidden-start"));
  if (markHidden_ && deletedOn) code(roleCode("flag-21-start"));
}

// The widths the reader measures its lines with.
void WinWordFormat::selectWidths(const WordCharProps& c) {
  const uint16_t font = c.font;
  const std::string name = mac_ ? macFontName(font) : font < fonts_.size() ? fonts_[font] : "";
  const int style = (c.flag(FLAG_BOLD) ? FONT_BOLD : 0) | (c.flag(FLAG_ITALIC) ? FONT_ITALIC : 0);
  // Half points become whole points, with 1 as the least: 24 selects 12.
  eng_.font.selectFont(name, static_cast<uint16_t>(std::max(c.size / 2, 1)), style);
}

// Turns off everything but font, size and language, which are carried over so that no codes are
// written for them.
void WinWordFormat::resetCharacters() {
  WordCharProps plain;
  plain.font = char_.font;
  plain.size = char_.size;
  plain.language = char_.language;
  writeCharChanges(plain);
}

// Ends centring or flush right and leaves justification open, which paragraphCodes ends itself.
void WinWordFormat::endAlignment() {
  if (alignment_ == 1) code(roleCode("centre-end"));
  else if (alignment_ == 2) code(roleCode("flush-right-end"));
  alignment_ = 0;
}

void WinWordFormat::writeTabs(const std::vector<WordTab>& tabs) {
  static constexpr uint8_t KINDS[4] = {'L', 'C', 'R', 'D'};
  static constexpr uint8_t LEADERS[5] = {0, '.', '-', '_', '='};
  TabStopTable& t = eng_.tabs;
  // The table is rebuilt from nothing for each call, so stops of an earlier paragraph cannot
  // linger.
  t = TabStopTable{};
  t.twips = 1;
  std::vector<WordTab> all = tabs;
  addDefaultTabs(all, 0, tabWidth_, pageWidth_ - leftMargin_ - rightMargin_);
  for (const WordTab& tab : all) {
    if (t.count >= t.positions.size()) break;
    // Tab positions count from the left margin, those in the table from the page edge: a stop at
    // 720 with a margin of 1440 is stored as 2160. Stops left of the page are dropped.
    const int at = leftMargin_ + tab.position;
    if (at < 0) continue;
    t.positions[t.count] = static_cast<uint16_t>(at);
    // Kinds and leaders are kept for the first TAB_KINDS_WRITTEN stops; later ones carry a
    // position alone.
    if (t.count < TAB_KINDS_WRITTEN) {
      t.kinds[t.count] = KINDS[tab.kind & 3];
      t.leaders[t.count] = LEADERS[std::min<int>(tab.leader, 4)];
    }
    ++t.count;
  }
  // writeTabStops does not go through begin() or code(), so concealed text has to be closed by
  // hand.
  closeConcealed();
  writeTabStops(eng_, 0);
}

// Columns come first, relative to the margin, then twips from the page edge. With a margin of
// 1440, a left indent of 720 and a first line of -360, this writes 5, 2, 2160 and 1800, then the
// right distance.
void WinWordFormat::writeIndents(const WordParaProps& now) {
  const int left = leftMargin_ + now.left, first = left + now.firstLine;
  const int right = pageWidth_ - rightMargin_ - now.right;
  begin(roleCode("first-line-indent"));
  dec(now.left / TWIPS_PER_COLUMN);
  dec((now.left + now.firstLine) / TWIPS_PER_COLUMN);
  dec(left);
  dec(first);
  dec(rightMargin_ + now.right);
  end();
  // A negative indent reaches into the margin, so it becomes a margin release and a moved left
  // margin instead of indent codes. With a margin of 1440, an indent of -720 moves the left margin
  // from column 10 to column 5.
  if (now.left < 0) {
    begin(roleCode("margin-release"));
    dec(columns(-now.left));
    dec(-now.left);
    end();
    begin(roleCode("margins"));
    dec(columns(leftMargin_));
    dec(columns(right));
    dec(columns(left));
    dec(columns(right));
    dec(std::max(left, 0));
    dec(right);
    end();
    return;
  }
  std::vector<int> stops;
  for (const WordTab& t : now.tabs) stops.push_back(leftMargin_ + t.position);
  // The indent codes are written straight to out_, past the closing that begin() does.
  closeConcealed();
  writeIndentCodes(out_, stops, leftMargin_, left, std::max(first, 0));
}

// Works from para_, so the paragraph must have gone through writeParaChanges first. Justification
// that is still open is not started twice.
void WinWordFormat::reopenAlignment() { alignmentCodes(para_); }

// Writes the paragraph's codes without storing the new state, which is left to writeParaChanges.
// Until paraWritten_ is set, line spacing, margins, indents and tabs are written even when nothing
// differs.
void WinWordFormat::paragraphCodes(const WordParaProps& was, const WordParaProps& now, bool mainText, bool definition) {
  if (now.keepTogether) code(roleCode("keep-marker"));
  if (now.keepNext) code(roleCode("keep-with-next"));
  if (now.pageBreakBefore && mainText && !now.inTable) code(roleCode("hard page-break"));
  // Each bordered paragraph says its borders; a changed set says their kinds.
  const std::span<const uint16_t> sides(now.borders.data(), 4);
  if (std::any_of(sides.begin(), sides.end(), [](uint16_t b) { return b != 0; })) {
    begin(roleCode("paragraph-border"));
    for (uint16_t b : sides) out_.putByte(static_cast<uint8_t>('0' + borderKind(b)));
    out_.putByte(IDF_US);
    end();
  }
  if (const uint16_t kinds = borderKinds(sides); kinds != borderKinds(was.borders)) {
    begin(roleCode("border"));
    writeHexWordParam(out_, kinds);
    end();
  }
  // A line is 1.2 times the character size: 24 half points give 288 twips. char_ must already hold
  // the style's characters here, and the floor of 1 guards the divisions below.
  const int lineHeight = std::max(char_.size * 12, 1);
  if (now.lineSpacing != was.lineSpacing || !paraWritten_) {
    // Spacing 0 means one line, and a negative value counts by its size. The first two parameters
    // are in half lines: at a line height of 288, single spacing gives 2 and 480 twips give 960 /
    // 288 = 3.
    const auto spacing = [&](int v) { return v == 0 ? lineHeight : std::abs(v); };
    begin(roleCode("line-spacing"));
    dec(spacing(was.lineSpacing) * 2 / lineHeight);
    dec(spacing(now.lineSpacing) * 2 / lineHeight);
    dec(spacing(now.lineSpacing));
    end();
  }
  if (now.before > 0) {
    // Rounds to whole lines of 240 twips: 120 gives 1 and 100 gives 0, in which case the code is
    // written without any new-line.
    const int lines = (now.before + 120) / 240;
    begin(roleCode("space-before"));
    dec(now.before);
    dec(lines);
    end();
    // A style's definition says the space; its paragraphs make it.
    for (int i = 0; !definition && i < lines; ++i) {
      begin(roleCode("hard new-line"));
      dec(1);
      end();
    }
  }
  afterLines_ = now.after > 0 ? (now.after + 120) / 240 : 0;
  if (now.after > 0) {
    begin(roleCode("space-after"));
    dec(now.after);
    dec(afterLines_);
    end();
  }
  // Justification.
  if (justified_ && now.justification != 3) {
    code(roleCode("justify-end"));
    justified_ = false;
  }
  const int right = pageWidth_ - rightMargin_ - now.right;
  if (now.right != was.right || !paraWritten_) {
    const int oldRight = pageWidth_ - rightMargin_ - was.right;
    begin(roleCode("margins"));
    dec(columns(leftMargin_));
    dec(columns(oldRight));
    dec(columns(leftMargin_));
    dec(columns(right));
    dec(leftMargin_);
    dec(right);
    end();
  }
  // Changed tabs call for new indent codes too, since writeIndents hands the stops to
  // writeIndentCodes.
  if (now.left != was.left || now.firstLine != was.firstLine || now.tabs != was.tabs || !paraWritten_)
    writeIndents(now);
  if (now.tabs != was.tabs || !paraWritten_) writeTabs(now.tabs);
  alignmentCodes(now);
}

// Centring and flush right open at a paragraph start and again after a
// forced line break or a page break; justification stays open.
void WinWordFormat::alignmentCodes(const WordParaProps& now) {
  const int right = pageWidth_ - rightMargin_ - now.right;
  if (now.justification == 1) {
    const int left = leftMargin_ + now.left;
    begin(roleCode("centre-start"));
    dec(0);
    // The centre lies midway between the indents, not the page edges. On a page 12240 wide with
    // margins of 1440 and no indents it is at 6120 twips, column 43.
    dec(columns(left + (right - left) / 2));
    dec(columns(pageWidth_));
    end();
    alignment_ = 1;
  } else if (now.justification == 2) {
    begin(roleCode("flush-right-start"));
    dec(10);
    dec(columns(right));
    dec(columns(pageWidth_));
    end();
    alignment_ = 2;
  } else if (now.justification == 3 && !justified_) {
    code(roleCode("justify-start"));
    justified_ = true;
  }
}

// A style's use is framed by its codes, the style's characters inside
// them; leaving it brings back Normal's. The paragraph's own characters
// come on top of these.
WordCharProps WinWordFormat::styleCharacters(uint8_t number) const {
  WordProps props;
  // A style that cannot be applied counts as default characters.
  if (!sheet_.apply(number, props)) return WordCharProps{};
  return props.ch;
}

void WinWordFormat::leaveStyle(uint8_t number) {
  begin(roleCode("style-use-end"));
  name(sheet_.name(number));
  dec(number);
  end();
  // The return to style 0's characters is written between the two codes, so char_ holds them when
  // the next style is entered.
  writeCharChanges(styleCharacters(0));
  code(roleCode("style-properties-end"));
}

void WinWordFormat::enterStyle(uint8_t number) {
  begin(roleCode("style-use-start"));
  name(sheet_.name(number));
  dec(number);
  end();
  writeCharChanges(styleCharacters(number));
  code(roleCode("style-properties-end"));
}

// Does nothing before the first paragraph or in style 0. Setting the stored style to 0 keeps the
// next writeParaChanges from leaving it twice and makes it enter a style anew, even the same one.
void WinWordFormat::closeStyle() {
  if (!paraWritten_ || para_.style == 0) return;
  leaveStyle(para_.style);
  para_.style = 0;
}

void WinWordFormat::writeParaChanges(const WordParaProps& now, bool mainText) {
  const WordParaProps was = para_;
  if (!paraWritten_ || was.style != now.style) {
    // The old style is left before the new one is entered, and both come before the paragraph
    // codes, which measure lines by the style's size.
    if (paraWritten_ && was.style != 0) leaveStyle(was.style);
    if (now.style != 0) enterStyle(now.style);
  }
  paragraphCodes(was, now, mainText);
  para_ = now;
  paraWritten_ = true;
}

// A style's paragraph codes in its definition: what differs from a plain
// paragraph. What they open stays unopened for the text.
void WinWordFormat::definitionParagraph(const WordParaProps& pa) {
  const WordParaProps keep = para_;
  const int alignment = alignment_, afterLines = afterLines_;
  const bool justified = justified_;
  // Cleared so that a justified style writes its own start code and no end code for the text's
  // justification slips into the definition.
  justified_ = false;
  paragraphCodes(WordParaProps{}, pa, false, true);
  para_ = keep;
  alignment_ = alignment;
  afterLines_ = afterLines;
  justified_ = justified;
}

// Each style the file defines: its name and number, its base, the codes of
// its own character and paragraph properties and the separator.
void WinWordFormat::writeStyleSheet() {
  const WordCharProps keep = char_;
  for (const uint8_t number : sheet_.definedNumbers()) {
    WordProps props;
    if (!sheet_.apply(number, props)) continue;
    const WordStyle* s = sheet_.find(number);
    begin(roleCode("style-definition"));
    name(sheet_.name(number));
    dec(number);
    // Style 0 and styles whose base is 222 get no based-on code.
    if (s != nullptr && number != 0 && s->base != 222) {
      begin(roleCode("based-on"));
      name(sheet_.name(s->base));
      dec(s->base);
      end();
    }
    // Each definition starts from default characters, so its codes do not depend on the style
    // written before it.
    char_ = WordCharProps{};
    writeCharChanges(props.ch);
    definitionParagraph(props.pa);
    code(roleCode("style-separator"));
    out_.putByte(IDF_US);
    end();
  }
  // Put back without writing codes, because the definitions' characters do not apply to the text
  // around them.
  char_ = keep;
}

}  // namespace vxr::conv::ms
