// The RTF destinations that mark text rather than hold it: fields (their
// instruction decides what is written and whether the result shows),
// bookmarks, index and contents entries, annotations, list text.
#include <algorithm>
#include <cctype>
#include <utility>

#include "convert/engine/characters.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/rtf_reader.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::ms::rtf {

namespace {

constexpr size_t MAX_FIELD_WORD = 200;
constexpr size_t MAX_INSTRUCTION = 400;
constexpr size_t MAX_FILE_NAME = 99;
constexpr size_t MAX_RESULT = 2048;
constexpr size_t MAX_BOOKMARK = 255;
// A published bookmark takes back at most this much output.
constexpr size_t MAX_TAKE_BACK = 32768;

// The first blank-delimited word of a text, without its quotes.
std::string firstWord(std::string_view text, size_t limit) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  std::string word;
  const bool quoted = text[i] == '"';
  if (quoted) ++i;
  for (; i < text.size() && word.size() < limit; ++i) {
    if (quoted ? text[i] == '"' : text[i] == ' ') break;
    word.push_back(text[i]);
  }
  return word;
}

// The picture of a date or time field's \@ switch in the engine's letters:
// 1 day, 2 month, 3 month name, 5 two-digit year, 4 year, 6 weekday, 7 and
// 8 hours (24 and 12), 9 minutes, 0 AM/PM; % for two digits, $ for a short
// name.
std::string datePicture(std::string_view rest, bool date) {
  size_t i = rest.find('@');
  if (i == std::string_view::npos) return date ? "2/1/5" : "8:9 0";
  ++i;
  while (i < rest.size() && rest[i] == ' ') ++i;
  const bool quoted = i < rest.size() && rest[i] == '"';
  if (quoted) ++i;
  std::string out;
  while (i < rest.size()) {
    const char c = rest[i];
    // A quoted picture ends at its quote, a bare one at the next switch.
    if (quoted && c == '"') break;
    if (!quoted && c == ' ' && i + 1 < rest.size() && rest[i + 1] == '\\') break;
    if (c == '"' || c == '\\' || c == 's') {
      ++i;
      continue;
    }
    if (c == '\'') {
      for (++i; i < rest.size() && rest[i] != '\''; ++i) out.push_back(rest[i]);
      ++i;
      continue;
    }
    if (rest.substr(i, 5) == "AM/PM" || rest.substr(i, 5) == "am/pm") {
      out.push_back('0');
      i += 5;
      continue;
    }
    size_t n = 1;
    while (i + n < rest.size() && rest[i + n] == c) ++n;
    auto two = [&](char digit) { n >= 2 ? out.append({'%', digit}) : out.append(1, digit); };
    switch (c) {
      case 'M': n == 1 ? out.append("2") : n == 2 ? out.append("%2") : n == 3 ? out.append("$3") : out.append("3"); break;
      case 'd': n == 1 ? out.append("1") : n == 2 ? out.append("%1") : n == 3 ? out.append("$6") : out.append("6"); break;
      case 'H': two('7'); break;
      case 'h': two('8'); break;
      case 'm': two('9'); break;
      case 'y': out.push_back(n <= 2 ? '5' : '4'); break;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

}  // namespace

// The instruction's first word, lower case.
std::string Reader::readFieldWord() {
  std::string word;
  int c = next();
  // A group around the instruction ({ PAGE }) is entered.
  while (c == ' ' || c == '{') {
    if (c == '{') openGroup();
    c = next();
  }
  for (; c >= 0 && c != ' ' && c != '}' && c != '\\' && c != '{'; c = next())
    if (word.size() < MAX_FIELD_WORD) word.push_back(static_cast<char>(std::tolower(c)));
  back(c);
  return word;
}

// The rest of the instruction up to its group's end, which is given back:
// its text, escaped characters and switches; words inside are dropped.
std::string Reader::readInstructionRest() {
  std::string rest;
  auto add = [&](int c) {
    if (rest.size() < MAX_INSTRUCTION) rest.push_back(static_cast<char>(c));
  };
  scanGroup([&](const GroupItem& item) {
    if (item.kind == GroupItem::SYMBOL) {
      // A switch (\@, \*, \l): kept with its backslash.
      add('\\');
      add(item.c);
    } else if (item.kind == GroupItem::CHARACTER || item.kind == GroupItem::HEX) {
      add(item.c);
    }
  });
  return rest;
}

// Writes what the instruction stands for; true when that replaces the
// field's result.
bool Reader::fieldInstruction(const std::string& word, const std::string& rest) {
  if (word != "import") flushPending();
  if (word == "page") {
    if (rest.size() > 3) {
      const int style = rest.find("rom") != std::string::npos   ? 4
                        : rest.find("ROM") != std::string::npos ? 5
                        : rest.find("alp") != std::string::npos ? 2
                        : rest.find("ALP") != std::string::npos ? 3
                                                                : 0;
      beginCode(io_, Code::PAGE_NUMBER_START);
      for (const unsigned v : {0u, 0u, ((pageNumber_ >> 8) & 0x7F) + (style >= 4 ? 0x80 : 0), pageNumber_ & 0xFF,
                               static_cast<unsigned>(style)})
        writeHexByteParam(io_, static_cast<uint8_t>(v));
      endCode(io_);
    }
    writeCode(io_, Code::PAGE_NUMBER);
    return true;
  }
  if (word == "numpages") {
    writeCode(io_, roleCode("number-of-pages"));
    return true;
  }
  if (word == "date" || word == "time") {
    writeDateTime(datePicture(rest, word == "date"));
    return true;
  }
  if (word == "include") {
    beginCode(io_, roleCode("include-file"));
    writeTextParam(io_, firstWord(rest, MAX_FILE_NAME));
    endCode(io_);
    return false;
  }
  if (word == "import") {
    // A frame asked for and not yet open waits for the field's end.
    if ((pending_ & P_FRAME_START) && frameRequested_ && !frameOpen_) {
      frameHeld_ = true;
      pending_ = static_cast<uint16_t>(pending_ & ~P_FRAME_START);
    }
    return true;
  }
  if (word == "ref") {
    // Where it starts, for a published bookmark to take back.
    referenceAt_ = io_.outputRedirected() ? -1 : int64_t{io_.getOutputCount()};
    beginCode(io_, roleCode("cross-reference"));
    const size_t from = std::min(rest.size(), rest.find_first_not_of(' '));
    writeTextParam(io_, std::string_view(rest).substr(from));
    endCode(io_);
    return false;
  }
  if (word == "symbol") {
    const size_t from = rest.find_first_not_of(' ');
    int number = 0;
    for (size_t i = from; i < rest.size() && isDigit(rest[i]) && number < 1000; ++i) number = number * 10 + (rest[i] - '0');
    symbolCharacter(number);
    // The result repeats the character in its font: shown once.
    return true;
  }
  return false;
}

// A symbol's number as a character of the Symbol font, else the number
// kept in a code of its own.
void Reader::symbolCharacter(int number) {
  const SymbolChar c = symbolFontChar(number);
  switch (c.kind) {
    case SymbolKind::TEXT: text(c.byte); return;
    case SymbolKind::EXTENDED:
      beginCode(io_, Code::EXTENDED_CHAR);
      writeHexByteParam(io_, c.byte);
      endCode(io_);
      break;
    case SymbolKind::LATIN: writeChar(eng_, c.byte, 819); break;
    case SymbolKind::NONE:
      beginCode(io_, Code::CODE_PAGE_CHAR);
      writeDecimalParam(io_, SYMBOL_CODE_PAGE);
      writeHexByteParam(io_, c.byte);
      endCode(io_);
      text('_');
      return;
  }
  lineWidth_ += charWidth_;
}

// The bookmark code for a page reference carries the page the result
// shows: the result is read ahead, its digits taken, and given back.
void Reader::pageReference(const std::string& name) {
  std::string raw;
  int level = 1;
  for (int c; raw.size() < MAX_RESULT && (c = nextRaw()) >= 0;) {
    raw.push_back(static_cast<char>(c));
    if (c == '{') ++level;
    else if (c == '}' && --level == 0) break;
  }
  std::string digits;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\') {
      // A word and its parameter, or an escaped character, are no digits.
      ++i;
      while (i < raw.size() && isLetter(raw[i])) ++i;
      while (i < raw.size() && (isDigit(raw[i]) || raw[i] == '-')) ++i;
      continue;
    }
    if (isDigit(c) && digits.size() < 10) digits.push_back(c);
  }
  for (auto c = raw.rbegin(); c != raw.rend(); ++c) back(static_cast<uint8_t>(*c));
  beginCode(io_, roleCode("bookmark"));
  writeHexByteParam(io_, 0);
  writeDecimalParam(io_, 0);
  writeTextParam(io_, name);
  writeTextParam(io_, digits.empty() ? std::string_view("?") : std::string_view(digits));
  endCode(io_);
}

void Reader::readField() {
  readFieldGroup();
  if (std::exchange(frameHeld_, false) && frameRequested_) pending_ |= P_FRAME_START;
}

void Reader::readFieldGroup() {
  consumeDelimiter();
  const int fieldDepth = depth_;
  bool ownOutput = false;
  std::string reference;
  for (int c; (c = next()) >= 0;) {
    if (c == '{') {
      openGroup();
      continue;
    }
    if (c == '}') {
      closeGroup();
      if (depth_ < fieldDepth) return;
      continue;
    }
    if (c != '\\') continue;
    const int d = nextRaw();
    if (!isLetter(d)) continue;
    const Word w = readWord(d);
    if (w == FLDINST) {
      consumeDelimiter();
      const std::string word = readFieldWord();
      const std::string rest = readInstructionRest();
      ownOutput = fieldInstruction(word, rest);
      if (word == "pageref") reference = firstWord(rest, MAX_BOOKMARK);
      continue;
    }
    if (w == FLDRSLT) {
      consumeDelimiter();
      if (ownOutput) {
        skipGroup();
        continue;
      }
      if (!reference.empty()) pageReference(reference);
      // The result is ordinary text: the main loop reads it, and the
      // field ends with its group.
      return;
    }
    if (w == BIN) skipBinary(readLong());
    else skipUnknownParameter();
  }
}

// ---- bookmarks

void Reader::readBookmark(Word word) {
  consumeDelimiter();
  if (word == BKMKPUB) {
    publishedBookmark_ = true;
    return;
  }
  bool published = std::exchange(publishedBookmark_, false);
  std::string name;
  scanGroup([&](const GroupItem& item) {
    // Named inside the group, it is published all the same.
    if (item.kind == GroupItem::WORD) published = published || item.word == BKMKPUB;
    // The name is a parameter: no framing bytes in it.
    else if (item.kind != GroupItem::NESTED_END && item.c >= 0x20 && name.size() < MAX_BOOKMARK)
      name.push_back(static_cast<char>(item.c));
  });
  // A published bookmark stands for what was written since the last
  // cross-reference: that goes, and the bookmark with it.
  if (published) {
    takeBackToReference();
    return;
  }
  beginCode(io_, roleCode("bookmark"));
  writeHexByteParam(io_, word == BKMKSTART ? 1 : 2);
  writeDecimalParam(io_, 0);
  for (const char c : name) io_.putByte(static_cast<uint8_t>(c));
  io_.putByte(IDF_US);
  writeTextParam(io_, "1");
  endCode(io_);
}

// Back to the most recent cross-reference code, that code included, when
// it is still there and near; otherwise the output stays as it is.
void Reader::takeBackToReference() {
  const int64_t at = std::exchange(referenceAt_, -1);
  if (at < 0 || io_.outputRedirected()) return;
  const int64_t now = io_.getOutputCount();
  if (now < at || now - at > static_cast<int64_t>(MAX_TAKE_BACK)) return;
  std::string taken;
  for (int b; static_cast<int64_t>(taken.size()) < now - at && (b = io_.unputByte()) >= 0;)
    taken.push_back(static_cast<char>(b));
  std::reverse(taken.begin(), taken.end());
  if (static_cast<int64_t>(taken.size()) == now - at && taken.starts_with(codeStart(roleCode("cross-reference"))))
    return;
  for (const char c : taken) io_.putByte(static_cast<uint8_t>(c));
}

// ---- index and contents entries

void Reader::beginIndexEntry(Word word) {
  consumeDelimiter();
  if (inIndexEntry_) return;
  hiddenBeforeEntry_ = hiddenOpen_;
  if (hiddenOpen_) {
    io_.putByte(IDF_US);
    endCode(io_);
    hiddenOpen_ = false;
    lineWidth_ = savedLineWidth_;
  }
  inIndexEntry_ = true;
  indexDepth_ = depth_;
  indexLevel_ = word == XE ? 0x20 : 0;
  indexCodeBegun_ = indexCodeOpen_ = false;
  entryHidden_ = false;
}

// A character of the entry: the hidden part goes into its code, the first
// visible one closes the code and is text.
void Reader::indexText(int c) {
  if (!indexCodeBegun_) {
    beginCode(io_, roleCode("index-entry"));
    writeHexByteParam(io_, indexLevel_);
    indexCodeBegun_ = indexCodeOpen_ = true;
  }
  if (indexCodeOpen_ && (entryHidden_ || hiddenBeforeEntry_ || (wanted_ & A_HIDDEN))) {
    if (c >= 0x20) io_.putByte(static_cast<uint8_t>(c));
    return;
  }
  if (indexCodeOpen_) {
    io_.putByte(IDF_US);
    endCode(io_);
    indexCodeOpen_ = false;
  }
  io_.putByte(static_cast<uint8_t>(c));
  lineWidth_ += charWidth_;
}

void Reader::endIndexEntry() {
  inIndexEntry_ = false;
  if (!indexCodeBegun_) {
    beginCode(io_, roleCode("index-entry"));
    writeHexByteParam(io_, indexLevel_);
    indexCodeOpen_ = true;
  }
  if (indexCodeOpen_) {
    io_.putByte(IDF_US);
    endCode(io_);
  }
  indexCodeOpen_ = indexCodeBegun_ = false;
  beginCode(io_, roleCode("index-entry-end"));
  writeHexByteParam(io_, indexLevel_);
  endCode(io_);
  // Hidden text that was open goes on after the entry.
  if (hiddenBeforeEntry_) pending_ |= P_CHARACTER;
}

// ---- annotations and list text

void Reader::beginAnnotation(Word word) {
  consumeDelimiter();
  annotation_ = true;
  pending_ |= P_CHARACTER;
  if (word != ANNOTATION) return;
  // Its marks and nested groups up to the first text at its own level.
  for (int c; (c = next()) >= 0;) {
    if (c == '{') {
      openGroup();
      skipGroup();
      next();
      closeGroup();
      continue;
    }
    if (c == '\\') {
      const int d = nextRaw();
      if (isLetter(d)) {
        if (readWord(d) == BIN) skipBinary(readLong());
        else skipUnknownParameter();
        continue;
      }
      back(d);
    }
    back(c);
    return;
  }
}

void Reader::skipListText() {
  consumeDelimiter();
  for (int c; (c = nextRaw()) >= 0;) {
    if (c == '\\' || c == '{' || c == '}') {
      back(c);
      return;
    }
  }
}

}  // namespace vxr::conv::ms::rtf
