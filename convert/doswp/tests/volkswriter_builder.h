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

// The fixtures of the test kit: a document and the files beside it.
struct VolkswriterFixture {
  const char* name;  // the document's file name
  std::string (*make)();
  std::vector<std::pair<const char*, std::string (*)()>> companions;
};
const std::vector<VolkswriterFixture>& deluxeFixtures();

}  // namespace vxr::conv::doswp::test
