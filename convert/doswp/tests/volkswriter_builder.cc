#include "convert/doswp/tests/volkswriter_builder.h"

namespace vxr::conv::doswp::test {

std::string deluxeFormatFile(const std::string& ruler, const std::vector<std::pair<size_t, uint8_t>>& set) {
  std::string f(384, '\0');
  const std::pair<size_t, uint8_t> builtIn[] = {{0, 3},  {1, 66},  {2, 6},   {4, 10},  {7, 10},
                                                {14, 1}, {18, 1},  {19, 6},  {20, 60}, {23, 3},
                                                {26, 63}, {30, 80}, {34, 250}, {284, 2}};
  for (const auto& [at, v] : builtIn) f[at] = static_cast<char>(v);
  for (size_t i = 0; i < 249; ++i) f[35 + i] = i < ruler.size() ? ruler[i] : '-';
  for (const auto& [at, v] : set) f[at] = static_cast<char>(v);
  return f;
}

namespace {

std::string letter() {
  return "  A letter in Volkswriter Deluxe, its first line\r\nwrapped onto a second.\x14\r\n\r\n"
         "..HEAD02C The head, page ##\r\n"
         "\x12" "Bold\x12 and \x1f" "underlined\x1f words, H\x19" "2\x19O and x\x18" "2\x18.\r\n"
         "..PAGE\r\nA second page\x15\r\nand a third\x14\r\n";
}

std::string ownFormat() {
  return deluxeFormatFile("--\\----+---------+---------+-------------------------------*", {{27, 1}, {3, 1}});
}

std::string plain() { return "Text with the format file of the directory.\r\n..pgno 7\r\nMore.\r\n"; }
std::string sharedFormat() { return deluxeFormatFile("\\----+----+----+----/", {{4, 12}}); }

}  // namespace

const std::vector<VolkswriterFixture>& deluxeFixtures() {
  static const std::vector<VolkswriterFixture> fixtures = {
      {"LETTER.TXT", letter, {{"letter.fmt", ownFormat}}},
      {"PLAIN.DOC", plain, {{"VWFormat.doc", sharedFormat}}},
      {"BARE.TXT", plain, {}},
  };
  return fixtures;
}

}  // namespace vxr::conv::doswp::test
