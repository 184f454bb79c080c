/*
 * Builds Volkswriter files byte by byte, so that the tests and the benchmark need no stored
 * samples. Format files and layout records start as zero bytes, take a table of built-in values,
 * then the ruler, then the caller's changes, so a later step wins over an earlier one. The
 * document builders put a text in front of what closes it: binary layout records in padded blocks,
 * or a marker and layout lines in plain text. The fixture tables hold pointers to the functions
 * that make each document, so the bytes are built when a test calls them.
 */
#include "convert/doswp/tests/volkswriter_builder.h"

namespace vxr::conv::doswp::test {

// Column c of the ruler lands at offset 34 + c, so the 249 columns fill 35 to 283 and stop just
// before the built-in byte at 284. A shorter ruler is filled up with '-', a longer one is cut.
// Offsets in `set` are not checked and must be below 384.
std::string deluxeFormatFile(const std::string& ruler, const std::vector<std::pair<size_t, uint8_t>>& set) {
  std::string f(384, '\0');
  const std::pair<size_t, uint8_t> builtIn[] = {{0, 3},  {1, 66},  {2, 6},   {4, 10},  {7, 10},
                                                {14, 1}, {18, 1},  {19, 6},  {20, 60}, {23, 3},
                                                {26, 63}, {30, 80}, {34, 250}, {284, 2}};
  for (const auto& [at, v] : builtIn) f[at] = static_cast<char>(v);
  for (size_t i = 0; i < 249; ++i) f[35 + i] = i < ruler.size() ? ruler[i] : '-';
  // Goes last so that a test can change a built-in value or a ruler byte: {4, 12} turns the 10 at
  // offset 4 into 12.
  for (const auto& [at, v] : set) f[at] = static_cast<char>(v);
  return f;
}

// Same scheme as deluxeFormatFile, but the ruler starts one byte later: 36 to 284, followed by
// built-in bytes at 285 to 287. Offsets in `set` must be below 312.
std::string layoutRecord(const std::string& ruler, const std::vector<std::pair<size_t, uint8_t>>& set) {
  std::string r(312, '\0');
  const std::pair<size_t, uint8_t> builtIn[] = {{0, 3},  {1, 66}, {2, 6},  {4, 10},  {7, 1},  {14, 1},
                                                {16, 1}, {18, 1}, {19, 6}, {20, 60}, {23, 3}, {26, 63},
                                                {30, 65}, {34, 250}, {285, 2}, {286, 6}, {287, 1}};
  for (const auto& [at, v] : builtIn) r[at] = static_cast<char>(v);
  for (size_t i = 0; i < 249; ++i) r[36 + i] = i < ruler.size() ? ruler[i] : '-';
  for (const auto& [at, v] : set) r[at] = static_cast<char>(v);
  return r;
}

std::string volkswriterDocument(const std::string& text, const std::vector<std::string>& records) {
  // The text ends with 1Ah 1Ah "LAYOUT 00"; 1Ah bytes fill its last block.
  std::string doc = text + "\x1a\x1aLAYOUT 00";
  // Pushes at least one 1Ah even when the size already is a multiple of 128. A text of 400 bytes
  // grows to 411 with the closing tag and is then filled to 512.
  do doc.push_back('\x1a');
  while (doc.size() % 128 != 0 || doc.size() < 2);
  std::string area(8, '\0');
  // The record count is a single byte, so it holds up to 255 records.
  area[3] = static_cast<char>(records.size());
  for (const std::string& r : records) area += r;
  // Rounds up to whole blocks: two records make 8 + 2 * 312 = 632 bytes, padded to 640. With no
  // records the header alone still takes 128.
  area.resize((area.size() + 127) / 128 * 128, '\0');
  return doc + area + std::string(128, '\0');
}

// `layoutLines` must bring its own line ends, because "LYT ***" is put directly behind it and has
// to start a line.
std::string totalWordDocument(const std::string& text, const std::string& layoutLines, const char* marker) {
  return text + "\x1a\x1a" + marker + "\r\n" + layoutLines + "LYT ***";
}

namespace {

// The literals are split after some escapes because a hex escape swallows every hex digit that
// follows: "\x12Bold" would read the B as part of the number.
std::string letter() {
  return "  A letter in Volkswriter Deluxe, its first line\r\nwrapped onto a second.\x14\r\n\r\n"
         "..HEAD02C The head, page ##\r\n"
         "\x12" "Bold\x12 and \x1f" "underlined\x1f words, H\x19" "2\x19O and x\x18" "2\x18.\r\n"
         "..PAGE\r\nA second page\x15\r\nand a third\x14\r\n";
}

std::string ownFormat() {
  return deluxeFormatFile("--\\----+---------+---------+-------------------------------*", {{27, 1}, {3, 1}});
}

// Serves two fixtures, once with a shared format file beside it and once with none.
std::string plain() { return "Text with the format file of the directory.\r\n..pgno 7\r\nMore.\r\n"; }
std::string sharedFormat() { return deluxeFormatFile("\\----+----+----+----/", {{4, 12}}); }

}  // namespace

const std::vector<VolkswriterFixture>& deluxeFixtures() {
  // The companion names differ in case from the document's on purpose, as the lookup ignores case.
  // LETTER.TXT has to stay first, since the prefix test takes front().
  static const std::vector<VolkswriterFixture> fixtures = {
      {"LETTER.TXT", letter, {{"letter.fmt", ownFormat}}},
      {"PLAIN.DOC", plain, {{"VWFormat.doc", sharedFormat}}},
      {"BARE.TXT", plain, {}},
  };
  return fixtures;
}

namespace {

// The text moves to the second record with "..LAYOUT 0002", so the order of the two records
// matters. It holds one note and a head whose first word does not occur in the body; the word
// comparison in the tests depends on both.
std::string layouts34() {
  return volkswriterDocument(
      "A Volkswriter document with two layouts, its first\r\nline wrapped.\x14\r\n\r\n"
      "..HEAD02C Head of page ##\r\n..LAYOUT 0002\r\nUnder the second layout\x12 bold\x12, a note\x17" "1\x17 and"
      " more.\r\n..NOTE\r\n1 The note's own text.\r\n..FNOTE\r\n..PAGE\r\nA second page.\r\n",
      {layoutRecord("\\---+---------+---------+-------------------------------------*"),
       layoutRecord("----\\----+---------+----------------------/", {{27, 1}})});
}

std::string plain34() {
  return "No layout area: every line end is hard.\r\nA second line \x18up\x19 and \x19" "down\x18.\r\n"
         "..PAGE\r\nAfter a page break.\r\n";
}

std::string totalWord() {
  return totalWordDocument("Total Word text that\r\nwraps onto a second line.\r\n\r\n1. A numbered line.\r\n\r\n"
                           "..TWFMT 2\r\nUnder layout 2\x1f underlined\x1f.\r\n",
                           "..LYT 1 PL60;LL5;FJtrue;MR\\05+0F!19.23/41\r\n..LYT 2 CO1;\r\n");
}

}  // namespace

// `size` counts the text without the marker and layout lines. One paragraph is 6 * 57 + 24 = 366
// bytes and is not cut, so a size of 1000 gives three of them, 1098 bytes.
std::string largeTotalWordDocument(size_t size) {
  std::string text;
  const std::string line = "The quick brown fox jumps over the \x12lazy\x12 dog and keeps";
  while (text.size() < size) {
    for (int i = 0; i < 6; ++i) text += line + "\r\n";
    text += "\x1f" "end\x1f of paragraph.\x14\r\n\r\n";
  }
  return totalWordDocument(text, "..LYT 1 PL60;LL5;FJtrue;MR\\05+0F!19.23/41\r\n");
}

const std::vector<VolkswriterFixture>& volkswriterFixtures() {
  static const std::vector<VolkswriterFixture> fixtures = {
      {"LAYOUTS.DOC", layouts34, {}}, {"PLAIN.DOC", plain34, {}}, {"TOTAL.DOC", totalWord, {}}};
  return fixtures;
}

}  // namespace vxr::conv::doswp::test
