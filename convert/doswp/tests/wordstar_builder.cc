/*
 * Builds WordStar documents in memory, from single marks up to whole files. Small functions return
 * the bytes of one construct each, and the callers join them into a text; most constructs of the
 * later format go through one framing function that writes the type and the lengths. A document of
 * that format gets a 128-byte header and, if styles are given, a style table behind the text,
 * whose offsets are worked out before its bytes are written. Numbers are stored low byte first.
 * The fixtures at the end combine these pieces, and one more function repeats a paragraph for
 * large inputs.
 */
#include "convert/doswp/tests/wordstar_builder.h"

namespace vxr::conv::doswp::test {

namespace {

// Low byte first. Negative settings arrive here cast to unsigned, so -1 is stored as FF FF and -2
// as FE FF.
void putWord(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

void putLong(std::string& s, uint32_t v) {
  putWord(s, static_cast<uint16_t>(v));
  putWord(s, static_cast<uint16_t>(v >> 16));
}

// Overwrites four bytes that must already exist, unlike putLong, which appends. It serves for
// offsets known only after their place has been written.
void setLong(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// RECORD must equal the number of bytes styleRecord returns, because record offsets are multiples
// of it. An entry is 33 bytes: the name in the first 24 and the record's offset in the last 4,
// from byte 29.
constexpr size_t HEADER_SIZE = 128, RECORD = 96, ENTRY = 33;

// The fields are found by position, so the zero filler counts as much as the values: the stops
// take bytes 20 to 83, the alignment follows at 86 and the colour is the last byte, 95.
std::string styleRecord(const StyleRecord& r) {
  std::string s;
  putWord(s, static_cast<uint16_t>(r.width));
  putWord(s, static_cast<uint16_t>(r.height));
  putWord(s, r.flags);
  s.append(4, '\0');
  putWord(s, static_cast<uint16_t>(r.left));
  putWord(s, static_cast<uint16_t>(r.right));
  putWord(s, static_cast<uint16_t>(r.paragraphMargin));
  s.append(2, '\0');
  s.push_back(static_cast<char>(r.stops.size()));
  s.push_back('\0');
  // Writes 32 words whatever the number of stops, which keeps the fields behind them in place.
  for (size_t i = 0; i < 32; ++i) putWord(s, i < r.stops.size() ? static_cast<uint16_t>(r.stops[i]) : 0);
  // Replaces the low byte of the first stop, so a style that inherits its stops should list none
  // itself.
  if (r.inheritStops) s[20] = '\xff';
  s.append(2, '\0');
  putWord(s, static_cast<uint16_t>(r.alignment));
  putWord(s, static_cast<uint16_t>(r.lineHeight));
  s.push_back('\0');
  s.push_back(static_cast<char>(r.attributes));
  s.append(3, '\0');
  s.push_back(static_cast<char>(r.colour));
  return s;
}

}  // namespace

// Sets the high bit of the last character, as WordStar does at the end of a word: "letter" ends
// with F2h in place of 72h. An empty word stays empty.
std::string storedWord(std::string_view word) {
  std::string s(word);
  if (!s.empty()) s.back() = static_cast<char>(s.back() | 0x80);
  return s;
}

// Lines are joined by 8Dh LF, the soft line end, and the last one gets a hard CR LF.
std::string paragraph(const std::vector<std::string>& lines, bool justified) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // The last line is left alone, as justification does not fill it. In the others a soft space,
    // A0h, goes in after the first blank; a line without a blank stays as it is.
    if (justified && i + 1 < lines.size()) {
      const size_t blank = line.find(' ');
      if (blank != std::string::npos) line.insert(blank + 1, "\xa0");
    }
    s += line;
    s += i + 1 < lines.size() ? "\x8d\n" : "\r\n";
  }
  return s;
}

std::string sequence(uint8_t type, std::string_view data) {
  // Counts what follows the first length field: the type, the data, the second length and the
  // closing 1Dh. The whole sequence is therefore three bytes longer than this number.
  const auto length = static_cast<uint16_t>(1 + data.size() + 3);
  std::string s = "\x1d";
  putWord(s, length);
  s.push_back(static_cast<char>(type));
  s += data;
  putWord(s, length);
  s.push_back('\x1d');
  return s;
}

// The text may itself hold sequences, such as a nested note. The outer length covers them, so a
// reader cannot take the next 1Dh as the end.
std::string note(uint8_t type, uint16_t number, uint8_t lines, std::string_view text) {
  std::string d;
  putWord(d, lines);
  d.append(9, '\0');
  putWord(d, number);
  d.push_back('\x1d');
  d += text;
  return sequence(type, d);
}

// The type is repeated in the data just before the text, 06h here and 0Eh for an index entry,
// which is type 14.
std::string comment(std::string_view text) { return sequence(6, std::string(4, '\0') + "\x06" + std::string(text)); }

std::string indexEntry(std::string_view text) { return sequence(14, std::string(2, '\0') + "\x0e" + std::string(text)); }

std::string colour(uint8_t flags) { return sequence(1, std::string(1, static_cast<char>(flags)) + std::string(3, '\0')); }

std::string font(uint16_t width, uint16_t size, uint16_t flags, uint16_t oldWidth, uint16_t oldFlags) {
  std::string d;
  putWord(d, width);
  putWord(d, size);
  putWord(d, flags);
  putWord(d, oldWidth);
  putWord(d, 0);
  putWord(d, oldFlags);
  return sequence(2, d);
}

// The column is stored in units of 1/180 of a column width, so column 5 becomes 900, the same
// measure as the style stops of 900 and 1800.
std::string softTab(uint8_t c, int column) {
  std::string d(2, '\0');
  putWord(d, static_cast<uint16_t>(column * 180));
  d.push_back(static_cast<char>(c));
  d.append(3, '\0');
  return sequence(9, d);
}

std::string numbering(const std::vector<uint16_t>& values, std::string_view picture) {
  std::string d(2, '\0');
  d.push_back(static_cast<char>(picture.size()));
  // There are eight words in any case, filled with zeros, so the picture starts at a fixed place
  // behind them.
  for (size_t i = 0; i < 8; ++i) putWord(d, i < values.size() ? values[i] : 0);
  d += picture;
  d.push_back('\0');
  return sequence(13, d);
}

std::string styleUse(uint8_t number, uint8_t fallback) {
  // The braces build the string from four characters; a literal would end at the first zero byte.
  return sequence(17, std::string{static_cast<char>(number), '\0', static_cast<char>(fallback), '\0'});
}

std::string extendedCharacter(uint8_t c) { return std::string{'\x1b', static_cast<char>(c), '\x1c'}; }

std::string versionFiveDocument(uint8_t version, std::string_view text, const std::vector<StyleRecord>& styles,
                                int perBlock) {
  // The framing adds 7 bytes (two 1Dh, two lengths and the type), so the header comes to 128 bytes
  // in all.
  std::string d(HEADER_SIZE - 7, '\0');
  d[0] = static_cast<char>(version);
  std::string doc = sequence(0, d);
  doc += text;
  // Without styles the table offset at byte 16 of the header stays 0, and the text is not given a
  // closing 1Ah.
  if (styles.empty()) return doc;
  // The text ends with 1Ah; the table follows it.
  if (doc.back() != '\x1a') doc.push_back('\x1a');
  // Taken after the 1Ah has been added, since the table starts right behind it. The offsets inside
  // the table count from this point and not from the start of the document.
  const size_t table = doc.size();
  setLong(doc, 16, static_cast<uint32_t>(table));
  // Slots in order: an empty one where a style asks for it.
  std::vector<int> slots;
  for (size_t i = 0; i < styles.size(); ++i) {
    // An empty slot uses up a style number but has no record. With one before the second of three
    // styles the slots are 0, -1, 1, 2 and the styles get the numbers 0, 2 and 3.
    if (styles[i].emptySlotBefore) slots.push_back(-1);
    slots.push_back(static_cast<int>(i));
  }
  // Rounds up, and needs `perBlock` to be above 0: four slots at three to a block make two blocks.
  const size_t blocks = (slots.size() + static_cast<size_t>(perBlock) - 1) / static_cast<size_t>(perBlock);
  // The layout: head and first block, further blocks, then the records.
  std::vector<size_t> blockAt(blocks);
  size_t at = 18;
  // This pass only adds up sizes and has to agree with the writing loop below. The first block's
  // head lies inside the 18 bytes; each further one has 5 bytes of its own. With four slots at
  // three to a block, the second block is at 18 + 99 = 117 and the records start at 117 + 5 + 33 =
  // 155.
  for (size_t b = 0; b < blocks; ++b) {
    blockAt[b] = b == 0 ? 0 : at;
    if (b > 0) at += 5;
    at += ENTRY * std::min<size_t>(static_cast<size_t>(perBlock), slots.size() - b * static_cast<size_t>(perBlock));
  }
  const size_t records = at;
  std::string t(18, '\0');
  t[5] = static_cast<char>(styles.size() + 1);  // declared may be more than there are
  t[7] = static_cast<char>(RECORD);
  for (size_t b = 0; b < blocks; ++b) {
    const size_t first = b * static_cast<size_t>(perBlock);
    const size_t n = std::min<size_t>(static_cast<size_t>(perBlock), slots.size() - first);
    // Each block points to the next, and 0 ends the chain.
    const uint32_t nextBlock = b + 1 < blocks ? static_cast<uint32_t>(blockAt[b + 1]) : 0;
    // The first block's count and link go into the 18-byte head already there; later blocks append
    // theirs in front of their entries.
    if (b == 0) {
      t[13] = static_cast<char>(n);
      setLong(t, 14, nextBlock);
    } else {
      t.push_back(static_cast<char>(n));
      putLong(t, nextBlock);
    }
    for (size_t k = first; k < first + n; ++k) {
      // An empty slot stays 33 zero bytes, with no name and a record offset of 0.
      std::string e(ENTRY, '\0');
      if (slots[k] >= 0) {
        const StyleRecord& r = styles[static_cast<size_t>(slots[k])];
        // Replaces as many bytes as it puts in, so the entry keeps its size. Names are cut at 24
        // bytes.
        e.replace(0, std::min<size_t>(r.name.size(), 24), r.name.substr(0, 24));
        // Uses the index of the style and not of the slot, because empty slots have no record.
        setLong(e, 29, static_cast<uint32_t>(records + RECORD * static_cast<size_t>(slots[k])));
      }
      t += e;
    }
  }
  for (const StyleRecord& r : styles) t += styleRecord(r);
  return doc + t;
}

namespace {

// The 93h that closes the underline is 13h with the high bit set, so the mark takes the
// end-of-word bit in place of the letter before it. The 1Eh before a soft line end is a hyphen
// inside a word that goes on in the next line.
std::string letter40() {
  // Six dot lines the viewer knows WordStar 4.0 by (.LM among them).
  return ".MT 6\r\n.MB 4\r\n.PL 60\r\n.HM 2\r\n.CW 12\r\n.LM 1\r\n.. a comment line\r\n" +
         paragraph({"A " + storedWord("letter") + " with \x02" + storedWord("bold") + "\x02 and",
                    "\x13underline\x93 wrapped over two lines."}) +
         paragraph({"Justified text in a second paragraph that", "the word processor filled with soft spaces."},
                   true) +
         ".HE The head # page\r\n.H2 its second line\r\n" + "Merge &@& and &x& stay." + "\r\n.PA\r\n" +
         "Second page, a soft hy\x1e\x8d\nphen and a tab\x09" "here.\r\n\x1a\x1a";
}

// The '#' in the ruler line and in ".TB 10,#20" marks a decimal tab stop, for which the text has
// the number 1.5 behind a tab.
std::string rulers40() {
  return ".RR--L----!----#----P-----R\r\n.LM 5\r\n.RM 60\r\n.TB 10,#20\r\n" +
         paragraph({"Text under a ruler and margins,", "with a tab\x09" "and a decimal\x09" "1.5 here."}) +
         ".OC ON\r\nA centred line\r\n.OC OFF\r\n.CW 12\r\n.LH 8\r\nLast words.\r\n";
}

// Puts one sequence inside another, so a reader has to go by lengths here. The comment and the
// index entry stand in the middle of a line, whose text must go on after them.
std::string notes55() {
  return versionFiveDocument(
      WS_55, "Body text" + note(3, 0, 2, "A \x02" "bold\x02 footnote text") + " goes on" + comment("not shown") +
                 indexEntry("entry") + " after" + colour(4) + " in red" + colour(0) + "." + "\r\n" +
                 font(150, 240, 4) + "Font and " + extendedCharacter('A') + extendedCharacter(0x84) + "\r\n" +
                 note(4, 1, 1, "An endnote with a nested" + note(3, 2, 1, "inner") + " one") + " end.\r\n\x1a");
}

// The three styles differ in what they leave to others: the second takes its font from the style
// before and inherits its stops, the third sets its own font, margins, colour and line height.
std::vector<StyleRecord> threeStyles() {
  StyleRecord body;
  body.name = "Body";
  body.stops = {900, 1800};
  StyleRecord heading;
  heading.name = "Heading";
  heading.width = -1;  // the font bytes of the style before
  heading.attributes = 0x40;
  heading.alignment = -2;
  heading.inheritStops = true;
  heading.emptySlotBefore = true;  // numbers 0, 2, 3
  StyleRecord quote;
  quote.name = "Quote";
  quote.width = 120;
  quote.flags = 4;
  quote.left = 5;
  quote.right = 60;
  quote.paragraphMargin = 1800;
  quote.colour = 6;
  quote.lineHeight = 240;
  return {body, heading, quote};
}

// Uses styles by slot number, so 2 is "Heading" and 3 is "Quote". Number 9 does not exist, which
// brings in the fallback 0, "Body".
std::string styles60() {
  return versionFiveDocument(WS_60,
                             styleUse(2) + "A heading\r\n" + styleUse(3) + "A quoted paragraph\r\n" + styleUse(9, 0) +
                                 "Body again\r\n",
                             threeStyles());
}

// Mixes soft tabs filled with a blank and with A0h; the one on the wrapped line brings it to the
// same column 5 as the tab above. It ends with a dot command that WordStar does not have.
std::string softTabs50() {
  return versionFiveDocument(WS_50, "Hang" + softTab(' ', 5) + "tabbed text that wraps\x8d\n" + softTab(0xA0, 5) +
                                        "onto a second line\r\n" + numbering({1, 0}, "1.Z") + " numbered\r\n" +
                                        softTab(0xA0, 29) + "Centred\r\n.ZZ unknown\r\n");
}

}  // namespace

const std::vector<WordStarFixture>& wordStarFixtures() {
  static const std::vector<WordStarFixture> fixtures = {
      {"letter40", letter40}, {"rulers40", rulers40}, {"notes55", notes55},
      {"styles60", styles60}, {"softtabs50", softTabs50},
  };
  return fixtures;
}

std::string largeWordStarDocument(size_t size, bool everyParagraph) {
  // The header counts towards `size` in this case. Without `everyParagraph` the document has none
  // and is plain text with WordStar's marks.
  std::string doc = everyParagraph ? versionFiveDocument(WS_55, "") : std::string();
  const std::string line = "The quick brown fox jumps over the lazy dog and keeps";
  // Adds whole paragraphs until the size is reached, so the result may be longer by up to one
  // paragraph.
  while (doc.size() < size) {
    // With the flag set, each paragraph opens with a dot command and each of its six wrapped lines
    // carries a note, which gives a reader far more to do for the same size.
    if (everyParagraph) doc += ".OJ OFF\r\n";
    for (int i = 0; i < 6; ++i) {
      // The first ten characters are "The quick ", so the soft space falls directly behind a real
      // blank, as in a justified line.
      doc += line.substr(0, 10) + "\xa0" + line.substr(10);
      if (everyParagraph) doc += note(3, 1, 1, "a note");
      doc += "\x8d\n";
    }
    doc += "\x02" + storedWord("end") + "\x02 of paragraph.\r\n";
  }
  return doc;
}

}  // namespace vxr::conv::doswp::test
