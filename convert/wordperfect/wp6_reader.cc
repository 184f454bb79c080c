// The entry of vxr_vwp6: the header test, the packet index (fonts), the
// opening codes and the main loop over the document area.
#include "convert/wordperfect/wp6_reader.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/wordperfect/shared_routines.h"
#include "convert/wordperfect/wp6_format.h"

namespace vxr::wp {
namespace {

using conv::Code;
using wp6::Action;
using wp6::FunctionRow;
using wp6::Kind;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t WP6_BUFFER_SIZE = 2048;
constexpr const char* TITLE = "WordPerfect 6.0";

// A font is found by its number, not by its place in fonts_. The flags are single bits of the
// descriptor packet, and the font codes carry flagB before flagA.
struct Font {
  uint16_t number = 0;  // 1-based position of its entry in the packet index
  uint16_t flagA = 0, flagB = 0;
  std::string name;
};

// WordPerfect 6 units (1/1200 inch) to twips.
constexpr uint32_t twipsOf(uint16_t units) { return static_cast<uint32_t>(units) * 6 / 5; }
// Rounds to the nearest column of 144 twips: 1440 gives 10, 71 gives 0 and 72 gives 1.
constexpr uint32_t columnsOf(int32_t twips) { return static_cast<uint32_t>((twips + 72) / 144); }
// The same with lines of 240 twips: a page height of 15840 gives 66.
constexpr uint32_t linesOf(int32_t twips) { return static_cast<uint32_t>((twips + 120) / 240); }

// "Times Roman 10pt" -> "Times Roman": a size word goes, then outer blanks.
std::string cleanFontName(std::string name) {
  // The cut runs from the first digit to the next blank, or to the end of the name, and only once.
  // Letters before the digit stay, so "CG10 Times" becomes "CG Times"; a name that is all size
  // comes back empty.
  const size_t digit = name.find_first_of("0123456789");
  if (digit != std::string::npos) {
    const size_t blank = name.find(' ', digit);
    name.erase(digit, blank == std::string::npos ? std::string::npos : blank - digit);
  }
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

// Both are file offsets: documentArea is where the text starts, index where the packet index
// starts.
struct Header {
  uint32_t documentArea = 0;
  uint32_t index = wp6::HEADER_SIZE;
};

// The header test, every field in order, the last failure winning. 0 or the code.
int testHeader(const uint8_t h[wp6::HEADER_SIZE], uint32_t fileSize, Header& out) {
  int result = 0;
  if (h[0] != 0xFF || h[1] != 'W' || h[2] != 'P' || h[3] != 'C') result = conv::ERR_INVALID_DOCUMENT;
  out.documentArea = static_cast<uint32_t>(h[4] | h[5] << 8 | h[6] << 16) | static_cast<uint32_t>(h[7]) << 24;
  // An area that starts exactly at the end of the file passes and gives a document without text.
  if (out.documentArea > fileSize) result = conv::ERR_INVALID_DOCUMENT;
  if (h[8] != 1) result = conv::ERR_INVALID_DOCUMENT;
  if (h[9] != 0x0A) result = conv::ERR_INVALID_DOCUMENT;
  // 6.1 (minor 1) is read the same way; what it adds is skipped by length.
  if (h[10] != 2) result = conv::ERR_INVALID_DOCUMENT;
  // Tested last, so an encrypted document is reported as such even when an earlier field failed.
  if (readWordAt(h + 12) != 0) result = conv::ERR_ENCRYPTED;
  // 6.0 puts the index right after the header; 6.1 says where it starts.
  out.index = std::max<uint32_t>(readWordAt(h + 14), wp6::HEADER_SIZE);
  return result;
}

// Turns the document area into codes of the intermediate document. The calls have an order:
// readPacketIndex works on the file handle before the buffers are opened, writeOpening needs the
// fonts it found, and run needs the current font and tabs that writeOpening sets. The handlers
// share the page, margin, font and tab state below, and later functions are worked out from it.
class Reader : private conv::CodeWriter<conv::Streams, conv::DecimalRange::LONG> {
 public:
  explicit Reader(conv::Engine& eng) : CodeWriter(eng.io), eng_(eng), out_(eng.io) {
    for (int k = 0; k < 50; ++k) stops_[k] = static_cast<int16_t>(-1440 + 720 * k);
  }

  // The fonts of the packet index. Fails through the engine (2, 8, 16).
  void readPacketIndex(int document, uint32_t at);
  void writeOpening();
  void run();

 private:
  // ---- output

  void dispatch(uint8_t b);
  void skip(const FunctionRow* row);
  // The whole variable-length function from its function byte on; empty
  // when its flags byte says it has no effect.
  bool readBlock(uint8_t function, uint8_t sub, Bytes& block);
  void single(Action a);
  void fixed(const FunctionRow& row);
  void variable(Action a, const Bytes& d);

  void writeCharacter(uint8_t set, uint16_t number);
  void writeFontChange(const Font& f, uint32_t height);
  void writeSizeChange(uint32_t newHeight);
  void attribute(uint8_t a, bool on);
  void writeMargins();
  void writeTabDefinition();
  void tabSet(const Bytes& d);
  void tabGroup(uint8_t sub, const Bytes& d);
  int findTabStop(int32_t position, bool next) const;
  // Relative stops are counted from the left margin: with a margin of 1440, a stop of 720 lies at
  // 2160.
  int32_t absoluteStop(int i) const { return stops_[i] + (relativeTabs_ ? leftMargin_ : 0); }
  const Font* fontNumbered(uint16_t number) const;

  conv::Engine& eng_;
  conv::Streams& out_;
  std::vector<Font> fonts_;
  // How many fonts came from the index. A stand-by font added by writeOpening lies beyond this
  // count, so it is neither in the table nor found by number.
  size_t fontsInTable_ = 0;

  // While this is false, text is dropped and functions are passed over by length, until an output
  // switch turns it on again.
  bool outputOn_ = true;
  // In twips, 1440 to the inch: a page of 8.5 by 11 inches with margins of one inch until the
  // document says otherwise.
  int32_t pageWidth_ = 12240, pageHeight_ = 15840;
  int32_t topMargin_ = 1440, bottomMargin_ = 1440, leftMargin_ = 1440, rightMargin_ = 1440;
  uint32_t lineHeight_ = 280, lineSpacing_ = 240;
  // An index into fonts_, which holds at least one font once writeOpening has run.
  size_t currentFont_ = 0;
  // Must not be zero, because the font codes divide by it; each place that sets it turns 0 into
  // 240.
  uint32_t currentHeight_ = 240;
  uint16_t initialFontNumber_ = 0;
  uint32_t initialHeight_ = 240;
  // The first 30 default stops are in use, from -1440 to 19440. The third is 0, which is the left
  // margin itself while stops are relative.
  int tabCount_ = 30;
  bool relativeTabs_ = true;
  std::array<int16_t, wp6::MAX_TAB_STOPS> stops_{};
  std::array<uint8_t, wp6::MAX_TAB_STOPS> kinds_{};
  std::array<uint8_t, wp6::MAX_TAB_STOPS> leaders_{};
  // The alignment still open, as set by tabGroup: 1 centre tab, 2 centre, 4 flush right at a tab,
  // 8 flush right at the margin, 16 decimal, 0 none. The end functions use it to choose the
  // closing code.
  int alignment_ = 0;
};

// ---- the packet index

void Reader::readPacketIndex(int document, uint32_t at) {
  conv::FileLayer& files = eng_.files;
  if (files.seekFile(document, at, 0) != at) eng_.raiseError(conv::ERR_SEEK);
  uint8_t head[wp6::INDEX_HEADER_SIZE];
  if (files.readFile(document, head, sizeof head) != static_cast<int32_t>(sizeof head)) eng_.raiseError(conv::ERR_READ);
  const uint32_t count = readWordAt(head + 2);
  // The whole index is read before the loop, because reading the packets moves the file position.
  Bytes index(count * wp6::INDEX_ENTRY_SIZE);
  if (files.readFile(document, index.data(), static_cast<uint32_t>(index.size())) != static_cast<int32_t>(index.size()))
    eng_.raiseError(conv::ERR_READ);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = index.data() + i * wp6::INDEX_ENTRY_SIZE;
    const uint8_t type = e[1];
    // Other packets are not loaded, but they still count towards the font numbers.
    if (type != wp6::PACKET_INITIAL_FONT && type != wp6::PACKET_FONT_DESCRIPTOR) continue;
    Bytes packet(readWordAt(e + 6));
    const uint32_t offset = readWordAt(e + 10) | static_cast<uint32_t>(readWordAt(e + 12)) << 16;
    if (files.seekFile(document, offset, 0) != offset) eng_.raiseError(conv::ERR_SEEK);
    if (files.readFile(document, packet.data(), static_cast<uint32_t>(packet.size())) != static_cast<int32_t>(packet.size()))
      eng_.raiseError(conv::ERR_READ);
    if (type == wp6::PACKET_INITIAL_FONT) {
      // A shorter packet leaves font number 0 and height 240.
      if (packet.size() >= 6) {
        initialFontNumber_ = readWordAt(packet.data() + 2);
        initialHeight_ = static_cast<uint32_t>(readWordAt(packet.data() + 4)) * 2 / 5;
      }
      continue;
    }
    if (packet.size() < 24) continue;  // too short to hold a name
    Font f;
    // Text refers to fonts by their place among all entries, so descriptors in the third and
    // seventh entry get 3 and 7.
    f.number = static_cast<uint16_t>(i + 1);
    f.flagA = (packet[17] >> 3) & 1;
    f.flagB = (packet[17] >> 4) & 1;
    // Names take two bytes a character, of which the low one is used. The stated length is held to
    // what the packet has: 64 bytes that claim 60 of name leave room for (64 - 24) / 2 = 20
    // characters, not 30.
    const size_t chars = std::min<size_t>(readWordAt(packet.data() + 22) / 2, (packet.size() - 24) / 2);
    for (size_t k = 0; k < chars && f.name.size() < wp6::MAX_FONT_NAME; ++k) {
      const uint8_t c = packet[24 + 2 * k];
      if (c == 0) break;
      // Framing bytes would break the code the name is written in.
      f.name.push_back(static_cast<char>(c < 0x20 ? ' ' : c));
    }
    f.name = cleanFontName(f.name);
    // A font whose name came out empty is kept, so that its number can still be found.
    fonts_.push_back(f);
  }
  fontsInTable_ = fonts_.size();
}

const Font* Reader::fontNumbered(uint16_t number) const {
  // The result points into fonts_ and holds only until that vector grows.
  for (size_t i = 0; i < fontsInTable_; ++i)
    if (fonts_[i].number == number) return &fonts_[i];
  return nullptr;
}

// ---- the opening

void Reader::writeOpening() {
  begin(Code::DOCUMENT_HEADER);
  dec(WP6_SOURCE_FORMAT);
  end();
  begin(Code::FONT_TABLE);
  dec(static_cast<uint32_t>(fontsInTable_));
  dec(3);
  // The entries must number fontsInTable_, as written above; one more zero byte parameter closes
  // the list.
  for (size_t i = 0; i < fontsInTable_; ++i) {
    conv::writeHexByteParam(out_, 0);
    dec(fonts_[i].number);
    text(fonts_[i].name);
  }
  conv::writeHexByteParam(out_, 0);
  end();
  code(Code::JUSTIFY_LEFT);

  // The initial font is the one the index names, failing that the first font, failing that a
  // Courier made up here.
  if (const Font* f = fontNumbered(initialFontNumber_)) {
    currentFont_ = static_cast<size_t>(f - fonts_.data());
  } else if (!fonts_.empty()) {
    currentFont_ = 0;
  } else {
    Font courier;
    courier.number = initialFontNumber_;
    courier.flagA = 1;
    courier.name = "Courier";
    // Added after the table is written, so the table does not list it, but fonts_[0] now exists
    // for every later fallback.
    fonts_.push_back(courier);
    currentFont_ = 0;
  }
  // A zero height would divide by zero in writeFontChange.
  if (initialHeight_ == 0) initialHeight_ = 240;
  currentHeight_ = initialHeight_;
  writeFontChange(fonts_[currentFont_], currentHeight_);
  writeTabDefinition();
}

void Reader::writeFontChange(const Font& f, uint32_t height) {
  begin(Code::FONT_CHANGE);
  dec(10);
  dec(1);
  // The pitch that goes with a height: 240 gives 10, 200 gives 12.
  dec(2400 / height);
  dec(f.number);
  dec(height);
  text(f.name);
  dec(f.flagB);
  dec(f.flagA);
  end();
}

// Leaves currentHeight_ alone, so that switching the attribute off can go back to it. From 240,
// double size writes the pitches 10 and 5 and the height 480.
void Reader::writeSizeChange(uint32_t newHeight) {
  if (newHeight == 0) newHeight = 1;
  const Font& f = fonts_[currentFont_];
  begin(Code::FONT_CHANGE);
  dec(2400 / currentHeight_);
  dec(f.number);
  dec(2400 / newHeight);
  dec(f.number);
  dec(newHeight);
  text(f.name);
  dec(f.flagB);
  dec(f.flagA);
  end();
}

// ---- the main loop

void Reader::run() {
  // Bytes 20h to 7Fh are text and go out as they are; the rest go to dispatch, which must use up
  // the whole function or its data would be read as text.
  for (int c; (c = out_.getByte()) >= 0;) {
    if (c >= 0x20 && c <= 0x7F) {
      if (outputOn_) out_.putByte(static_cast<uint8_t>(c));
      continue;
    }
    dispatch(static_cast<uint8_t>(c));
  }
}

void Reader::dispatch(uint8_t b) {
  uint8_t sub = 0;
  // Functions in this range have a subfunction byte, which the table needs to find the row. Once
  // read here it is no longer on the input, and skip and readBlock count on that.
  if (b >= 0xD0 && b <= 0xEF) {
    const int s = out_.getByte();
    if (s < 0) return;  // the document ends inside the function
    sub = static_cast<uint8_t>(s);
  }
  const FunctionRow* row = wp6::findFunction(b, sub);
  // A byte without a row is either a character of set 1 or a function to be passed over by its own
  // length.
  if (row == nullptr) {
    const int number = wp6::singleByteCharacter(b);
    if (number >= 0) {
      if (outputOn_) writeCharacter(1, static_cast<uint16_t>(number));
      return;
    }
    skip(nullptr);
    return;
  }
  // The skipped function still has to be read to its end, so that the switch that turns output on
  // again is found.
  if (!outputOn_ && row->action != Action::OUTPUT_SWITCH) {
    skip(row);
    return;
  }
  switch (row->kind) {
    case Kind::SINGLE:
      single(row->action);
      return;
    case Kind::FIXED:
      if (row->action == Action::SKIP) skip(row);
      else fixed(*row);
      return;
    case Kind::VARIABLE:
      if (row->action == Action::SKIP) {
        skip(row);
        return;
      }
      Bytes block;
      // readBlock takes the function off the input even when it returns false, so nothing is left
      // to skip.
      if (readBlock(b, sub, block)) variable(row->action, block);
      return;
  }
}

// A single byte has nothing left to read. A fixed row counts its function byte, which is gone, so
// length - 1 bytes follow. Without a row the function is taken as variable.
void Reader::skip(const FunctionRow* row) {
  if (row != nullptr && row->kind == Kind::SINGLE) return;
  if (row != nullptr && row->kind == Kind::FIXED) {
    for (int i = 1; i < row->length && out_.getByte() >= 0; ++i) {
    }
    return;
  }
  const int lo = out_.getByte(), hi = out_.getByte();
  if (hi < 0) return;  // the document ends inside the function
  const uint16_t length = static_cast<uint16_t>(lo | hi << 8);
  if (length <= 4) eng_.raiseError(conv::ERR_SEEK);
  // The stated length covers the whole function, and four bytes are gone: function, subfunction
  // and length word. A length of 10 leaves 6 to drop.
  for (uint32_t i = 4; i < length && out_.getByte() >= 0; ++i) {
  }
}

bool Reader::readBlock(uint8_t function, uint8_t sub, Bytes& block) {
  const int lo = out_.getByte(), hi = out_.getByte();
  // As a signed value, a length above 32767 turns negative and is refused together with those of 4
  // or less.
  const int16_t length = static_cast<int16_t>((lo < 0 ? 0 : lo) | (hi < 0 ? 0 : hi) << 8);
  if (hi < 0 || length <= 4) eng_.raiseError(conv::ERR_SEEK);
  // The bytes already read are put back in front, so handlers count from the function byte: 1 is
  // the subfunction, 2 and 3 the length, 4 the flags.
  block.assign({function, sub, static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)});
  block.reserve(static_cast<size_t>(length));
  for (int i = 4; i < length; ++i) {
    const int c = out_.getByte();
    // A block cut off by the end of the document is kept as it is; the handlers test its size
    // before they read.
    if (c < 0) break;
    block.push_back(static_cast<uint8_t>(c));
  }
  if (block.size() == 4) eng_.raiseError(conv::ERR_SEEK);
  // Bit 40h set means no effect; the block is filled all the same, and only the result tells the
  // caller to leave it.
  return (block[4] & 0x40) == 0;
}

void Reader::single(Action a) {
  switch (a) {
    case Action::BLANK: out_.putByte(' '); break;
    case Action::HARD_SPACE: code(Code::HARD_SPACE); break;
    case Action::SOFT_HYPHEN: code(Code::SOFT_HYPHEN); break;
    case Action::SOFT_HYPHEN_LINE_END:
      code(Code::SOFT_HYPHEN);
      code(Code::SNL);
      break;
    case Action::HARD_HYPHEN: code(Code::HARD_HYPHEN); break;
    case Action::END_ALIGNMENT:
      // Both kinds of flush right share one end code. Alignments 1 and 16 have none and are only
      // reset.
      if (alignment_ == 4 || alignment_ == 8) code(Code::END_FLUSH_RIGHT);
      else if (alignment_ == 2) code(Code::END_CENTER);
      alignment_ = 0;
      break;
    case Action::END_DECIMAL_ALIGNMENT:
      // Closes only a flush right begun at a tab; other alignments are dropped without a code.
      if (alignment_ == 4) code(Code::END_FLUSH_RIGHT);
      alignment_ = 0;
      break;
    case Action::PAGE_END: code(Code::HNP); break;
    case Action::COLUMN_END: code(Code::HCB); break;
    case Action::HARD_LINE_END: code(Code::HNL); break;
    case Action::SOFT_LINE_END: code(Code::SNL); break;
    default: break;
  }
}

// Collects the bytes after the function byte, so d[0] is the first of them; a row may be at most 9
// long to fit. A function cut short by the end of the document is not carried out.
void Reader::fixed(const FunctionRow& row) {
  uint8_t d[8] = {};
  for (int i = 1; i < row.length; ++i) {
    const int c = out_.getByte();
    if (c < 0) return;  // cut short at the end of the document
    d[i - 1] = static_cast<uint8_t>(c);
  }
  switch (row.action) {
    // The character number comes before its set.
    case Action::CHARACTER: writeCharacter(d[1], d[0]); break;
    case Action::OUTPUT_SWITCH:
      // Values other than 0 and 1 leave the state as it was.
      if (d[0] == 0) outputOn_ = false;
      else if (d[0] == 1) outputOn_ = true;
      break;
    case Action::ATTRIBUTE_ON: attribute(d[0], true); break;
    case Action::ATTRIBUTE_OFF: attribute(d[0], false); break;
    default: break;
  }
}

void Reader::writeCharacter(uint8_t set, uint16_t number) {
  // Nothing is written for these sets, not even the underscore that marks an unknown character
  // below.
  if (set >= 15 || set == 12) return;
  if (set == 0) {
    if (number >= 0x20 && number <= 0x7F) {
      begin(Code::EXTENDED_CHAR);
      conv::writeHexByteParam(out_, static_cast<uint8_t>(number));
      end();
    } else {
      out_.putByte('_');
    }
    return;
  }
  const wp6::SetEntry e = wp6::setCharacter(set, number);
  if (e.character < 0) {
    out_.putByte('_');
    return;
  }
  // A page's character with what 437 shows for it; 0 (a placeholder of
  // the tables) has nothing to show.
  conv::writeChar(out_, e.character, e.codePage == 0 ? conv::CODE_PAGE_PC : e.codePage);
}

void Reader::attribute(uint8_t a, bool on) {
  // Numbers with the high bit set are ignored; of the others the low six bits count.
  if (a & 0x80) return;
  a &= 0x3F;
  static constexpr uint32_t SIZE_PERCENT[5] = {200, 150, 120, 80, 60};
  if (a <= 4) {
    // Percentages are of the base height, not of a size already in force: at 240, attribute 1
    // gives 360. Switching off writes the base height again.
    writeSizeChange(on ? currentHeight_ * SIZE_PERCENT[a] / 100 : currentHeight_);
    return;
  }
  struct Pair {
    Code on, off;
  };
  // The order is that of the attribute numbers from 5 on, so 12 is bold, at index 7. Outline has
  // one code for both directions.
  static constexpr Pair CODES[] = {
      {Code::SUPERSCRIPT_ON, Code::SUPERSCRIPT_OFF},
      {Code::SUBSCRIPT_ON, Code::SUBSCRIPT_OFF},
      {Code::OUTLINE_CHANGE, Code::OUTLINE_CHANGE},
      {Code::ITALIC_ON, Code::ITALIC_OFF},
      {Code::SHADOW_ON, Code::SHADOW_OFF},
      {Code::REDLINE_ON, Code::REDLINE_OFF},
      {Code::DOUBLE_UNDERLINE_ON, Code::DOUBLE_UNDERLINE_OFF},
      {Code::BOLD_ON, Code::BOLD_OFF},
      {Code::STRIKEOUT_ON, Code::STRIKEOUT_OFF},
      {Code::UNDERLINE_ON, Code::UNDERLINE_OFF},
      {Code::SMALL_CAPS_ON, Code::SMALL_CAPS_OFF},
  };
  // Numbers from 16 up fall outside the table and write nothing.
  if (a - 5u < std::size(CODES)) code(on ? CODES[a - 5].on : CODES[a - 5].off);
}

// ---- variable-length functions

void Reader::variable(Action a, const Bytes& d) {
  // A handler reading past its function does nothing; the file is odd.
  const auto has = [&](size_t end) {
    // end is one past the last byte a handler reads: a word at 7 needs 9.
    if (d.size() >= end) return true;
    eng_.raiseError(conv::WARN_POSSIBLE_ERROR);
    return false;
  };
  // Has no bounds test of its own, so has() must come first. A stored 1200 gives 1440 twips.
  const auto twipsAt = [&](size_t at) { return static_cast<int32_t>(twipsOf(readWordAt(d.data() + at))); };
  switch (a) {
    case Action::CODE_SNL: code(Code::SNL); return;
    case Action::CODE_SOFT_COLUMN_BREAK: code(Code::SOFT_COLUMN_BREAK); return;
    case Action::CODE_HNL: code(Code::HNL); return;
    case Action::CODE_HCB: code(Code::HCB); return;
    case Action::CODE_HNP: code(Code::HNP); return;
    case Action::TOP_MARGIN:
      if (!has(9)) return;
      topMargin_ = twipsAt(7);
      begin(Code::TOP_MARGIN);
      dec(columnsOf(topMargin_));
      dec(columnsOf(topMargin_));
      dec(static_cast<uint32_t>(topMargin_));
      end();
      return;
    case Action::BOTTOM_MARGIN:
      if (!has(9)) return;
      bottomMargin_ = twipsAt(7);
      begin(Code::BOTTOM_MARGIN);
      dec(columnsOf(bottomMargin_));
      dec(static_cast<uint32_t>(bottomMargin_));
      end();
      return;
    case Action::PAGE_SIZE: {
      if (!has(16)) return;
      // Kept because the right margin is measured from the page width. The margins are not written
      // again here; the next margin function uses the new width.
      pageHeight_ = twipsAt(10);
      pageWidth_ = twipsAt(12);
      begin(Code::PAGE_SIZE);
      for (int i = 0; i < 2; ++i) {
        dec(linesOf(pageHeight_));
        dec(linesOf(pageWidth_));
      }
      dec(static_cast<uint32_t>(pageHeight_));
      dec(static_cast<uint32_t>(pageWidth_));
      end();
      begin(Code::PAGE_WIDTH);
      dec(columnsOf(pageWidth_));
      dec(static_cast<uint32_t>(pageWidth_));
      end();
      begin(Code::ORIENTATION);
      dec(d[15]);
      end();
      return;
    }
    case Action::LEFT_MARGIN:
      if (!has(9)) return;
      leftMargin_ = twipsAt(7);
      writeMargins();
      // Relative stops move with the left margin, so they are written again from the new one.
      if (relativeTabs_) writeTabDefinition();
      return;
    case Action::RIGHT_MARGIN:
      if (!has(9)) return;
      rightMargin_ = twipsAt(7);
      writeMargins();
      return;
    case Action::LINE_HEIGHT:
      if (!has(9)) return;
      lineHeight_ = static_cast<uint32_t>(twipsAt(7));
      begin(Code::LINE_HEIGHT);
      dec(lineHeight_);
      end();
      return;
    case Action::LINE_SPACING: {
      if (!has(11)) return;
      // The word at 9 holds whole lines and the word at 7 the fraction in 65536ths, with 240 to a
      // line. One and a half lines is 240 + 32768 * 100 / 27306 = 360.
      lineSpacing_ = readWordAt(d.data() + 9) * 240u + readWordAt(d.data() + 7) * 100u / 27306u;
      // Rounded to whole lines and doubled: 360 gives 2 lines and so 4.
      const uint32_t l = (lineSpacing_ + 120) / 240 * 2;
      begin(Code::LINE_SPACING);
      dec(l);
      dec(l);
      dec(lineSpacing_);
      end();
      return;
    }
    case Action::TAB_SET:
      if (!has(11)) return;
      tabSet(d);
      return;
    case Action::JUSTIFICATION: {
      if (!has(8)) return;
      static constexpr Code JUSTIFY[] = {Code::JUSTIFY_LEFT, Code::JUSTIFY_FULL, Code::JUSTIFY_CENTER,
                                         Code::JUSTIFY_RIGHT, Code::JUSTIFY_FULL};
      // The byte is the index into the table; values of 5 and more write nothing.
      if (d[7] < std::size(JUSTIFY)) code(JUSTIFY[d[7]]);
      return;
    }
    case Action::UNDERLINE_MODE:
      if (!has(8)) return;
      begin(Code::UNDERLINE_MODE);
      dec(0);
      dec(d[7] == 1 ? 2 : 0);
      end();
      return;
    case Action::COLOUR:
      if (!has(10)) return;
      begin(Code::COLOR);
      // One bit for each component that is not zero: 255, 0, 0 gives 4 and 128, 0, 1 gives 5.
      conv::writeHexByteParam(out_, static_cast<uint8_t>((d[7] ? 4 : 0) | (d[8] ? 2 : 0) | (d[9] ? 1 : 0)));
      dec(d[7]);
      dec(d[8]);
      dec(d[9]);
      end();
      return;
    case Action::FONT: {
      if (!has(18)) return;
      const Font* f = fontNumbered(readWordAt(d.data() + 6));
      // A number that is not in the table falls back to the first font.
      currentFont_ = f != nullptr ? static_cast<size_t>(f - fonts_.data()) : 0;
      currentHeight_ = static_cast<uint32_t>(readWordAt(d.data() + 16)) * 2 / 5;
      if (currentHeight_ == 0) currentHeight_ = 240;
      writeFontChange(fonts_[currentFont_], currentHeight_);
      return;
    }
    case Action::FONT_SIZE:
      if (!has(12)) return;
      currentHeight_ = static_cast<uint32_t>(readWordAt(d.data() + 10)) * 2 / 5;
      if (currentHeight_ == 0) currentHeight_ = 240;
      writeFontChange(fonts_[currentFont_], currentHeight_);
      return;
    case Action::LANGUAGE: {
      if (!has(9)) return;
      const int n = wp6::languageNumber6(d[7], d[8]);
      begin(Code::LANGUAGE);
      // Letters that are not known leave the code without a parameter, while language 0 is written
      // as 0.
      if (n >= 0) dec(static_cast<uint32_t>(n));
      end();
      return;
    }
    case Action::TAB_GROUP: tabGroup(d[1], d); return;
    default: return;
  }
}

void Reader::writeMargins() {
  // The right margin goes out as a position from the left edge: 12240 - 1440 = 10800, or column
  // 75.
  const int32_t p = pageWidth_ - rightMargin_;
  begin(Code::MARGINS);
  dec(10);
  dec(75);
  dec(columnsOf(leftMargin_));
  dec(columnsOf(p));
  dec(static_cast<uint32_t>(leftMargin_));
  dec(static_cast<uint32_t>(p));
  end();
}

// ---- tabs

void Reader::tabSet(const Bytes& d) {
  // Entries of three bytes start at 11: a kind byte and a position. They replace the stops in
  // place, and writeTabDefinition then sends the new set.
  const bool relative = d[7] == 1;
  const int32_t base = static_cast<int32_t>(twipsOf(readWordAt(d.data() + 8)));
  const int entries = d[10];
  int count = 0;
  int32_t running = 0;
  uint8_t kind = 0, leader = 0;
  static constexpr uint8_t KIND_LETTERS[8] = {'L', 'C', 'R', 'D', 0, 0, 0, 0};
  for (int e = 0; e < entries && count < wp6::MAX_TAB_STOPS; ++e) {
    const size_t at = 11 + 3 * static_cast<size_t>(e);
    // Stops read before the cut are kept and written.
    if (at + 3 > d.size()) {
      eng_.raiseError(conv::WARN_POSSIBLE_ERROR);
      break;
    }
    const uint8_t k = d[at];
    const int32_t value = static_cast<int32_t>(twipsOf(readWordAt(d.data() + at + 1)));
    if ((k & 0x80) == 0) {
      // base is taken off so that a relative stop counts from the margin: 2160 with a base of 1440
      // gives 720.
      running = relative ? value - base : value;
      // Kinds 4 to 7 have no letter; their 0 is written as a left tab later on.
      kind = KIND_LETTERS[k & 7];
      leader = (k & 0x10) ? '.' : 0;
      stops_[count] = static_cast<int16_t>(running);
      kinds_[count] = kind;
      leaders_[count] = leader;
      ++count;
      continue;
    }
    // With the high bit set, the entry repeats the last stop at a fixed distance, with the same
    // kind and leader. After a stop at 720, a count of 3 and a distance of 720 add 1440, 2160 and
    // 2880.
    for (int r = 0; r < (k & 0x7F) && count < wp6::MAX_TAB_STOPS; ++r) {
      running += value;
      stops_[count] = static_cast<int16_t>(running);
      kinds_[count] = kind;
      leaders_[count] = leader;
      ++count;
    }
  }
  tabCount_ = count;
  relativeTabs_ = relative;
  writeTabDefinition();
}

void Reader::writeTabDefinition() {
  // With no stops nothing is written, and the engine's table keeps its former set.
  if (tabCount_ == 0) return;
  int first = 0;
  // Stops left of the margin cannot be columns of the definition. Of the 30 default stops the
  // first two are passed over and 28 are written; the engine's table below still gets them all.
  if (relativeTabs_)
    while (first < tabCount_ && stops_[first] < 0) ++first;
  if (first < tabCount_) {
    std::array<uint16_t, wp6::MAX_TAB_STOPS> widths{};
    std::array<uint8_t, wp6::MAX_TAB_STOPS> letters{};
    for (int i = first; i < tabCount_; ++i) {
      widths[i - first] = static_cast<uint16_t>(stops_[i]);
      letters[i - first] = kinds_[i] == 0 ? 'L' : kinds_[i];
    }
    conv::writeColumnDefinition(eng_, relativeTabs_ ? 1 : 0, tabCount_ - first, widths.data(), letters.data(),
                                leaders_.data() + first, nullptr);
  }
  conv::TabStopTable& t = eng_.tabs;
  t.count = static_cast<uint16_t>(tabCount_);
  for (int i = 0; i < tabCount_; ++i) t.positions[i] = static_cast<uint16_t>(stops_[i]);
  // Slots past the last stop are cleared, or kinds and leaders of an earlier set would remain.
  for (int i = 0; i < conv::TAB_KINDS_WRITTEN; ++i) {
    t.kinds[i] = i < tabCount_ ? kinds_[i] : 0;
    t.leaders[i] = i < tabCount_ ? leaders_[i] : 0;
  }
  t.twips = 1;
  conv::writeTabStops(eng_, relativeTabs_ ? leftMargin_ : 0);
}

// Looks for the nearest stop strictly after or before a position and relies on the stops being in
// rising order. With the default stops and a margin of 1440, position 1440 finds 2160 after it and
// 720 before it, not the stop at 1440 itself. -1 means there is none.
int Reader::findTabStop(int32_t position, bool next) const {
  if (next) {
    for (int i = 0; i < tabCount_; ++i)
      if (absoluteStop(i) > position) return i;
  } else {
    for (int i = tabCount_; i-- > 0;)
      if (absoluteStop(i) < position) return i;
  }
  return -1;
}

void Reader::tabGroup(uint8_t sub, const Bytes& d) {
  // Eight subfunctions make a group: 11h is 17, so group 2, a plain tab.
  const int group = sub / 8;
  // Both the bytes present and the stated length must reach 12 before the position at 7 is used;
  // otherwise each group falls back to fixed values.
  const bool carries = d.size() >= 12 && readWordAt(d.data() + 2) >= 12;
  const int32_t carried = carries ? static_cast<int32_t>(twipsOf(readWordAt(d.data() + 7))) : 0;
  const int32_t p = pageWidth_ - rightMargin_;
  switch (group) {
    case 0: {
      int32_t stop = 720, position = 1440;
      if (carries) {
        position = carried;
        // With the next stop at 2160, position 1440 gives a distance of 720, or 5 columns.
        if (const int i = findTabStop(position, true); i >= 0) stop = absoluteStop(i);
      }
      const int32_t dist = stop - position;
      begin(Code::MARGIN_RELEASE);
      dec(static_cast<uint32_t>((dist + 72) / 144));
      dec(static_cast<uint32_t>(dist));
      end();
      return;
    }
    case 1:
    case 2:
    case 4: code(Code::TAB); return;
    case 6:
    case 7: {
      int32_t stop = 720, position = 1440;
      if (carries) {
        position = carried;
        // The stop before the position is where the indent began. Position 2160 with a stop at
        // 1440 writes columns 10 and 15 for an indent, and 5 on each side for a double one.
        if (const int i = findTabStop(position, false); i >= 0) stop = absoluteStop(i);
      }
      if (group == 6) {
        begin(Code::INDENT);
        dec(columnsOf(stop));
        dec(columnsOf(position));
        dec(static_cast<uint32_t>(stop));
        dec(static_cast<uint32_t>(position));
      } else {
        const uint32_t c = columnsOf(position) - columnsOf(stop);
        begin(Code::DOUBLE_INDENT);
        dec(c);
        dec(c);
        dec(static_cast<uint32_t>(position - stop));
      }
      end();
      return;
    }
    case 8:
    case 9: {
      alignment_ = 2;
      // The middle is half the column of the right margin: 75 gives 37.
      const uint32_t m = columnsOf(p) / 2;
      begin(Code::CENTER);
      dec(0);
      dec(m);
      dec(m);
      end();
      return;
    }
    case 10:
      // Marked as open, though no end function writes a code for it.
      alignment_ = 1;
      code(Code::CENTER_TAB);
      code(Code::TAB);
      return;
    case 16:
      alignment_ = 8;
      begin(Code::FLUSH_RIGHT);
      dec(10);
      dec(columnsOf(p));
      dec(columnsOf(p));
      end();
      return;
    case 18: {
      int32_t stop = 7200, position = 7200;
      if (carries) {
        // Both values change together or not at all; without a later stop both stay at 7200,
        // column 50.
        if (const int i = findTabStop(carried, true); i >= 0) {
          stop = absoluteStop(i);
          position = carried;
        }
      }
      // Kept apart from the 8 of a flush right at the margin, because the decimal end function
      // closes only this one.
      alignment_ = 4;
      begin(Code::FLUSH_RIGHT);
      dec(46);
      dec(columnsOf(stop));
      dec(columnsOf(position));
      dec(static_cast<uint32_t>(stop));
      dec(static_cast<uint32_t>(position));
      end();
      return;
    }
    case 26:
      alignment_ = 16;
      code(Code::DECIMAL_TAB);
      return;
    default: return;
  }
}

}  // namespace

// Tests the header, reads the fonts, then converts from the document area to the end of the input.
// The target is opened only after the header and index have been read, so a document that fails
// there does not touch it.
int convertWordPerfect6(conv::Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  if (eng.queryModuleName(eng.options.document, TITLE) == -1) eng.exitConversion(conv::CONVERSION_OK);

  const uint32_t size = eng.files.getFileSize(eng.options.document.c_str());
  eng.progress.startProgress(size, 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), conv::OPEN_READ);
  if (document < 0) eng.exitConversion(conv::ERR_OPEN_SOURCE);

  uint8_t head[wp6::HEADER_SIZE];
  Header header;
  // Stands when fewer than 16 bytes can be read, so a file too short for a header is refused as
  // invalid.
  int r = conv::ERR_INVALID_DOCUMENT;
  if (eng.files.readFile(document, head, sizeof head) == static_cast<int32_t>(sizeof head))
    r = testHeader(head, size, header);
  if (r != 0) {
    eng.files.closeFile(document);
    eng.exitConversion(r);
  }
  eng.tabs.twips = 1;

  Reader reader(eng);
  reader.readPacketIndex(document, header.index);
  // Reading the packets has moved the file position, and the buffers carry on from where the file
  // stands, so this must come just before they are opened.
  if (eng.files.seekFile(document, header.documentArea, 0) != header.documentArea) eng.raiseError(conv::ERR_SEEK);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), conv::OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(conv::ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(document, target, WP6_BUFFER_SIZE) != 0) eng.raiseError(conv::ERR_NO_MEMORY);

  reader.writeOpening();
  reader.run();
  // The buffers are closed while both files are still open, since they work on those handles.
  eng.io.closeBuffers();
  eng.progress.finishProgress();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(eng.finishedCode());
}

}  // namespace vxr::wp
