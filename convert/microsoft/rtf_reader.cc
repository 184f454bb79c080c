// The RTF reader's outer layer: start-up and the signature, the byte loop,
// backslash sequences and control words, numeric parameters, groups, and
// the destinations read as a unit (fonts, colours, heads and feet, notes,
// fields, pictures) or passed over.
#include "convert/microsoft/rtf_reader.h"

#include <algorithm>
#include <cctype>

#include "convert/engine/companion_file.h"
#include "convert/engine/embedded_objects.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::ms {

namespace rtf {

namespace {

constexpr uint32_t IO_BUFFER = 4096;
// One allowance for the whole table: readFontTable counts the characters of all font names
// together against it and drops those that come after.
constexpr int MAX_FONT_NAME = 2999;
// The bytes read from the font-map file. Half of it bounds the lines kept, as the shortest usable
// line, a lone semicolon with its line end, takes two bytes.
constexpr uint32_t MAX_FONT_MAP = 3000;
// A held title-page head: what the page after the first one gets.
constexpr size_t MAX_HELD_HEAD = 65536;
// Written as the object's type. readPicture starts from 0, which stands for neither, and passes
// over such a picture.
constexpr int16_t TYPE_METAFILE = 1, TYPE_MAC_PICTURE = 2;

}  // namespace

// ---- input

int Reader::nextRaw() { return io_.getByte(); }

// Line ends in RTF source are mere layout, so they vanish here. Where a line end counts, straight
// after a backslash, at the end of a word's letters or inside binary data, nextRaw is used
// instead.
int Reader::next() {
  for (;;) {
    const int c = io_.getByte();
    if (c != 0x0D && c != 0x0A) return c;
  }
}

// Looks at up to ten bytes and gives them back, so the main loop still meets the opening brace
// itself and depth_ counts from it. Input shorter than five bytes fails; between five and nine it
// can pass but is not tested for Macintosh.
bool Reader::checkSignature() {
  int bytes[10];
  int n = 0;
  while (n < 10 && (bytes[n] = next()) >= 0) ++n;
  // Last byte first, so that the first one is the next to be read.
  for (int i = n; i > 0; --i) back(bytes[i - 1]);
  auto lower = [&](int i) { return i < n ? std::tolower(bytes[i]) : -1; };
  if (n < 5 || bytes[0] != '{' || bytes[1] != '\\' || lower(2) != 'r' || lower(3) != 't' || lower(4) != 'f')
    return false;
  // Bytes 7 to 9 are the word after a one-digit version: in {\rtf1\mac the digit is byte 5, the
  // backslash byte 6 and "mac" follows.
  macHeader_ = n >= 10 && bytes[7] == 'm' && bytes[8] == 'a' && bytes[9] == 'c';
  return true;
}

void Reader::convert() {
  if (!checkSignature()) eng_.raiseError(ERR_INVALID_DOCUMENT);
  beginCode(io_, Code::DOCUMENT_HEADER);
  writeDecimalParam(io_, macHeader_ ? 50 : 19);
  endCode(io_);
  eng_.tabs.twips = 1;
  writeInitialCodes();
  pending_ |= P_CHARACTER;
  mainLoop();
  // End of input: whatever is open is closed.
  if (inIndexEntry_) endIndexEntry();
  while (destination_ != Destination::NONE) endDestination();
  // What shapes text to come has none left to shape.
  // (Attributes are ended below.)
  pending_ = static_cast<uint16_t>(pending_ & ~(P_STYLE_START | P_PARAGRAPH | P_INDENTS | P_ALIGNMENT | P_CHARACTER));
  flushPending();
  endStyleUse();
  endAlignment();
  wanted_ = 0;
  endAttributes();
  closeTable();
  endFrame();
  closeColumns();
}

void Reader::mainLoop() {
  for (int c; (c = next()) >= 0;) {
    // The line is broken before the character that no longer fits. A blank may run past the edge,
    // and a backslash or brace is first read for what it means, as it may print nothing.
    if (lineWidth_ >= availableWidth() && c != ' ' && c != '\\' && c != '{' && c != '}') softLineEnd();
    if (c >= 0x80) {
      highCharacter(c);
    } else if (c == 0x09) {
      tabCharacter();
    } else if (c < 0x20) {
      // The remaining control bytes; tab was taken above, and CR and LF never come out of next().
      highCharacter(c);
    } else if (c == '\\') {
      backslash();
    } else if (c == '{') {
      openGroup();
    } else if (c == '}') {
      closeGroup();
    } else {
      text(c);
    }
  }
}

void Reader::backslash() {
  // Raw, because a backslash before a line end is a paragraph end, which next() would hide.
  const int c = nextRaw();
  if (c < 0) return;
  if (c == '*') {
    // An unknown destination marked so is passed through, not shown.
    int d = nextRaw();
    while (d == 0x0D || d == 0x0A) d = nextRaw();
    // With no control word after it the star is dropped, and the byte is read again as ordinary
    // input.
    if (d != '\\') {
      back(d);
      return;
    }
    const int first = nextRaw();
    if (!isLetter(first)) {
      // The letter position goes back before the backslash, so the two are read again in their own
      // order and the main loop takes the sequence afresh.
      back(first);
      back('\\');
      return;
    }
    controlWord(first, true);
    return;
  }
  if (c == 0x09) {
    tabCharacter();
  } else if (c == 0x0D || c == 0x0A) {
    paragraphEnd(false);
  } else if (c == '\'') {
    if (const int h = readHexCharacter(); h >= 0) highCharacter(h);
  } else if (c == '~') {
    special(Code::HARD_SPACE);
  } else if (c == '-') {
    special(Code::SOFT_HYPHEN);
  } else if (c == '_') {
    special(Code::HARD_HYPHEN);
  } else if (c == ':') {
    text(':');
    // One blank after the sequence goes with it; anything else is put back as text.
    const int d = next();
    if (d != ' ') back(d);
  } else if (c == '\\' || c == '{' || c == '}') {
    text(c);
  } else if (isLetter(c)) {
    controlWord(c, false);
  } else {
    // An unknown symbol is shown as it stands, backslash included; a control character after the
    // backslash is dropped.
    text('\\');
    if (c >= 0x80) highCharacter(c);
    else if (c >= 0x20) text(c);
  }
}

// Reads the letters only and leaves the parameter in the input, so whatever handles the word must
// read or skip it. An unknown word loses just its parameter, and its group's text goes on as text;
// an unknown starred word takes its whole group through unread. A word too long for the buffer has
// an empty name and so is not passed through.
void Reader::controlWord(int first, bool starred) {
  std::string_view name;
  const Word w = readWord(first, &name);
  if (w == NO_WORD) {
    skipUnknownParameter();
    if (starred && !name.empty()) passThroughGroup(name);
    return;
  }
  if (w == TCL && inIndexEntry_) {
    // A contents entry's level, from 1.
    const int16_t n = readNumber();
    // readNumber gives -1 for a missing level, which makes 0 here, as level 1 does; level 3 makes
    // 2.
    indexLevel_ = static_cast<uint8_t>(n > 1 ? n - 1 : 0);
    return;
  }
  if (w == TEMPLATE) {
    skipTemplate();
    return;
  }
  dispatch(w);
}

// Returns -1 both for a missing parameter and for a parameter of 0. Callers that must tell the two
// apart look at the digit themselves, as readSwitch does, or map the -1 back to 0, as the font and
// colour tables do.
int16_t Reader::readNumber() {
  bool negative = false;
  int32_t value = 0;
  bool digits = false;
  for (;;) {
    const int c = next();
    if (c < 0) return value > 0 ? static_cast<int16_t>(negative ? -value : value) : -1;
    if (c == '-') {
      negative = true;
      continue;
    }
    if (isDigit(c)) {
      // Only the low 16 bits are carried along, so the sum cannot overflow however many digits
      // come: 65537 ends as 1.
      value = (value * 10 + (c - '0')) & 0xFFFF;
      digits = true;
      continue;
    }
    // A blank ends the word and goes with it; any other character is the
    // document's own and stays (a line end is no character here).
    if (c != ' ') back(c);
    break;
  }
  if (!digits || value == 0) return -1;
  int16_t v = static_cast<int16_t>(negative ? -value : value);
  // -1 means "no parameter".
  if (v == -1) v = -2;
  return v;
}

// For counts that may pass 16 bits, such as the length after \bin. Unlike readNumber it stops at
// the largest 32-bit value instead of wrapping, and no digits give 0.
int32_t Reader::readLong() {
  bool negative = false;
  int64_t value = 0;
  for (;;) {
    const int c = next();
    if (c < 0) break;
    if (c == '-') {
      negative = true;
      continue;
    }
    if (isDigit(c)) {
      value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
      continue;
    }
    // The character after the digits is used up as the delimiter, so binary data begins right
    // behind it; a backslash goes back because it starts the next word.
    if (c == '\\') back(c);
    break;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

void Reader::consumeDelimiter() {
  const int c = next();
  if (c != ' ') back(c);
}

// The first character is tested here because readNumber returns -1 for 0 as well as for no
// parameter, and these mean opposite things: \b0 is off, plain \b is on.
bool Reader::readSwitch() {
  const int c = next();
  if (c == '0') {
    consumeDelimiter();
    return false;
  }
  if (isDigit(c) || c == '-') {
    back(c);
    // The value does not matter, but its digits must be used up or they would show as text.
    readNumber();
    return true;
  }
  if (c != ' ') back(c);
  return true;
}

void Reader::skipUnknownParameter() {
  int c = next();
  while (isDigit(c) || c == '-') c = next();
  if (c != ' ') back(c);
}

void Reader::openGroup() {
  // depth_ goes on counting past MAX_GROUPS, where no further state is saved. The end of a
  // destination or index entry is judged by depth_, not by the size of groups_.
  ++depth_;
  if (groups_.size() < MAX_GROUPS)
    groups_.push_back({wanted_, size_, mappedFont_, font_, colour_, alignment_, left_, firstLine_, right_,
                       charWidth_, annotation_, inTable_, writtenSize_, writtenFont_});
}

// The order matters: an index entry or destination is ended while the state it was written in
// still holds, and the saved state comes back afterwards. endDestination puts back the body's
// alignment, which is then joined with the saved one below.
void Reader::closeGroup() {
  --depth_;
  if (inIndexEntry_ && depth_ < indexDepth_) endIndexEntry();
  // destinationDepth_ is the depth inside the destination's own group. For a head begun at depth
  // 2, closing an inner group goes from 3 to 2 and ends nothing; its own brace goes to 1, which is
  // below 2.
  const bool destinationEnds = destination_ != Destination::NONE && depth_ < destinationDepth_;
  if (destinationEnds) endDestination();
  if (groups_.empty()) return;
  const GroupLevel g = groups_.back();
  groups_.pop_back();
  // The size written before a head or note is the one written after it.
  if (destinationEnds) writtenSize_ = g.writtenSize;
  if (g.attributes != wanted_ || g.size != size_ || g.font != font_ || g.colour != colour_ ||
      g.annotation != annotation_)
    pending_ |= P_CHARACTER;
  wanted_ = g.attributes;
  size_ = g.size;
  mappedFont_ = g.mappedFont;
  font_ = g.font;
  colour_ = g.colour;
  // Joined, not replaced: alignment flags set inside the group stay on after it. If 0 was saved
  // and the group set Q_CENTER, the result is Q_CENTER.
  alignment_ |= g.alignment;
  left_ = g.left;
  firstLine_ = g.firstLine;
  right_ = g.right;
  charWidth_ = g.charWidth;
  annotation_ = g.annotation;
  // Must be tested before inTable_ is given back, since the difference between the two is what
  // shows that the table ended with this group.
  if (inTable_ && !g.inTable) pending_ |= P_TABLE_END;
  inTable_ = g.inTable;
}

// Letters into the word buffer; a word longer than it holds is read to its
// end and dropped.
Word Reader::readWord(int first, std::string_view* name) {
  size_t n = 0;
  bool tooLong = false;
  int c = first;
  for (; isLetter(c); c = nextRaw()) {
    // One place of the buffer stays free, so 79 letters is the longest word kept.
    if (n < WORD_BUFFER - 1) word_[n++] = static_cast<char>(c);
    else tooLong = true;
  }
  back(c);
  const std::string_view word(word_, tooLong ? 0 : n);
  // The name is a view into word_ and holds only until the next readWord; use or copy it before
  // reading another word.
  if (name != nullptr) *name = word;
  return tooLong ? NO_WORD : findWord(word);
}

// \'e9 gives 14 * 16 + 9 = 233. Both digits come through next(), so a line end between them does
// no harm.
int Reader::readHexCharacter() {
  const int h = next(), l = next();
  return l < 0 ? -1 : hexDigit(h) * 16 + hexDigit(l);
}

// Raw, as CR and LF count as data here. Stops early at the end of input.
void Reader::skipBinary(int32_t count) {
  for (int32_t i = 0; i < count && nextRaw() >= 0; ++i) {
  }
}

// The group's '{' has already been read, hence a level of 1 at the start. Nested braces are
// counted here alone and do not touch depth_ or groups_; the last '}' goes back so that closeGroup
// runs for the group itself.
void Reader::scanGroup(const GroupScan& on) {
  auto meet = [&](GroupItem::Kind kind, int c, Word w = NO_WORD) {
    if (on) on(GroupItem{kind, c, w});
  };
  int level = 1;
  for (int c; (c = next()) >= 0;) {
    if (c == '{') {
      ++level;
    } else if (c == '}') {
      if (--level == 0) {
        back(c);
        return;
      }
      meet(GroupItem::NESTED_END, c);
    } else if (c != '\\') {
      meet(GroupItem::CHARACTER, c);
    } else if (const int d = nextRaw(); d < 0) {
      return;
    } else if (d == '\\' || d == '{' || d == '}') {
      meet(GroupItem::CHARACTER, d);
    } else if (d == '\'') {
      if (const int h = readHexCharacter(); h >= 0) meet(GroupItem::HEX, h);
    } else if (!isLetter(d)) {
      meet(GroupItem::SYMBOL, d);
    } else if (const Word w = readWord(d); w == BIN) {
      // Binary data may hold bytes that look like braces, so it is skipped by its length and not
      // scanned.
      skipBinary(readLong());
    } else {
      skipUnknownParameter();
      // Unknown words are reported too, as NO_WORD.
      meet(GroupItem::WORD, 0, w);
    }
  }
}

// The untranslated-source code holds "{\", the word and the group's bytes
// up to its closing brace; the output pass keeps it quiet.
void Reader::passThroughGroup(std::string_view name) {
  beginCode(io_, Code::RTF_DATA);
  for (const char ch : std::string("{\\") + std::string(name)) io_.putByte(static_cast<uint8_t>(ch));
  int level = 1;
  for (int c; (c = next()) >= 0;) {
    // Framing bytes of the intermediate format never go into the text.
    io_.putByte(static_cast<uint8_t>(c < 0x20 ? ' ' : c));
    if (c == '{') {
      ++level;
    } else if (c == '}') {
      if (--level == 0) break;
    } else if (c == '\\') {
      // The character after a backslash is taken along with it, so that an escaped brace does not
      // change the level.
      const int d = next();
      if (d < 0) break;
      if (d == 'b' || d == 'B') {
        char word[6] = {static_cast<char>(d)};
        int n = 1;
        int e;
        while (n < 6 && isLetter(e = next())) word[n++] = static_cast<char>(e);
        if (n < 6) back(e);
        for (int i = 0; i < n; ++i) io_.putByte(static_cast<uint8_t>(word[i]));
        if (n == 6 && std::string_view(word, 6) == "binary") skipBinary(readLong());
        continue;
      }
      io_.putByte(static_cast<uint8_t>(d < 0x20 ? ' ' : d));
    }
  }
  io_.putByte(IDF_US);
  endCode(io_);
  // The group is closed here.
  --depth_;
  if (!groups_.empty()) groups_.pop_back();
}

// Passes over the file name after the word. A doubled backslash is a path separator within the
// name; a single one starts the next control word and goes back, as a brace does. A blank ends the
// name.
void Reader::skipTemplate() {
  consumeDelimiter();
  for (int c; (c = nextRaw()) >= 0;) {
    if (c == ' ') return;
    if (c == '{' || c == '}') {
      back(c);
      return;
    }
    if (c == '\\') {
      const int d = nextRaw();
      if (d == '\\') continue;
      back(d);
      back(c);
      return;
    }
  }
}

// ---- destinations

void Reader::readFontTable() {
  // Reads entries with or without braces of their own: entryLevel is 1 inside a braced entry, and
  // a '}' at 0 closes the table and goes back. In {\f0\fswiss Helv;} the word \f0 makes the font
  // and sets afterNumber, the blank after \fswiss sets inName, and "Helv" is collected up to the
  // semicolon.
  fonts_.clear();
  size_t pool = 0;
  Font* current = nullptr;
  bool inName = false, afterNumber = false;
  int entryLevel = 0;
  for (int c; (c = next()) >= 0;) {
    if (c == '{') {
      if (entryLevel == 0) {
        entryLevel = 1;
        continue;
      }
      // A nested group inside an entry ({\*\panose ...}) is passed over.
      int level = 1;
      for (int d; level > 0 && (d = next()) >= 0;) {
        // The escaped character is swallowed, so an escaped brace is not counted.
        if (d == '\\') next();
        else if (d == '{') ++level;
        else if (d == '}') --level;
      }
      continue;
    }
    if (c == '}') {
      if (entryLevel == 0) {
        back(c);
        break;
      }
      entryLevel = 0;
      inName = afterNumber = false;
      continue;
    }
    if (c == ';') {
      inName = afterNumber = false;
      if (current != nullptr && current->name == "MS LineDraw") lineDrawFont_ = current->number;
      current = nullptr;
      continue;
    }
    if (inName) {
      if (pool < MAX_FONT_NAME && current != nullptr) {
        current->name.push_back(static_cast<char>(c));
        ++pool;
      }
      continue;
    }
    if (c == '\\') {
      const int d = next();
      if (d == 'f' || d == 'F') {
        const int e = next();
        // Looked at and given back: a digit or minus makes this a font number, while in \froman or
        // \fswiss the letter belongs to a longer word.
        back(e);
        if (isDigit(e) || e == '-') {
          // Font 0 is a font like any other here (the reader's "no
          // parameter" would make it 65535).
          const int16_t number = std::max<int16_t>(0, readNumber());
          if (fonts_.size() < MAX_FONTS) fonts_.push_back({number, {}});
          else fonts_.back() = {number, {}};
          // Taken anew after each addition, because a growing vector may move its fonts and leave
          // an older pointer dangling.
          current = &fonts_.back();
          afterNumber = true;
          continue;
        }
      }
      // Other words of the entry (\froman, \fcharset0) with their digits.
      for (int e = d; (e = next()) >= 0;) {
        if (!isLetter(e) && !isDigit(e) && e != '-') {
          if (e == ' ' && afterNumber) inName = true;
          else back(e);
          break;
        }
      }
      continue;
    }
    if (afterNumber && c == ' ') {
      inName = true;
      continue;
    }
    // A name can start with no blank seen here: in "\f0 Helv;" readNumber has used up the blank,
    // so 'H' itself is the first sign of the name.
    if (afterNumber) {
      inName = true;
      if (current != nullptr && pool < MAX_FONT_NAME) {
        current->name.push_back(static_cast<char>(c));
        ++pool;
      }
    }
  }
  // The fonts written: the map's lines, each with the document font whose
  // name is the line's (or holds it); without a map the document's fonts.
  readFontMap();
  writtenFonts_.clear();
  // Names are compared in capitals, so case makes no difference.
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (const FontMapLine& line : fontMap_) {
    const std::string name = upper(line.name);
    int16_t number = -1;
    for (const Font& f : fonts_)
      if (upper(f.name) == name) {
        number = f.number;
        break;
      }
    // Tried when no name is equal: a map line "Helv" finds the document's "Helvetica". Here the
    // last font that matches is taken, where the exact search takes the first. An empty name is
    // kept out, as it would be found in every font.
    if (number < 0)
      for (const Font& f : fonts_)
        if (!name.empty() && upper(f.name).find(name) != std::string::npos) number = f.number;
    writtenFonts_.push_back({number, line.value, line.name});
  }
  if (fontMap_.empty())
    for (const Font& f : fonts_) writtenFonts_.push_back({f.number, -1, f.name});
  beginCode(io_, Code::FONT_TABLE);
  writeDecimalParam(io_, static_cast<uint16_t>(writtenFonts_.size()));
  writeDecimalParam(io_, 3);
  for (const WrittenFont& f : writtenFonts_) {
    writeHexByteParam(io_, 0);
    // With a map the font goes by the map's value, without one by the document's own number.
    writeDecimalParam(io_, static_cast<uint16_t>(fontMap_.empty() ? f.number : f.value));
    writeTextParam(io_, f.name);
  }
  writeHexByteParam(io_, 0);
  endCode(io_);
}

// The font-map file, "rtf-xxx.dat" or the /V option's name after its "F":
// lines "name;value", the value a number, a letter (A is 1) or a word
// that replaces the name; '#' starts a comment line.
void Reader::readFontMap() {
  // Leaves fontMap_ empty when the file cannot be opened, and readFontTable then writes the
  // document's own fonts.
  fontMap_.clear();
  std::string name = "rtf-xxx.dat";
  const std::string& v = eng_.options.variant;
  if (v.size() >= 2 && (v[1] == 'f' || v[1] == 'F')) name = v.substr(2, 7);
  const int handle = openCompanionFile(eng_.files, "", name);
  if (handle < 0) return;
  std::string text(MAX_FONT_MAP, '\0');
  const int32_t n = eng_.files.readFile(handle, text.data(), MAX_FONT_MAP);
  eng_.files.closeFile(handle);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    // Steps over a whole run of line ends, so CR LF pairs and blank lines make no entries.
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string::npos) at = text.size();
    const size_t semicolon = line.find(';');
    if (line.empty() || line[0] == '#' || semicolon == std::string_view::npos) continue;
    FontMapLine entry{std::string(line.substr(0, semicolon)), -1};
    const std::string_view value = line.substr(semicolon + 1);
    // For the line "Helv;5" the value is 5, for "Helv;B" it is 2, and "Helv;Swiss" renames the
    // font to Swiss and leaves the value at -1.
    if (!value.empty() && isDigit(value[0])) {
      int number = 0;
      for (size_t i = 0; i < value.size() && isDigit(value[i]) && number < 10000; ++i) number = number * 10 + (value[i] - '0');
      entry.value = static_cast<int16_t>(number);
    } else if (value.size() >= 2 && isLetter(value[0]) && isLetter(value[1])) {
      // A word: the name the font goes by.
      size_t k = 0;
      while (k < value.size() && value[k] != ' ') ++k;
      entry.name = std::string(value.substr(0, k));
    } else if (!value.empty() && isLetter(value[0])) {
      entry.value = static_cast<int16_t>(std::toupper(static_cast<unsigned char>(value[0])) - 'A' + 1);
    }
    if (fontMap_.size() < MAX_FONT_MAP / 2) fontMap_.push_back(std::move(entry));
  }
}

void Reader::readColourTable() {
  // The last element is the entry being read, and a semicolon opens the next. In
  // "\colortbl;\red255;" the first semicolon leaves colour 0 black and opens colour 1, which
  // \red255 then fills.
  colours_.assign(1, {0, 0, 0});
  for (int c; (c = next()) >= 0;) {
    if (c == '}') {
      back(c);
      return;
    }
    if (c == ';') {
      // Each ';' ends an entry; at most 32 are kept.
      if (colours_.size() < MAX_COLOURS) colours_.push_back({0, 0, 0});
      continue;
    }
    if (c != '\\') continue;
    const Word w = readWord(nextRaw());
    const int16_t v = (w == RED || w == GREEN || w == BLUE) ? readNumber() : (skipUnknownParameter(), int16_t{-1});
    // readNumber turns \red0 into -1; the clamp brings it back to 0.
    const auto value = static_cast<uint8_t>(std::clamp<int>(v, 0, 255));
    if (w == RED) colours_.back().red = value;
    else if (w == GREEN) colours_.back().green = value;
    else if (w == BLUE) colours_.back().blue = value;
  }
}

// The picture, one hex byte a character, padded with zero bytes to 30.
void Reader::writeDateTime(std::string_view picture) {
  beginCode(io_, Code::DATE_TIME);
  for (size_t i = 0; i < std::max<size_t>(30, picture.size()); ++i)
    writeHexByteParam(io_, i < picture.size() ? static_cast<uint8_t>(picture[i]) : 0);
  endCode(io_);
}

// The picture's words, then its bytes, hex pairs or binary after \bin,
// handed to the engine's object writer as they are read.
void Reader::readPicture() {
  int16_t type = 0;
  int32_t w = 0, h = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
  // Below 0 the data is hex text; from 0 up it is the number of raw bytes that follow.
  int32_t binary = -1;
  for (;;) {
    const int c = next();
    if (c < 0) return;
    if (c == '}') {
      back(c);
      return;
    }
    if (c == '{') {
      // A nested group (\*\blipuid ...) is passed over.
      openGroup();
      skipGroup();
      // Takes the '}' that skipGroup gave back, since closeGroup is called here and not by the
      // main loop.
      next();
      closeGroup();
      continue;
    }
    if (c != '\\') {
      // The first character that starts no control word is already picture data and must not be
      // lost.
      back(c);
      break;
    }
    const int d = nextRaw();
    if (!isLetter(d)) {
      if (d == '*') continue;
      back(d);
      break;
    }
    switch (readWord(d)) {
      case WMETAFILE: type = TYPE_METAFILE; skipUnknownParameter(); break;
      case MACPICT: type = TYPE_MAC_PICTURE; skipUnknownParameter(); break;
      case PICW: w = readNumber(); break;
      case PICH: h = readNumber(); break;
      case PICWGOAL: goalW = readNumber(); break;
      case PICHGOAL: goalH = readNumber(); break;
      case PICSCALEX: scaleX = readNumber(); break;
      case PICSCALEY: scaleY = readNumber(); break;
      case BIN: binary = readLong(); break;
      default: skipUnknownParameter(); break;
    }
    // Leaves at once, as the very next byte is data and must not be read as a control word.
    if (binary >= 0) break;
  }
  // A goal width of 1440 at 50 percent becomes 720. A scale of -1, meaning none was given, changes
  // nothing.
  if (scaleX > 0 && scaleX != 100) goalW = goalW * scaleX / 100;
  if (scaleY > 0 && scaleY != 100) goalH = goalH * scaleY / 100;
  int32_t left = binary;
  int pendingHigh = -1;
  // Gives one picture byte a call and -1 at the end, whichever form the data has, so the object
  // writer need not know the form.
  const ByteSource source = [&]() -> int {
    if (left >= 0) return left-- > 0 ? nextRaw() : -1;
    for (;;) {
      const int c = next();
      if (c < 0) return -1;
      if (c == '}' || c == '{' || c == '\\') {
        // The closing brace goes back for the main loop, which must still close the group.
        back(c);
        return -1;
      }
      if (!std::isxdigit(c)) continue;
      // The first digit of a pair waits: for "4A" 4 is held, and the A then makes 4 * 16 + 10 =
      // 74. Blanks between digits are ignored, and an odd digit at the end yields no byte.
      if (pendingHigh < 0) {
        pendingHigh = hexDigit(c);
        continue;
      }
      const int byte = pendingHigh * 16 + hexDigit(c);
      pendingHigh = -1;
      return byte;
    }
  };
  if ((type != TYPE_METAFILE && type != TYPE_MAC_PICTURE) || (type == TYPE_MAC_PICTURE && annotation_)) {
    // A picture that is not kept must still be read to its end, or its hex digits would come out
    // as text.
    while (source() >= 0) {
    }
    return;
  }
  flushPending();
  EmbeddedObject object;
  object.type = type;
  if (type == TYPE_METAFILE) {
    object.width = static_cast<uint16_t>(w);
    object.height = static_cast<uint16_t>(h);
    object.extra[0] = static_cast<uint16_t>(goalW);
    object.extra[1] = static_cast<uint16_t>(goalH);
  } else {
    // Macintosh picture sizes are in units of 1/72 inch, 20 twips each: a width of 100 becomes
    // 2000. Without a goal size this size stands in for it.
    object.width = static_cast<uint16_t>(w * 20);
    object.height = static_cast<uint16_t>(h * 20);
    object.extra[0] = static_cast<uint16_t>(goalW > 0 ? goalW : w * 20);
    object.extra[1] = static_cast<uint16_t>(goalH > 0 ? goalH : h * 20);
  }
  writeEmbeddedObject(eng_, object, source, 1);
  // What the object writer left of the data is passed over.
  while (source() >= 0) {
  }
}

void Reader::beginHead(Word word) {
  consumeDelimiter();
  // What the body still has pending is written before the head begins, so that it does not land
  // inside the head.
  flushPending();
  const bool foot = word == FOOTER || word == FOOTERL || word == FOOTERR || word == FOOTERF;
  const uint8_t placements[] = {4, 16, 9, 6, 18, 11};
  int which = word == HEADERL || word == FOOTERL ? 1 : word == HEADERR || word == FOOTERR ? 2 : 0;
  // Three placements for heads, then three for feet, each for all pages, left pages and right
  // pages: \footerr takes entry 3 + 2, which is 11. A first-page head uses the first entry of its
  // half.
  headPlacement_ = placements[(foot ? 3 : 0) + which];
  firstPageHead_ = word == HEADERF || word == FOOTERF;
  // On a title page the other pages' head is written after the first page.
  // Every such head of the title page waits, one after the other.
  if (titlePage_ && pageNumber_ == 1 && !firstPageHead_) {
    if (!holdingHead_) heldHead_.clear();
    holdingHead_ = true;
    io_.redirectOutput(
        [this](uint8_t b) {
          // Bytes past the limit are dropped.
          if (heldHead_.size() < MAX_HELD_HEAD) heldHead_.push_back(static_cast<char>(b));
        },
        [this]() -> int {
          if (heldHead_.empty()) return -1;
          // Removes and returns the last byte held, so that output can be taken back from the held
          // text too.
          const int b = static_cast<uint8_t>(heldHead_.back());
          heldHead_.pop_back();
          return b;
        });
  }
  beginCode(io_, foot ? Code::FOOTER : Code::HEADER);
  writeHexByteParam(io_, headPlacement_);
  writeDecimalParam(io_, 2);
  writeDecimalParam(io_, static_cast<uint16_t>(leftColumn()));
  writeDecimalParam(io_, static_cast<uint16_t>(rightColumn()));
  writeDecimalParam(io_, 1);
  writeDecimalParam(io_, static_cast<uint16_t>(foot ? footerLines_ : headerLines_));
  endCode(io_);
  destination_ = Destination::HEAD;
  destinationDepth_ = depth_;
  headLines_ = 0;
  headHeight_ = 0;
  // The head has lines, alignment and tabs of its own. The body's are kept here and come back in
  // endDestination, so the body goes on in mid-line where it stopped.
  savedLineWidth_ = lineWidth_;
  savedAlignment_ = alignment_;
  savedTabs_ = tabs_;
  lineWidth_ = 0;
}

void Reader::beginFootnote() {
  consumeDelimiter();
  const uint16_t attributes = wanted_;
  // The body's attributes are switched off before the note code and wanted again after it, so the
  // code stands outside them and the note's text starts with them.
  wanted_ = 0;
  pending_ |= P_CHARACTER;
  flushPending();
  beginCode(io_, Code::NOTE);
  // The note number goes out as two bytes, high one first: 300 is written as 1 and 44.
  for (const uint8_t b : {noteKind_, static_cast<uint8_t>(footnoteNumber_ >> 8), static_cast<uint8_t>(footnoteNumber_),
                          uint8_t{0}, uint8_t{2}, uint8_t{0}, uint8_t{2}, uint8_t{1}, uint8_t{0xFF}})
    writeHexByteParam(io_, b);
  writeDecimalParam(io_, static_cast<uint16_t>(leftColumn()));
  writeDecimalParam(io_, static_cast<uint16_t>(rightColumn()));
  writeHexByteParam(io_, 0x8D);
  endCode(io_);
  ++footnoteNumber_;
  if (footnoteNumberWanted_) writeCode(io_, Code::NOTE_NUMBER);
  footnoteNumberWanted_ = false;
  destination_ = Destination::FOOTNOTE;
  destinationDepth_ = depth_;
  savedLineWidth_ = lineWidth_;
  savedAlignment_ = alignment_;
  savedTabs_ = tabs_;
  lineWidth_ = 0;
  wanted_ = attributes;
  pending_ |= P_CHARACTER;
}

void Reader::endDestination() {
  const Destination d = destination_;
  // Cleared first; convert() calls this at the end of input until it finds NONE.
  destination_ = Destination::NONE;
  endAlignment();
  const uint16_t attributes = wanted_;
  // Emptied just for endAttributes, so that no attribute runs on past the destination's end; the
  // wish itself is kept and marked pending for the text that follows.
  wanted_ = 0;
  endAttributes();
  wanted_ = attributes;
  pending_ |= P_CHARACTER;
  endStyleUse();
  if (d == Destination::HEAD) {
    // The head's last paragraph end makes no line of its own.
    if (takeBackExactly(codeStart(Code::HNL, true))) {
      // One line counts 2 here and 240 twips in height, so the lower bounds below amount to one
      // line: even an empty head is given that much.
      headLines_ -= 2;
      headHeight_ -= 240;
    }
    beginCode(io_, Code::END_OF_HEADER_FOOTER);
    writeHexByteParam(io_, static_cast<uint8_t>(std::clamp(headLines_, 2, 255)));
    writeHexByteParam(io_, headPlacement_);
    writeDecimalParam(io_, static_cast<uint16_t>(std::clamp<int32_t>(headHeight_, 240, 0xFFFF)));
    if (firstPageHead_) writeDecimalParam(io_, 1);
    endCode(io_);
    // After the end code, so that the held text has the head complete with its end.
    if (holdingHead_ && io_.outputRedirected()) io_.restoreOutput();
  } else {
    writeCode(io_, Code::END_OF_NOTE);
  }
  lineWidth_ = savedLineWidth_;
  alignment_ = savedAlignment_;
  tabs_ = savedTabs_;
}

}  // namespace rtf

int convertRtf(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  // Declared outside the frame call because the convert function holds it by reference.
  rtf::Reader reader(eng);
  runReaderFrame(eng, {.title = RTF_TITLE,
                       .ioBuffer = rtf::IO_BUFFER,
                       .readHeader = [](int) { return 0; },
                       .convert = [&] { reader.convert(); }});
}

}  // namespace vxr::conv::ms
