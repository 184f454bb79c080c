/*
 * Builds Framework documents in memory, byte by byte. framework() lays down the header block and
 * appends each frame in list order. frameBytes() gives a frame its head, links, text and padding.
 * The strings from fwCode(), fwParagraph() and fwSettings() are meant to go into a frame's text
 * before the frame is built. Frames refer to each other only by number, and nothing here checks
 * that a link names a frame that exists, so callers keep numbers and links in step.
 */
#include "convert/other/tests/framework_builder.h"

#include <algorithm>
#include <utility>

namespace vxr::conv::other::test {

namespace {

// Text starts at 96, clear of the last link at 62. A title has no links, so its text starts at 12,
// inside the 16-byte head but past the last head word at 8.
constexpr size_t TEXT_AT = 96, TITLE_AT = 12;

// Low byte first: 300 goes in as 2C 01. A string that is too short grows with zeros, which lets
// word() start from an empty one.
void putWord(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

std::string frameBytes(const FwFrame& f) {
  const size_t at = f.type == FW_TITLE ? TITLE_AT : TEXT_AT;
  std::string s(std::max<size_t>(at, 16), '\0');
  if (f.type != FW_TITLE) {
    putWord(s, 30, f.title);
    putWord(s, 58, f.heads);
    putWord(s, 62, f.settings);
  }
  // Only a title is shortened here, from 16 bytes to 12, so that its text follows directly.
  s.resize(at);
  s += f.text;
  // Pads to whole 16-byte paragraphs: a text of one byte gives 97, padded to 112, or 7 paragraphs.
  // The paragraph count below needs this final size.
  s.resize((s.size() + 15) / 16 * 16, '\0');
  putWord(s, 0, f.paragraphs.value_or(static_cast<uint16_t>(s.size() / 16)));
  putWord(s, 2, f.number);
  s[4] = static_cast<char>(f.byte4);
  s[5] = static_cast<char>(f.type);
  // The length counts the text without its padding and has 16 bits, so a text must stay below
  // 65536 bytes unless textLength is given.
  putWord(s, 6, f.textLength.value_or(static_cast<uint16_t>(f.text.size())));
  putWord(s, 8, f.textStart.value_or(static_cast<uint16_t>(at)));
  return s;
}

std::string word(uint16_t v) {
  std::string s;
  putWord(s, 0, v);
  return s;
}

}  // namespace

std::string framework(const FwDocument& d) {
  std::string s(d.headerParagraphs * size_t{16}, '\0');
  putWord(s, 0, d.headerParagraphs);
  if (d.signature) s[6] = '\xED', s[7] = '\xFB';
  putWord(s, 12, d.word12);
  putWord(s, 24, d.frameCount.value_or(static_cast<uint16_t>(std::max<size_t>(d.frames.size(), 2))));
  // putWord() grows a header of one paragraph to 26 bytes to hold the word at 24; this cuts it
  // back to the size it declares.
  s.resize(d.headerParagraphs * size_t{16});
  for (const FwFrame& f : d.frames) s += frameBytes(f);
  return s;
}

FwFrame fwFrame(uint16_t number, uint8_t type, std::string text, uint16_t title, uint16_t heads, uint16_t settings) {
  FwFrame f;
  f.number = number, f.type = type, f.text = std::move(text);
  f.title = title, f.heads = heads, f.settings = settings;
  return f;
}

std::string frameworkText(const std::string& text) {
  FwDocument d;
  d.frames = {fwFrame(1, FW_TEXT, text)};
  return framework(d);
}

std::string fwCode(uint8_t kind, std::initializer_list<int> values) {
  std::string s(1, '\0');
  s.push_back(static_cast<char>(kind));
  // Adding 1 keeps a value of 0 from looking like the closing 00h; 80h is stored as 81h. A value
  // of 255 would wrap to 00h, so 254 is the highest.
  for (int v : values) s.push_back(static_cast<char>(v + 1));
  s.push_back('\0');
  return s;
}

std::string fwParagraph(int left, int right, int tabEvery, int alignment, int indent, int spacing) {
  // The bias of 128 lets a negative indent fit in a byte: -10 becomes 118.
  return fwCode(1, {left, right, tabEvery, alignment, indent + 128, spacing});
}

std::string fwSettings(int top, int offset, int bottom, int page, std::initializer_list<uint16_t> slots) {
  std::string s = word(0) + word(static_cast<uint16_t>(top)) + word(2) + word(static_cast<uint16_t>(offset)) + word(6) +
                  word(static_cast<uint16_t>(bottom)) + word(8) + word(static_cast<uint16_t>(page));
  uint16_t key = 14;
  // Slots take keys 14, 16, 18 and so on by position, so an unused one must be passed as 0 to keep
  // its place: {6, 0, 0, 7} puts frame 6 at key 14 and frame 7 at key 20.
  for (uint16_t frame : slots) s += word(key) + word(frame), key += 2;
  return s;
}

std::vector<Sample> frameworkSamples() {
  const std::string body = fwParagraph(10, 70, 5, 0, 0, 1) + "The report of the year" + fwCode(5, {0x01}) + " bold" +
                           fwCode(5, {0x80}) + " words\rwrap to a second line." + fwParagraph(10, 70, 5, 1, 3, 1) +
                           "A justified paragraph with a note" + fwCode(10, {0, 5, 0}) + " and\tits tab." +
                           fwParagraph(10, 70, 5, 2, 0, 1) + "Centred line\r";
  FwDocument d;
  d.frames = {
      fwFrame(1, FW_TEXT, body, 4, 2),
      fwFrame(2, FW_HEAD, "", 0, 0, 3),
      fwFrame(3, FW_SETTINGS, fwSettings(6, 0, 6, 66, {6, 0, 0, 7})),
      fwFrame(4, FW_TITLE, "Annual Summary"),
      fwFrame(5, FW_NOTE, "Counted in March."),
      fwFrame(6, FW_HEAD, "Report page <page>"),
      fwFrame(7, FW_HEAD, "<<Draft>>"),
  };
  // Words in the order they are shown: running head, title, body, note, foot. <page> has become 1
  // and <<Draft>> has become <Draft>.
  const std::string words =
      "Report page 1 Annual Summary The report of the year bold words wrap to a second line. A justified paragraph "
      "with a note(1) and its tab. Centred line (1)Counted in March. <Draft>";
  FwDocument plain;
  plain.frames = {fwFrame(1, FW_TEXT, "Two frames of text,\rthe first one."), fwFrame(2, FW_TEXT, "And the second.")};
  return {{"REPORT.FW3", framework(d), words},
          {"PLAIN.FW3", framework(plain), "Two frames of text, the first one. And the second."}};
}

std::string largeFramework(size_t size) {
  const std::string paragraph = fwParagraph(10, 70, 5, 0, 0, 1) + "A line of plain words in the frame," + "\r" +
                                fwCode(5, {0x01}) + "then bold" + fwCode(5, {0x80}) + " and plain again.\r" +
                                "The third line ends the paragraph";
  FwDocument d;
  uint16_t number = 1;
  size_t total = 0;
  while (total < size) {
    std::string text;
    while (text.size() + paragraph.size() < 60000) text += paragraph;
    // Only text bytes count towards size. Each frame stays below 60000 so that its length fits the
    // 16-bit field; a size of 0 gives no frames.
    total += text.size();
    d.frames.push_back(fwFrame(number++, FW_TEXT, text));
  }
  return framework(d);
}

std::string sharedHeadsFramework(size_t frames, size_t headBytes) {
  FwDocument d;
  // Frames 2 and 3 hold the heads; their text is two bytes of many.
  for (uint16_t h : {2, 3}) {
    d.frames.push_back(fwFrame(h, FW_NOTE, "H" + std::to_string(h) + std::string(headBytes, 'x')));
    d.frames.back().textLength = 2;
    // Each head takes three frames: for h = 2, the text in 2, settings in 4 that name it, and a
    // head frame 6 that links those settings. For h = 3 they are 3, 5 and 7.
    d.frames.push_back(fwFrame(static_cast<uint16_t>(h + 2), FW_SETTINGS, fwSettings(6, 0, 6, 66, {h})));
    d.frames.push_back(fwFrame(static_cast<uint16_t>(h + 4), FW_HEAD, "", 0, 0, static_cast<uint16_t>(h + 2)));
  }
  for (size_t i = 0; i < frames; ++i) {
    // Numbers from 10 stay clear of 2 to 7, and i % 2 picks head frame 6 or 7 in turn.
    d.frames.push_back(fwFrame(static_cast<uint16_t>(10 + i), FW_TEXT, "t", 0, static_cast<uint16_t>(6 + i % 2)));
    d.frames.back().byte4 = 26;  // no title
  }
  return framework(d);
}

}  // namespace vxr::conv::other::test
