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

}  // namespace vxr::conv::other::test
