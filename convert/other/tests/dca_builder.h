// DCA documents for the tests, the fuzz seeds and dcafixtures: EBCDIC text
// (made by the C library's IBM500 converter, not by our tables), 2Bh
// controls with their nested parameters, structured fields, and the two
// forms an RFT document is stored in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::conv::other::test {

// UTF-8 text as EBCDIC (code page 500); a character it lacks stops the test run.
std::string ebcdic(std::string_view utf8);

// A multi-byte control: 2Bh, class, count, function, parameters.
std::string control(uint8_t kind, uint8_t function, std::string_view parameters = {});
// A nested parameter: length, type, data.
std::string parameter(uint8_t type, std::string_view data);
// A big-endian word.
std::string word(uint16_t value);

// A structured field: length, three key bytes, data.
std::string field(uint8_t kind, uint8_t type, uint8_t format, std::string_view data = {});
// A text field holding EBCDIC text and controls.
inline std::string textField(std::string_view bytes) { return field(0xE8, 0x07, 0x00, bytes); }

// An RFT stream: the document-begin field the form is known by, an E2 05
// field (which the viewer looks for at 7), then the fields.
std::string rftStream(const std::vector<std::string>& fields);

// The fields of a stream with the end every document has: a text field
// ending on a page end after the document-end field.
std::string documentEnd();

// A block document: block 0 with a first record of class 20h and the index
// record, further index records in blocks of their own when the entries do
// not fit (`perIndex` a block), then each entry's fields in a chain of
// blocks. An entry's kind is 3 bytes; AAh first marks data only.
struct BlockEntrySpec {
  std::string fields;
  std::string kind = std::string("\x01\x00\x00", 3);
};
std::string blockDocument(const std::vector<BlockEntrySpec>& entries, size_t perIndex = 70);

}  // namespace vxr::conv::other::test
