// The Works reader's frame and its walk: the page set-up first, the running
// head and foot texts with their '&' commands, then the text with runs of
// Works properties, footnotes by character 6 and placed hidden texts.
#include <algorithm>
#include <utility>

#include "convert/doswp/date_time.h"
#include "convert/engine/characters.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/works_reader.h"

namespace vxr::conv::ms {

namespace {

// Turns the loaded document into intermediate format codes in one forward walk. convert() writes
// the set-up and the running texts from the tables, then bytes arrive in handleByte, which passes
// those below 0x20 to dispatchControlChar, while applyBoundaries acts wherever a run, running
// paragraph or placed text begins or ends. The methods share the column, the margins, the
// alignment and the open running paragraph, so the order in which these are closed and reopened
// matters. A footnote sends its own text through the same handleByte, with the layout state set
// aside until it ends. readWorksHeader must have succeeded first.
constexpr const char* WORKS_TITLE = "Microsoft Works 1.0 & 2.0";
constexpr uint32_t WORKS_IO_BUFFER = 6144;
constexpr int WORKS_CODE_PAGE = 437;
// With 1440 twips to the inch this is ten columns to the inch, and the next constant is six lines
// to the inch.
constexpr int TWIPS_PER_COLUMN = 144;
constexpr int TWIPS_PER_LINE = 240;
constexpr uint8_t DEFAULT_SIZE = 24;
constexpr int DEFAULT_TAB_STEP = 5;  // 720 twips
constexpr std::string_view WORKS_DATE_PICTURE = "2/1/5";
constexpr std::string_view WORKS_TIME_PICTURE = "8:9 0";
constexpr uint8_t HEAD_PLACEMENT = 4, FOOT_PLACEMENT = 6;
constexpr size_t CHARACTER_1_MOST = 32, PLACED_MOST = 16;

// Built-in font names by font number.
constexpr const char* FONT_NAMES[63] = {
    "Courier",      "Courier",      "Courier",      "Helvetica",    "Helvetica",   "Helvetica",   "Courier",
    "Courier",      "Helvetica",    "Avante Garde", "Helvetica",    "Helvetica",   "Helvetica",   "Helvetica",
    "Helvetica",    "Helvetica",    "Times Roman",  "Times Roman",  "Times Roman", "Zapf Dingbats", "Times Roman",
    "Times Roman",  "Times Roman",  "Times Roman",  "Times Roman",  "Century",     "Palatino",    "Times Roman",
    "Times Roman",  "Times Roman",  "Times Roman",  "Times Roman",  "Helvetica",   "Times Roman", "Helvetica",
    "Helvetica",    "Helvetica",    "Helvetica",    "Helvetica",    "Helvetica",   "Symbol",      "Symbol",
    "Symbol",       "Symbol",       "Symbol",       "Symbol",       "Symbol",      "Symbol",      "Courier",
    "Zapf Chancery", "Courier",     "Courier",      "Courier",      "Courier",     "Courier",     "Symbol",
    "Symbol",       "Symbol",       "Symbol",       "Symbol",       "Symbol",      "Symbol",      "Symbol"};

// Saturates instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
uint16_t u16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

// The table covers fonts 0 to 62; a higher number gives an empty name, never a null pointer.
const char* worksFontName(uint16_t font) { return font < std::size(FONT_NAMES) ? FONT_NAMES[font] : ""; }

int convertWorks(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  // Works 1 and 2 read alike: the variant letter changes nothing.
  WorksReader reader(eng);
  // Both callbacks hold the reader by reference, so it has to live until the frame returns. The
  // header callback fills the tables that the convert callback uses.
  runReaderFrame(eng, {.title = WORKS_TITLE,
                       .ioBuffer = WORKS_IO_BUFFER,
                       .readHeader = [&](int document) { return reader.readWorksHeader(document); },
                       .convert = [&] { reader.convert(); }});
}

// ---- input

uint32_t WorksReader::nextBoundary() const {
  // Gives the nearest position that needs applyBoundaries. Only the first unused placed text is
  // looked at, so the table's order is relied on. Running positions already served are
  // WORDDOS_NEVER and no longer hold the minimum down.
  uint32_t next = std::min(charBoundary, paraBoundary);
  if (nextPlaced < placed.size()) next = std::min(next, placed[nextPlaced].position);
  return std::min({next, headAt, footAt, runningEnd});
}

// ---- the document

void WorksReader::convert() {
  Streams& io = eng.io;
  shared.state.textEnd = textEnd;
  beginCode(io, roleCode("header"));
  writeDecimalParam(io, WORKS_SOURCE_FORMAT);
  endCode(io);
  fontSize = DEFAULT_SIZE;
  writeFontChange(0, DEFAULT_SIZE, worksFontName(0));
  // This has to precede the running texts, which write the leftColumn and rightColumn it sets.
  writePageSetUp();
  setTabs({}, DEFAULT_TAB_STEP);
  if (!tables[WT_HEAD_TEXT].empty())
    writeRunningText(std::string(tables[WT_HEAD_TEXT].begin(), tables[WT_HEAD_TEXT].end()), false);
  if (!tables[WT_FOOT_TEXT].empty())
    writeRunningText(std::string(tables[WT_FOOT_TEXT].begin(), tables[WT_FOOT_TEXT].end()), true);

  charBoundary = characters.firstPosition();
  paraBoundary = paragraphs.firstPosition();
  // The input starts at offset 0, so the header's bytes are read and dropped until it stands at
  // the first text byte.
  for (uint32_t i = 0; i < WORKS_HEADER; ++i) nextByte();
  walk();
  endAttributes();
  endAlignment();
  setJustified(false);
  // A running paragraph still open at the end of the text needs its closing code. paragraphEnd()
  // also sets atParagraphEnd, so the next line adds no second new-line.
  if (runningOpen != 0) paragraphEnd();
  if (!atParagraphEnd) writeCode(io, roleCode("hard new-line"));
}

void WorksReader::writePageSetUp() {
  Streams& io = eng.io;
  // Margins taller than the page give a text height of 0 instead of a negative one. The default
  // page has 15840 - 1440 - 1440 = 12960 twips of text, written as 54 of 66 lines.
  const int text = std::max(pageLength - top - bottom, 0);
  beginCode(io, roleCode("page-length"));
  for (int i = 0; i < 2; ++i) {
    writeDecimalParam(io, u16(pageLength / TWIPS_PER_LINE));
    writeDecimalParam(io, u16(text / TWIPS_PER_LINE));
  }
  writeDecimalParam(io, pageLength);
  writeDecimalParam(io, u16(text));
  endCode(io);
  beginCode(io, roleCode("page-width"));
  writeDecimalParam(io, u16(pageWidth / TWIPS_PER_COLUMN));
  writeDecimalParam(io, pageWidth);
  endCode(io);
  for (const auto& [code, twips] : {std::pair{roleCode("top-margin"), top}, std::pair{roleCode("bottom-margin"), bottom}}) {
    beginCode(io, code);
    writeDecimalParam(io, u16(twips / TWIPS_PER_LINE));
    writeDecimalParam(io, u16(twips / TWIPS_PER_LINE));
    writeDecimalParam(io, twips);
    endCode(io);
  }
  // The right margin is kept at least one column beyond the left. A page 2000 wide with both
  // margins 1800 would give 200; it gets 1800 + 144 = 1944, so the text runs from column 12 to 13.
  const int rightPosition = std::max(pageWidth - right, left + TWIPS_PER_COLUMN);
  beginCode(io, roleCode("margins"));
  // The margins in force go out before the new ones replace them below, so these two writes must
  // come first. The pair 12 and 72 is written as 0 and 0.
  writeDecimalParam(io, u16(leftColumn == 12 && rightColumn == 72 ? 0 : leftColumn));
  writeDecimalParam(io, u16(leftColumn == 12 && rightColumn == 72 ? 0 : rightColumn));
  leftColumn = left / TWIPS_PER_COLUMN;
  rightColumn = std::max(rightPosition / TWIPS_PER_COLUMN, leftColumn + 1);
  writeDecimalParam(io, u16(leftColumn));
  writeDecimalParam(io, u16(rightColumn));
  writeDecimalParam(io, left);
  writeDecimalParam(io, u16(rightPosition));
  endCode(io);
  // At least one line, even where the margins leave no room for text.
  linesPerPage = std::max(text / TWIPS_PER_LINE, 1);
}

// A running head or foot text from its table: '&' and a letter is a
// command, "&&" an ampersand.
void WorksReader::writeRunningText(const std::string& text, bool foot) {
  // Writes one complete running text: start code, content, new-line and end code. It runs before
  // the walk and leaves the reader's column and paragraph state alone.
  Streams& io = eng.io;
  beginCode(io, foot ? roleCode("footer-start") : roleCode("header-start"));
  writeHexByteParam(io, 0);
  writeDecimalParam(io, 0);
  writeDecimalParam(io, u16(leftColumn));
  writeDecimalParam(io, u16(rightColumn));
  writeDecimalParam(io, 1);
  // The foot's distance is measured from the bottom edge: 15840 - 15120 = 720 twips, or 3 lines,
  // with the default page. A foot position below the page comes out as 0.
  writeDecimalParam(io, u16((foot ? pageLength - footPosition : headDistance) / TWIPS_PER_LINE));
  endCode(io);
  // Counts the bytes handled as plain text, control bytes among them; dates, page numbers and file
  // names add nothing. The centre and right commands compare it with the line's width.
  int at = 0;
  bool flushRight = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == 0) break;
    // An '&' as the last byte has no letter after it and is written as itself.
    if (b != '&' || i + 1 == text.size()) {
      if (b >= 0x80) writeChar(eng, b, WORKS_CODE_PAGE);
      else if (b >= 0x20) io.putByte(b);
      ++at;
      continue;
    }
    // Setting bit 0x20 makes a capital letter small, so "&P" and "&p" act alike, while '&' already
    // has that bit. A letter with no case here is dropped together with its '&'.
    switch (text[++i] | 0x20) {
      case '&': io.putByte('&'); ++at; break;
      case 'c':
        if (at < width() / 2) writeCode(io, roleCode("tab"));
        break;
      case 'd': doswp::writeDateTimeCode(io, WORKS_DATE_PICTURE); break;
      case 'f': writeFileName(); break;
      case 'p': writeCode(io, roleCode("page-number")); break;
      case 'r':
        // The flag keeps a second right command from opening flush right again before the first is
        // closed.
        if (!flushRight && at < width()) {
          beginCode(io, roleCode("flush-right-start"));
          writeDecimalParam(io, 44);
          writeDecimalParam(io, u16(rightColumn));
          writeDecimalParam(io, u16(rightColumn));
          endCode(io);
          flushRight = true;
        }
        break;
      case 't': doswp::writeDateTimeCode(io, WORKS_TIME_PICTURE); break;
      default: break;
    }
  }
  // Flush right stays open over the rest of the text and is closed once, before the new-line.
  if (flushRight) writeCode(io, roleCode("flush-right-end"));
  writeCode(io, roleCode("hard new-line"));
  beginCode(io, roleCode("running-head-end"));
  writeDecimalParam(io, 1);
  writeHexByteParam(io, foot ? FOOT_PLACEMENT : HEAD_PLACEMENT);
  endCode(io);
}

void WorksReader::writeFileName() {
  const std::string& path = eng.options.document;
  // Keeps what follows the last slash, backslash or colon, so C:\DOCS\A.WPS gives A.WPS; a path
  // with none of them is used whole.
  const size_t cut = path.find_last_of("/\\:");
  for (const char c : cut == std::string::npos ? path : path.substr(cut + 1)) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) writeChar(eng, b, WORKS_CODE_PAGE);
    else if (b >= 0x20) eng.io.putByte(b);
  }
}

// Bytes outside 0x20 to 0x7F become spaces, so no control byte from the document can get into the
// code ahead of its closing IDF_US. Text beyond the limit is cut.
void WorksReader::writeHiddenText(const std::string& text, size_t most) {
  Streams& io = eng.io;
  beginCode(io, roleCode("hidden-text"));
  for (size_t i = 0; i < text.size() && i < most; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    io.putByte(b >= 0x20 && b < 0x80 ? b : ' ');
  }
  io.putByte(IDF_US);
  endCode(io);
}

void WorksReader::applyBoundaries() {
  Streams& io = eng.io;
  const uint32_t at = shared.state.position;
  // The running paragraphs: each ends at the next position or its CR.
  auto due = [&](uint32_t& position) { return position <= at && std::exchange(position, WORDDOS_NEVER) != WORDDOS_NEVER; };
  // All three are tested before any is used; joined by || the later ones could be left pending
  // when several fall together.
  const bool ends = due(runningEnd), head = due(headAt), foot = due(footAt);
  // The open running paragraph must be closed before another starts at the same position.
  if ((ends || head || foot) && runningOpen != 0) paragraphEnd();
  if (ends || head || foot) skipping = false;
  if ((head || foot) && at < textEnd) {
    if (runningWritten) {
      // When head and foot fall on the same position, the foot is taken.
      writeCode(io, foot ? roleCode("footer-start") : roleCode("header-start"));
      runningOpen = foot ? FOOT_PLACEMENT : HEAD_PLACEMENT;
    } else {
      // handleByte drops the bytes from here up to the carriage return.
      skipping = true;
    }
  }
  while (nextPlaced < placed.size() && placed[nextPlaced].position <= at)
    writeHiddenText(placed[nextPlaced++].text, PLACED_MOST);
  // Runs come last so that the codes they write at this position land inside a running paragraph
  // just opened.
  applyRuns();
}

// ---- character runs: a flag byte, presence bits, then the values present

void WorksReader::applyCharacterRun(const DosProperty& p) {
  // A property of one byte has flags but no presence bits, so font, size, underline and position
  // take their defaults.
  const uint8_t flags = p.at(0), present = p.length >= 2 ? p.at(1) : 0;
  uint16_t want = 0;
  if (flags & 1) want |= A_BOLD;
  if (flags & 2) want |= A_ITALIC;
  if (flags & 4) want |= A_STRIKE;
  // Underline needs the presence bit and the bit in byte 3, because that byte also holds the high
  // part of the font number.
  if ((present & 0x20) && (p.at(3) & 0x20)) want |= A_UNDERLINE;
  if (present & 0x40) {
    const uint8_t position = p.at(5);
    if (position == 1) want |= A_SUPER;
    else if (position >= 0x80) want |= A_SUB;
  }
  setAttributes(want);
  // Kept for dispatchControlChar, where bytes 2, 3 and 4 stand for the page number, date and time
  // only while this is set.
  special = (present & 0x02) != 0;
  // Bits 3 and 4 of byte 3 become bits 8 and 9 of the number: byte 2 = 5 with byte 3 = 0x08 gives
  // 5 + 256 = 261.
  const uint16_t font = (present & 0x08) ? static_cast<uint16_t>(p.at(2) | (p.at(3) & 0x18) << 5) : 0;
  uint8_t size = (present & 0x10) ? p.at(4, DEFAULT_SIZE) : DEFAULT_SIZE;
  if (size == 0) size = 4;
  if (font != fontNumber || size != fontSize) writeFontChange(font, size, worksFontName(font));
}

// ---- paragraphs: tagged items from the property's third byte

void WorksReader::applyParagraph(const DosProperty& p) {
  // Indexed by bits 3 to 5 of a tab's kind byte; 0 means no leader.
  static constexpr uint8_t LEADERS[8] = {0, '.', '-', '_', '=', 0, 0, 0};
  Streams& io = eng.io;
  paragraphStart = false;
  int align = 0, leftIndent = 0, firstLine = 0, right = 0;
  bool border = false;
  uint16_t borderKind = 0, sides = 0;
  std::vector<DosTab> stops;
  // Each item is a tag and its value, and every case must move past exactly its own value, or the
  // next value byte would be read as a tag.
  for (int at = 2; p.has(at);) {
    const uint8_t tag = p.at(at++);
    switch (tag) {
      // Clears the layout gathered so far in this list. Borders and keep codes already met stay.
      case 2: align = leftIndent = firstLine = right = 0; stops.clear(); break;
      case 5: align = p.at(at++); break;
      case 7:
        // Written at once, so the keep codes precede the border, margin and indent codes, which
        // wait for the whole list.
        if (p.at(at++) == 1) writeCode(io, roleCode("keep-marker"));
        break;
      case 8:
        if (p.at(at++) == 1) writeCode(io, roleCode("keep-with-next"));
        break;
      case 9: {
        const uint8_t kind = p.at(at++);
        // The two kinds change places in the output: 1 is written as 2, and 2 as 1.
        borderKind = kind == 1 ? 2 : kind == 2 ? 1 : 0;
        border = true;
        break;
      }
      case 10: case 11: case 12: case 13: {
        // Indexed by tag - 10, so tag 12 adds bit 1. Several side items add up in one mask.
        static constexpr uint16_t SIDE_BITS[4] = {4, 8, 1, 2};
        if (p.at(at++) == 1) sides = static_cast<uint16_t>(sides | SIDE_BITS[tag - 10]);
        border = true;
        break;
      }
      case 15: {
        const int count = p.at(at++);
        // All positions come first, two bytes each, then one kind byte for each. With a count of 2
        // the kinds are at offsets 4 and 5. A kind byte within the property means its position,
        // which lies before it, is there too.
        for (int k = 0; k < count && p.has(at + 2 * count + k); ++k) {
          const uint8_t kind = p.at(at + 2 * count + k);
          // Positions are rounded to the nearest column: 800 twips give (800 + 72) / 144 = 6.
          // Stops over the limit are dropped, yet the whole item is still passed over.
          if (stops.size() < DOS_TAB_LIMIT)
            stops.push_back({(p.word(at + 2 * k, 0) + TWIPS_PER_COLUMN / 2) / TWIPS_PER_COLUMN,
                             static_cast<uint8_t>((kind & 7) <= 3 ? kind & 7 : 0), LEADERS[(kind >> 3) & 7]});
        }
        at += 3 * count;
        break;
      }
      case 17: right = p.word(at, 0); at += 2; break;
      case 18: leftIndent = p.word(at, 0); at += 2; break;
      // The value is signed, and a hanging first line (negative) is taken as no first-line indent.
      case 20: firstLine = std::max<int>(static_cast<int16_t>(p.word(at, 0)), 0); at += 2; break;
      // These values are not used, but their two bytes must be skipped to stay in step.
      case 19: case 21: case 22: case 23: at += 2; break;
      default: at = p.length; break;  // an item of unknown size ends the list
    }
  }
  if (border) {
    beginCode(io, roleCode("paragraph-border"));
    writeDecimalParam(io, 0);
    writeDecimalParam(io, borderKind);
    writeDecimalParam(io, sides);
    endCode(io);
  }
  const int rightColumns = right / TWIPS_PER_COLUMN;
  if (rightColumns != rightIndent) {
    if (rightColumns > 0) {
      beginCode(io, roleCode("right indent"));
      writeDecimalParam(io, u16(rightColumns));
      writeDecimalParam(io, u16(right));
      endCode(io);
    }
    // Adding back the indent in force recovers the margin without it, so indents do not pile up.
    // With margins 12 and 72, an indent of 10 gives 62; the next paragraph without one gets 62 +
    // 10 = 72 again.
    const int sectionRight = rightColumn + rightIndent;
    // Leaves at least one column of text: with margins 12 and 72 the indent stops at 59.
    rightIndent = std::min(rightColumns, sectionRight - leftColumn - 1);
    beginCode(io, roleCode("margins"));
    writeDecimalParam(io, u16(leftColumn));
    writeDecimalParam(io, u16(rightColumn));
    rightColumn = sectionRight - rightIndent;
    writeDecimalParam(io, u16(leftColumn));
    writeDecimalParam(io, u16(rightColumn));
    writeDecimalParam(io, u16(leftColumn * TWIPS_PER_COLUMN));
    writeDecimalParam(io, u16(rightColumn * TWIPS_PER_COLUMN));
    endCode(io);
  }
  setTabs(std::move(stops), DEFAULT_TAB_STEP);
  const int leftColumns = (leftIndent + TWIPS_PER_COLUMN / 2) / TWIPS_PER_COLUMN;
  const int firstColumns = (firstLine + TWIPS_PER_COLUMN / 2) / TWIPS_PER_COLUMN;
  // Later lines and paragraphs restart at indent; column starts from the first-line value alone.
  indent = leftColumns;
  column = firstColumns;
  if (leftColumns != 0 || firstColumns != 0) writeIndents(leftColumns, firstColumns);
  setJustified(align == 3);
  // Alignment opens last because it uses the margins and the column set above. The centre lies
  // midway between the margins, column 42 for 12 and 72.
  if (align == 1) openCentred(u16((leftColumn + rightColumn) / 2), u16(leftColumn + column));
  else if (align == 2) openFlushRight(10, u16(rightColumn), u16(rightColumn));
}

void WorksReader::paragraphEnd() {
  Streams& io = eng.io;
  // An open centred or flush-right stretch belongs to the line, so it closes before the new-line.
  endAlignment();
  writeCode(io, roleCode("hard new-line"));
  // A running paragraph gets its end code with the placement it was opened with, and does not
  // count towards the lines of the page.
  if (runningOpen != 0) {
    beginCode(io, roleCode("running-head-end"));
    writeDecimalParam(io, 1);
    writeHexByteParam(io, static_cast<uint8_t>(runningOpen));
    endCode(io);
    runningOpen = 0;
  } else {
    countLine();
  }
  column = indent;
  atParagraphEnd = true;
  // Within a note the main text's paragraph properties must not be applied.
  if (inFootnote) return;
  paragraphStart = true;
  // If the paragraph run reaches past this point, no boundary will come to set up the next
  // paragraph, so the same property is applied again. At a boundary that is left to
  // applyBoundaries, and at the end of the text nothing more is opened.
  if (paraBoundary > shared.state.position && shared.state.position < textEnd) applyParagraph(paragraph);
}

// ---- characters

void WorksReader::handleByte(int b) {
  Streams& io = eng.io;
  if (skipping) {
    if (b == '\r') {
      // The line feed of a CR LF pair goes with its carriage return; any other byte is put back to
      // be read as text.
      const int next = nextByte();
      if (next != '\n') putBack(next);
      skipping = false;
    }
    return;
  }
  // The full line is dealt with first, while column still excludes this byte.
  breakFullLine(b);
  if (b < 0x20) {
    dispatchControlChar(b);
    return;
  }
  atParagraphEnd = false;
  ++column;
  switch (b) {
    // These code page 437 values have meanings of their own here and must not go through the
    // character conversion below.
    case 196: writeCode(io, roleCode("non-breaking-hyphen")); break;
    case 202:
    case 255: writeCode(io, roleCode("hard-space")); break;
    case 174: io.putByte('<'); break;
    case 175: io.putByte('>'); break;
    default:
      if (b >= 0x80) writeChar(eng, b, WORKS_CODE_PAGE);
      else io.putByte(static_cast<uint8_t>(b));
      break;
  }
}

void WorksReader::dispatchControlChar(int b) {
  static constexpr PlainCodeRow PLAIN[] = {
      {31, roleCode("optional-hyphen")},
      {15, roleCode("non-breaking-hyphen")},
  };
  Streams& io = eng.io;
  switch (b) {
    case '\r': {
      const int next = nextByte();
      if (next != '\n') putBack(next);
      paragraphEnd();
      // Moving noteAt to the end makes the next read in writeFootnote() fail, which stops its
      // loop.
      if (inFootnote) noteAt = noteText->size();  // a note ends after its CR
      // Returns early, since the common end of this method would clear the atParagraphEnd that
      // paragraphEnd() has just set.
      return;
    }
    case 9: tab(); break;
    case 11:
      endAlignment();
      writeCode(io, roleCode("forced line-break"));
      writeCode(io, roleCode("hard new-line"));
      countLine();
      column = indent;
      break;
    case 12:
      endAlignment();
      writeCode(io, roleCode("hard page-break"));
      lineCount = 0;
      column = 0;
      break;
    case 1:
      // Each byte 1 takes the next text in table order; when they run out, an empty hidden text is
      // written.
      writeHiddenText(nextCharacterOne < characterOneTexts.size() ? characterOneTexts[nextCharacterOne++] : "",
                      CHARACTER_1_MOST);
      break;
    case 2:
      if (special) writeCode(io, roleCode("page-number"));
      else shared.writeControlChar(2);
      break;
    case 3:
    case 4:
      if (special) doswp::writeDateTimeCode(io, b == 3 ? WORKS_DATE_PICTURE : WORKS_TIME_PICTURE);
      else shared.writeControlChar(static_cast<uint8_t>(b));
      break;
    case 5: writeFileName(); break;
    case 6:
      // In the main text byte 6 is a reference and brings in its note. Inside the note the first
      // one stands for the note's own mark.
      if (!inFootnote) {
        writeFootnote();
      } else if (noteMarkWritten) {
        // A note inside a note.
        eng.raiseError(ERR_INVALID_DOCUMENT);
      } else {
        for (const char c : mark) io.putByte(static_cast<uint8_t>(c) >= 0x20 ? static_cast<uint8_t>(c) : ' ');
        noteMarkWritten = true;
      }
      break;
    default:
      if (!writePlainCode(b, PLAIN)) shared.writeControlChar(static_cast<uint8_t>(b));
      else if (b == 15) ++column;
      break;
  }
  // After a footnote this also undoes the atParagraphEnd left by the note's carriage return, as
  // the main paragraph is still open.
  atParagraphEnd = false;
}

// ---- footnotes

void WorksReader::writeFootnote() {
  Streams& io = eng.io;
  if (nextNote >= notes.size()) {
    // A reference with no note in the tables: the text goes on.
    eng.raiseError(WARN_POSSIBLE_ERROR);
    return;
  }
  // References take the notes in order. nextNote is now the one-based number of this note, which
  // the footnote code carries as high and low byte: note 300 gives 1 and 44.
  const WorksNote& note = notes[nextNote++];
  mark = note.mark;
  for (const char c : mark) io.putByte(static_cast<uint8_t>(c) >= 0x20 ? static_cast<uint8_t>(c) : ' ');
  column += static_cast<int>(mark.size());
  // The mark may stand in superscript, which has to end before the note begins.
  shared.endAttribute(A_SUPER, roleCode("superscript-end"));
  beginCode(io, roleCode("footnote"));
  for (const uint8_t v : {uint8_t{2}, static_cast<uint8_t>(nextNote >> 8), static_cast<uint8_t>(nextNote), uint8_t{0},
                          uint8_t{0}, uint8_t{1}, uint8_t{0xFF}, uint8_t{0x8D}})
    writeHexByteParam(io, v);
  endCode(io);
  if (!setUpInNotes) {
    // The notes' pages get the page set-up of their own.
    const int savedLeft = leftColumn, savedRight = rightColumn;
    // This sets both columns back to the page margins, which would lose a right indent of the
    // paragraph around the reference; they are therefore saved and restored. It is done for the
    // first note only.
    writePageSetUp();
    leftColumn = savedLeft;
    rightColumn = savedRight;
    setUpInNotes = true;
  }
  // The note starts at column 0 with no indent or alignment, and the paragraph around it must go
  // on afterwards as if nothing had come between.
  const int savedColumn = column, savedAlignment = alignment, savedIndent = indent;
  const bool savedJustified = justified;
  column = indent = alignment = 0;
  inFootnote = true;
  // Points into the notes vector, which must not change while the note is read.
  noteText = &note.text;
  noteAt = 0;
  noteMarkWritten = false;
  // Reads until the note's text is used up or its carriage return ends it; an empty text still
  // gives a complete footnote. Since inFootnote is set, a byte 6 in here cannot start another
  // note.
  for (int c; (c = nextByte()) >= 0;) handleByte(c);
  // An alignment opened within the note closes inside it, before the text's own state comes back.
  endAlignment();
  inFootnote = false;
  noteText = nullptr;
  writeCode(io, roleCode("footnote-end"));
  column = savedColumn;
  alignment = savedAlignment;
  indent = savedIndent;
  justified = savedJustified;
}

}  // namespace vxr::conv::ms
