/*
 * Builds WordStar 2000 input in memory as byte strings. Single codes are wrapped first, rulers and
 * the prefix are composed of them, and the sample letter and the large document put text after a
 * prefix. The printer file is a separate binary image laid out by offsets. ws2TextOnly goes the
 * other way and strips a document down to its text, to compare a conversion with.
 */
#include "convert/doswp/tests/ws2000_builder.h"

namespace vxr::conv::doswp::test {

std::string ws2Code(uint8_t byte, std::string_view data) {
  std::string c = {'\x7F', static_cast<char>(byte)};
  c.append(data);
  return c + '\x7F';
}

std::string ws2Ruler(int left, int right, const std::vector<Ws2Stop>& stops) {
  std::string d(64, '\0');
  d += static_cast<char>(left + 1);
  d += static_cast<char>(right + 1);
  for (const Ws2Stop& s : stops) {
    d += s.kind;
    d += static_cast<char>(s.column + 1);
  }
  d += '\xFF';
  return ws2Code(0x5B, d);
}

std::string ws2Prefix(std::string_view printer, std::string_view release, std::string_view settings) {
  std::string id = "WS2000 DOC 1.0";
  // The identification data comes to 32 bytes: 14 characters padded to 16, the printer name cut or
  // padded to 15, then FFh.
  id.resize(16, ' ');
  std::string name(printer);
  name.resize(15, ' ');
  id += name + '\xFF';
  std::vector<Ws2Stop> stops;
  for (int c = 6; c < 65; c += 5) stops.push_back({'L', c});
  return ws2Code(0x20, id) + "\x0A" + ws2Code(0x21, release) + "\x0A" + std::string(settings) + ws2Ruler(1, 65, stops) +
         ws2Code(0x76);
}

std::string ws2PrinterFile(const std::vector<Ws2Font>& fonts, uint16_t divisor, const std::vector<uint16_t>& heights) {
  std::string f(320, '\0');
  auto putWord = [&](size_t at, uint16_t v) {
    if (f.size() < at + 2) f.resize(at + 2, '\0');
    f[at] = static_cast<char>(v & 0xFF);
    f[at + 1] = static_cast<char>(v >> 8);
  };
  putWord(144, divisor);
  for (size_t i = 0; i < heights.size() && i < 8; ++i) putWord(290 + 2 * i, heights[i]);
  for (size_t i = 0; i < fonts.size(); ++i) {
    const size_t at = f.size();
    // Pointers stand 8 bytes apart, records 54: the first font has its pointer at 186 and its
    // record at 320, the second 194 and 374. A 14th pointer would fall on 290, where the heights
    // start.
    putWord(186 + 2 * (4 * i), static_cast<uint16_t>(at));
    std::string record(54, '\0');
    record.replace(0, std::min<size_t>(fonts[i].name.size(), 15), fonts[i].name.substr(0, 15));
    record[23] = static_cast<char>(fonts[i].flag);
    record[34] = static_cast<char>(fonts[i].width & 0xFF);
    record[35] = static_cast<char>(fonts[i].width >> 8);
    f += record;
  }
  return f;
}

std::string ws2TextOnly(std::string_view d) {
  std::string out;
  for (size_t i = 0; i < d.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(d[i]);
    if (c == 0x7F) {
      const size_t close = d.find('\x7F', i + 1);
      // An unclosed code ends the text. The words between two paired codes stay, since each of the
      // pair is closed by its own 7Fh.
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    if (c == '&' && d.substr(i + 1, 1) == "%") {
      const size_t close = d.find('&', i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out += c == 0x0A || c == 0x0D || c == 0x09 ? ' ' : static_cast<char>(c);
  }
  return out;
}

std::string ws2SampleLetter() {
  return ws2Prefix() + ws2Code(0x13) + "Annual letter\x0A" + ws2Code(0x42) + "Page head\x0A" + ws2Code(0x42) +
         ws2Code(0x1C, "0001") + "Dear all," + ws2Code(0x1A) + "A note with " + ws2Code(0x05) + "bold" + ws2Code(0x05) +
         ws2Code(0x1A) + " the year went " + ws2Code(0x06) + "well" + ws2Code(0x06) + ".\x0A" + ws2Code(0x46) + "not shown" +
         ws2Code(0x46) + "Dated &%date&, page &%page&.\x0A" + ws2Code(0x3F) + "Signed\x0A";
}

std::string ws2LargeDocument(size_t size) {
  // Both calls use the default prefix, so its size is exactly what must come off the letter.
  const std::string letter = ws2SampleLetter(), prefix = ws2Prefix(), body = letter.substr(prefix.size());
  std::string doc = prefix;
  while (doc.size() < size) doc += body;
  return doc;
}

std::string ws2SamplePrinterFile() { return ws2PrinterFile({{"Courier 10", 12, 0}, {"Letter  Gothic", 10, 1}}, 120, {20}); }

}  // namespace vxr::conv::doswp::test
