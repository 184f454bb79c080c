// The Word for DOS reader's frame and its walk over the text: runs are
// switched at their boundaries, control characters go through one table,
// lines are counted in characters and broken softly at the right margin.
#include <algorithm>

#include "convert/doswp/date_time.h"
#include "convert/engine/characters.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms {

namespace {

// Sets up the conversion and carries the text through it. convertMsWordDos hands the header step
// and the conversion to runReaderFrame; convert writes the document-wide codes, sets the first
// boundaries and calls walk. nextBoundary names the nearest position where a run, note or section
// is due, applyBoundaries applies it, and handleByte takes single bytes, passing those below 0x20
// to dispatchControlChar. writeFootnote turns the input to the note's text and sends it through
// handleByte as well, so body and notes share column and alignment, with inFootnote telling them
// apart.
constexpr const char* WORDDOS_TITLE = "Microsoft Word 3.0, 4.0 & 5.0";
constexpr uint32_t WORDDOS_IO_BUFFER = 6144;
constexpr int WORDDOS_CODE_PAGE = 437;
constexpr uint8_t DEFAULT_SIZE = 24;
constexpr int LINES_PER_PAGE = 54;  // 12960 twips of text in lines of 240
// Word's time field shows hours, minutes and AM/PM.
constexpr std::string_view WORD_TIME_PICTURE = "8:9 0";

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
  // Signed, so a raised position is above 0 and a lowered one below: 0xF4 reads as -12 and gives
  // A_SUB.
  const auto vertical = static_cast<int8_t>(p.at(5));
  uint16_t a = 0;
  if (b1 & 1) a |= A_BOLD;
  if (b1 & 2) a |= A_ITALIC;
  if (b3 & 1) a |= A_UNDERLINE;
  if (b3 & 2) a |= A_STRIKE;
  if (b3 & 4) a |= A_DOUBLE;
  if (b3 & 8) a |= A_REVISION;
  // Bit 32 counts only together with bit 16, where it makes small capitals out of capitals.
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
  // Settings of 0x26 give kind 3, from 0x26 & 0x1E = 6, and group 2, so the result is 64 * 2 + 3 =
  // 131.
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
                             // The style sheet is read only after a good header, whose fields name
                             // it, and before convert writes the style definitions.
                             const int code = reader.readWordDosHeader(document);
                             if (code == 0) reader.readStyleSheet(eng.options.document);
                             return code;
                           },
                       .convert = [&] { reader.convert(); }});
}

// ---- input

uint32_t WordDosReader::nextBoundary() const {
  // With the notes used up WORDDOS_NEVER stands in, so that the minimum comes from the other
  // three.
  const uint32_t note = nextFootnote < footnotes.size() ? footnotes[nextFootnote].reference : WORDDOS_NEVER;
  return std::min({charBoundary, paraBoundary, note, sectionBoundary});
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
  writeSummary();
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

  linesPerPage = LINES_PER_PAGE;
  // The text starts at offset 128, so the first section falls due there. The loop below reads past
  // the 128 bytes before it, and walk then begins at the text.
  sectionBoundary = WORDDOS_PAGE;
  charBoundary = characters.firstPosition();
  paraBoundary = paragraphs.firstPosition();
  for (uint32_t i = 0; i < WORDDOS_PAGE; ++i) nextByte();

  walk();
  // What is still open is closed from the inside out, character codes before frame and columns. A
  // last paragraph without its own end gets a new-line.
  hiddenText(false);
  endAllAttributes();
  endAlignment();
  if (justified) writeCode(io, roleCode("justify-end"));
  if (inFrame) writeCode(io, roleCode("frame-end"));
  if (columnsOn) writeCode(io, roleCode("columns-end"));
  if (!atParagraphEnd) writeCode(io, roleCode("hard new-line"));
}

// Section first, then footnote, then paragraph, then character.
void WordDosReader::applyBoundaries() {
  const uint32_t at = shared.state.position;
  // The section comes first because paragraph margins and the kind byte of a note are taken from
  // it.
  if (sectionBoundary <= at) applySection();
  if (nextFootnote < footnotes.size() && footnotes[nextFootnote].reference <= at) writeFootnote();
  applyRuns();
}

// The summary block: six texts and two short ones found through its first
// eight offsets, then two numbers where the ninth points.
void WordDosReader::writeSummary() {
  if (summary.size() < 18) return;
  Streams& io = eng.io;
  auto text = [&](size_t slot, size_t most) {
    const uint16_t at = loadWord(&summary[2 * slot], 0);
    // The block's end, the length limit or a zero byte stops the text, and an offset beyond the
    // block gives an empty one. The separator is still written, so the number of fields stays the
    // same.
    for (size_t i = at; i < summary.size() && i - at < most && summary[i] != 0; ++i) {
      const uint8_t b = summary[i];
      if (b >= 0x80) writeChar(eng, b, WORDDOS_CODE_PAGE);
      else io.putByte(b < 0x20 ? ' ' : b);
    }
    io.putByte(IDF_US);
  };
  beginCode(io, roleCode("document-summary"));
  for (size_t slot = 0; slot < 6; ++slot) text(slot, summary.size());
  for (size_t slot = 6; slot < 8; ++slot) text(slot, 8);
  const uint16_t numbers = loadWord(&summary[16], 0);
  // Both numbers together need 4 bytes; when they do not fit in the block, 0 is written twice. The
  // second number goes out first.
  const bool inside = size_t{numbers} + 4 <= summary.size();
  writeDecimalParam(io, inside ? loadWord(&summary[numbers + 2], 0) : 0);
  writeDecimalParam(io, inside ? loadWord(&summary[numbers], 0) : 0);
  endCode(io);
}

// ---- character runs

void WordDosReader::applyCharacterRun(const DosProperty& run) {
  Streams& io = eng.io;
  int code = -1;
  const DosProperty& p = styled(run, code);
  useStyle(characterStyle, code);
  const uint16_t want = characterAttributes(p);
  hiddenText((want & A_HIDDEN) != 0);
  // Revision marking has codes with parameters of its own, so it is switched here and its bit
  // changed by hand. By the time setAttributes is called, that bit already agrees with want.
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
  setAttributes(want);
  special = !p.isDefault && (p.at(3) & 64);
  uint8_t size = p.isDefault ? DEFAULT_SIZE : p.at(2, DEFAULT_SIZE);
  if (size == 0) size = 4;
  const uint8_t font = p.isDefault ? 0 : static_cast<uint8_t>(p.at(1) >> 2);
  if (font != fontNumber || size != fontSize) writeFontChange(font, size, fontName(font));
  if (code >= 0) writeCode(io, roleCode("style-properties-end"));
}

void WordDosReader::endAllAttributes() {
  endAttributes();
  // A default run has no revision bit, so applying it takes the branch that writes the revision
  // end.
  if (shared.hasAttribute(A_REVISION)) {
    DosProperty none;
    applyCharacterRun(none);
  }
}

// ---- characters

void WordDosReader::handleByte(int b) {
  Streams& io = eng.io;
  breakFullLine(b);
  if (b < 0x20) {
    dispatchControlChar(b);
    return;
  }
  // Cleared here for text and at the end of dispatchControlChar for control characters; paragraph
  // ends return earlier there and keep it true.
  atParagraphEnd = false;
  if (inHidden) {
    hiddenByte(b);
    return;
  }
  ++column;
  // 196 and 255 must be caught before the general case for bytes from 0x80 up, which would write
  // them as characters.
  if (b == 196) writeCode(io, roleCode("non-breaking-hyphen"));
  else if (b == 255) writeCode(io, roleCode("hard-space"));
  else if (b >= 0x80) writeChar(eng, b, WORDDOS_CODE_PAGE);
  else io.putByte(static_cast<uint8_t>(b));
}

// The control-character table. Characters 1, 2, 3 and 8 are fields only
// inside a run that marks them.
void WordDosReader::dispatchControlChar(int b) {
  static constexpr PlainCodeRow PLAIN[] = {
      {31, roleCode("optional-hyphen")},
      {15, roleCode("non-breaking-hyphen")},
  };
  Streams& io = eng.io;
  // Inside hidden text control characters are dropped, except those that end the paragraph.
  if (inHidden && b != '\r' && b != '\n') return;
  switch (b) {
    case '\r': {
      // CR LF makes one paragraph end. A CR alone does too, and what was read after it is put
      // back.
      const int next = nextByte();
      if (next != '\n') putBack(next);
      paragraphEnd();
      return;
    }
    case '\n': paragraphEnd(); return;
    case 9: tab(); break;
    case 11: lineBreak(); break;
    case 12:
    case 14: pageBreak(b); break;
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
    // A reference mark that writeFootnote has not taken writes nothing.
    case 5: break;
    case 4:
      if (header.version < 5) shared.writeControlChar(4);
      break;
    default:
      if (writePlainCode(b, PLAIN)) {
        // The non-breaking hyphen takes a column; the optional one is not counted.
        if (b == 15) ++column;
      } else {
        shared.writeControlChar(static_cast<uint8_t>(b));
      }
      break;
  }
  atParagraphEnd = false;
}

// ---- footnotes

void WordDosReader::writeFootnote() {
  Streams& io = eng.io;
  // Moved on at once, so nextBoundary looks at the next note, and nextFootnote is already the
  // number, counted from 1, of an automatic note.
  const DosFootnote& note = footnotes[nextFootnote++];
  hiddenText(false);
  inFootnote = true;
  // While noteText is set, nextByte reads from the note, so the loop below can use handleByte as
  // for the body.
  noteText = &note.text;
  noteAt = 0;
  int b = nextByte();
  const bool automatic = b == 5;
  uint32_t number = nextFootnote;
  if (!automatic && b >= '0' && b <= '9') {
    // The number is capped at 65535, the most its two bytes hold; the first byte that is no digit
    // is put back as note text.
    for (number = 0; b >= '0' && b <= '9'; b = nextByte()) number = std::min<uint32_t>(number * 10 + (b - '0'), 0xFFFF);
    putBack(b);
  } else if (!automatic) {
    putBack(b);
  }
  beginCode(io, roleCode("footnote"));
  const uint8_t kind = (section.at(16) & 0x80) ? 2 : 0;
  for (const uint8_t v : {kind, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number), uint8_t{0},
                          uint8_t{2}, uint8_t{0}, uint8_t{2}, uint8_t{1}, uint8_t{0xFF}})
    writeHexByteParam(io, v);
  writeDecimalParam(io, static_cast<uint16_t>(leftColumn));
  writeDecimalParam(io, static_cast<uint16_t>(rightColumn));
  writeHexByteParam(io, 0x8D);
  endCode(io);
  if (automatic) writeCode(io, roleCode("footnote-number"));
  // The note has its own line, so the body's column and alignment are put aside and restored after
  // it.
  const int savedColumn = column, savedAlignment = alignment;
  column = 0;
  alignment = 0;
  for (int c; (c = nextByte()) >= 0;) handleByte(c);
  inFootnote = false;
  // Must be cleared before the mark is read below, since that comes from the document itself. The
  // mark is swallowed because the footnote code stands in its place.
  noteText = nullptr;
  writeCode(io, roleCode("footnote-end"));
  column = savedColumn;
  alignment = savedAlignment;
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
