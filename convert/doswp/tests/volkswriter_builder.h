// Builds Volkswriter documents for the tests: Deluxe format files, and
// (for Volkswriter 3/4 and Total Word) layout areas and sections.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxr::conv::doswp::test {

// A Deluxe format file of 384 bytes: the built-in values with `ruler`
// (column 1 first) and the bytes of `set` at their offsets.
std::string deluxeFormatFile(const std::string& ruler, const std::vector<std::pair<size_t, uint8_t>>& set = {});

// A Volkswriter 3/4 layout record of 312 bytes: the built-in values with
// `ruler` (column 1 first) and the bytes of `set`.
std::string layoutRecord(const std::string& ruler, const std::vector<std::pair<size_t, uint8_t>>& set = {});
// A Volkswriter 3/4 document: the text in 128-byte blocks ending 1Ah 1Ah,
// then the layout area (an 8-byte header and the records), then a last block.
std::string volkswriterDocument(const std::string& text, const std::vector<std::string>& records);
// A Total Word document: the text, two bytes, the marker and the layout lines.
std::string totalWordDocument(const std::string& text, const std::string& layoutLines,
                              const char* marker = "+++TOTAL WORD");

// The fixtures of the test kit: a document and the files beside it.
struct VolkswriterFixture {
  const char* name;  // the document's file name
  std::string (*make)();
  std::vector<std::pair<const char*, std::string (*)()>> companions;
};
const std::vector<VolkswriterFixture>& deluxeFixtures();
// Volkswriter 3/4 and Total Word documents (no companions).
const std::vector<VolkswriterFixture>& volkswriterFixtures();

// A Total Word document of about `size` bytes of paragraphs (the marker
// search reads all of it) for the benchmark.
std::string largeTotalWordDocument(size_t size);

}  // namespace vxr::conv::doswp::test
