// WordStar 2000 documents for the tests, the fuzz seeds and ws2fixtures:
// format codes, the prefix a document starts with, and the companion files
// (a printer description with its font records, WS2.CON).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::conv::doswp::test {

// 7Fh, the code byte, its data, the closing 7Fh.
std::string ws2Code(uint8_t byte, std::string_view data = {});

struct Ws2Stop {
  char kind;  // 'L' or 'D'
  int column;
};
// A ruler code: 64 bytes, the margins and the stops, each plus 1, then FFh.
std::string ws2Ruler(int left, int right, const std::vector<Ws2Stop>& stops);

// The prefix: identification (naming the printer file), release, a ruler
// of margins 1-65 with a stop every 5 columns from 6, then the body code.
std::string ws2Prefix(std::string_view printer = "TESTPRN", std::string_view release = "Release 3.00",
                      std::string_view settings = {});

struct Ws2Font {
  std::string name;  // the 15 bytes of the record's name
  uint16_t width;
  uint8_t flag;
};
// A printer description file: fonts at entries 0, 4, 8, ..., line heights h
// with divisor u.
std::string ws2PrinterFile(const std::vector<Ws2Font>& fonts, uint16_t divisor, const std::vector<uint16_t>& heights);

// What a reader of nothing but text would find: the bytes outside format
// codes, line ends and tabs as blanks, "&%...&" fields dropped.
std::string ws2TextOnly(std::string_view document);

// The kit's sample: a letter with a centred title, a head, a note, a
// comment, attributes, fonts and a flush-right line; its printer file.
std::string ws2SampleLetter();
std::string ws2SamplePrinterFile();
// The letter's body repeated to at least `size` bytes, for the benchmark.
std::string ws2LargeDocument(size_t size);

}  // namespace vxr::conv::doswp::test
