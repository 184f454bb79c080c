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

// ---- MultiMate
// Variants 0-2 keep the page table and the block links in record 1, the
// blocks from record 2 on; variant 3 has one index record (record 1), one
// link record (record 2) and the blocks from record 3 on. Each page's text
// fills blocks of 510 bytes, the last padded with 00h.
struct MultiMateDoc {
  int variant = 0;
  std::vector<std::string> pages;
  std::vector<std::pair<size_t, std::string>> summary;  // record 0's bytes set at their offsets
};
std::string multiMateDocument(const MultiMateDoc& doc);
// The footnote file: note n + 1 is entry n (kind 1, number n + 1); each
// note's characters with their attribute bytes, in pairs.
std::string multiMateNotes(int variant, const std::vector<std::pair<std::string, std::string>>& notes);
// A summary value as its two little-endian bytes.
std::string le16(uint16_t value);

// ---- Samna Word (the layouts the reader's header writes down)
struct SamnaParagraph {
  std::vector<uint8_t> header = std::vector<uint8_t>(14, 0);  // 14 bytes, 16 when byte 13 is not 0
  std::string text;
  std::vector<std::pair<uint16_t, uint16_t>> runs;  // attribute word, length; none: one plain run
};
std::string samnaParagraph(const SamnaParagraph& p);
// A ruler entry: top, bottom, spacing, pitch and the stop characters.
std::string samnaRuler(const std::string& stops, uint8_t top = 8, uint8_t bottom = 8, uint8_t spacing = 8,
                       uint8_t pitch = 80);
// The set-up record's body: the rulers, then the 36-byte set-up block.
std::string samnaSetUp(const std::vector<std::string>& rulers, const std::string& block = std::string());

struct SamnaRow {
  uint16_t page = 0;
  uint8_t kind = 0;
  std::string reference;  // a note's three bytes
  size_t record = 0;      // the record the row points at
};
struct SamnaRecord {
  uint8_t type;
  std::string body;            // unless a table
  std::vector<SamnaRow> rows;  // types 7, 8, 9
};
// The records, each F5h, type, length, body and two bytes, in a stream of
// logical blocks laid out through block maps (groups of 254 blocks).
std::string samnaDocument(uint16_t version, const std::vector<SamnaRecord>& records);

// ---- fixtures of the kit
struct DosFixture {
  const char* name;  // the document's file name
  std::string (*make)();
  std::vector<std::pair<const char*, std::string (*)()>> companions;
};
const std::vector<DosFixture>& officeWriterFixtures();
const std::vector<DosFixture>& multiMateFixtures();
const std::vector<DosFixture>& samnaFixtures();

// Every set above, for the tool and the fuzz seeds.
std::vector<const std::vector<DosFixture>*> allDosFixtures();

// Documents of about `size` bytes of paragraphs.
std::string largeOfficeWriterDocument(size_t size);
std::string largeMultiMateDocument(size_t size);
std::string largeSamnaDocument(size_t size);

}  // namespace vxr::conv::doswp::test
