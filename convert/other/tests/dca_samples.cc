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
  const std::string symbols = start + control(0xD1, 0x01, word(340) + word(259)) + "\x4E\x4F\x50" +
                              control(0xD1, 0x01, word(337) + word(256)) + ebcdic(" plain") + "\x15";
  return {
      {"LETTER.FFT", letter, "Memo To: all staff Please read the notice on the board, today. Page two: café, naïve, Zürich."},
      {"SYMBOLS.FFT", symbols, "⌐√≤ plain"},
  };
}

}  // namespace vxr::conv::other::test
