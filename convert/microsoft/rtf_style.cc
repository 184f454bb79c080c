// The RTF style sheet and document information: the styles' records and
// their definition codes, the use of a style by \s, and the summary code
// that goes in front of the document.
#include <algorithm>

#include "convert/engine/characters.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/rtf_reader.h"

namespace vxr::conv::ms::rtf {

namespace {

constexpr size_t MAX_STYLES = 100;
constexpr size_t MAX_STYLE_TEXT = 400;
constexpr size_t MAX_STYLE_NAME = 21;
constexpr size_t MAX_STYLE_TABS = 20;
constexpr size_t MAX_INFO_TEXT = 255;
constexpr size_t MAX_TAKE_BACK = 32768;

// A style's character attributes, in the order their codes are written.
struct StyleAttribute {
  uint16_t bit;
  Code on, off;
};
constexpr StyleAttribute STYLE_ATTRIBUTES[] = {
    {A_BOLD, Code::BOLD_ON, Code::BOLD_OFF},           {A_ITALIC, Code::ITALIC_ON, Code::ITALIC_OFF},
    {A_UNDERLINE, Code::UNDERLINE_ON, Code::UNDERLINE_OFF}, {A_STRIKE, Code::STRIKEOUT_ON, Code::STRIKEOUT_OFF},
    {A_OUTLINE, Code::OUTLINE_ON, Code::OUTLINE_OFF},  {A_SUPER, Code::SUPERSCRIPT_ON, Code::SUPERSCRIPT_OFF},
    {A_SUB, Code::SUBSCRIPT_ON, Code::SUBSCRIPT_OFF},  {A_SMALL_CAPS, Code::SMALL_CAPS_ON, Code::SMALL_CAPS_OFF},
};

// The words a style record keeps, with the attribute bit of the character ones.
struct StyleWord {
  Word word;
  uint16_t bit;
};
constexpr StyleWord STYLE_SWITCHES[] = {
    {B, A_BOLD},        {I, A_ITALIC},     {STRIKE, A_STRIKE}, {SHAD, A_SHADOW}, {V, A_HIDDEN},
    {UL, A_UNDERLINE},  {ULW, A_UNDERLINE}, {ULD, A_UNDERLINE}, {ULDB, A_DOUBLE}, {SCAPS, A_SMALL_CAPS},
    {REVISED, A_REVISED}, {OUTL, A_OUTLINE},
};

// A style's use writes these of its attributes, in this order.
constexpr StyleAttribute USE_ATTRIBUTES[] = {
    {A_BOLD, Code::BOLD_ON, Code::BOLD_OFF},          {A_UNDERLINE, Code::UNDERLINE_ON, Code::UNDERLINE_OFF},
    {A_ITALIC, Code::ITALIC_ON, Code::ITALIC_OFF},    {A_STRIKE, Code::STRIKEOUT_ON, Code::STRIKEOUT_OFF},
    {A_REVISED, Code::REDLINE_ON, Code::REDLINE_OFF}, {A_SHADOW, Code::SHADOW_ON, Code::SHADOW_OFF},
    {A_SMALL_CAPS, Code::SMALL_CAPS_ON, Code::SMALL_CAPS_OFF}, {A_SUB, Code::SUBSCRIPT_ON, Code::SUBSCRIPT_OFF},
    {A_SUPER, Code::SUPERSCRIPT_ON, Code::SUPERSCRIPT_OFF}, {A_OUTLINE, Code::OUTLINE_ON, Code::OUTLINE_OFF},
};

constexpr uint16_t STYLE_HAS_FONT = 0x0200, STYLE_HAS_SIZE = 0x4000;

}  // namespace

const Style* Reader::findStyle(int16_t number) const {
  for (const Style& s : styles_)
    if (s.number == number) return &s;
  return nullptr;
}

// One style, from after its '{' (or its first character in the form
// without braces) to its ';' or its closing brace.
void Reader::readStyle(int first, bool braced) {
  Style s;
  bool named = false, ended = false;
  uint8_t kind = 'N', leader = 0;
  auto raw = [&](int c) {
    if (s.raw.size() < MAX_STYLE_TEXT) s.raw.push_back(static_cast<char>(c));
  };
  for (int c = first; c >= 0; c = next()) {
    if (c == '}') {
      if (!braced) back(c);
      break;
    }
    if (ended) {
      // A braced style goes on to its brace; the other form ends at ';'.
      if (!braced) {
        back(c);
        break;
      }
      continue;
    }
    raw(c);
    if (c == '{') {
      // A nested group ({\*\keycode ...}) is passed over.
      openGroup();
      skipGroup();
      next();
      closeGroup();
      continue;
    }
    if (c == ';') {
      ended = true;
      continue;
    }
    if (c != '\\') {
      if (named || c != ' ') {
        if (s.name.size() < MAX_STYLE_NAME) s.name.push_back(static_cast<char>(c));
        named = true;
      }
      continue;
    }
    const int d = nextRaw();
    if (!isLetter(d)) {
      if (d == '\'') {
        const int m = mapCodePageChar(819, 437, std::max(0, readHexCharacter()));
        if (s.name.size() < MAX_STYLE_NAME) s.name.push_back(static_cast<char>(m > 0 ? m : '_'));
        named = true;
      }
      continue;
    }
    const Word w = readWord(d);
    bool switchWord = false;
    for (const StyleWord& k : STYLE_SWITCHES) {
      if (k.word != w) continue;
      switchWord = true;
      if (readSwitch()) s.character |= k.bit;
      else s.character = static_cast<uint16_t>(s.character & ~k.bit);
    }
    if (switchWord) continue;
    int16_t n = -1;
    switch (w) {
      case F: s.font = std::max<int16_t>(0, readNumber()); s.character |= STYLE_HAS_FONT; break;
      case FS:
        n = readNumber();
        if (n > 0) {
          s.size = n;
          s.character |= STYLE_HAS_SIZE;
        }
        break;
      case UP:
      case DN:
        n = readNumber();
        if (n != 0) s.character |= w == UP ? A_SUPER : A_SUB;
        break;
      case QR: consumeDelimiter(); s.flags |= S_FLUSH_RIGHT; break;
      case QC: consumeDelimiter(); s.flags |= S_CENTRED; break;
      case QJ: consumeDelimiter(); s.justified = true; break;
      case LI: n = readNumber(); s.left = n == -1 ? 0 : n; s.flags |= S_INDENTS; break;
      case FI: n = readNumber(); s.firstLine = n == -1 ? 0 : n; s.flags |= S_INDENTS; break;
      case RI: n = readNumber(); s.right = n == -1 ? 0 : n; s.flags |= S_RIGHT_INDENT; break;
      case SL:
        n = readNumber();
        if (n != -1) {
          s.spacing = n < 0 ? static_cast<int16_t>(n == INT16_MIN ? INT16_MAX : -n) : n;
          s.flags |= S_SPACING;
        }
        break;
      case SA: n = readNumber(); s.spaceAfter = n < 0 ? 0 : n; s.flags |= S_SPACE_AFTER; break;
      case TQR: consumeDelimiter(); kind = 'R'; break;
      case TQC: consumeDelimiter(); kind = 'C'; break;
      case TQDEC: consumeDelimiter(); kind = 'D'; break;
      case TLDOT: consumeDelimiter(); leader = '.'; break;
      case TLHYPH: consumeDelimiter(); leader = '-'; break;
      case TLUL: consumeDelimiter(); leader = '_'; break;
      case TLTH: consumeDelimiter(); leader = '='; break;
      case TX:
        n = readNumber();
        if (n >= 0 && s.tabs.size() < MAX_STYLE_TABS) s.tabs.push_back({n, kind, leader});
        kind = 'N';
        leader = 0;
        s.flags |= S_TABS;
        break;
      case S: n = readNumber(); s.number = n == -1 ? 0 : n; break;
      case SBASEDON: n = readNumber(); s.basedOn = n == -1 ? 0 : n; break;
      case POSX: case POSXC: case POSXI: case POSXL: case POSXO: case POSXR: case POSY: case POSYIL:
      case POSYT: case POSYC: case POSYB: case PVMRG: case PVPG: case PHMRG: case PHPG: case PHCOL:
        skipUnknownParameter();
        s.flags |= S_POSITIONED;
        break;
      case BIN: skipBinary(readLong()); break;
      default: skipUnknownParameter(); break;
    }
    // Text before a word is no name: the name follows the words.
    if (named) {
      s.name.clear();
      named = false;
    }
  }
  while (!s.name.empty() && s.name.back() == ' ') s.name.pop_back();
  if (s.name.empty()) {
    // The name from the raw text after its last word and that word's digits.
    const size_t slash = s.raw.rfind('\\');
    size_t i = slash == std::string::npos ? 0 : slash + 1;
    while (i < s.raw.size() && isLetter(s.raw[i])) ++i;
    while (i < s.raw.size() && (std::isdigit(static_cast<unsigned char>(s.raw[i])) || s.raw[i] == '-')) ++i;
    for (; i < s.raw.size() && s.name.size() < MAX_STYLE_NAME; ++i)
      if (s.raw[i] != ';' && s.raw[i] != ' ') s.name.push_back(s.raw[i]);
  }
  if (styles_.size() < MAX_STYLES) styles_.push_back(std::move(s));
  else styles_.back() = std::move(s);
}

void Reader::readStyleSheet() {
  consumeDelimiter();
  // A second sheet replaces the first: no style of it stays in use.
  endStyleUse();
  activeStyle_ = -1;
  styles_.clear();
  for (int c; (c = next()) >= 0;) {
    if (c == '}') {
      back(c);
      break;
    }
    if (c == ' ') continue;
    if (c == '{') {
      openGroup();
      readStyle(next(), true);
      closeGroup();
    } else {
      readStyle(c, false);
    }
  }
  // A style takes from its base what it does not set itself.
  for (Style& s : styles_) {
    const Style* base = s.basedOn >= 0 ? findStyle(s.basedOn) : nullptr;
    if (base == nullptr || base == &s) continue;
    if (!(s.flags & S_INDENTS) && (base->flags & S_INDENTS)) {
      s.left = base->left;
      s.firstLine = base->firstLine;
      s.flags |= S_INDENTS;
    }
    if (!(s.flags & S_TABS) && (base->flags & S_TABS)) {
      s.tabs = base->tabs;
      s.flags |= S_TABS;
    }
  }
  for (const Style& s : styles_) writeStyleDefinition(s);
}

void Reader::writeStyleName(const Style& s) {
  for (const char c : s.name) io_.putByte(static_cast<uint8_t>(static_cast<uint8_t>(c) < 0x20 ? ' ' : c));
  io_.putByte(IDF_US);
  writeDecimalParam(io_, static_cast<uint16_t>(s.number));
}

void Reader::writeStyleFont(const Style& s) {
  const int16_t size = s.size > 0 ? s.size : 24;
  const Font* f = nullptr;
  for (const Font& k : fonts_)
    if (k.number == s.font) f = &k;
  beginCode(io_, Code::FONT_CHANGE);
  writeDecimalParam(io_, 10);
  writeDecimalParam(io_, 0);
  writeDecimalParam(io_, static_cast<uint16_t>(std::max(1, 240 / size)));
  writeDecimalParam(io_, static_cast<uint16_t>(std::max<int16_t>(0, s.font)));
  writeDecimalParam(io_, static_cast<uint16_t>(size * 10));
  writeTextParam(io_, f != nullptr ? std::string_view(f->name) : std::string_view("Tms Rmn"));
  endCode(io_);
}

void Reader::writeStyleDefinition(const Style& s) {
  beginCode(io_, roleCode("style-definition"));
  writeStyleName(s);
  if (const Style* base = s.basedOn >= 0 ? findStyle(s.basedOn) : nullptr; base != nullptr) {
    beginCode(io_, roleCode("based-on"));
    writeStyleName(*base);
    endCode(io_);
  }
  const int spacing = std::max<int>(s.spacing, 10 * (s.size > 0 ? s.size : 24));
  if (s.flags & S_SPACING) decimalCode(io_, Code::LINE_SPACING, {0, (spacing + 60) / 120, spacing});
  if (s.flags & S_FLUSH_RIGHT) decimalCode(io_, Code::FLUSH_RIGHT, {10, 72, 13});
  else if (s.flags & S_CENTRED) decimalCode(io_, Code::CENTER, {0, 72, 13});
  else if (s.justified) writeCode(io_, Code::JUSTIFY_FULL);
  if ((s.flags & S_TABS) && !s.tabs.empty()) {
    TabStopTable& t = eng_.tabs;
    t.count = static_cast<uint16_t>(std::min<size_t>(s.tabs.size(), t.positions.size()));
    for (size_t i = 0; i < t.count; ++i) {
      t.positions[i] = static_cast<uint16_t>(std::max<int16_t>(0, s.tabs[i].position));
      if (i < t.kinds.size()) {
        t.kinds[i] = s.tabs[i].kind;
        t.leaders[i] = s.tabs[i].leader;
      }
    }
    t.twips = 1;
    writeTabStops(eng_, static_cast<int>(std::max<int32_t>(0, leftMargin_)));
  }
  if ((s.flags & S_INDENTS) && (s.left != 0 || s.firstLine != 0)) {
    const int32_t left = leftMargin_ + s.left, first = leftMargin_ + s.left + s.firstLine;
    decimalCode(io_, roleCode("first-line-indent"),
                {static_cast<int>((left + 72) / 144), static_cast<int>((first + 72) / 144),
                 static_cast<int>(std::clamp<int32_t>(left, 0, 0xFFFF)), static_cast<int>(std::clamp<int32_t>(first, 0, 0xFFFF))});
  }
  if (s.character & (STYLE_HAS_FONT | STYLE_HAS_SIZE)) writeStyleFont(s);
  for (const StyleAttribute& a : STYLE_ATTRIBUTES)
    if (s.character & a.bit) writeCode(io_, a.on);
  writeCode(io_, roleCode("style-separator"));
  if (s.flags & S_SPACING) decimalCode(io_, Code::LINE_SPACING, {0, 2, 240});
  if (s.justified) writeCode(io_, roleCode("justify-end"));
  for (const StyleAttribute& a : STYLE_ATTRIBUTES)
    if (s.character & a.bit) writeCode(io_, a.off);
  io_.putByte(IDF_US);
  endCode(io_);
}

// \s N: the paragraph's style, started at the next flush with what it
// sets of indents and alignment.
void Reader::onStyle() {
  const int16_t n = readNumber();
  const Style* s = findStyle(n == -1 ? 0 : n);
  if (s == nullptr) return;
  activeStyle_ = static_cast<int>(s - styles_.data());
  pending_ |= stylePending(*s);
}

uint16_t Reader::stylePending(const Style& s) const {
  uint16_t p = P_STYLE_START;
  if (s.flags & S_INDENTS) p |= P_PARAGRAPH | P_INDENTS;
  if ((s.flags & (S_CENTRED | S_FLUSH_RIGHT)) || s.justified) p |= P_ALIGNMENT;
  return p;
}

// The style's indents stand for the paragraph's unless the paragraph names
// others.
bool Reader::styleIndents(const Style& s) const {
  return (s.flags & S_INDENTS) && (!indentSaid_ || (left_ == s.left && firstLine_ == s.firstLine));
}

uint16_t Reader::styleAlignment(const Style& s) {
  const uint16_t q = (s.flags & S_FLUSH_RIGHT) ? Q_RIGHT : (s.flags & S_CENTRED) ? Q_CENTER : 0;
  return static_cast<uint16_t>(q | (s.justified ? Q_JUSTIFY : 0));
}

// The style's marks frame its paragraph: its frame, paragraph properties,
// indents and alignment as far as they are asked for, its character
// attributes and font. What they write is in force: the paragraph's own
// properties, which RTF repeats, add only what differs.
void Reader::startStyleUse() {
  if (activeStyle_ < 0 || activeStyle_ == styleInUse_) return;
  endStyleUse();
  const Style& s = styles_[static_cast<size_t>(activeStyle_)];
  beginCode(io_, roleCode("style-use-start"));
  writeStyleName(s);
  endCode(io_);
  // Its frame is its own: a frame ended here is not marked as the style's.
  if (s.flags & S_POSITIONED) frameRequests();
  styleInUse_ = activeStyle_;
  writeStyleProperties(s);
  // Its attributes hold while it is in use; the text's own come on top.
  for (const StyleAttribute& a : USE_ATTRIBUTES) {
    if (!(s.character & a.bit)) continue;
    if (!(written_ & a.bit)) writeCode(io_, a.on);
    written_ |= a.bit;
    styleAttributes_ |= a.bit;
  }
  if (s.character & (STYLE_HAS_FONT | STYLE_HAS_SIZE)) {
    writeStyleFont(s);
    writtenFont_ = std::max<int16_t>(0, s.font);
    writtenSize_ = s.size > 0 ? s.size : 24;
  }
  writeCode(io_, roleCode("style-properties-end"));
}

// The paragraph properties, indents and alignment from the style, for what
// it sets; the paragraph's values stand for the rest and come back after.
void Reader::writeStyleProperties(const Style& s) {
  const int16_t left = left_, firstLine = firstLine_, right = right_;
  const int32_t spacing = lineSpacing_, spaceAfter = spaceAfter_;
  const std::vector<TabStop> tabs = tabs_;
  const bool fromTx = tabsFromTx_;
  const uint16_t alignment = alignment_;
  const bool indents = styleIndents(s);
  if (indents) {
    left_ = s.left;
    firstLine_ = s.firstLine;
  }
  if (s.flags & S_RIGHT_INDENT) right_ = s.right;
  if (s.flags & S_SPACING) lineSpacing_ = s.spacing < size_ ? 240 : s.spacing;
  if (s.flags & S_SPACE_AFTER) spaceAfter_ = s.spaceAfter;
  if ((s.flags & S_TABS) && !s.tabs.empty()) {
    tabs_ = s.tabs;
    std::sort(tabs_.begin(), tabs_.end(), [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
    tabsFromTx_ = true;
  }
  if (pending_ & P_PARAGRAPH) writeParagraphProperties(true);
  // Written so, the indents are the paragraph's for the rest of it.
  if (indents && (pending_ & P_INDENTS)) writeFirstLineIndent();
  // A paragraph that names another alignment has its own.
  const uint16_t own = styleAlignment(s);
  if ((pending_ & P_ALIGNMENT) && own != 0 && (!alignmentSaid_ || alignment == own)) {
    alignment_ = own;
    writeAlignment();
  }
  left_ = left;
  firstLine_ = firstLine;
  right_ = right;
  lineSpacing_ = spacing;
  spaceAfter_ = spaceAfter;
  tabs_ = tabs;
  tabsFromTx_ = fromTx;
  alignment_ = alignment;
}

void Reader::endStyleUse() {
  if (styleInUse_ < 0) return;
  const Style& s = styles_[static_cast<size_t>(styleInUse_)];
  styleInUse_ = -1;
  beginCode(io_, roleCode("style-use-end"));
  writeStyleName(s);
  endCode(io_);
  for (const StyleAttribute& a : USE_ATTRIBUTES) {
    if ((styleAttributes_ & a.bit) && (written_ & a.bit)) {
      writeCode(io_, a.off);
      written_ = static_cast<uint16_t>(written_ & ~a.bit);
    }
  }
  styleAttributes_ = 0;
  if (s.flags & (S_CENTRED | S_FLUSH_RIGHT)) endCentreOrRight();
  if (s.justified && (openAlignment_ & Q_JUSTIFY)) {
    writeCode(io_, roleCode("justify-end"));
    openAlignment_ = static_cast<uint16_t>(openAlignment_ & ~Q_JUSTIFY);
  }
  if (s.flags & S_POSITIONED) endFrame();
  writeCode(io_, roleCode("style-properties-end"));
  // What the text wants is written again against no style.
  if (s.character & (STYLE_HAS_FONT | STYLE_HAS_SIZE)) writtenSize_ = -1;
  pending_ |= P_CHARACTER;
  if (alignment_ != 0) pending_ |= P_ALIGNMENT;
}

// ---- taking back what was written

bool Reader::takeBackExactly(std::string_view bytes) {
  std::string got;
  for (int b; got.size() < bytes.size() && (b = io_.unputByte()) >= 0;) got.push_back(static_cast<char>(b));
  std::reverse(got.begin(), got.end());
  if (got == bytes) return true;
  for (const char c : got) io_.putByte(static_cast<uint8_t>(c));
  return false;
}

// A title page's held head, after its first page break.
void Reader::writeHeldHead() {
  if (!holdingHead_ || io_.outputRedirected()) return;
  holdingHead_ = false;
  for (const char c : heldHead_) io_.putByte(static_cast<uint8_t>(c));
  heldHead_.clear();
}

// ---- document information

void Reader::readInfoGroup() {
  consumeDelimiter();
  std::array<std::string, 6> fields;  // subject, author, operator, keywords, comment, title
  int selected = -1;
  auto add = [&](int c) {
    if (selected >= 0 && fields[static_cast<size_t>(selected)].size() < MAX_INFO_TEXT)
      fields[static_cast<size_t>(selected)].push_back(static_cast<char>(c));
  };
  auto addHigh = [&](int c) {
    const int page = charset_ == CHARSET_MAC ? 9999 : charset_ == CHARSET_PCA ? 850 : charset_ == CHARSET_PC ? 437 : 819;
    const int m = page == 437 ? c : mapCodePageChar(page, 437, c);
    add(m > 0 ? m : '_');
  };
  static constexpr Word FIELDS[] = {SUBJECT, AUTHOR, OPERATOR, KEYWORDS, DOCCOMM, TITLE};
  scanGroup([&](const GroupItem& item) {
    switch (item.kind) {
      case GroupItem::CHARACTER:
        if (item.c >= 0x80) addHigh(item.c);
        else if (item.c >= 0x20) add(item.c);
        break;
      case GroupItem::HEX: addHigh(item.c); break;
      case GroupItem::WORD:
        if (const auto* f = std::find(std::begin(FIELDS), std::end(FIELDS), item.word); f != std::end(FIELDS))
          selected = static_cast<int>(f - std::begin(FIELDS));
        break;
      // A nested group's end ends what it selected.
      case GroupItem::NESTED_END: selected = -1; break;
      case GroupItem::SYMBOL: break;
    }
  });
  next();
  // The group is closed here.
  --depth_;
  if (!groups_.empty()) groups_.pop_back();

  // The summary goes right after the header code: the output since is
  // taken back, as far as the engine can give it, and written again after.
  // A second info group's summary stays where it is.
  std::string taken;
  for (int b; !summaryWritten_ && taken.size() < MAX_TAKE_BACK && (b = io_.unputByte()) >= 0;)
    taken.push_back(static_cast<char>(b));
  summaryWritten_ = true;
  std::reverse(taken.begin(), taken.end());
  const size_t end = taken.find(static_cast<char>(IDF_RS));
  const size_t head = end == std::string::npos ? 0 : end + 1;
  for (size_t i = 0; i < head; ++i) io_.putByte(static_cast<uint8_t>(taken[i]));
  beginCode(io_, roleCode("document-summary"));
  for (const std::string& f : fields) writeTextParam(io_, f);
  writeTextParam(io_, "");
  writeTextParam(io_, charset_ == CHARSET_MAC ? std::string_view() : std::string_view(eng_.options.document));
  endCode(io_);
  for (size_t i = head; i < taken.size(); ++i) io_.putByte(static_cast<uint8_t>(taken[i]));
}

}  // namespace vxr::conv::ms::rtf
