// What the PostScript kind adds to the layout: the prolog at the start,
// characters escaped and mapped into the fonts' encodings, the markers of
// the attribute and font codes turned into strings and operators at the
// line flush, the line positions, and the page end operator.
#include <algorithm>
#include <array>
#include <string>

#include "convert/engine/idf_read.h"
#include "convert/output/output_pass.h"
#include "convert/output/postscript.h"

namespace vxr::conv {

namespace {

// The markers the dispatch and the font handlers write into the line.
enum PsMarker : uint8_t {
  PLACE_HOLDER = 0,  // a header's page number, filled in at page output
  UNDERLINE_BEGIN = 1,
  DOUBLE_BEGIN = 2,
  UNDERLINE_END = 3,
  RAISE = 4,
  DOUBLE_END = 5,
  FONT = 6,
  RAISE_END = 7,
  LOWER = 8,
  LOWER_END = 16,
};

constexpr uint8_t ATTR_UNDERLINE = 1, ATTR_DOUBLE = 2, ATTR_RAISED = 4, ATTR_LOWERED = 8;
constexpr uint8_t STYLE_BOLD = 1, STYLE_ITALIC = 2;
// Names in a font marker (and in the page record) are cut to this.
constexpr size_t MAX_FONT_NAME = 49;

bool holdsText(std::string_view name, std::string_view text) { return name.find(text) != std::string_view::npos; }

}  // namespace

void OutputPass::writePrologue() {
  for (const std::string_view line : PS_PROLOG) {
    for (const char c : line) out_.putByte(static_cast<uint8_t>(c));
    out_.putByte('\r');
    out_.putByte('\n');
  }
}

void OutputPass::putPsByte(PassBuffer& into, uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) {
    into.putByte(byte);
    return;
  }
  into.putByte('\\');
  into.putByte(static_cast<uint8_t>('0' + (byte >> 6)));
  into.putByte(static_cast<uint8_t>('0' + ((byte >> 3) & 7)));
  into.putByte(static_cast<uint8_t>('0' + (byte & 7)));
}

void OutputPass::putPsCharacter(PassBuffer& into, int character) {
  const auto c = static_cast<uint8_t>(character);
  if (PS_BACKSLASHED[c]) into.putByte('\\');
  const PsCharacter mapped = PS_CHARACTERS[c];
  if (!mapped.symbol) {
    putPsByte(into, mapped.byte);
    return;
  }
  putFontMarker(into, true, page_.pointSize, "Symbol");
  putPsByte(into, mapped.byte);
  putFontMarker(into, true, page_.pointSize, page_.currentFont);
}

void OutputPass::putFontMarker(PassBuffer& into, bool reencoded, int size, std::string_view name) {
  name = name.substr(0, MAX_FONT_NAME);
  into.putByte(IDF_ESC);
  into.putByte(FONT);
  into.putByte(reencoded ? 1 : 0);
  into.putByte(static_cast<uint8_t>(std::clamp(size, 1, 255)));
  into.putByte(static_cast<uint8_t>(name.size()));
  into.put(name);
}

// The start of a body line moves the print position when the column
// changed or the printer must be told again. Headers, footers and notes are
// printed elsewhere on the page than where they are collected, so each of
// their lines is placed by itself and leaves the body's position alone.
void OutputPass::writePsLineStart(PassBuffer& to, int column) {
  const int x = column * 144;
  const std::string shown = std::to_string(x > 352 ? x : 360);
  if (mode_ != LayoutMode::BODY) {
    to.put(" " + shown + " ypos _m ");
    return;
  }
  if (x == psLastX_ && !positionReset_) return;
  to.put(" /xpos " + shown + " def xpos ypos _m ");
  positionReset_ = false;
  psLastX_ = x;
}

// The line buffer as PostScript: text in strings shown with _s, each line
// ended by _nl, the markers as operators.
void OutputPass::flushPostScript(PassBuffer& from, PassBuffer& to, int lineNumber) {
  bool lineStart = true;
  bool open = false;
  auto openString = [&] {
    if (psAttributes_ & ATTR_UNDERLINE) to.put(" _U ");
    else if (psAttributes_ & ATTR_DOUBLE) to.put(" _DU ");
    to.putByte('(');
    open = true;
  };
  auto closeString = [&] {
    if (open) to.put(") _s ");
    open = false;
  };
  auto endUnderlines = [&] {
    if (psAttributes_ & ATTR_UNDERLINE) to.put(" _u ");
    else if (psAttributes_ & ATTR_DOUBLE) to.put(" _du ");
  };
  // An attribute that ends: its operator after the string it closes.
  auto endAttribute = [&](uint8_t bit, std::string_view op) {
    if (!(psAttributes_ & bit)) return;
    psAttributes_ = static_cast<uint8_t>(psAttributes_ & ~bit);
    if (open) to.put(std::string(") _s ") + std::string(op) + " ");
    open = false;
  };
  auto beginAttribute = [&](uint8_t bit, std::string_view op) {
    psAttributes_ ^= bit;
    closeString();
    std::string text = " ";  // built by appends: g++ 12 warns falsely on " " + string at -O3
    text.append(op).append(" (");
    to.put(text);
    open = true;
  };

  for (int b; (b = from.getByte()) >= 0;) {
    if (lineStart) {
      writeLineStart(to, lineNumber);
      lineStart = false;
    }
    if (b == IDF_ESC) {
      int marker = from.getByte();
      if (marker == UNDERLINE_BEGIN && page_.underlineStyle == 1) marker = DOUBLE_BEGIN;
      if (marker == UNDERLINE_END && page_.underlineStyle == 1) marker = DOUBLE_END;
      switch (marker) {
        case PLACE_HOLDER:
          if (!open) openString();
          to.putByte(IDF_ESC);
          to.putByte(0);
          break;
        case UNDERLINE_BEGIN:
          beginAttribute(ATTR_UNDERLINE, "_U");
          break;
        case DOUBLE_BEGIN:
          beginAttribute(ATTR_DOUBLE, "_DU");
          break;
        case UNDERLINE_END:
          endAttribute(ATTR_UNDERLINE, "_u");
          break;
        case DOUBLE_END:
          endAttribute(ATTR_DOUBLE, "_du");
          break;
        case RAISE:
          beginAttribute(ATTR_RAISED, "_up");
          break;
        case RAISE_END:
          endAttribute(ATTR_RAISED, "_dn");
          break;
        case LOWER:
          beginAttribute(ATTR_LOWERED, "_dn");
          break;
        case LOWER_END:
          endAttribute(ATTR_LOWERED, "_up");
          break;
        case FONT: {
          const int reencoded = from.getByte();
          const int size = from.getByte();
          const int length = from.getByte();
          std::string name;
          for (int i = 0; i < length; ++i) name.push_back(static_cast<char>(from.getByte()));
          if (open) {
            to.put(") _s ");
            endUnderlines();
            open = false;
          }
          if (name.empty()) break;
          if (reencoded == 0) to.put(" /" + name + " /Ucs" + name + " ucs ReEncode ");
          const bool prefixed = holdsText(name, "Ucs") || holdsText(name, "Symbol");
          to.put(" /" + std::string(prefixed ? "" : "Ucs") + name + " _ff " + std::to_string(size * 20) + " _sf ");
          break;
        }
        default:
          from.getByte();
          break;
      }
      continue;
    }
    if (isLineEnd(b)) {
      // A string is closed at every line end, so that a line never runs on
      // into the next one's operators.
      if (open) {
        to.put(") _s");
        endUnderlines();
        open = false;
      }
      to.put(" _nl");
      to.putByte(static_cast<uint8_t>(b));
      const int next = from.getByte();
      if (isLineEnd(next)) {
        to.putByte(static_cast<uint8_t>(next));
        ++lineNumber;
        lineStart = true;
      } else {
        from.ungetByte(next);
      }
      continue;
    }
    if (!open) openString();
    to.putByte(static_cast<uint8_t>(b));
  }
  closeString();
}

// ---- the font handlers

void OutputPass::readPsFont(PassBuffer& b) {
  std::string name;
  for (int c; (c = getByte()) >= 0;) {
    if (c < 0x20) {
      if (c == IDF_RS) in_.ungetByte(c);
      break;
    }
    if (name.size() < MAX_FONT_NAME) name.push_back(static_cast<char>(c));
  }
  const int row = findPsFont(normalisePsFontName(name));
  // A name the table cannot match leaves the font as it is.
  if (row < 0) return;
  const PsFont& font = PS_FONTS[static_cast<size_t>(row)];
  psBaseRow_ = row;
  page_.baseFont = page_.currentFont = font.name;
  putFontMarker(b, psFonts_.take(row), page_.pointSize, font.name);
}

// Bold and italic take the variant of the base font's family; a family
// without variants keeps its font.
void OutputPass::onBoldItalic(PassBuffer& b) {
  skipToCodeEnd(in_);
  if (!postscript()) return;
  const int32_t n = currentNumber_;
  if (n == codeNumber(Code::BOLD_ON)) psStyle_ |= STYLE_BOLD;
  else if (n == codeNumber(Code::ITALIC_ON)) psStyle_ |= STYLE_ITALIC;
  else if (n == codeNumber(Code::BOLD_OFF)) psStyle_ &= static_cast<uint8_t>(~STYLE_BOLD);
  else psStyle_ &= static_cast<uint8_t>(~STYLE_ITALIC);

  if (psStyle_ == 0) {
    page_.currentFont = page_.baseFont;
    putFontMarker(b, true, page_.pointSize, page_.baseFont);
    return;
  }
  const int row = psFontVariant(psBaseRow_, psStyle_);
  if (row == psBaseRow_ && PS_FONTS[static_cast<size_t>(row)].style < 0) {
    putFontMarker(b, true, page_.pointSize, page_.currentFont);
    return;
  }
  page_.currentFont = PS_FONTS[static_cast<size_t>(row)].name;
  putFontMarker(b, psFonts_.take(row), page_.pointSize, page_.currentFont);
}

// Raised and lowered text is set a third smaller.
void OutputPass::onRaiseLower(PassBuffer& b) {
  skipToCodeEnd(in_);
  if (!postscript()) return;
  const int32_t n = currentNumber_;
  const bool begins = n == codeNumber(Code::SUPERSCRIPT_ON) || n == codeNumber(Code::SUBSCRIPT_ON);
  const int twenty = 20 * page_.pointSize;
  putFontMarker(b, true, begins ? (twenty - twenty / 3) / 20 : page_.pointSize, page_.currentFont);
}

}  // namespace vxr::conv
