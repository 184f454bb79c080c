/*
 * Puts together small documents from the builder's pieces and pairs each with the words a reader
 * must show, with tabs, line ends and page ends reduced to single blanks. The stream and the block
 * document of the RFT pair hold the same text and so share one expected string. The two large
 * makers repeat a line until the size asked for is reached, and may run past it.
 */
#include "convert/other/tests/dca_samples.h"

#include "convert/other/tests/dca_builder.h"

namespace vxr::conv::other::test {

using namespace std::string_literals;

std::vector<Sample> fftSamples() {
  // The viewer knows the form by its first controls: 2B D2 04 85 .. .. 2B D1/D2/D4.
  const std::string start = control(0xD2, 0x85, "\x00\x00"s) + control(0xD1, 0x01, word(337) + word(256));
  const std::string letter =
      start + control(0xD2, 0x11, word(1440) + word(10800)) + control(0xD2, 0x01, "\x00\x00"s + word(10)) +
      "\x40\x40\x40\x40\x40\x40\x16\x16\x16" + ebcdic("Memo") + "\x15\x15" + ebcdic("To:") + "\x05" +
      ebcdic("all staff") + "\x15" + control(0xD1, 0x8A) + ebcdic("Please") + control(0xD1, 0x8E) +
      ebcdic(" read the ") + ebcdic("notice") + "\x23" + ebcdic(" on the board, ") + "\x09" + ebcdic("today") + "\x38" +
      ebcdic(".") + "\x0C" + ebcdic("Page two: café, naïve, Zürich.") + "\x15";
  // The second D1 01 goes back to the first pair of numbers. Under 340 and 259 the byte 4E is ⌐,
  // under 337 and 256 it is a plus sign, so " plain" has to come after the change.
  const std::string symbols = start + control(0xD1, 0x01, word(340) + word(259)) + "\x4E\x4F\x50" +
                              control(0xD1, 0x01, word(337) + word(256)) + ebcdic(" plain") + "\x15";
  return {
      {"LETTER.FFT", letter, "Memo To: all staff Please read the notice on the board, today. Page two: café, naïve, Zürich."},
      {"SYMBOLS.FFT", symbols, "⌐√≤ plain"},
  };
}

std::vector<Sample> rftSamples() {
  const std::string id = "\xF0\xF0\xF0\xF0\xF0\xF1"s;
  // The same id bytes stand here and at the start of the note's E1 field, which is how the two are
  // matched.
  const std::string reference = control(0xD9, 0x85, parameter(8, "\x00\x00\x00\x00"s + parameter(4, id)));
  const std::string body =
      field(0xE8, 0x01, 0x00, ebcdic("Quarterly report")) + field(0xE3, 0x01, 0x00) +
      textField(control(0xD4, 0x0F, "\x01"s) + ebcdic("Summary") + "\x15\x15" + ebcdic("Sales rose") + reference +
                ebcdic(" in ") + control(0xD1, 0x8A) + ebcdic("every") + control(0xD1, 0x8E) + ebcdic(" region; the ") +
                ebcdic("café") + ebcdic(" at Zürich did best.") + "\x15") +
      textField(ebcdic("Next year") + "\x05" + ebcdic("more") + "\x23" + ebcdic(" of the same.") + "\x0C");
  const std::string note = field(0xE1, 0x04, 0x00, id) + textField(ebcdic("Figures are unaudited.") + "\x0C");
  // As the formatted view lays it out: the note at the page's foot, the
  // head again on the second page.
  const std::string words =
      "Quarterly report Summary Sales rose(1) in every region; the café at Zürich did best. "
      "Next year more of the same. (1)Figures are unaudited. Quarterly report";
  std::string blockNote = note;
  // Bytes 3 and 4 are the type and format after the length word and the kind, so E1 04 00 becomes
  // E1 01 03 and the length stays right.
  blockNote[3] = 0x01, blockNote[4] = 0x03;
  return {
      {"REPORT.RFT", rftStream({body + note + field(0xE1, 0x06, 0x00) + textField("\x0C")}), words},
      {"REPORT.DOC", blockDocument({{body}, {blockNote, "\x02\x00\x00"s}, {field(0xE1, 0x06, 0x00) + textField("\x0C")}}), words},
  };
}

std::string largeRftStream(size_t size) {
  const std::string line = ebcdic("The quick brown fox jumps over the lazy dog, ") + control(0xD1, 0x8A) + ebcdic("again") +
                           control(0xD1, 0x8E) + ebcdic(" and again") + "\x15";
  std::string text;
  while (text.size() < 30000) text += line;
  // A line is 69 bytes, so the text stops at 30015, well within what a field's length word can
  // count. Whole fields are then repeated: a size of 100000 takes four of them.
  const std::string one = textField(text);
  std::string fields;
  while (fields.size() < size) fields += one;
  return rftStream({fields + documentEnd()});
}

std::string largeFinalFormText(size_t size) {
  const std::string line = ebcdic("Some text of a line") + "\x40\x40\x40\x16\x16" + ebcdic("centred words") + "\x15" +
                           ebcdic("word") + "\x23\x05" + ebcdic("x") + "\x15";
  std::string doc = control(0xD2, 0x85, "\x00\x00"s);
  while (doc.size() < size) doc += line;
  return doc;
}

}  // namespace vxr::conv::other::test
