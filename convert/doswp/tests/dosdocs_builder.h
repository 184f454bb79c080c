// Builds Office Writer, MultiMate and Samna Word documents for the tests,
// the fuzz seeds and dosfixtures. No program of today writes these formats,
// so the layouts here are the readers' own reading of them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxr::conv::doswp::test {

// ---- Office Writer
// A format line: B3h, the spacing letter, the column flag (versions 5, 6),
// the pitch byte (version 6), the ruler (its 10h bytes are tab stops), 11h.
std::string officeWriterFormatLine(char version, const std::string& ruler, char spacing = 'Q',
                                   char columns = ' ', uint8_t pitch = 0x81);

struct OfficeWriterDoc {
  char version = '5';
  std::string head, foot;  // texts of the head and foot areas (without 11h ... DEh)
  std::string body;        // after the body's first format line
  std::string ruler = std::string(60, '-');
  std::vector<std::string> notes;  // note n + 1's text after D0h, each behind B8h and its number
  std::vector<std::pair<size_t, std::string>> fields;  // header bytes set at their offsets
};
std::string officeWriterDocument(const OfficeWriterDoc& doc);

// ---- fixtures of the kit
struct DosFixture {
  const char* name;  // the document's file name
  std::string (*make)();
  std::vector<std::pair<const char*, std::string (*)()>> companions;
};
const std::vector<DosFixture>& officeWriterFixtures();

// Every set above, for the tool and the fuzz seeds.
std::vector<const std::vector<DosFixture>*> allDosFixtures();

// An Office Writer document of about `size` bytes of paragraphs.
std::string largeOfficeWriterDocument(size_t size);

}  // namespace vxr::conv::doswp::test
