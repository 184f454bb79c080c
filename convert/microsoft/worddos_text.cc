// The Word for DOS reader's frame and its walk over the text: runs are
// switched at their boundaries, control characters go through one table,
// lines are counted in characters and broken softly at the right margin.
#include <algorithm>

#include "convert/doswp/date_time.h"
#include "convert/engine/characters.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms {

namespace {

constexpr const char* WORDDOS_TITLE = "Microsoft Word 3.0, 4.0 & 5.0";
constexpr uint32_t WORDDOS_IO_BUFFER = 6144;
constexpr int WORDDOS_CODE_PAGE = 437;
constexpr uint8_t DEFAULT_SIZE = 24;
constexpr int LINES_PER_PAGE = 54;  // 12960 twips of text in lines of 240
constexpr int TWIPS_PER_LINE = 240;
// Word's time field shows hours, minutes and AM/PM.
constexpr std::string_view WORD_TIME_PICTURE = "8:9 0";

// The written attributes word.
constexpr uint16_t A_BOLD = 1, A_ITALIC = 2, A_UNDERLINE = 4, A_STRIKE = 8, A_DOUBLE = 16, A_CAPS = 32,
                   A_SMALL_CAPS = 64, A_SUPER = 128, A_SUB = 256, A_HIDDEN = 1024, A_REVISION = 4096;

// Hidden text and revision marks have codes of their own.
constexpr AttributeRow ATTRIBUTES[] = {
    {A_BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {A_ITALIC, roleCode("italic-start"), roleCode("italic-end")},
    {A_UNDERLINE, roleCode("underline-start"), roleCode("underline-end")},
    {A_STRIKE, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {A_DOUBLE, roleCode("double-underline-start"), roleCode("double-underline-end")},
    {A_CAPS, roleCode("capitals-start"), roleCode("capitals-end")},
    {A_SMALL_CAPS, roleCode("small-capitals-start"), roleCode("small-capitals-end")},
    {A_SUPER, roleCode("superscript-start"), roleCode("superscript-end")},
    {A_SUB, roleCode("subscript-start"), roleCode("subscript-end")},
};

// Printer font names by font number.
constexpr const char* FONT_NAMES[WORDDOS_FONT_COUNT] = {
    "Courier", "Courier", "elite", "prestige", "lettergothic", "gothicPS", "cubicPS", "lineprinter",
    "Helvetica", "Avant Garde", "Helv-Narrow", "metro", "presentation", "APL", "OCRA", "OCRB",
    "Bookman", "emperorPS", "madaleine", "zapf humanist", "classic", "roman f", "roman g", "roman h",
    "Times Roman", "NewCenturySchlbk", "Palatino", "souvenir", "garamond", "caledonia", "bodini", "university",
    "script", "scriptPS", "script c", "script d", "commercial script", "park avenue", "coronet", "script h",
    "greek", "kana", "hebrew", "roman s", "russian", "roman u", "roman v", "roman w",
    "narrator", "emphasis", "Zapf Chancery", "decor d", "old english", "decor f", "decor g", "cooper black",
    "Symbol", "linedraw", "math7", "math8", "ZapfDingbats", "EAN", "pcline"};

}  // namespace

uint16_t characterAttributes(const DosProperty& p) {
  if (p.isDefault) return 0;
  const uint8_t b1 = p.at(1), b3 = p.at(3);
  const auto vertical = static_cast<int8_t>(p.at(5));
  uint16_t a = 0;
  if (b1 & 1) a |= A_BOLD;
  if (b1 & 2) a |= A_ITALIC;
  if (b3 & 1) a |= A_UNDERLINE;
  if (b3 & 2) a |= A_STRIKE;
  if (b3 & 4) a |= A_DOUBLE;
  if (b3 & 8) a |= A_REVISION;
  if (b3 & 16) a |= (b3 & 32) ? A_SMALL_CAPS : A_CAPS;
  if (b3 & 128) a |= A_HIDDEN;
  if (vertical > 0) a |= A_SUPER;
  if (vertical < 0) a |= A_SUB;
  return a;
}

namespace {

// The revision style from the settings word: bits 4-5 choose the group,
// bits 1-4 the kind.
uint8_t revisionStyle(uint16_t settings) {
  uint8_t kind = 5;
  switch (settings & 0x1E) {
    case 2: kind = 17; break;
    case 4: kind = 1; break;
    case 6: kind = 3; break;
    case 12: kind = 13; break;
    default: break;
  }
  return static_cast<uint8_t>(64 * ((settings >> 4) & 3) + kind);
}

}  // namespace

std::span<const AttributeRow> attributeRows() { return ATTRIBUTES; }
const char* fontName(uint8_t font) { return font < WORDDOS_FONT_COUNT ? FONT_NAMES[font] : ""; }

int convertMsWordDos(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  WordDosReader reader(eng);
  const char v = eng.options.variant.empty() ? '0' : eng.options.variant[0];
  reader.header.version = v == '1' ? 4 : v == '2' ? 5 : 3;
  runReaderFrame(eng, {.title = WORDDOS_TITLE,
                       .ioBuffer = WORDDOS_IO_BUFFER,
                       .readHeader =
                           [&](int document) {
                             const int code = reader.readWordDosHeader(document);
                             if (code == 0) reader.readStyleSheet(eng.options.document);
                             return code;
                           },
                       .convert = [&] { reader.convert(); }});
}

// ---- input

int WordDosReader::nextByte() {
  if (inFootnote) return noteAt < noteText->size() ? static_cast<uint8_t>((*noteText)[noteAt++]) : -1;
  const int b = shared.getCountedByte();
  // The end is not a byte: the position stays at the text end.
  if (b < 0) --shared.state.position;
  return b;
}

void WordDosReader::putBack(int byte) {
  if (byte < 0) return;
  if (inFootnote) --noteAt;
  else shared.ungetCountedByte(byte);
}

// ---- the document

void WordDosReader::convert() {
  Streams& io = eng.io;
  shared.state.textEnd = header.textEnd;
  beginCode(io, roleCode("header"));
  writeDecimalParam(io, WORDDOS_SOURCE_FORMAT);
  endCode(io);
  beginCode(io, Code::WORD_SETTING);
  writeDecimalParam(io, 0);
  endCode(io);
  if (!header.styleSheet.empty()) {
    beginCode(io, Code::WORD_SETTING);
    writeDecimalParam(io, 5);
    for (char c : header.styleSheet) {
      const auto b = static_cast<uint8_t>(c);
      if (b < 0x20 || b >= 0x80) shared.writeControlChar(b);
      else io.putByte(b);
    }
    io.putByte(IDF_US);
    endCode(io);
  }
  if (!header.printer.empty()) {
    beginCode(io, roleCode("comment"));
    writeTextParam(io, header.printer);
    endCode(io);
  }
  if (header.version >= 4) {
    beginCode(io, Code::WORD_SETTING);
    writeDecimalParam(io, 30);
    writeDecimalParam(io, header.revisionSettings);
    endCode(io);
  }
  beginCode(io, roleCode("font-table"));
  writeDecimalParam(io, WORDDOS_FONT_COUNT);
  writeDecimalParam(io, 3);
  writeHexByteParam(io, 0);
  for (size_t i = 0; i < WORDDOS_FONT_COUNT; ++i) {
    writeDecimalParam(io, static_cast<uint16_t>(i));
    writeTextParam(io, FONT_NAMES[i]);
    writeHexByteParam(io, 0);
  }
  endCode(io);
  writeStyleDefinitions();

  charBoundary = characters.firstPosition();
  paraBoundary = paragraphs.firstPosition();
  for (uint32_t i = 0; i < WORDDOS_PAGE; ++i) nextByte();

  for (;;) {
    if (shared.state.position >= std::min({charBoundary, paraBoundary, nextFootnote < footnotes.size()
                                                                            ? footnotes[nextFootnote].reference
                                                                            : WORDDOS_NEVER}))
      applyBoundaries();
    const int b = nextByte();
    if (b < 0) break;
    handleByte(b);
  }
  hiddenText(false);
  endAllAttributes();
  endAlignment();
  if (justified) writeCode(io, roleCode("justify-end"));
  if (!atParagraphEnd) writeCode(io, roleCode("hard new-line"));
}

void WordDosReader::applyBoundaries() {
  const uint32_t at = shared.state.position;
  bool bad = false;
  if (paraBoundary <= at) {
    uint32_t end = 0;
    paragraph = DosProperty{};
    if (paragraphs.next(paragraph, end, bad)) paraBoundary = end > at ? end : at + 1;
    else paraBoundary = WORDDOS_NEVER;
    if (bad) eng.raiseError(WARN_POSSIBLE_ERROR);
    if (paragraphStart) applyParagraph(paragraph);
  }
  if (charBoundary <= at) {
    DosProperty p;
    uint32_t end = 0;
    if (characters.next(p, end, bad)) {
      // A run that ends where it starts would hold the walk in place.
      charBoundary = end > at ? end : at + 1;
      applyCharacterRun(p);
    } else {
      charBoundary = WORDDOS_NEVER;
    }
    if (bad) eng.raiseError(WARN_POSSIBLE_ERROR);
  }
  if (nextFootnote < footnotes.size() && footnotes[nextFootnote].reference <= at) writeFootnote();
}

// ---- character runs

void WordDosReader::applyCharacterRun(const DosProperty& run) {
  Streams& io = eng.io;
  int code = -1;
  const DosProperty& p = styled(run, code);
  useStyle(characterStyle, code);
  const uint16_t want = characterAttributes(p);
  hiddenText((want & A_HIDDEN) != 0);
  for (const AttributeRow& row : ATTRIBUTES)
    if (!(want & row.bit)) shared.endAttribute(row.bit, row.end);
  if (!(want & A_REVISION) && shared.hasAttribute(A_REVISION)) {
    beginCode(io, roleCode("revision-end"));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, 0);
    endCode(io);
    shared.state.attributes &= static_cast<uint16_t>(~A_REVISION);
  }
  if ((want & A_REVISION) && !shared.hasAttribute(A_REVISION)) {
    beginCode(io, roleCode("revision-start"));
    writeDecimalParam(io, revisionStyle(header.revisionSettings));
    writeDecimalParam(io, 1);
    endCode(io);
    shared.state.attributes |= A_REVISION;
  }
  for (const AttributeRow& row : ATTRIBUTES)
    if (want & row.bit) shared.beginAttribute(row.bit, row.start);
  special = !p.isDefault && (p.at(3) & 64);
  uint8_t size = p.isDefault ? DEFAULT_SIZE : p.at(2, DEFAULT_SIZE);
  if (size == 0) size = 4;
  const uint8_t font = p.isDefault ? 0 : static_cast<uint8_t>(p.at(1) >> 2);
  if (font != fontNumber || size != fontSize) writeFontChange(font, size);
  if (code >= 0) writeCode(io, roleCode("style-properties-end"));
}

void WordDosReader::endAllAttributes() {
  for (const AttributeRow& row : ATTRIBUTES) shared.endAttribute(row.bit, row.end);
  if (shared.hasAttribute(A_REVISION)) {
    DosProperty none;
    applyCharacterRun(none);
  }
}

void WordDosReader::writeFontChange(uint8_t font, uint8_t size) {
  Streams& io = eng.io;
  beginCode(io, roleCode("font-change"));
  writeDecimalParam(io, static_cast<uint16_t>(240 / fontSize));
  writeDecimalParam(io, fontNumber);
  writeDecimalParam(io, static_cast<uint16_t>(240 / size));
  writeDecimalParam(io, font);
  writeDecimalParam(io, static_cast<uint16_t>(size * 10));
  writeTextParam(io, fontName(font));
  endCode(io);
  fontNumber = font;
  fontSize = size;
}

// Hidden text goes inside one hidden-text code while it lasts.
void WordDosReader::hiddenText(bool on) {
  if (on == inHidden || inFootnote) return;
  Streams& io = eng.io;
  if (on) {
    beginCode(io, roleCode("hidden-text"));
  } else {
    io.putByte(IDF_US);
    endCode(io);
  }
  inHidden = on;
}

// ---- paragraphs

void WordDosReader::applyParagraph(const DosProperty& run) {
  Streams& io = eng.io;
  paragraphStart = false;
  int code = -1;
  const DosProperty& p = styled(run, code);
  if (!inFootnote) useStyle(paragraphStyle, code);
  const int align = p.at(1) & 3;
  if (align == 3 && !justified) writeCode(io, roleCode("justify-start"));
  if (align != 3 && justified) writeCode(io, roleCode("justify-end"));
  justified = align == 3;
  const uint8_t heads = p.at(16) & 0x0F;
  if (heads != 0 && !inFootnote) {
    const int pages = (heads >> 1) & 3;
    headPlacement = (pages == 1 ? 8 : pages == 2 ? 16 : 4) + ((heads & 1) ? 2 : 0);
    const bool foot = heads & 1;
    beginCode(io, foot ? roleCode("footer-start") : roleCode("header-start"));
    writeHexByteParam(io, static_cast<uint8_t>(headPlacement));
    writeDecimalParam(io, 1);
    writeDecimalParam(io, static_cast<uint16_t>(leftColumn));
    writeDecimalParam(io, static_cast<uint16_t>(rightColumn));
    writeDecimalParam(io, 1);
    writeDecimalParam(io, static_cast<uint16_t>(((foot ? 30240 : 720) + 120) / TWIPS_PER_LINE));
    endCode(io);
  }
  if (align == 1) {
    alignment = 1;
    beginCode(io, roleCode("centre-start"));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, static_cast<uint16_t>((leftColumn + rightColumn) / 2));
    writeDecimalParam(io, static_cast<uint16_t>(column + leftColumn));
    endCode(io);
  } else if (align == 2) {
    alignment = 2;
    beginCode(io, roleCode("flush-right-start"));
    writeDecimalParam(io, 10);
    writeDecimalParam(io, static_cast<uint16_t>(rightColumn + 1));
    writeDecimalParam(io, static_cast<uint16_t>(leftColumn + 10));
    endCode(io);
  }
}

void WordDosReader::endAlignment() {
  Streams& io = eng.io;
  if (alignment != 0) {
    fixAlignedLine(eng, leftColumn, rightColumn);
    writeCode(io, alignment == 1 ? roleCode("centre-end") : roleCode("flush-right-end"));
  }
  alignment = 0;
}

void WordDosReader::paragraphEnd() {
  Streams& io = eng.io;
  hiddenText(false);
  if (!inFootnote) useStyle(paragraphStyle, -1);
  endAlignment();
  writeCode(io, roleCode("hard new-line"));
  if (headPlacement != 0 && !inFootnote) {
    beginCode(io, roleCode("running-head-end"));
    writeDecimalParam(io, 1);
    writeHexByteParam(io, static_cast<uint8_t>(headPlacement));
    endCode(io);
    headPlacement = 0;
  }
  if (!inFootnote && ++lineCount >= LINES_PER_PAGE) {
    writeCode(io, roleCode("soft page-break"));
    lineCount = 0;
  }
  column = 0;
  atParagraphEnd = true;
  if (!inFootnote) paragraphStart = true;
  // The next paragraph's run may already be the one read.
  if (!inFootnote && paraBoundary > shared.state.position) applyParagraph(paragraph);
}

// ---- characters

void WordDosReader::handleByte(int b) {
  Streams& io = eng.io;
  const int width = rightColumn - leftColumn + 1;
  if (column >= width && b > 0x20 && !inHidden) {
    column = breakAlignedLine(eng, lineCount + 1 >= LINES_PER_PAGE ? 1 : 0, alignment, leftColumn, rightColumn);
    if (++lineCount >= LINES_PER_PAGE) lineCount = 0;
  }
  if (b < 0x20) {
    dispatchControlChar(b);
    return;
  }
  atParagraphEnd = false;
  if (inHidden) {
    // Inside the hidden-text code the text is the code's parameter.
    io.putByte(b < 0x80 ? static_cast<uint8_t>(b) : ' ');
    return;
  }
  ++column;
  if (b == 196) writeCode(io, roleCode("non-breaking-hyphen"));
  else if (b == 255) writeCode(io, roleCode("hard-space"));
  else if (b >= 0x80) writeChar(eng, b, WORDDOS_CODE_PAGE);
  else io.putByte(static_cast<uint8_t>(b));
}

// The control-character table. Characters 1, 2, 3 and 8 are fields only
// inside a run that marks them.
void WordDosReader::dispatchControlChar(int b) {
  Streams& io = eng.io;
  if (inHidden && b != '\r' && b != '\n') return;
  switch (b) {
    case '\r': {
      const int next = nextByte();
      if (next != '\n') putBack(next);
      paragraphEnd();
      return;
    }
    case '\n': paragraphEnd(); return;
    case 9: writeCode(io, roleCode("tab")); column = (column / 5 + 1) * 5; break;
    case 11:
      endAlignment();
      writeCode(io, roleCode("forced line-break"));
      writeCode(io, roleCode("hard new-line"));
      column = 0;
      break;
    case 12:
    case 14:
      endAlignment();
      writeCode(io, roleCode("hard page-break"));
      lineCount = 0;
      column = 0;
      break;
    case 1:
      if (special) writeCode(io, roleCode("page-number"));
      else shared.writeControlChar(1);
      break;
    case 2:
    case 3:
      if (special) doswp::writeDateTimeCode(io, b == 2 ? doswp::DATE_PICTURE : WORD_TIME_PICTURE);
      else shared.writeControlChar(static_cast<uint8_t>(b));
      break;
    case 8:
      if (special) writeCode(io, roleCode("number-of-pages"));
      else shared.writeControlChar(8);
      break;
    case 31: writeCode(io, roleCode("optional-hyphen")); break;
    case 15: writeCode(io, roleCode("non-breaking-hyphen")); ++column; break;
    case 5: break;
    case 4:
      if (header.version < 5) shared.writeControlChar(4);
      break;
    default: shared.writeControlChar(static_cast<uint8_t>(b)); break;
  }
  atParagraphEnd = false;
}

// ---- footnotes

void WordDosReader::writeFootnote() {
  Streams& io = eng.io;
  const DosFootnote& note = footnotes[nextFootnote++];
  hiddenText(false);
  inFootnote = true;
  noteText = &note.text;
  noteAt = 0;
  int b = nextByte();
  const bool automatic = b == 5;
  uint32_t number = nextFootnote;
  if (!automatic && b >= '0' && b <= '9') {
    for (number = 0; b >= '0' && b <= '9'; b = nextByte()) number = std::min<uint32_t>(number * 10 + (b - '0'), 0xFFFF);
    putBack(b);
  } else if (!automatic) {
    putBack(b);
  }
  beginCode(io, roleCode("footnote"));
  for (const uint8_t v : {uint8_t{0}, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number), uint8_t{0},
                          uint8_t{2}, uint8_t{0}, uint8_t{2}, uint8_t{1}, uint8_t{0xFF}})
    writeHexByteParam(io, v);
  writeDecimalParam(io, static_cast<uint16_t>(leftColumn));
  writeDecimalParam(io, static_cast<uint16_t>(rightColumn));
  writeHexByteParam(io, 0x8D);
  endCode(io);
  if (automatic) writeCode(io, roleCode("footnote-number"));
  const int savedColumn = column;
  column = 0;
  for (int c; (c = nextByte()) >= 0;) handleByte(c);
  inFootnote = false;
  noteText = nullptr;
  writeCode(io, roleCode("footnote-end"));
  column = savedColumn;
  // The reference mark in the text: 05h or the note's digits.
  b = nextByte();
  if (b >= '0' && b <= '9') {
    while (b >= '0' && b <= '9') b = nextByte();
    putBack(b);
  } else if (b != 5) {
    putBack(b);
  }
}

}  // namespace vxr::conv::ms
